/*
 * Makes one dialog instance when the button wakes and works on it from then on. SetPrice prints
 * the price into that dialog and gives it a new affordability test; OnPressed opens it, stores the
 * value and points its confirm control at RaiseConfirmed, which passes the choice on to the
 * subscribers. Both need the dialog made in Awake and do nothing without it, so a price set
 * earlier is lost. The size and badge methods do not depend on the dialog.
 */
#include "game/ui/PricedDialogButton.h"

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/GameSession.h"
#include "game/flow/PressButton.h"
#include "engine/scripting/api/math/Random.h"
#include "game/ui/SpriteSize.h"
#include "game/ui/TransformUtil.h"
#include "game/ui/UserSettings.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace priced_button
{
// Goes through the engine object's own bool conversion instead of a plain pointer comparison, so
// whatever the engine counts as missing is treated like null here.
bool Alive(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}
} // namespace priced_button

// An exact match is enough: with a price of 100, a balance of 100 passes and 99 does not.
bool PriceCheck::IsAffordable()
{
    return GameProgress::GetBalance() >= m_price;
}

void PricedDialogButton::Awake()
{
    // Looked up before the prefab test, so a button without a dialog prefab still has its badge to
    // lay out and animate.
    if (TE::Transform* badge = get_transform()->Find(rt::StringNew(kBadgeName)); priced_button::Alive(badge))
        m_badge = badge->get_gameObject();
    if (!priced_button::Alive(m_dialogPrefab))
        return;
    auto* clone = rt::As<TE::GameObject>(TE::Object::Instantiate(m_dialogPrefab));
    m_dialog = priced_button::Alive(clone) ? clone->GetComponent<DialogWindow>() : nullptr;
    if (!priced_button::Alive(m_dialog))
        return;
    m_dialog->get_transform()->set_position(TE::Vector3{0.0f, 0.0f, -95.0f});
    m_dialog->Close();
}

TE::Vector2 PricedDialogButton::GetColliderSize()
{
    const TE::Vector3 size = TE::Deref(m_collider)->get_size();
    return TE::Vector2{size.x, size.y};
}

// Multiplies the collider's own size by this object's local scale: a 100 by 40 collider with a
// scale of 2 by 0.5 gives 200 by 20. It needs a collider, which LayoutBadge checks before calling.
TE::Vector2 PricedDialogButton::GetScaledSize()
{
    const TE::Vector2 size = GetColliderSize();
    const TE::Vector3 scale = get_transform()->get_localScale();
    return TE::Vector2{size.x * scale.x, size.y * scale.y};
}

TE::Vector2 PricedDialogButton::GetSourceSize()
{
    TE::Deref(m_sizeSource);
    return TE::Vector2{m_sizeSource->m_width, m_sizeSource->m_height};
}

// Gives the size source and the collider the same scale so that the two stay in step; either may
// be absent. The badge is not moved here, so LayoutBadge has to run again if its place should
// follow.
void PricedDialogButton::SetScale(TE::Vector2 scale)
{
    const TE::Vector3 s{scale.x, scale.y, 0.0f};
    if (priced_button::Alive(m_sizeSource))
        m_sizeSource->get_transform()->set_localScale(s);
    if (priced_button::Alive(m_collider))
        m_collider->get_transform()->set_localScale(s);
}

void PricedDialogButton::LayoutBadge()
{
    if (!priced_button::Alive(m_badge) || !priced_button::Alive(m_collider))
        return;
    auto* badgeCollider = m_badge->GetComponent<TE::BoxCollider>();
    const float badgeWidth = priced_button::Alive(badgeCollider) ? badgeCollider->get_size().x : 0.0f;
    // Puts the badge's left edge m_badgeOffset to the right of the button's left edge, both
    // measured from their centres. With a badge 40 wide, a button 200 wide and an offset of 5, x
    // is 20 - 100 + 5 = -75, so the badge starts at -95. A badge without a collider counts as 0
    // wide.
    const float x = badgeWidth * 0.5f - GetScaledSize().x * 0.5f + m_badgeOffset;
    m_badge->get_transform()->set_localPosition(TE::Vector3{x, 0.0f, -5.1f});
}

void PricedDialogButton::SetPrice(int32_t price)
{
    if (!priced_button::Alive(m_dialog))
        return;
    // A new check for each price: the delegate below keeps it as its target, so the dialog
    // compares the balance with this price until the next SetPrice replaces the selector.
    auto* check = rt::NewObject<PriceCheck>();
    check->m_price = price;
    rt::String* text = rt::Int32ToString(price, rt::StringNew(kPriceFormat), true);
    // A label that is absent or has no text mesh is skipped, so a dialog may carry just one of the
    // two.
    for (const char* name : {kPriceLabelName, kPriceShadowName})
        if (TE::Transform* label = TransformUtil::FindChildRecursive(m_dialog->get_transform(), rt::StringNew(name));
            priced_button::Alive(label))
            if (TE::TextMesh* mesh = label->get_gameObject()->GetComponent<TE::TextMesh>(); priced_button::Alive(mesh))
                mesh->set_text(text);
    m_dialog->set_PanelSelector(rt::NewDelegate<DialogPanelSelector, &PriceCheck::IsAffordable>(check));
}

void PricedDialogButton::OnPressed()
{
    if (!priced_button::Alive(m_dialog))
        return;
    m_dialog->Open();
    GameSession* session = Singleton<GameSession>::get_Instance();
    // Without a session a random number takes the place of the mode text, so the key may read
    // "4711_pricedItem".
    rt::String* mode = !TE::Object::RtIsNull(session) ? session->GetMode4TextOrRandom()
                                                     : rt::Int32ToString(TE::Random::Range(0, 1000000));
    // Stored on the press itself, before the player confirms; dismissing the dialog does not undo
    // it here.
    UserSettings::SetInt(rt::StringConcat(mode, rt::StringNew(kValueKeySuffix)), m_value);
    TE::Transform* confirm = TransformUtil::FindChildRecursive(m_dialog->get_transform(), rt::StringNew(kConfirmName));
    if (!priced_button::Alive(confirm))
        return;
    PressButton* button = confirm->get_gameObject()->GetComponent<PressButton>();
    if (!priced_button::Alive(button))
        return;
    button->m_action = rt::NewObject<MethodReference>();
    // The target method is given by name, so renaming RaiseConfirmed means changing kConfirmMethod
    // and the registration below with it. The binding is made anew on each press and replaces the
    // action the button had.
    button->m_action->Bind(this, rt::StringNew(kConfirmMethod));
}

// The event is null while nobody has subscribed, hence the test.
void PricedDialogButton::RaiseConfirmed()
{
    if (m_confirmedEvent != nullptr)
        m_confirmedEvent->Invoke();
}

void PricedDialogButton::RaiseSecond()
{
    if (m_secondEvent != nullptr)
        m_secondEvent->Invoke();
}

void PricedDialogButton::PlayBadgeAnimation()
{
    if (!priced_button::Alive(m_badge))
        return;
    if (TE::Animation* animation = m_badge->GetComponent<TE::Animation>(); priced_button::Alive(animation))
        animation->Play();
}

void PriceCheck::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<PriceCheck>(image, game::kGameNamespace, "PriceCheck", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(PriceCheck, m_price, rt::FieldAttr::Public)
        .constructor<&PriceCheck::Ctor>()
        .TORVO_RT_METHOD(PriceCheck, IsAffordable);
}

void PricedDialogButton::RegisterClass(rt::Image* image)
{
    PriceCheck::RegisterClass(image);
    using P = PricedDialogButton;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t H = rt::FieldAttr::Private;
    // The two event fields are registered under hand-written names, "Confirmed" and "Second",
    // which differ from their C++ members; the macro lines take the member's name.
    rt::ClassBuilder<P, GameBehaviour>(image, game::kGameNamespace, "PricedDialogButton",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_dialogPrefab, Pub)
        .TORVO_RT_FIELD(P, m_collider, Pub)
        .TORVO_RT_FIELD(P, m_sizeSource, Pub)
        .TORVO_RT_FIELD(P, m_badgeOffset, Pub)
        .TORVO_RT_FIELD(P, m_dialog, H)
        .TORVO_RT_FIELD(P, m_badge, H)
        .TORVO_RT_FIELD(P, m_value, H)
        .field("Confirmed", &P::m_confirmedEvent, H)
        .field("Second", &P::m_secondEvent, H)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Awake)
        .TORVO_RT_METHOD(P, Start)
        .TORVO_RT_METHOD(P, LayoutBadge)
        .TORVO_RT_METHOD(P, GetScaledSize)
        .TORVO_RT_METHOD(P, GetColliderSize)
        .TORVO_RT_METHOD(P, GetSourceSize)
        .TORVO_RT_METHOD(P, SetScale)
        .TORVO_RT_METHOD(P, SetPrice)
        .TORVO_RT_METHOD(P, OnPressed)
        .TORVO_RT_METHOD(P, RaiseConfirmed)
        .TORVO_RT_METHOD(P, RaiseSecond)
        .TORVO_RT_METHOD(P, PlayBadgeAnimation)
        .TORVO_RT_METHOD(P, get_Dialog)
        .TORVO_RT_METHOD(P, get_Value)
        .TORVO_RT_METHOD(P, set_Value)
        .TORVO_RT_METHOD(P, add_Confirmed)
        .TORVO_RT_METHOD(P, remove_Confirmed)
        .TORVO_RT_METHOD(P, add_Second)
        .TORVO_RT_METHOD(P, remove_Second);
}
