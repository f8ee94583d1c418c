/*
 * Runs the channel screen from opening to closing. Open saves the game state and activates the
 * object, OnEnable takes the input, subscribes and asks the online services to open the channel,
 * and OnChannelEvent then follows the numbered progress events. Close undoes this, whether it
 * comes from the back key or from the channel's end. m_disabled turns most of these methods into
 * no-ops, and m_channelPaused holds Close back between events 0 and 4.
 */
#include "game/ui/ChannelDialog.h"

#include "game/core/GameConstants.h"
#include "game/flow/GameTime.h"
#include "game/flow/PressButton.h"
#include "game/services/InputLockRegistry.h"
#include "game/services/OnlineServicesManager.h"
#include "game/ui/ScreenServices.h"
#include "game/vehicle/InputListenerHub.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace channel_dialog
{
void SetActive(TE::GameObject* object, bool on)
{
    if (TE::Object::op_Implicit(object))
        object->SetActive(on);
}
} // namespace channel_dialog

void ChannelDialog::Open(bool pauseOnOpen)
{
    // Must be cleared before the object is activated, because OnEnable returns early while the
    // flag is set.
    m_disabled = false;
    m_pauseOnOpen = pauseOnOpen;
    get_gameObject()->SetActive(true);
    if (GameStateAccess* access = GameStateAccess::get_Instance())
    {
        // Only zero or non-zero is kept: a state of 1 is saved as true, set to 0 here and put back
        // as 1 by Close.
        m_savedState = access->m_state != 0;
        access->SetState(0);
    }
}

void ChannelDialog::OnEnable()
{
    if (m_disabled)
        return;
    if (InputLockRegistry* locks = InputLockRegistry::get_Instance(); !TE::Object::RtIsNull(locks))
        locks->Register(this);
    if (!TE::Object::RtIsNull(InputListenerHub::get_Instance()))
        InputListenerHub::Push(this);
    // OnDisable skips unsubscribing while m_disabled is set, so the handlers may still be attached
    // on the next enable. The flag keeps them from being added twice.
    if (!m_listening)
    {
        InputListenerHub::add_Event2(rt::NewDelegate<KeyCodeHandler, &ChannelDialog::OnKey>(this));
        OnlineServicesManager::add_ChannelEvent(
            rt::NewDelegate<ChannelEventHandler, &ChannelDialog::OnChannelEvent>(this));
        m_listening = true;
    }
    m_channelPaused = false;
    channel_dialog::SetActive(m_waitingView, true);
    channel_dialog::SetActive(m_channelView, false);
    // Comes last, so that an event raised while the channel opens finds the handler attached and
    // the views already set.
    OnlineServicesManager::OpenChannel(rt::StringNew(kEntryPoint));
}

void ChannelDialog::OnDisable()
{
    if (m_disabled)
        return;
    if (InputLockRegistry* locks = InputLockRegistry::get_Instance(); !TE::Object::RtIsNull(locks))
        locks->Unregister(this);
    if (!TE::Object::RtIsNull(InputListenerHub::get_Instance()))
        InputListenerHub::Remove(this);
    StopListening();
}

void ChannelDialog::StopListening()
{
    if (!m_listening)
        return;
    InputListenerHub::remove_Event2(rt::NewDelegate<KeyCodeHandler, &ChannelDialog::OnKey>(this));
    OnlineServicesManager::remove_ChannelEvent(
        rt::NewDelegate<ChannelEventHandler, &ChannelDialog::OnChannelEvent>(this));
    m_listening = false;
}

void ChannelDialog::Update()
{
    OnlineServicesManager::PumpChannel();
}

void ChannelDialog::OnDestroy()
{
    StopListening();
}

void ChannelDialog::OnKey(int32_t key)
{
    if (m_disabled)
        return;
    // The back key does nothing while the game is paused, which includes the pause set by event 0.
    if (key == kBackKey && !GameTime::get_IsPaused())
        Close();
}

void ChannelDialog::SetBusy(bool busy)
{
    if (TE::Object::op_Implicit(m_busyWidget))
        m_busyWidget->set_Busy(busy);
}

void ChannelDialog::OnChannelEvent(int32_t code)
{
    // Codes 1 and 2 pass this test but change nothing below.
    if (m_disabled || code < 0 || code > 4)
        return;
    switch (code)
    {
    case 0:
        GameTime::SetPaused(true);
        m_channelPaused = true;
        SetBusy(true);
        break;
    case 3:
        channel_dialog::SetActive(m_waitingView, false);
        channel_dialog::SetActive(m_channelView, true);
        SetBusy(false);
        break;
    case 4:
        // Despite its name, the flag pauses nothing on opening: it decides whether the end of the
        // channel lifts the pause.
        if (m_pauseOnOpen)
            GameTime::SetPaused(false);
        // Must be cleared before Close, which would otherwise return at once and leave the dialog
        // open.
        m_channelPaused = false;
        SetBusy(false);
        Close();
        break;
    default:
        break;
    }
}

// The order matters to listeners: when m_closed is invoked the object is already inactive and the
// game state restored, but the channel itself is closed only afterwards.
void ChannelDialog::Close()
{
    if (m_disabled || m_channelPaused)
        return;
    get_gameObject()->SetActive(false);
    if (GameStateAccess* access = GameStateAccess::get_Instance())
        access->SetState(m_savedState ? 1 : 0);
    if (m_closed != nullptr)
        m_closed->Invoke();
    OnlineServicesManager::CloseChannel();
}

void ChannelDialog::RegisterClass(rt::Image* image)
{
    using D = ChannelDialog;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<D, GameBehaviour>(image, game::kGameNamespace, "ChannelDialog",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(D, m_waitingView, Pub)
        .TORVO_RT_FIELD(D, m_channelView, Pub)
        .TORVO_RT_FIELD(D, m_busyWidget, Pub)
        .TORVO_RT_FIELD(D, m_channelPaused, P)
        .TORVO_RT_FIELD(D, m_pauseOnOpen, P)
        .TORVO_RT_FIELD(D, m_disabled, Pub)
        .TORVO_RT_FIELD(D, m_savedState, P)
        .TORVO_RT_FIELD(D, m_closed, P)
        .TORVO_RT_FIELD(D, m_listening, P)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, add_Closed)
        .TORVO_RT_METHOD(D, remove_Closed)
        .TORVO_RT_METHOD(D, Open)
        .TORVO_RT_METHOD(D, OnEnable)
        .TORVO_RT_METHOD(D, OnDisable)
        .TORVO_RT_METHOD(D, Update)
        .TORVO_RT_METHOD(D, OnDestroy)
        .TORVO_RT_METHOD(D, OnKey)
        .TORVO_RT_METHOD(D, OnChannelEvent)
        .TORVO_RT_METHOD(D, Close);
}

void RegisterChannelDialogClasses(rt::Image* image)
{
    // The delegate types are registered ahead of the dialog, whose methods and m_closed field use
    // them.
    rt::RegisterDelegate<ChannelEventHandler>(image, game::kGameNamespace, "ChannelEventHandler");
    rt::RegisterDelegate<ChannelClosedHandler>(image, game::kGameNamespace, "ChannelClosedHandler");
    ChannelDialog::RegisterClass(image);
}
