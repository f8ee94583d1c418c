#include "game/ui/DialogWindow.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/liveops/SkeletonAnimation.h"
#include "game/services/InputLockRegistry.h"
#include "game/sprites/IconRegistry.h"
#include "game/ui/InlineIconText.h"
#include "game/ui/TextMeshHelper.h"
#include "game/vehicle/InputListenerHub.h"
#include "game/vehicle/common/CoroutineRunner.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
bool Alive(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}

KeyCodeHandler* KeyHandlerOf(DialogWindow* dialog)
{
    return rt::NewDelegate<KeyCodeHandler, &DialogWindow::OnKeyPressed>(dialog);
}

// The enabled components of the type on active objects under the dialog, inactive objects searched too.
template <class T> rt::List<T*>* EnabledUnder(DialogWindow* dialog)
{
    rt::Array<T*>* found = dialog->template GetComponentsInChildren<T>(true);
    auto* list = rt::NewObject<rt::List<T*>>();
    for (int32_t i = 0; found != nullptr && i < found->Length(); ++i)
    {
        T* item = (*found)[i];
        if (Alive(item) && item->get_enabled() && item->get_gameObject()->get_activeSelf())
            list->Add(item);
    }
    return list;
}
} // namespace

void DialogWindow::Awake()
{
    m_awake = true;
    if (Alive(m_primaryPanel))
    {
        m_primaryTexts = m_primaryPanel->GetComponentsInChildren<TE::TextMesh>(false);
        m_primaryPanel->SetActive(true);
    }
    if (Alive(m_secondaryPanel))
    {
        m_secondaryTexts = m_secondaryPanel->GetComponentsInChildren<TE::TextMesh>(false);
        m_secondaryPanel->SetActive(false);
    }
    m_contentsHidden = false;
    m_skeleton = get_gameObject()->GetComponent(rt::StringNew(kSkeletonTypeName));
    if (TE::Transform* root = get_transform()->Find(rt::StringNew(kAnimationRootName)); Alive(root))
        m_animationRoot = root->get_gameObject();
}

void DialogWindow::Start()
{
    if (m_localisedTexts == nullptr)
        return;
    for (int32_t i = 0; i < m_localisedTexts->Length(); ++i)
    {
        TextKeyPair* pair = (*m_localisedTexts)[i];
        if (pair == nullptr || !Alive(pair->textMesh))
            continue;
        TE::TextMesh* mesh = pair->textMesh;
        mesh->set_text(pair->key);
        auto* helper = mesh->GetComponent<TextMeshHelper>();
        if (!Alive(helper))
            continue;
        helper->SetText(nullptr);
        helper->set_enabled(false);
        TextLocalization::WrapText(
            mesh, TextLocalization::IsCurrentLanguageSpecial() ? m_lineLengthSpecial : m_lineLength, false);
    }
}

void DialogWindow::OpenBody()
{
    if (m_isOpen)
        return;
    m_isOpen = true;
    get_gameObject()->SetActive(true);
    RefreshIconTexts();
    PlayOpenAnimation();
    if (m_opened != nullptr)
        m_opened->Invoke();
}

void DialogWindow::CloseBody()
{
    m_isOpen = false;
    get_gameObject()->SetActive(false);
    // The engine ran CloseModal when the object went inactive; an object that was inactive already (or a
    // dialog opened by OpenModal alone) releases here what it still holds.
    if (m_isModal)
        CloseModal();
    if (m_closed != nullptr)
        m_closed->Invoke();
}

void DialogWindow::HoldInputLock()
{
    if (m_isModal)
        return;
    if (InputLockRegistry* input = Singleton<InputLockRegistry>::get_Instance(); !TE::Object::RtIsNull(input))
        input->Register(this);
    m_isModal = true;
}

void DialogWindow::OpenModalBody()
{
    // A dialog enabled without Open (a prefab instantiated active, or a caller that opens it through this
    // handler) goes through the Open slot as well, so its own opening steps run and Opened is raised.
    const bool wasOpen = m_isOpen;
    m_isOpen = true;
    if (!m_isModal)
    {
        if (InputLockRegistry* input = Singleton<InputLockRegistry>::get_Instance();
            !TE::Object::RtIsNull(input))
            input->Register(this);
        InputListenerHub::Push(this);
        InputListenerHub::add_Event2(KeyHandlerOf(this));
        m_isModal = true;
    }
    UpdatePanels();
    s_modalOpen = true;
    if (!wasOpen)
    {
        m_isOpen = false;
        Open();
    }
}

void DialogWindow::CloseModalBody()
{
    m_isOpen = false;
    if (m_isModal)
    {
        m_isModal = false;
        // During shutdown the registry may be gone already; the release is then skipped.
        if (InputLockRegistry* input = Singleton<InputLockRegistry>::get_Instance();
            !TE::Object::RtIsNull(input))
            input->Unregister(this);
        InputListenerHub::Remove(this);
        InputListenerHub::remove_Event2(KeyHandlerOf(this));
    }
    s_modalOpen = false;
}

void DialogWindow::Press()
{
    if (m_handler != nullptr)
        m_handler->Invoke();
}

rt::String* DialogWindow::get_Text()
{
    if (m_primaryTexts == nullptr || m_primaryTexts->Length() == 0)
        return rt::StringEmpty();
    return TE::Deref((*m_primaryTexts)[0])->get_text();
}

void DialogWindow::SetText(rt::String* text)
{
    for (rt::Array<TE::TextMesh*>* texts : {m_primaryTexts, m_secondaryTexts})
        for (int32_t i = 0; texts != nullptr && i < texts->Length(); ++i)
        {
            TE::TextMesh* mesh = TE::Deref((*texts)[i]);
            mesh->set_text(text);
            mesh->get_gameObject()->SendMessage(rt::StringNew(TextMeshHelper::kTextChangedMessage), nullptr,
                                                TE::SendMessageOptions::DontRequireReceiver);
        }
}

void DialogWindow::OnKeyPressed(int32_t key)
{
    if (key == 27)
        Close();
}

void DialogWindow::NotifyConfirmed()
{
    if (m_confirmed != nullptr)
        m_confirmed->Invoke();
}

void DialogWindow::UpdatePanels()
{
    if (m_panelSelector != nullptr)
        SetPanelState(m_panelSelector->Invoke());
}

void DialogWindow::SetPanelState(bool primary)
{
    if (!Alive(m_primaryPanel) || !Alive(m_secondaryPanel))
        return;
    m_primaryPanel->SetActive(primary);
    m_secondaryPanel->SetActive(!primary);
}

void DialogWindow::HideContents()
{
    if (m_contentsHidden)
        return;
    m_hiddenColliders = EnabledUnder<TE::Collider>(this);
    m_hiddenRenderers = EnabledUnder<TE::Renderer>(this);
    for (int32_t i = 0; i < m_hiddenColliders->get_Count(); ++i)
        m_hiddenColliders->get_Item(i)->set_enabled(false);
    for (int32_t i = 0; i < m_hiddenRenderers->get_Count(); ++i)
        m_hiddenRenderers->get_Item(i)->set_enabled(false);
    m_contentsHidden = true;
}

void DialogWindow::ShowContents()
{
    for (int32_t i = 0; i < TE::Deref(m_hiddenColliders)->get_Count(); ++i)
        m_hiddenColliders->get_Item(i)->set_enabled(true);
    for (int32_t i = 0; i < TE::Deref(m_hiddenRenderers)->get_Count(); ++i)
        m_hiddenRenderers->get_Item(i)->set_enabled(true);
    m_contentsHidden = false;
}

void DialogWindow::OpenHostPanel()
{
    // The shop service that opens the host's panel is not part of this game yet: without it nothing happens.
}

void DialogWindow::GoToHostPage(rt::String*)
{
    // Without the shop service there is no host page to go to; the dialog closes all the same.
    Close();
}

void DialogWindow::RefreshIconTexts()
{
    // Without an icon registry no keyword can become an icon: the texts stay as they are.
    if (IconRegistry::get_Instance() == nullptr)
        return;
    rt::Array<TE::TextMesh*>* meshes = GetComponentsInChildren<TE::TextMesh>(true);
    for (int32_t i = 0; meshes != nullptr && i < meshes->Length(); ++i)
        InlineIconText::EnsureAndApply((*meshes)[i]);
}

void DialogWindow::PlayOpenAnimation()
{
    if (!Alive(m_skeleton) || !Alive(m_animationRoot))
        return;
    rt::List<TE::Renderer*>* renderers = EnabledUnder<TE::Renderer>(this);
    for (int32_t i = 0; i < renderers->get_Count(); ++i)
        renderers->get_Item(i)->set_enabled(false);
    if (auto* skeleton = rt::As<SkeletonAnimation>(m_skeleton); skeleton != nullptr)
    {
        if (!skeleton->get_valid())
            skeleton->Initialize(true);
        skeleton->ClearTracks();
        skeleton->SetAnimation(0, rt::StringNew(kOpenAnimationName), false);
    }
    // The skeleton poses the opening animation's first frame; the renderers come back one frame later.
    auto* show = rt::NewObject<ShowRenderersAction>();
    show->m_dialog = this;
    show->m_renderers = renderers;
    StartCoroutine(
        CoroutineRunner::DelayFrames(rt::NewDelegate<GameAction, &ShowRenderersAction::Run>(show), 1));
}

void DialogWindow::ShowRenderers(rt::List<TE::Renderer*>* renderers)
{
    for (int32_t i = 0; renderers != nullptr && i < renderers->get_Count(); ++i)
        if (TE::Renderer* renderer = renderers->get_Item(i); Alive(renderer))
            renderer->set_enabled(true);
}

bool DialogWindow::TryGetNamedVector(rt::Array<NamedVector*>* vectors, rt::String* name, TE::Vector2* vector)
{
    *vector = TE::Vector2{0.0f, 0.0f};
    for (int32_t i = 0; vectors != nullptr && i < vectors->Length(); ++i)
        if (NamedVector* v = (*vectors)[i]; v != nullptr && rt::StringEquals(v->m_name, name))
        {
            *vector = v->m_vector;
            return true;
        }
    return false;
}

void ShowRenderersAction::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<ShowRenderersAction>(image, game::kGameNamespace, "ShowRenderersAction",
                                          rt::TypeAttr::Public)
        .field("m_dialog", &ShowRenderersAction::m_dialog, rt::FieldAttr::Private)
        .field("m_renderers", &ShowRenderersAction::m_renderers, rt::FieldAttr::Private)
        .constructor<&ShowRenderersAction::Ctor>()
        .method<&ShowRenderersAction::Run>("Run");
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
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::RegisterDelegate<DialogNotification>(image, game::kGameNamespace, "DialogNotification");
    rt::RegisterDelegate<DialogPanelSelector>(image, game::kGameNamespace, "DialogPanelSelector");
    rt::ClassBuilder<NamedVector>(image, game::kGameNamespace, "NamedVector",
                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_name", &NamedVector::m_name, rt::FieldAttr::Public)
        .field("m_vector", &NamedVector::m_vector, rt::FieldAttr::Public)
        .constructor<&NamedVector::Ctor>();
    ShowRenderersAction::RegisterClass(image);
    RegisterInlineIconClasses(image);
    rt::ClassBuilder<D, GameBehaviour>(image, game::kGameNamespace, "DialogWindow",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_lineLength", &D::m_lineLength, rt::FieldAttr::Public)
        .field("m_lineLengthSpecial", &D::m_lineLengthSpecial, rt::FieldAttr::Public)
        .field("m_localisedTexts", &D::m_localisedTexts, rt::FieldAttr::Public)
        .field("m_primaryPanel", &D::m_primaryPanel, rt::FieldAttr::Public)
        .field("m_secondaryPanel", &D::m_secondaryPanel, rt::FieldAttr::Public)
        .field("m_skeleton", &D::m_skeleton, H)
        .field("m_primaryTexts", &D::m_primaryTexts, H)
        .field("m_secondaryTexts", &D::m_secondaryTexts, H)
        .field("m_panelSelector", &D::m_panelSelector, H)
        .field("m_hiddenRenderers", &D::m_hiddenRenderers, H)
        .field("m_hiddenColliders", &D::m_hiddenColliders, H)
        .field("m_contentsHidden", &D::m_contentsHidden, H)
        .field("m_animationRoot", &D::m_animationRoot, H)
        .field("m_isOpen", &D::m_isOpen, H)
        .field("m_closed", &D::m_closed, H)
        .field("m_opened", &D::m_opened, H)
        .field("m_confirmed", &D::m_confirmed, H)
        .field("m_navigated", &D::m_navigated, H)
        .field("m_isModal", &D::m_isModal, H)
        .field("m_awake", &D::m_awake, H)
        .field("m_handler", &D::m_handler, H)
        .staticField("s_modalOpen", &D::s_modalOpen, P)
        .constructor<&D::Ctor>()
        .method<&D::Awake>("Awake")
        .method<&D::Start>("Start")
        .method<&D::OpenBody>("Open", V)
        .method<&D::CloseBody>("Close", V)
        .method<&D::OpenModalBody>("OpenModal", V)
        .method<&D::CloseModalBody>("CloseModal", V)
        .method<&D::OnEnable>("OnEnable")
        .method<&D::OnDisable>("OnDisable")
        .method<&D::add_Closed>("add_Closed")
        .method<&D::remove_Closed>("remove_Closed")
        .method<&D::add_Opened>("add_Opened")
        .method<&D::remove_Opened>("remove_Opened")
        .method<&D::add_Confirmed>("add_Confirmed")
        .method<&D::remove_Confirmed>("remove_Confirmed")
        .method<&D::SetConfirmedHandler>("SetConfirmedHandler")
        .method<&D::add_Navigated>("add_Navigated")
        .method<&D::remove_Navigated>("remove_Navigated")
        .method<&D::get_PanelSelector>("get_PanelSelector")
        .method<&D::set_PanelSelector>("set_PanelSelector")
        .method<&D::get_Text>("get_Text")
        .method<&D::SetText>("SetText")
        .method<&D::get_IsModalOpen>("get_IsModalOpen", S)
        .method<&D::get_IsOpen>("get_IsOpen")
        .method<&D::OnKeyPressed>("OnKeyPressed")
        .method<&D::NotifyConfirmed>("NotifyConfirmed")
        .method<&D::UpdatePanels>("UpdatePanels")
        .method<&D::SetPanelState>("SetPanelState")
        .method<&D::HideContents>("HideContents")
        .method<&D::ShowContents>("ShowContents")
        .method<&D::OpenHostPanel>("OpenHostPanel")
        .method<&D::GoToHostPage>("GoToHostPage")
        .method<&D::RefreshIconTexts>("RefreshIconTexts")
        .method<&D::PlayOpenAnimation>("PlayOpenAnimation")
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
