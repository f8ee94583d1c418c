// The dialog that offers a rewarded video. Its looks follow the video-state object of its placement:
// waiting shows the offer with loading dots and buttons that call nothing; ready shows the ready mark and
// makes the offer button play the video; no video shows the unavailable panel, whose button opens the
// companion dialog. A video watched to its end calls the opener's reward callback.
#pragma once

#include "engine/scripting/api/core/GameObject.h"
#include "game/ui/DialogWindow.h"
#include "platform/runtime/Coroutine.h"

struct GameAction;
struct PressButton;
struct PropStateSwitch;
namespace TorvoEngine
{
struct TextMesh;
}

struct VideoOfferDialog : DialogWindow
{
    static constexpr const char* kPlacement = "LevelSelectVideo";
    static constexpr const char* kActionMethod = "OnActionPressed";
    static constexpr float kDotSeconds = 0.6f;
    static constexpr const char* kDots[] = {".", "..", "..."};
    // The companion dialog sits this far in front of the main camera.
    static constexpr float kCompanionDepth = 1.0f;

    GameAction* m_onRewarded;
    TorvoEngine::GameObject* m_offerPanel;
    TorvoEngine::GameObject* m_unavailablePanel;
    PressButton* m_offerButton;
    PressButton* m_unavailableButton;
    TorvoEngine::Component* m_readyMark;
    TorvoEngine::TextMesh* m_progressText;
    DialogWindow* m_companion;
    PropStateSwitch* m_videoState;
    bool m_loading;
    bool m_ready;

    void Ctor() { DialogWindow::Ctor(); }
    void Start();
    void OnDestroy();
    void OnVideoLoading();
    void OnVideoReady();
    void OnVideoUnavailable();
    void OnVideoFailed() { m_loading = false; }
    void OnVideoCompleted();
    void OnActionPressed();
    void OnOpened();
    void OnClosed();
    rt::Iterator AnimateProgress();

    static void RegisterClass(rt::Image* image);

private:
    void PointAtAction(PressButton* button);
};
