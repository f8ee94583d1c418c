// A modal message dialog with an optional countdown: while it is enabled game time stands still, it
// holds an input lock and the top of the input listener stack, and Escape cancels it until the
// countdown has ended. The message is applied on the frame after it is set, wrapped to a width.
#pragma once

#include <string>

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"

struct KeyCodeHandler;

struct TimedMessageDialog : TorvoEngine::MonoBehaviour
{
    static constexpr int32_t kEscapeKey = game::kEscapeKey;
    // The progress key (local store) whose presence runs the countdown, the child hidden when it
    // ends, the text then shown and the format of the time left.
    static constexpr const char* kCountdownKey = "liveEventCountdown";
    static constexpr const char* kCountdownGroupName = "CountdownGroup";
    static constexpr const char* kEndText = "event_ended";
    static constexpr const char* kTimeFormat = "%02d:%02d:%02d";
    static constexpr int32_t kProgressStore = 1;

    int32_t m_wrapWidth;
    TorvoEngine::GameObject* m_textObject;
    TorvoEngine::GameObject* m_countdownText;
    bool m_countdownEnded;
    bool m_countdownRunning;
    rt::String* m_message;
    bool m_messagePending;
    GameAction* m_confirm;
    GameAction* m_cancel;
    KeyCodeHandler* m_keyHandler; // the handler given to the input hub

    void Ctor();
    void OnEnable();
    void OnDisable();
    void Start();
    void Update();
    void OnKey(int32_t key);
    void Confirm();
    void Cancel();
    void SetMessage(rt::String* text);
    void ApplyMessage();
    void EndCountdown();
    void add_Confirmed(GameAction* handler) { rt::EventAdd(m_confirm, handler); }
    void remove_Confirmed(GameAction* handler) { rt::EventRemove(m_confirm, handler); }
    void add_Cancelled(GameAction* handler) { rt::EventAdd(m_cancel, handler); }
    void remove_Cancelled(GameAction* handler) { rt::EventRemove(m_cancel, handler); }
    // The countdown text of a time left: whole hours, minutes and seconds.
    static std::string FormatTimeLeft(float seconds);

    static void RegisterClass(rt::Image* image);

private:
    void SetCountdownShown(bool shown);
};
