/*
 * Keeps an edge marker for a bird outside the view, with the manager deciding when it shows and
 * the indicator deciding where it sits. On start the manager makes one indicator per bird found.
 * On its updates it asks the indicator whether the bird is on screen, then hides or shows it. A
 * shown indicator refreshes its sprites, wake meter and place in its own Update. Retiring is
 * one-way: the flag is set and never cleared here, and the manager passes over a retired indicator
 * from then on.
 */
#include "game/level/creatures/BirdIndicator.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "game/core/GameConstants.h"
#include "game/core/GameTags.h"
#include "game/level/creatures/Bird.h"
#include "game/sprites/SpriteAnimation.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

// Works out the rectangle and caches the child components, so the children must be in place under
// their names beforehand. A missing child leaves its field null here and comes up when
// UpdateSprites or DrawWakeMeter dereferences it.
void BirdIndicator::Awake()
{
    const float width = static_cast<float>(Screen::get_width());
    const float height = static_cast<float>(Screen::get_height());
    // The half height always comes out as 10 and the half width follows the aspect: a 960 x 640
    // screen gives 15 and 10. The size is read once, so a later change of resolution does not
    // reach these fields.
    m_halfWidth = width * 10.0f / height;
    m_halfHeight = m_halfWidth * height / width;
    m_kindSprite = GetComponent<SpriteAnimation>();
    Transform* state = get_transform()->Find(rt::StringNew(kStateChild));
    m_stateSprite = Object::op_Implicit(state) ? state->GetComponent<SpriteAnimation>() : nullptr;
    Transform* meter = get_transform()->Find(rt::StringNew(kMeterChild));
    m_meterLine = Object::op_Implicit(meter) ? meter->GetComponent<LineRenderer>() : nullptr;
}

// True for a bird that was never set and for one that has been destroyed, so the pointer must pass
// this test before it is followed.
bool BirdIndicator::BirdGone()
{
    return !Object::op_Implicit(m_bird);
}

void BirdIndicator::Update()
{
    // BirdGone has to come first: the other two conditions read through the bird pointer.
    if (BirdGone() || m_bird->get_HasImpacted() || m_bird->get_transform()->get_position().y < kFallenY)
    {
        Retire();
        return;
    }
    UpdateSprites();
    DrawWakeMeter(m_bird->get_WakeFraction());
    PlaceAtEdge();
}

// Called by the manager while the bird is off screen. An indicator already active returns early,
// since its own Update keeps it current. One that is hidden gets its sprites and place first and
// is activated last, so it does not appear with old contents.
void BirdIndicator::Show()
{
    if (BirdGone() || m_bird->get_HasImpacted())
    {
        Retire();
        return;
    }
    if (get_gameObject()->get_activeSelf())
        return;
    UpdateSprites();
    PlaceAtEdge();
    get_gameObject()->SetActive(true);
}

void BirdIndicator::HideIfShown()
{
    if (get_gameObject()->get_activeSelf())
        get_gameObject()->SetActive(false);
}

// The flag outlasts the deactivation: without it the manager would call Show again on the bird's
// next trip off screen.
void BirdIndicator::Retire()
{
    m_isRetired = true;
    get_gameObject()->SetActive(false);
}

bool BirdIndicator::IsBirdOnScreen()
{
    Camera* camera = Deref(Camera::get_main());
    const float h = camera->get_orthographicSize();
    const Vector3 at = camera->get_transform()->get_position();
    const Vector3 bird = Deref(m_bird)->get_transform()->get_position();
    // The comparison is strict, so a bird exactly on the border is off screen. With size 5 and an
    // aspect of 1.5 the limits are 5 up and down and 7.5 to the sides.
    if (!(std::fabs(bird.y - at.y) < h))
        return false;
    const float aspect = static_cast<float>(Screen::get_width()) / static_cast<float>(Screen::get_height());
    return std::fabs(bird.x - at.x) < h * aspect;
}

void BirdIndicator::UpdateSprites()
{
    const bool awake = Deref(m_bird)->m_state != Bird::Sleeping;
    // The kind number and the suffix make up the animation name: kind 3 asleep plays "3_asleep".
    // Any state other than Sleeping counts as awake.
    const std::string kind = std::to_string(m_bird->get_Kind()) + (awake ? kAwakeSuffix : kSleepSuffix);
    Deref(m_kindSprite)->Play(rt::StringNew(kind.c_str()));
    Deref(m_stateSprite)->Play(rt::StringNew(awake ? kAwakeSymbol : kSleepSymbol));
}

void BirdIndicator::DrawWakeMeter(float fraction)
{
    DrawArc(Deref(m_meterLine), fraction);
}

void BirdIndicator::DrawArc(LineRenderer* line, float fraction)
{
    // The cast cuts off a part segment. A fraction of 0.5 gives 36 segments and 37 points; 0
    // leaves the single point at the top.
    const int32_t n = static_cast<int32_t>((2.0f * fraction * 3.14159265f) / kSegment);
    line->SetVertexCount(n + 1);
    for (int32_t i = 0; i <= n; ++i)
    {
        const float a = 3.14159265f / 2.0f - static_cast<float>(i) * kSegment;
        line->SetPosition(i, Vector3{kMeterRadius * std::cos(a), kMeterRadius * std::sin(a), 0.0f});
    }
}

Vector3 BirdIndicator::EdgeOffset(Vector3 d, float halfWidth, float halfHeight, float margin)
{
    // A zero direction (the bird at the camera) has no edge point; scaling it would give 0 x infinity.
    if (d.x == 0.0f && d.y == 0.0f)
        return Vector3{};
    // IEEE division: a zero component gives an infinite ratio and the other extent decides.
    const float s = std::min(std::fabs(halfWidth / d.x), std::fabs(halfHeight / d.y)) + margin;
    // The margin was added to the scale, so it runs along the ray, not along both axes. With
    // extents 15 and 10, margin 1 and a direction 45 degrees up, the scale is 14.14 + 1 and the
    // offset is 10.71 on both axes.
    return Vector3{d.x * s, d.y * s, 0.0f};
}

void BirdIndicator::PlaceAtEdge()
{
    if (BirdGone())
        return;
    // Looked up again on each placement. With no anchor found, the offset counts from the origin.
    m_anchor = game::FindTagged(kAnchorTag);
    Vector3 anchor{};
    if (Object::op_Implicit(m_anchor))
    {
        const Vector3 p = m_anchor->get_transform()->get_position();
        anchor = Vector3{p.x, p.y, 0.0f};
    }
    const Vector3 bird = m_bird->get_transform()->get_position();
    const Vector3 camera = Deref(Camera::get_main())->get_transform()->get_position();
    Vector3 d{bird.x - camera.x, bird.y - camera.y, 0.0f};
    const float length = d.get_magnitude();
    // A bird practically at the camera's position has no usable direction; the zero vector makes
    // EdgeOffset return zero and the marker sits on the anchor.
    d = length > 1e-5f ? d / length : Vector3{};
    d = EdgeOffset(d, m_halfWidth, m_halfHeight, m_margin);
    Transform* own = get_transform();
    // Its own z is kept, which preserves the depth the manager gave it.
    own->set_position(Vector3{anchor.x + d.x, anchor.y + d.y, own->get_position().z});
    if (own->get_childCount() > 0)
    {
        Transform* arrow = own->GetChild(0);
        arrow->set_localRotation(Quaternion::LookRotation(arrow->get_forward(), Vector3{d.x, d.y, 0.0f}));
    }
}

void BirdIndicatorManager::Start()
{
    Transform* own = get_transform();
    // Counting down keeps the remaining indices valid even if a destroyed child leaves the list at
    // once.
    for (int32_t i = own->get_childCount() - 1; i >= 0; --i)
        Object::Destroy(own->GetChild(i)->get_gameObject());
    m_birds = Object::FindObjectsOfType<Bird>();
    m_indicators = rt::NewArray<BirdIndicator*>(m_birds->Length());
    for (int32_t i = 0; i < m_birds->Length(); ++i)
    {
        // The depth rises by 0.1 per indicator from -98, so the third lies at -97.8 and no two
        // share a depth. The x and y are replaced at the first placement.
        Object* made = Object::Instantiate(m_indicatorPrefab, Vector3{0.0f, 15.0f, static_cast<float>(i) * 0.1f - 98.0f},
                                           Quaternion::get_identity());
        // The prefab field accepts any object, so the copy may be the component itself or the game
        // object that carries it.
        auto* indicator = rt::As<BirdIndicator>(made);
        if (indicator == nullptr)
            if (auto* object = rt::As<GameObject>(made); object != nullptr)
                indicator = object->GetComponent<BirdIndicator>();
        Deref(indicator)->set_Bird((*m_birds)[i]);
        indicator->get_transform()->set_parent(own);
        (*m_indicators)[i] = indicator;
    }
}

void BirdIndicatorManager::Update()
{
    // The array is null until Start has filled it.
    for (int32_t i = 0; m_indicators != nullptr && i < m_indicators->Length(); ++i)
    {
        BirdIndicator* indicator = (*m_indicators)[i];
        if (!Object::op_Implicit(indicator) || indicator->get_IsRetired())
            continue;
        if (indicator->IsBirdOnScreen())
            indicator->HideIfShown();
        else
            indicator->Show();
    }
}

void BirdIndicator::RegisterClass(rt::Image* image)
{
    using S = BirdIndicator;
    constexpr uint32_t F = rt::FieldAttr::Public;
    // EdgeOffset is the one method registered as static; the others are called on an instance.
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<S, GameBehaviour>(image, game::kGameNamespace, "BirdIndicator",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_bird, F)
        .TORVO_RT_FIELD(S, m_anchor, F)
        .TORVO_RT_FIELD(S, m_margin, F)
        .TORVO_RT_FIELD(S, m_halfWidth, F)
        .TORVO_RT_FIELD(S, m_halfHeight, F)
        .TORVO_RT_FIELD(S, m_isRetired, F)
        .TORVO_RT_FIELD(S, m_meterLine, F)
        .TORVO_RT_FIELD(S, m_stateSprite, F)
        .TORVO_RT_FIELD(S, m_kindSprite, F)
        .TORVO_RT_METHOD(S, Awake)
        .TORVO_RT_METHOD(S, Update)
        .TORVO_RT_METHOD(S, Show)
        .TORVO_RT_METHOD(S, HideIfShown)
        .TORVO_RT_METHOD(S, Retire)
        .TORVO_RT_METHOD(S, IsBirdOnScreen)
        .TORVO_RT_METHOD(S, UpdateSprites)
        .TORVO_RT_METHOD(S, DrawWakeMeter)
        .TORVO_RT_METHOD(S, PlaceAtEdge)
        .TORVO_RT_METHOD(S, get_IsRetired)
        .TORVO_RT_METHOD(S, set_Bird)
        .TORVO_RT_METHOD(S, EdgeOffset, St);
}

void BirdIndicatorManager::RegisterClass(rt::Image* image)
{
    using S = BirdIndicatorManager;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<S, GameBehaviour>(image, game::kGameNamespace, "BirdIndicatorManager",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_indicatorPrefab, F)
        .TORVO_RT_FIELD(S, m_birds, F)
        .TORVO_RT_FIELD(S, m_indicators, F)
        .TORVO_RT_METHOD(S, Start)
        .TORVO_RT_METHOD(S, Update);
}

void RegisterBirdIndicatorClasses(rt::Image* image)
{
    BirdIndicator::RegisterClass(image);
    BirdIndicatorManager::RegisterClass(image);
}
