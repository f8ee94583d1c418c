/*
 * Runs a dialog that offers a set of rewards for a price, with an animated hand that can point at
 * its hint target. Setup fills the dialog from an offer id and an icon kind, which it looks up in
 * class-wide tables; these must be filled beforehand, as a missing entry gives no items or a null
 * icon instead of an error. Opening starts the hand while the hint is unseen, and closing hides
 * it. Accepting with enough balance, declining and acknowledging the hint all end by destroying
 * the dialog, so it serves one such choice.
 */
#include "game/ui/OfferDialog.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/liveops/SkeletonAnimation.h"
#include "game/scenery/Layouts.h"
#include "game/services/AnalyticsEvents.h"
#include "game/ui/LayerUtil.h"
#include "game/ui/TextMeshHelper.h"
#include "game/ui/TutorialPointer.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"

namespace TE = TorvoEngine;

namespace offer_dialog
{
bool Alive(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}
} // namespace offer_dialog

// Starts the glide and press loop from where the target is now; Update calls it again when the
// target has moved. The old sequence is dropped first, so with a dead target the object is active
// but Update has nothing to run.
void HintHand::PointAt(TE::Transform* target)
{
    m_target = target;
    m_sequence = nullptr;
    get_gameObject()->SetActive(true);
    if (!offer_dialog::Alive(target))
        return;
    // The pointer is made once and reused by later calls; without a hand object it drives this
    // component's own object.
    if (m_pointer == nullptr)
        m_pointer = rt::NewObject<TutorialPointer>(
            offer_dialog::Alive(m_handObject) ? m_handObject : get_gameObject(), m_pressEffect);
    m_pointedAt = target->get_position();
    // The glide comes in from the lower right and ends on the target: with an offset of 1, a
    // target at (2, 3, 0) gives a path from (3, 2, 0) to (2, 3, 0).
    auto* path = rt::NewObject<rt::List<TE::Vector3>>();
    path->Add(TE::Vector3{m_pointedAt.x + kGlideOffset, m_pointedAt.y - kGlideOffset, m_pointedAt.z});
    path->Add(m_pointedAt);
    m_sequence = rt::NewObject<ActionSequence>(m_pointer);
    m_sequence->Add(rt::NewObject<MoveAction>(path, kGlideSeconds));
    m_sequence->Add(rt::NewObject<PressAction>());
    m_sequence->Add(rt::NewObject<WaitAction>(kPressSeconds));
    m_sequence->Add(rt::NewObject<ReleaseAction>());
    m_sequence->Add(rt::NewObject<WaitAction>(kRestSeconds));
    m_sequence->Start();
}

void HintHand::Hide()
{
    m_target = nullptr;
    m_sequence = nullptr;
    // The pointer exists only once PointAt has run with a live target, so hiding a hand that never
    // pointed must skip it.
    if (m_pointer != nullptr)
        m_pointer->SetVisible(false);
    get_gameObject()->SetActive(false);
}

void HintHand::Update()
{
    if (m_sequence == nullptr || !offer_dialog::Alive(m_target))
        return;
    // The path holds fixed world positions, so a moved target needs a new one. The limit is a
    // squared distance: 1e-10 means 0.00001 units, so a move of 0.001 (squared 1e-6) restarts the
    // glide. While the target keeps moving, the loop keeps starting over.
    if (TE::Vector3::SqrMagnitude(m_target->get_position() - m_pointedAt) >= 1e-10f)
        return PointAt(m_target);
    m_sequence->Update();
    // Starting the finished sequence again is what makes the gesture repeat until Hide or a new
    // PointAt.
    if (m_sequence->get_IsFinished())
        m_sequence->Start();
}

// A missing table, an unknown id and a null entry all give a new empty list, so callers can loop
// without a null check. That list is not put in the table: adding to it changes nothing for the
// next caller.
rt::List<OfferReward*>* OfferCatalogue::GetRewards(int32_t offerId)
{
    rt::List<OfferReward*>* rewards = nullptr;
    if (s_rewards != nullptr && s_rewards->TryGetValue(offerId, &rewards) && rewards != nullptr)
        return rewards;
    return rt::NewObject<rt::List<OfferReward*>>();
}

// Setting an id again replaces its list. The table holds the list itself, so later changes to it
// show in what GetRewards returns.
void OfferCatalogue::SetRewards(int32_t offerId, rt::List<OfferReward*>* rewards)
{
    if (s_rewards == nullptr)
        s_rewards = rt::NewObject<rt::Dictionary<int32_t, rt::List<OfferReward*>*>>();
    s_rewards->set_Item(offerId, rewards);
}

// Answers null for an unknown kind, which Setup passes on to its renderers as it is.
TE::Material* OfferCatalogue::GetIcon(int32_t iconKind)
{
    TE::Material* icon = nullptr;
    if (s_icons != nullptr && s_icons->TryGetValue(iconKind, &icon))
        return icon;
    return nullptr;
}

void OfferCatalogue::SetIcon(int32_t iconKind, TE::Material* icon)
{
    if (s_icons == nullptr)
        s_icons = rt::NewObject<rt::Dictionary<int32_t, TE::Material*>>();
    s_icons->set_Item(iconKind, icon);
}

// Dropping the tables is enough to reset them, since each setter makes its table again when it
// finds none.
void OfferCatalogue::Clear()
{
    s_rewards = nullptr;
    s_icons = nullptr;
}

void OfferDialog::Ctor()
{
    // Until Setup gives a real id, this is the id that ReportChoice would send.
    m_offerId = -1;
    DialogWindow::Ctor();
}

bool OfferDialog::IsHintSeen()
{
    // A progress store without the key reads as false, so the hint counts as unseen at first.
    return GameProgress::GetBool(rt::StringNew(kHintSeenKey), false, GameProgress::kLocal, nullptr);
}

void OfferDialog::SetHintSeen(bool seen)
{
    GameProgress::SetBool(rt::StringNew(kHintSeenKey), seen, GameProgress::kLocal);
}

void OfferDialog::Awake()
{
    DialogWindow::Awake();
    // The hand is a separate object found by name; when there is none, opening and closing go on
    // without it.
    if (TE::GameObject* hand = TE::GameObject::Find(rt::StringNew(kHintHandName)); offer_dialog::Alive(hand))
        m_hintHand = hand->GetComponent<HintHand>();
}

void OfferDialog::OpenModalBody()
{
    DialogWindow::OpenModalBody();
    // Places the dialog 10 units from the camera along the world's z axis, whichever way the
    // camera faces: a camera at z -10 puts it at z 0. This comes before the hand is sent out,
    // because PointAt reads the target's world position at that moment.
    if (TE::Camera* camera = GameBehaviour::get_MainCamera(); offer_dialog::Alive(camera))
        get_transform()->set_position(camera->get_transform()->get_position() + TE::Vector3{0.0f, 0.0f, 10.0f});
    if (!IsHintSeen() && offer_dialog::Alive(m_hintHand) && offer_dialog::Alive(m_hintTarget))
        m_hintHand->PointAt(m_hintTarget->get_transform());
}

void OfferDialog::CloseModalBody()
{
    DialogWindow::CloseModalBody();
    if (offer_dialog::Alive(m_hintHand))
        m_hintHand->Hide();
}

// The third argument is accepted but not used. Each part of the dialog is tested before it is
// filled, so a layout that lacks some of them still gets the rest.
void OfferDialog::Setup(int32_t price, int32_t iconKind, rt::Object*, int32_t offerId)
{
    m_offerId = offerId;
    m_price = price;
    if (offer_dialog::Alive(m_priceLabelRoot))
    {
        rt::String* text = rt::Int32ToString(price, rt::StringNew(kPriceFormat), true);
        rt::Array<TE::TextMesh*>* meshes = m_priceLabelRoot->get_gameObject()->GetComponentsInChildren<TE::TextMesh>();
        for (int32_t i = 0; meshes != nullptr && i < meshes->Length(); ++i)
        {
            TE::TextMesh* mesh = (*meshes)[i];
            mesh->set_text(text);
            if (auto* helper = mesh->GetComponent<TextMeshHelper>(); offer_dialog::Alive(helper))
                helper->SetText(nullptr);
        }
    }
    // One material goes to both the dialog's icon and the one below the hint target. A null icon
    // is assigned too, so no earlier icon stays behind.
    TE::Material* icon = OfferCatalogue::GetIcon(iconKind);
    if (offer_dialog::Alive(m_iconRenderer))
        m_iconRenderer->set_sharedMaterial(icon);
    if (offer_dialog::Alive(m_hintTarget))
        if (TE::Transform* child = m_hintTarget->get_transform()->Find(rt::StringNew(kIconChildName));
            offer_dialog::Alive(child))
            if (auto* renderer = child->get_gameObject()->GetComponent<TE::Renderer>(); offer_dialog::Alive(renderer))
                renderer->set_sharedMaterial(icon);
    if (offer_dialog::Alive(m_offerSkeleton))
    {
        // The skin is named by the offer id as text, so offer 7 uses the skin "7". The name has to
        // be set before Initialize builds the skeleton, and the animation started after it.
        m_offerSkeleton->initialSkinName = rt::Int32ToString(offerId);
        m_offerSkeleton->Initialize(true);
        m_offerSkeleton->SetAnimation(0, rt::StringNew(kSkeletonAnimation), true);
    }
    SpawnItems(offerId);
}

// The sub-kind counts only for kind 1: there 2 gives B, 1 gives C and anything else A. A reward of
// kind 3 with sub-kind 2 still gives D.
TE::GameObject* OfferDialog::PrefabFor(OfferReward* reward)
{
    if (reward->m_kind != 1)
        return m_itemPrefabD;
    if (reward->m_subKind == 2)
        return m_itemPrefabB;
    if (reward->m_subKind == 1)
        return m_itemPrefabC;
    return m_itemPrefabA;
}

void OfferDialog::SpawnItems(int32_t offerId)
{
    if (!offer_dialog::Alive(m_itemLayout))
        return;
    rt::List<OfferReward*>* rewards = OfferCatalogue::GetRewards(offerId);
    // Clones start with their prefab's layer and sorting, so each is moved to the dialog's own
    // layer and sorting layer below.
    const int32_t layer = get_gameObject()->get_layer();
    for (int32_t i = 0; i < rewards->get_Count(); ++i)
    {
        OfferReward* reward = rewards->get_Item(i);
        // A null reward or an unset prefab skips just that entry: three rewards with a null in the
        // middle give two items.
        TE::GameObject* prefab = reward != nullptr ? PrefabFor(reward) : nullptr;
        if (!offer_dialog::Alive(prefab))
            continue;
        // The position here is only a start; the layout places the items once they are all in.
        auto* clone = rt::As<TE::GameObject>(
            TE::Object::Instantiate(prefab, TE::Vector3{0.0f, 0.0f, 0.0f}, TE::Quaternion::get_identity()));
        if (clone == nullptr)
            continue;
        LayerUtil::SetLayerRecursive(clone, layer, true);
        LayerUtil::SetSortingLayerRecursive(clone, rt::StringNew(kSortingLayer), true);
        LayerUtil::SetSortingOrderRecursive(clone, 0, true);
        clone->get_transform()->set_parent(m_itemLayout->get_transform());
        m_itemLayout->Add(clone);
    }
    // Arranged once after the loop, so that the layout works with the full set of items and the
    // current screen size.
    m_itemLayout->Arrange(static_cast<float>(TE::Screen::get_width()), static_cast<float>(TE::Screen::get_height()));
}

// Pages count from 0. Page 1 shows object 1 and the first-page extra with the hint target off;
// page 2 shows object 2 and the hint target with the extra off. An index outside the array turns
// all page objects off.
void OfferDialog::SetPage(int32_t page)
{
    for (int32_t i = 0; m_pageObjects != nullptr && i < m_pageObjects->Length(); ++i)
        if (TE::GameObject* object = (*m_pageObjects)[i]; offer_dialog::Alive(object))
            object->SetActive(i == page);
    if (offer_dialog::Alive(m_firstPageExtra))
        m_firstPageExtra->SetActive(page < 2);
    if (offer_dialog::Alive(m_hintTarget))
        m_hintTarget->SetActive(page == 2);
}

void OfferDialog::ReportChoice(const char* choice)
{
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    // Without a build config, or with analytics off, the choice goes unreported and the dialog
    // carries on as usual.
    if (TE::Object::RtIsNull(config) || !config->get_IsAnalyticsEnabled())
        return;
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    parameters->Add(rt::StringNew(kChoiceKey), rt::StringNew(choice));
    parameters->Add(rt::StringNew(kIdKey), rt::Int32ToString(m_offerId));
    AnalyticsEvents::LogEvent(rt::StringNew(kAnalyticsEvent), parameters);
}

void OfferDialog::Accept()
{
    // A balance equal to the price is enough: at a price of 100, 100 goes through and 99 opens the
    // host panel. In that case the dialog stays open and no choice is reported, so the player can
    // accept again later. This method itself only compares the price.
    if (GameProgress::GetBalance() < m_price)
    {
        OpenHostPanel();
        return;
    }
    // Reporting and notifying come before the close, while the dialog and its offer id are still
    // in place.
    ReportChoice(kAccepted);
    NotifyConfirmed();
    CloseAndDestroy();
}

// Unlike Accept, this sends no confirmation; the choice reaches analytics only.
void OfferDialog::Decline()
{
    ReportChoice(kDeclined);
    CloseAndDestroy();
}

void OfferDialog::AcknowledgeHint()
{
    // Stored before the dialog goes away, so the next one to open finds the hint seen and leaves
    // the hand alone.
    SetHintSeen(true);
    NotifyConfirmed();
    CloseAndDestroy();
}

void OfferDialog::CloseAndDestroy()
{
    // Counting up relies on Destroy leaving children attached until the loop is over; if they
    // detached at once, every second one would be skipped.
    if (offer_dialog::Alive(m_itemRoot))
        for (int32_t i = 0; i < m_itemRoot->get_childCount(); ++i)
            TE::Object::Destroy(m_itemRoot->GetChild(i)->get_gameObject());
    // Close runs first, so the base can finish its closing work on an object that still exists.
    Close();
    TE::Object::Destroy(get_gameObject());
}

// The pointer, the sequence and the last position are kept out of serialization, as PointAt makes
// them anew at run time.
void HintHand::RegisterClass(rt::Image* image)
{
    using H = HintHand;
    rt::ClassBuilder<H, TE::MonoBehaviour>(image, game::kGameNamespace, "HintHand", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(H, m_target, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_handObject, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(H, m_pressEffect, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(H, m_pointer, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(H, m_sequence, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(H, m_pointedAt, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&H::Ctor>()
        .TORVO_RT_METHOD(H, PointAt)
        .TORVO_RT_METHOD(H, Hide)
        .TORVO_RT_METHOD(H, Update)
        .TORVO_RT_METHOD(H, get_Target)
        .TORVO_RT_METHOD(H, get_IsPointing);
}

void OfferReward::RegisterClass(rt::Image* image)
{
    using R = OfferReward;
    rt::ClassBuilder<R>(image, game::kGameNamespace, "OfferReward", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(R, m_kind, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(R, m_subKind, rt::FieldAttr::Public)
        .constructor<&R::Ctor>();
}

// No constructor is registered, since the catalogue is used through its static methods alone.
void OfferCatalogue::RegisterClass(rt::Image* image)
{
    using C = OfferCatalogue;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<C>(image, game::kGameNamespace, "OfferCatalogue", rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(C, s_rewards, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(C, s_icons, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(C, GetRewards, S)
        .TORVO_RT_METHOD(C, SetRewards, S)
        .TORVO_RT_METHOD(C, GetIcon, S)
        .TORVO_RT_METHOD(C, SetIcon, S)
        .TORVO_RT_METHOD(C, Clear, S);
}

// The two body methods are registered under the names OpenModal and CloseModal and as virtual, so
// a lookup by name must use those names and not the C++ ones.
void OfferDialog::RegisterClass(rt::Image* image)
{
    using O = OfferDialog;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t H = rt::FieldAttr::Private;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<O, DialogWindow>(image, game::kGameNamespace, "OfferDialog",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(O, m_priceLabelRoot, Pub)
        .TORVO_RT_FIELD(O, m_iconRenderer, Pub)
        .TORVO_RT_FIELD(O, m_itemRoot, Pub)
        .TORVO_RT_FIELD(O, m_pageObjects, Pub)
        .TORVO_RT_FIELD(O, m_itemLayout, Pub)
        .TORVO_RT_FIELD(O, m_itemPrefabA, Pub)
        .TORVO_RT_FIELD(O, m_itemPrefabB, Pub)
        .TORVO_RT_FIELD(O, m_itemPrefabC, Pub)
        .TORVO_RT_FIELD(O, m_itemPrefabD, Pub)
        .TORVO_RT_FIELD(O, m_offerSkeleton, Pub)
        .TORVO_RT_FIELD(O, m_firstPageExtra, Pub)
        .TORVO_RT_FIELD(O, m_hintTarget, Pub)
        .TORVO_RT_FIELD(O, m_hintHand, H)
        .TORVO_RT_FIELD(O, m_offerId, H)
        .TORVO_RT_FIELD(O, m_price, H)
        .constructor<&O::Ctor>()
        .TORVO_RT_METHOD(O, get_Price)
        .TORVO_RT_METHOD(O, set_Price)
        .TORVO_RT_METHOD(O, IsHintSeen, S)
        .TORVO_RT_METHOD(O, SetHintSeen, S)
        .TORVO_RT_METHOD(O, Awake)
        .method<&O::OpenModalBody>("OpenModal", V)
        .method<&O::CloseModalBody>("CloseModal", V)
        .TORVO_RT_METHOD(O, Setup)
        .TORVO_RT_METHOD(O, SpawnItems)
        .TORVO_RT_METHOD(O, SetPage)
        .TORVO_RT_METHOD(O, Accept)
        .TORVO_RT_METHOD(O, Decline)
        .TORVO_RT_METHOD(O, AcknowledgeHint)
        .TORVO_RT_METHOD(O, CloseAndDestroy);
}

void RegisterOfferDialogClasses(rt::Image* image)
{
    HintHand::RegisterClass(image);
    OfferReward::RegisterClass(image);
    OfferCatalogue::RegisterClass(image);
    OfferDialog::RegisterClass(image);
}
