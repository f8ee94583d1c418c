#include "game/ui/DialogWindow.h"

#include "game/core/GameConstants.h"
#include "game/services/InputLockRegistry.h"
#include "platform/runtime/ClassBuilder.h"

void DialogWindow::OpenModal()
{
    HoldInputLock();
    Open();
}

void DialogWindow::HoldInputLock()
{
    if (m_isModal)
        return;
    if (InputLockRegistry* input = Singleton<InputLockRegistry>::get_Instance();
        !TorvoEngine::Object::RtIsNull(input))
        input->Register(this);
    m_isModal = true;
}

void DialogWindow::CloseBody()
{
    m_isOpen = false;
    if (m_isModal)
    {
        m_isModal = false;
        if (InputLockRegistry* input = Singleton<InputLockRegistry>::get_Instance();
            !TorvoEngine::Object::RtIsNull(input))
            input->Unregister(this);
    }
    if (m_closed != nullptr)
        m_closed->Invoke();
}

void DialogWindow::Press()
{
    if (m_handler != nullptr)
        m_handler->Invoke();
}

void ListenerDialog::Awake()
{
    DialogWindow::Awake();
    DialogWindow::RegisterHandler(rt::NewDelegate<DialogNotification, &ListenerDialog::OnPressed>(this));
}

void ListenerDialog::RemoveHandler()
{
    DialogWindow::RemoveHandler(rt::NewDelegate<DialogNotification, &ListenerDialog::OnPressed>(this));
}

void DialogWindow::RegisterClass(rt::Image* image)
{
    using D = DialogWindow;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::RegisterDelegate<DialogNotification>(image, game::kGameNamespace, "DialogNotification");
    rt::ClassBuilder<D, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "DialogWindow",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_isOpen", &D::m_isOpen, P)
        .field("m_awake", &D::m_awake, P)
        .field("m_closed", &D::m_closed, P)
        .field("m_handler", &D::m_handler, P)
        .field("m_opened", &D::m_opened, P)
        .field("m_isModal", &D::m_isModal, P)
        .constructor<&D::Ctor>()
        .method<&D::Awake>("Awake")
        .method<&D::OpenBody>("Open", rt::MethodAttr::Public | rt::MethodAttr::Virtual)
        .method<&D::CloseBody>("Close", rt::MethodAttr::Public | rt::MethodAttr::Virtual)
        .method<&D::OpenModal>("OpenModal")
        .method<&D::add_Closed>("add_Closed")
        .method<&D::remove_Closed>("remove_Closed")
        .method<&D::add_Opened>("add_Opened")
        .method<&D::remove_Opened>("remove_Opened")
        .method<&D::RegisterHandler>("RegisterHandler")
        .method<static_cast<void (D::*)(DialogNotification*)>(&D::RemoveHandler)>("RemoveHandler")
        .method<&D::Press>("Press");
}

void ListenerDialog::RegisterClass(rt::Image* image)
{
    using L = ListenerDialog;
    rt::ClassBuilder<L, DialogWindow>(image, game::kGameNamespace, "ListenerDialog",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_pressCount", &L::m_pressCount, rt::FieldAttr::Private)
        .constructor<&L::Ctor>()
        .method<&L::Awake>("Awake")
        .method<&L::OnPressed>("OnPressed")
        .method<static_cast<void (L::*)()>(&L::RemoveHandler)>("RemoveListenerHandler");
}
