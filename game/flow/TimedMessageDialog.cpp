/*
 * Runs a modal dialog as a small state machine driven by its enable, start and per-frame
 * callbacks. Enabling freezes time and takes over input, and disabling gives both back, so the two
 * must stay mirror images. SetMessage only stores text and raises a flag, and Update does the
 * actual writing. When the time left reaches zero, Update hands over to EndCountdown, whose
 * closing text takes that same route one frame later.
 */
#include "game/flow/TimedMessageDialog.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/level/EventTimer.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/TextMeshHelper.h"
#include "game/vehicle/InputListenerHub.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace timed_dialog
{
// A do-nothing target that gives both events a delegate to hold before anyone subscribes.
void Nothing() {}
} // namespace timed_dialog

void TimedMessageDialog::Ctor()
{
    m_wrapWidth = 16;
    m_message = rt::StringNew("");
    m_confirm = rt::NewDelegate<GameAction, &timed_dialog::Nothing>();
    m_cancel = rt::NewDelegate<GameAction, &timed_dialog::Nothing>();
    MonoBehaviour::Ctor();
}

void TimedMessageDialog::SetCountdownShown(bool shown)
{
    // The countdown text is optional, but when it is set its object must carry a Renderer. Only
    // drawing is switched, so the object stays active.
    if (!TE::Object::op_Implicit(m_countdownText))
        return;
    TE::Deref(m_countdownText->GetComponent<TE::Renderer>())->set_enabled(shown);
}

void TimedMessageDialog::OnEnable()
{
    m_countdownEnded = false;
    SetCountdownShown(false);
    TE::Time::set_timeScale(0.0f);
    if (InputLockRegistry* input = Singleton<InputLockRegistry>::get_Instance(); !TE::Object::RtIsNull(input))
        input->Register(this);
    InputListenerHub::Push(this);
    // The delegate is created once and kept, so that OnDisable removes the same one that was added
    // here.
    if (m_keyHandler == nullptr)
        m_keyHandler = rt::NewDelegate<KeyCodeHandler, &TimedMessageDialog::OnKey>(this);
    InputListenerHub::add_Event2(m_keyHandler);
}

void TimedMessageDialog::OnDisable()
{
    // The scale goes back to a fixed 1, not to the value it had before the dialog opened.
    TE::Time::set_timeScale(1.0f);
    if (InputLockRegistry* input = Singleton<InputLockRegistry>::get_Instance(); !TE::Object::RtIsNull(input))
        input->Unregister(this);
    InputListenerHub::Remove(this);
    InputListenerHub::remove_Event2(m_keyHandler);
}

void TimedMessageDialog::Start()
{
    if (!GameProgress::HasKey(rt::StringNew(kCountdownKey), kProgressStore, nullptr))
        return;
    // This undoes the hiding done in OnEnable; without the progress key the countdown stays hidden
    // and Update never reads the timer.
    SetCountdownShown(true);
    m_countdownRunning = true;
}

void TimedMessageDialog::OnKey(int32_t key)
{
    if (key == kEscapeKey && !m_countdownEnded)
        Cancel();
}

void TimedMessageDialog::Confirm()
{
    // The dialog is switched off before the handlers run, so a handler that shows it again is not
    // overruled afterwards.
    get_gameObject()->SetActive(false);
    if (GameAction* handlers = m_confirm)
        handlers->Invoke();
}

void TimedMessageDialog::Cancel()
{
    get_gameObject()->SetActive(false);
    if (GameAction* handlers = m_cancel)
        handlers->Invoke();
}

void TimedMessageDialog::SetMessage(rt::String* text)
{
    // Several calls before the next Update leave just the last text to be applied.
    m_message = text;
    m_messagePending = true;
}

void TimedMessageDialog::ApplyMessage()
{
    TE::TextMesh* mesh = TE::Deref(m_textObject)->GetComponent<TE::TextMesh>();
    TE::Deref(mesh)->set_text(m_message);
    // A localised text component takes the text as its key and lays it out again.
    if (auto* helper = m_textObject->GetComponent<TextMeshHelper>(); TE::Object::op_Implicit(helper))
        helper->SetText(nullptr);
    // Wrapping comes last because the helper may have replaced the text just set.
    TextLocalization::WrapText(mesh, m_wrapWidth);
}

std::string TimedMessageDialog::FormatTimeLeft(float seconds)
{
    // Fractions are dropped and negative values count as zero: 3725.9 gives 3725, shown as
    // 01:02:05. Hours do not roll over into days, so 90000 gives 25:00:00.
    const int64_t total = seconds > 0.0f ? static_cast<int64_t>(std::floor(seconds)) : 0;
    char text[32];
    std::snprintf(text, sizeof text, kTimeFormat, static_cast<int>(total / 3600),
                  static_cast<int>(total / 60 % 60), static_cast<int>(total % 60));
    return text;
}

void TimedMessageDialog::Update()
{
    // This stands before the countdown's early return, so messages also appear without a countdown
    // and after it has ended.
    if (m_messagePending)
    {
        m_messagePending = false;
        ApplyMessage();
    }
    if (!m_countdownRunning || m_countdownEnded)
        return;
    const float remaining = EventTimer::GetRemainingSeconds();
    if (TE::Object::op_Implicit(m_countdownText))
        TE::Deref(m_countdownText->GetComponent<TE::TextMesh>())
            ->set_text(rt::StringNew(FormatTimeLeft(remaining).c_str()));
    // The unrounded value decides: at 0.4 seconds the text already reads 00:00:00, yet the
    // countdown runs on.
    if (remaining <= 0.0f)
    {
        // Set first so that EndCountdown runs once per countdown; from here on Escape no longer
        // cancels.
        m_countdownEnded = true;
        EndCountdown();
    }
}

void TimedMessageDialog::EndCountdown()
{
    // A dialog without this child is accepted, and the rest of the ending still takes place.
    if (TE::Transform* group = get_transform()->Find(rt::StringNew(kCountdownGroupName));
        TE::Object::op_Implicit(group))
        group->get_gameObject()->SetActive(false);
    SetCountdownShown(false);
    SetMessage(rt::StringNew(kEndText));
}

void TimedMessageDialog::RegisterClass(rt::Image* image)
{
    using D = TimedMessageDialog;
    constexpr uint32_t P = rt::FieldAttr::Private;
    // The delegates are marked as not serialized, being set up at run time by the constructor,
    // subscribers and OnEnable.
    rt::ClassBuilder<D, TE::MonoBehaviour>(image, game::kGameNamespace, "TimedMessageDialog",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(D, m_wrapWidth, P)
        .TORVO_RT_FIELD(D, m_textObject, P)
        .TORVO_RT_FIELD(D, m_countdownText, P)
        .TORVO_RT_FIELD(D, m_countdownEnded, P)
        .TORVO_RT_FIELD(D, m_countdownRunning, P)
        .TORVO_RT_FIELD(D, m_message, P)
        .TORVO_RT_FIELD(D, m_messagePending, P)
        .TORVO_RT_FIELD(D, m_confirm, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(D, m_cancel, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(D, m_keyHandler, P | rt::FieldAttr::NotSerialized)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, OnEnable)
        .TORVO_RT_METHOD(D, OnDisable)
        .TORVO_RT_METHOD(D, Start)
        .TORVO_RT_METHOD(D, Update)
        .TORVO_RT_METHOD(D, OnKey)
        .TORVO_RT_METHOD(D, Confirm)
        .TORVO_RT_METHOD(D, Cancel)
        .TORVO_RT_METHOD(D, SetMessage)
        .TORVO_RT_METHOD(D, ApplyMessage)
        .TORVO_RT_METHOD(D, EndCountdown)
        .TORVO_RT_METHOD(D, add_Confirmed)
        .TORVO_RT_METHOD(D, remove_Confirmed)
        .TORVO_RT_METHOD(D, add_Cancelled)
        .TORVO_RT_METHOD(D, remove_Cancelled);
}
