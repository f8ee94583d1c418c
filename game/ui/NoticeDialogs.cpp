/*
 * Drives two message dialogs that take hold of the input in different ways. The notice works from
 * its object's enable and disable messages: showing it adds a listener entry and a key handler and
 * raises the shared modal flag, and hiding it undoes each of these. The info dialog leaves the
 * input to the base's modal open and close and adds only a bus event to each. Both take their text
 * separately from being shown, so a caller can set it before or after.
 */
#include "game/ui/NoticeDialogs.h"

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/ui/TextMeshHelper.h"
#include "game/vehicle/InputListenerHub.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace notice_dialogs
{
bool Alive(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}

// Makes a new delegate on each call, so taking the handler off again relies on delegates being
// equal by target and method, not by identity.
KeyCodeHandler* KeyHandlerOf(DialogWindow* dialog)
{
    return rt::NewDelegate<KeyCodeHandler, &DialogWindow::OnKeyPressed>(dialog);
}
} // namespace notice_dialogs

void NoticeDialog::SetText(rt::String* text)
{
    // Each mesh is tested on its own, so a notice without a shadow still shows its text.
    if (notice_dialogs::Alive(m_text))
        m_text->set_text(text);
    if (notice_dialogs::Alive(m_textShadow))
        m_textShadow->set_text(text);
}

void NoticeDialog::OnShown()
{
    InputListenerHub::Push(this);
    InputListenerHub::add_Event2(notice_dialogs::KeyHandlerOf(this));
    EventManager::Send<UICommandEvent>(UICommandEvent{kShownCode});
    UpdatePanels();
    s_modalOpen = true;
}

void NoticeDialog::OnHidden()
{
    // The disable message can lead here without a close call, so the open flag is dropped here
    // too.
    m_isOpen = false;
    // The listener stack is the hub's static state, there with or without a hub object: the entry
    // OnShown pushed always comes off, so a notice shown and hidden without a hub leaves no entry behind.
    InputListenerHub::Remove(this);
    InputListenerHub::remove_Event2(notice_dialogs::KeyHandlerOf(this));
    EventManager::Send<UICommandEvent>(UICommandEvent{kHiddenCode});
    s_modalOpen = false;
}

void InfoDialog::Show()
{
    // The event follows the base call, so its receivers run after OpenModal has returned.
    OpenModal();
    EventManager::Send<UICommandEvent>(UICommandEvent{kShownCode});
}

void InfoDialog::Hide()
{
    CloseModal();
    EventManager::Send<UICommandEvent>(UICommandEvent{kHiddenCode});
}

void InfoDialog::SetText(rt::String* text)
{
    if (!notice_dialogs::Alive(m_textRoot))
        return;
    rt::Array<TE::TextMesh*>* meshes = m_textRoot->GetComponentsInChildren<TE::TextMesh>();
    for (int32_t i = 0; meshes != nullptr && i < meshes->Length(); ++i)
        (*meshes)[i]->set_text(text);
    // The helpers are called after the meshes have the new text, and are handed null instead of
    // the text itself.
    rt::Array<TextMeshHelper*>* helpers = m_textRoot->GetComponentsInChildren<TextMeshHelper>();
    for (int32_t i = 0; helpers != nullptr && i < helpers->Length(); ++i)
        (*helpers)[i]->SetText(nullptr);
}

void NoticeDialog::RegisterClass(rt::Image* image)
{
    using N = NoticeDialog;
    rt::ClassBuilder<N, DialogWindow>(image, game::kGameNamespace, "NoticeDialog",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(N, m_text, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(N, m_textShadow, rt::FieldAttr::Public)
        .constructor<&N::Ctor>()
        .TORVO_RT_METHOD(N, SetText)
        .TORVO_RT_METHOD(N, OnShown)
        .TORVO_RT_METHOD(N, OnHidden)
        .TORVO_RT_METHOD(N, OnEnable)
        .TORVO_RT_METHOD(N, OnDisable)
        .TORVO_RT_METHOD(N, Confirm)
        .TORVO_RT_METHOD(N, NotEnough);
}

void InfoDialog::RegisterClass(rt::Image* image)
{
    using I = InfoDialog;
    rt::ClassBuilder<I, DialogWindow>(image, game::kGameNamespace, "InfoDialog",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(I, m_textRoot, rt::FieldAttr::Public)
        .constructor<&I::Ctor>()
        .TORVO_RT_METHOD(I, Show)
        .TORVO_RT_METHOD(I, Hide)
        .TORVO_RT_METHOD(I, SetText);
}

void RegisterNoticeDialogClasses(rt::Image* image)
{
    NoticeDialog::RegisterClass(image);
    InfoDialog::RegisterClass(image);
}
