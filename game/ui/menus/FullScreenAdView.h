// The full-screen advertisement over the game: the ad state's current ad image on a quad centred on the
// screen, a close button at its top-right corner, a tap on the image (after its first half second) that
// reports the click to the ads service, and the service's impression and hide calls for the ad's placement.
// It lives on a persistent object shown and hidden through the modal panel on the same object, and shows only
// in game modes where an ad may cover the screen (3, 8 and 9, and 1 while the title's main page is in view).
// Showing sends UI event 52, closing 53.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector3.h"
#include "game/core/Events.h"
#include "platform/runtime/Coroutine.h"

namespace TorvoEngine
{
struct Camera;
struct GameObject;
struct Renderer;
struct Texture2D;
} // namespace TorvoEngine

// Where the ad goes on a screen: the quad's scale and the image's top-right corner in pixels.
struct FullScreenAdLayout
{
    float scale;
    float cornerX;
    float cornerY;
};

struct FullScreenAdView : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kCloseButtonName = "CloseButton";
    // The child whose material carries the ad's image.
    static constexpr const char* kImageName = "Image";
    static constexpr const char* kHudCameraTag = "MainCamera";
    static constexpr float kTapDelay = 0.5f;
    static constexpr int32_t kShownEvent = 52;
    static constexpr int32_t kClosedEvent = 53;

    TorvoEngine::Renderer* m_adQuad;
    TorvoEngine::Component* m_closeButton;
    TorvoEngine::GameObject* m_modeBlocker;
    float m_shownTime;
    TorvoEngine::Camera* m_overlayCamera;

    void Ctor();
    void Awake();
    void OnDestroy();
    static bool CanShowAd();
    void ApplyAd(bool show);
    rt::Iterator ShowAtEndOfFrame();
    void ShowAd();
    void OnOpened();
    void OnClosed();
    void OnTap();
    void Close();
    void OnGameModeEvent(CurrentModeEvent event);
    void LayOut(TorvoEngine::Camera* camera);
    void FindModeBlocker();
    // The layout of a texture on a screen (pixels): scale 1 when it fits, else the larger shrink that
    // fits, times 768 / screen height; the corner of the unscaled texture centred on the screen.
    static FullScreenAdLayout ComputeLayout(float screenWidth, float screenHeight, float textureWidth,
                                            float textureHeight);
    // The close button's world position kept on the screen: x in [0, 10 W / H - 1.4], y in [0, 8.6].
    static TorvoEngine::Vector3 ClampCloseButton(TorvoEngine::Vector3 world, float screenWidth,
                                                 float screenHeight);
    static void RegisterClass(rt::Image* image);
};
