// The screen shown while the video channel is open: it takes the game's input, listens for the back key,
// opens the channel through the online services and shows its waiting view, follows the channel's
// progress (the game paused while a video plays, the channel's own view once its page is up, closed when
// the channel ends) and on closing gives back the game state it held, tells its listeners and closes the
// channel.
#pragma once

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/Delegate.h"

struct PressButton;

struct ChannelClosedHandler : rt::TypedDelegate<void()>
{
};

struct ChannelDialog : GameBehaviour
{
    using ClosedHandler = ChannelClosedHandler;
    static constexpr const char* kEntryPoint = "game_menu";
    static constexpr int32_t kBackKey = game::kEscapeKey;

    TorvoEngine::GameObject* m_waitingView;
    TorvoEngine::GameObject* m_channelView;
    PressButton* m_busyWidget; // the button that opened the channel: busy while the channel plays
    bool m_channelPaused;
    bool m_pauseOnOpen;
    bool m_disabled;
    bool m_savedState;
    ClosedHandler* m_closed;
    bool m_listening;

    void Ctor() { GameBehaviour::Ctor(); }
    void add_Closed(ClosedHandler* handler) { rt::EventAdd(m_closed, handler); }
    void remove_Closed(ClosedHandler* handler) { rt::EventRemove(m_closed, handler); }
    void Open(bool pauseOnOpen);
    void OnEnable();
    void OnDisable();
    // Delivers a channel end that is due (see OnlineServicesManager::PumpChannel).
    void Update();
    // A dialog destroyed while disabled-flagged still takes its handlers off the static events.
    void OnDestroy();
    void OnKey(int32_t key);
    void OnChannelEvent(int32_t code);
    void Close();

    static void RegisterClass(rt::Image* image);

private:
    void SetBusy(bool busy);
    void StopListening();
};

void RegisterChannelDialogClasses(rt::Image* image);
