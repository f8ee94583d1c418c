/*
 * Opens and closes a dialog by switching its game object, and lets the enable and disable handlers
 * take and release the input lock, listener entry and key handler. Open activates the object,
 * which leads to OpenModal; an object enabled some other way starts in OpenModal, which then calls
 * Open. m_isOpen stops those two from calling each other endlessly, and m_isModal pairs each
 * taking with one release. The rest works on what lies under the dialog: panel texts gathered in
 * Awake, and renderers and colliders listed before they are switched off so that the same ones can
 * come back.
 */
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
    // Asks the engine's own object-to-bool conversion instead of comparing the pointer with null;
    // panels, skeleton and renderers pass through it before they are touched.
    return TE::Object::op_Implicit(o);
}

KeyCodeHandler* KeyHandlerOf(DialogWindow* dialog)
{
    // Each call makes a new delegate, so the one CloseModal removes is a different object from the
    // one OpenModal added. The removal relies on delegates matching by target and method, not by
    // identity.
    return rt::NewDelegate<KeyCodeHandler, &DialogWindow::OnKeyPressed>(dialog);
}

// The enabled components of the type on active objects under the dialog, inactive objects searched too.
template <class T> rt::List<T*>* EnabledUnder(DialogWindow* dialog)
{
    rt::Array<T*>* found = dialog->template GetComponentsInChildren<T>(true);
    // Created even when the search returns null, so callers get an empty list rather than a null
    // one.
    auto* list = rt::NewObject<rt::List<T*>>();
    for (int32_t i = 0; found != nullptr && i < found->Length(); ++i)
    {
        T* item = (*found)[i];
        // Components that are already disabled stay out of the list; otherwise switching the list
        // back on would also show things that were off before.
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
        // The search leaves out inactive objects, and the array is gathered once here: a text that
        // is inactive now is not reached by get_Text or SetText later.
        m_primaryTexts = m_primaryPanel->GetComponentsInChildren<TE::TextMesh>(false);
        m_primaryPanel->SetActive(true);
    }
    if (Alive(m_secondaryPanel))
    {
        // Collect first, switch off second: once the panel is inactive, this search would miss its
        // texts.
        m_secondaryTexts = m_secondaryPanel->GetComponentsInChildren<TE::TextMesh>(false);
        m_secondaryPanel->SetActive(false);
    }
    m_contentsHidden = false;
    // Looked up by type name and kept as a plain component; PlayOpenAnimation casts it when it
    // needs the animation calls.
    m_skeleton = get_gameObject()->GetComponent(rt::StringNew(kSkeletonTypeName));
    // Without this child m_animationRoot is not set, and PlayOpenAnimation returns before hiding
    // anything.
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
        // An empty entry or a missing mesh skips that pair and the rest are still handled.
        if (pair == nullptr || !Alive(pair->textMesh))
            continue;
        TE::TextMesh* mesh = pair->textMesh;
        mesh->set_text(pair->key);
        auto* helper = mesh->GetComponent<TextMeshHelper>();
        // A mesh without a helper keeps the key as its text and is not wrapped, since the wrapping
        // below comes after this check.
        if (!Alive(helper))
            continue;
        helper->SetText(nullptr);
        helper->set_enabled(false);
        // With m_lineLength 30 and m_lineLengthSpecial 18, a special language is wrapped with 18
        // and the others with 30. The choice is made once, at start.
        TextLocalization::WrapText(
            mesh, TextLocalization::IsCurrentLanguageSpecial() ? m_lineLengthSpecial : m_lineLength, false);
    }
}

void DialogWindow::OpenBody()
{
    if (m_isOpen)
        return;
    // Must be set before the activation below: that runs OpenModal, which would take an unset flag
    // for a dialog enabled without Open and call Open again.
    m_isOpen = true;
    get_gameObject()->SetActive(true);
    // Comes after the activation, because the first one runs Awake, which finds the skeleton and
    // animation root used next, and before the animation, so that renderers this step leaves
    // enabled are hidden with the others.
    RefreshIconTexts();
    PlayOpenAnimation();
    if (m_opened != nullptr)
        m_opened->Invoke();
}

void DialogWindow::CloseBody()
{
    // There is no early return as in Open: each call that reaches this body raises Closed, even if
    // the dialog was closed already.
    m_isOpen = false;
    get_gameObject()->SetActive(false);
    // The engine ran CloseModal when the object went inactive; an object that was inactive already (or a
    // dialog opened by OpenModal alone) releases here what it still holds.
    if (m_isModal)
        CloseModal();
    // Raised last, with the flag lowered and the lock released, so a handler can open this dialog
    // again or open another one.
    if (m_closed != nullptr)
        m_closed->Invoke();
}

void DialogWindow::HoldInputLock()
{
    if (m_isModal)
        return;
    if (InputLockRegistry* input = Singleton<InputLockRegistry>::get_Instance(); !TE::Object::RtIsNull(input))
        input->Register(this);
    // Makes a later CloseModal release the lock. It also makes a later OpenModal skip its whole
    // block, so the listener entry and key handler are not added then.
    m_isModal = true;
}

void DialogWindow::OpenModalBody()
{
    // A dialog enabled without Open (a prefab instantiated active, or a caller that opens it through this
    // handler) goes through the Open slot as well, so its own opening steps run and Opened is raised.
    const bool wasOpen = m_isOpen;
    // Raised before UpdatePanels, so a panel selector that asks get_IsOpen already gets true.
    m_isOpen = true;
    // Guards against a second registration when the handler runs again while this dialog still
    // holds everything.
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
        // Lowered again because Open returns at once while the flag is set. OpenBody raises it,
        // and its own activation call finds the object active already.
        m_isOpen = false;
        Open();
    }
}

void DialogWindow::CloseModalBody()
{
    m_isOpen = false;
    if (m_isModal)
    {
        // Cleared before the releases, so a nested CloseModal call finds nothing left to release.
        m_isModal = false;
        // During shutdown the registry may be gone already; the release is then skipped.
        if (InputLockRegistry* input = Singleton<InputLockRegistry>::get_Instance();
            !TE::Object::RtIsNull(input))
            input->Unregister(this);
        // Runs even when the registry is gone, so the listener entry and key handler do not
        // outlive the dialog's enabled time.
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
    // Covers a dialog that has not woken yet, whose array is still null, as well as a primary
    // panel without texts.
    if (m_primaryTexts == nullptr || m_primaryTexts->Length() == 0)
        return rt::StringEmpty();
    return TE::Deref((*m_primaryTexts)[0])->get_text();
}

void DialogWindow::SetText(rt::String* text)
{
    // Both panels receive the same text, so switching between them later does not bring back an
    // old one. A panel that was missing in Awake has a null array and is skipped.
    for (rt::Array<TE::TextMesh*>* texts : {m_primaryTexts, m_secondaryTexts})
        for (int32_t i = 0; texts != nullptr && i < texts->Length(); ++i)
        {
            TE::TextMesh* mesh = TE::Deref((*texts)[i]);
            mesh->set_text(text);
            // Sent after the text is set, so a receiver reads the new value; a mesh with no
            // receiver is accepted.
            mesh->get_gameObject()->SendMessage(rt::StringNew(TextMeshHelper::kTextChangedMessage), nullptr,
                                                TE::SendMessageOptions::DontRequireReceiver);
        }
}

void DialogWindow::OnKeyPressed(int32_t key)
{
    // Uses the virtual Close, so a derived dialog's own closing steps also run for the back key.
    if (key == 27)
        Close();
}

void DialogWindow::NotifyConfirmed()
{
    // Confirming does not close the dialog; a handler has to do that if it is wanted.
    if (m_confirmed != nullptr)
        m_confirmed->Invoke();
}

void DialogWindow::UpdatePanels()
{
    // Asked again on each OpenModal. Without a selector the panels stay as they are, which after
    // Awake means primary on and secondary off.
    if (m_panelSelector != nullptr)
        SetPanelState(m_panelSelector->Invoke());
}

void DialogWindow::SetPanelState(bool primary)
{
    // Both panels are required: with a primary panel alone, a false state would switch off the one
    // panel there is.
    if (!Alive(m_primaryPanel) || !Alive(m_secondaryPanel))
        return;
    m_primaryPanel->SetActive(primary);
    m_secondaryPanel->SetActive(!primary);
}

void DialogWindow::HideContents()
{
    // A second pass would find everything disabled and replace the lists with empty ones, leaving
    // ShowContents nothing to bring back.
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
    // Needs an earlier HideContents, because both lists are null until the first one.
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
    // Kept apart from m_hiddenRenderers. Renderers that HideContents switched off are not enabled
    // now, so they miss this list and stay off when it is restored.
    rt::List<TE::Renderer*>* renderers = EnabledUnder<TE::Renderer>(this);
    for (int32_t i = 0; i < renderers->get_Count(); ++i)
        renderers->get_Item(i)->set_enabled(false);
    // If the component is of another type no animation starts, but the renderers are still
    // restored below.
    if (auto* skeleton = rt::As<SkeletonAnimation>(m_skeleton); skeleton != nullptr)
    {
        if (!skeleton->get_valid())
            skeleton->Initialize(true);
        // Drops what an earlier opening left on the tracks before the new animation is set.
        skeleton->ClearTracks();
        skeleton->SetAnimation(0, rt::StringNew(kOpenAnimationName), false);
    }
    // The skeleton poses the opening animation's first frame; the renderers come back one frame later.
    auto* show = rt::NewObject<ShowRenderersAction>();
    // Run takes no arguments, so the dialog and the list of this opening travel in the action
    // object; each opening restores its own list.
    show->m_dialog = this;
    show->m_renderers = renderers;
    StartCoroutine(
        CoroutineRunner::DelayFrames(rt::NewDelegate<GameAction, &ShowRenderersAction::Run>(show), 1));
}

void DialogWindow::ShowRenderers(rt::List<TE::Renderer*>* renderers)
{
    // A frame has passed since the list was made, so each renderer is checked again in case it was
    // destroyed meanwhile.
    for (int32_t i = 0; renderers != nullptr && i < renderers->get_Count(); ++i)
        if (TE::Renderer* renderer = renderers->get_Item(i); Alive(renderer))
            renderer->set_enabled(true);
}

bool DialogWindow::TryGetNamedVector(rt::Array<NamedVector*>* vectors, rt::String* name, TE::Vector2* vector)
{
    *vector = TE::Vector2{0.0f, 0.0f};
    // The first match wins: for entries a (1, 2) and a (3, 4), asking for a gives (1, 2) and true,
    // while asking for b gives (0, 0) and false. Null entries are passed over.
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
        .TORVO_RT_FIELD(ShowRenderersAction, m_dialog, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(ShowRenderersAction, m_renderers, rt::FieldAttr::Private)
        .constructor<&ShowRenderersAction::Ctor>()
        .TORVO_RT_METHOD(ShowRenderersAction, Run);
}

void ListenerDialog::Awake()
{
    // The base part must run, since it gathers the texts and panels that the inherited methods
    // use.
    DialogWindow::Awake();
    DialogWindow::RegisterHandler(rt::NewDelegate<DialogNotification, &ListenerDialog::OnPressed>(this));
}

void ListenerDialog::RemoveHandler()
{
    // The qualified name is needed: this class's RemoveHandler without arguments hides the base's
    // one that takes a handler. The new delegate stands for the one registered in Awake.
    DialogWindow::RemoveHandler(rt::NewDelegate<DialogNotification, &ListenerDialog::OnPressed>(this));
}

void DialogWindow::RegisterClass(rt::Image* image)
{
    using D = DialogWindow;
    constexpr uint32_t P = rt::FieldAttr::Private;
    // For state built while running, such as flags, event lists and collected texts. The line
    // lengths, localised texts and panels are registered as public fields without NotSerialized
    // instead.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    // Marks the Body methods, which are registered as Open, Close, OpenModal and CloseModal. The
    // runtime therefore knows them by the names of the C++ wrappers that dispatch to them.
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::RegisterDelegate<DialogNotification>(image, game::kGameNamespace, "DialogNotification");
    rt::RegisterDelegate<DialogPanelSelector>(image, game::kGameNamespace, "DialogPanelSelector");
    rt::ClassBuilder<NamedVector>(image, game::kGameNamespace, "NamedVector",
                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(NamedVector, m_name, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(NamedVector, m_vector, rt::FieldAttr::Public)
        .constructor<&NamedVector::Ctor>();
    ShowRenderersAction::RegisterClass(image);
    RegisterInlineIconClasses(image);
    rt::ClassBuilder<D, GameBehaviour>(image, game::kGameNamespace, "DialogWindow",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(D, m_lineLength, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(D, m_lineLengthSpecial, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(D, m_localisedTexts, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(D, m_primaryPanel, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(D, m_secondaryPanel, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(D, m_skeleton, H)
        .TORVO_RT_FIELD(D, m_primaryTexts, H)
        .TORVO_RT_FIELD(D, m_secondaryTexts, H)
        .TORVO_RT_FIELD(D, m_panelSelector, H)
        .TORVO_RT_FIELD(D, m_hiddenRenderers, H)
        .TORVO_RT_FIELD(D, m_hiddenColliders, H)
        .TORVO_RT_FIELD(D, m_contentsHidden, H)
        .TORVO_RT_FIELD(D, m_animationRoot, H)
        .TORVO_RT_FIELD(D, m_isOpen, H)
        .TORVO_RT_FIELD(D, m_closed, H)
        .TORVO_RT_FIELD(D, m_opened, H)
        .TORVO_RT_FIELD(D, m_confirmed, H)
        .TORVO_RT_FIELD(D, m_navigated, H)
        .TORVO_RT_FIELD(D, m_isModal, H)
        .TORVO_RT_FIELD(D, m_awake, H)
        .TORVO_RT_FIELD(D, m_handler, H)
        .TORVO_RT_STATIC_FIELD(D, s_modalOpen, P)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, Awake)
        .TORVO_RT_METHOD(D, Start)
        .method<&D::OpenBody>("Open", V)
        .method<&D::CloseBody>("Close", V)
        .method<&D::OpenModalBody>("OpenModal", V)
        .method<&D::CloseModalBody>("CloseModal", V)
        .TORVO_RT_METHOD(D, OnEnable)
        .TORVO_RT_METHOD(D, OnDisable)
        .TORVO_RT_METHOD(D, add_Closed)
        .TORVO_RT_METHOD(D, remove_Closed)
        .TORVO_RT_METHOD(D, add_Opened)
        .TORVO_RT_METHOD(D, remove_Opened)
        .TORVO_RT_METHOD(D, add_Confirmed)
        .TORVO_RT_METHOD(D, remove_Confirmed)
        .TORVO_RT_METHOD(D, SetConfirmedHandler)
        .TORVO_RT_METHOD(D, add_Navigated)
        .TORVO_RT_METHOD(D, remove_Navigated)
        .TORVO_RT_METHOD(D, get_PanelSelector)
        .TORVO_RT_METHOD(D, set_PanelSelector)
        .TORVO_RT_METHOD(D, get_Text)
        .TORVO_RT_METHOD(D, SetText)
        .TORVO_RT_METHOD(D, get_IsModalOpen, S)
        .TORVO_RT_METHOD(D, get_IsOpen)
        .TORVO_RT_METHOD(D, OnKeyPressed)
        .TORVO_RT_METHOD(D, NotifyConfirmed)
        .TORVO_RT_METHOD(D, UpdatePanels)
        .TORVO_RT_METHOD(D, SetPanelState)
        .TORVO_RT_METHOD(D, HideContents)
        .TORVO_RT_METHOD(D, ShowContents)
        .TORVO_RT_METHOD(D, OpenHostPanel)
        .TORVO_RT_METHOD(D, GoToHostPage)
        .TORVO_RT_METHOD(D, RefreshIconTexts)
        .TORVO_RT_METHOD(D, PlayOpenAnimation)
        .TORVO_RT_METHOD(D, RegisterHandler)
        .TORVO_RT_OVERLOAD(D, RemoveHandler, (void (D::*)(DialogNotification*)))
        .TORVO_RT_METHOD(D, Press);
}

void ListenerDialog::RegisterClass(rt::Image* image)
{
    using L = ListenerDialog;
    // RemoveHandler is registered as RemoveListenerHandler, so its name does not clash with the
    // RemoveHandler registered for the base class.
    rt::ClassBuilder<L, DialogWindow>(image, game::kGameNamespace, "ListenerDialog",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(L, m_pressCount, rt::FieldAttr::Private)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, Awake)
        .TORVO_RT_METHOD(L, OnPressed)
        .method<static_cast<void (L::*)()>(&L::RemoveHandler)>("RemoveListenerHandler");
}
