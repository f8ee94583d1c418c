/*
 * Computes a wing-like force from the part's motion through the air and keeps the part's look and
 * collider in line with its connections. Awake builds the curve that LiftForce reads; in each
 * physics step FixedUpdate takes the body's velocity less the outside air's, passes it with the
 * part's axes to LiftForce and applies the result. The connection and flip handlers work apart
 * from this and touch only the attachment pictures and the box. HasSupport asks the neighbouring
 * cells and changes nothing.
 */
#include "game/vehicle/parts/LiftPart.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/core/GameConstants.h"
#include "game/level/LevelManager.h"
#include "game/ui/LocalizedFormatText.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/contraption/ContraptionTypes.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;
using TE::Vector3;

namespace
{
// The angle of attack (degrees) to lift coefficient, in order.
constexpr float kCurve[13][2] = {{-180, 0},  {-135, -0.2f}, {-90, 0},   {-45, -0.2f}, {-10, 0},
                                 {10, 1.5f}, {15, 1.75f},   {19, 0.8f}, {22, 0.1f},   {45, 0.2f},
                                 {90, 0},    {135, -0.2f},  {180, 0}};
} // namespace

void LiftPart::Ctor()
{
    BasePart::Ctor();
    m_liftFactor = 0.8f;
    m_spareFactor = 0.8f;
}

void LiftPart::Awake()
{
    BuildLiftCurve();
}

void LiftPart::BuildLiftCurve()
{
    // A fresh curve each time, so a second call replaces the points and does not add them twice.
    m_liftCurve = rt::NewObject<LinearCurve>();
    for (const auto& point : kCurve)
        m_liftCurve->AddPoint(point[0], point[1]);
}

void LiftPart::CreateRigidbodyBody()
{
    // The base's body (added when missing, in the game's plane, of the part's mass, on the running
    // layer), then the lift part's own drag.
    BasePart::CreateRigidbodyBody();
    auto* body = rt::As<TE::Rigidbody>(GetCachedComponent());
    if (!TE::Object::op_Implicit(body))
        return;
    body->set_drag(1.0f);
    body->set_angularDrag(0.2f);
    body->set_interpolation(TE::RigidbodyInterpolation::Interpolate);
}

void LiftPart::OnConnectionChangedBody()
{
    Contraption* vehicle = m_contraption;
    const bool live = TE::Object::op_Implicit(vehicle);
    // A side connection counts for both pictures. Without a live vehicle all four directions count
    // as unconnected.
    const bool sides = live && (vehicle->CanConnectToNeighbour(this, vehicle::kDirLeft) ||
                                vehicle->CanConnectToNeighbour(this, vehicle::kDirRight));
    const bool top = live && (vehicle->CanConnectToNeighbour(this, vehicle::kDirUp) || sides);
    const bool bottom = live && (vehicle->CanConnectToNeighbour(this, vehicle::kDirDown) || sides);
    TE::Transform* transform = get_transform();
    TE::Transform* upper = transform->Find(rt::StringNew(kTopAttachment));
    TE::Transform* lower = transform->Find(rt::StringNew(kBottomAttachment));
    // The lower picture is also the fallback: a part with no neighbour shows it, and only a part
    // connected solely upward hides it.
    const bool lowerShown = bottom || !top;
    if (TE::Object::op_Implicit(upper))
        upper->get_gameObject()->SetActive(top);
    if (TE::Object::op_Implicit(lower))
        lower->get_gameObject()->SetActive(lowerShown);
    if (auto* box = GetComponent<TE::BoxCollider>(); TE::Object::op_Implicit(box))
    {
        Vector3 centre = box->get_center();
        Vector3 size = box->get_size();
        // The box follows the lower picture: shown, it spans y from -0.45 to 0.15; hidden, from
        // -0.10 to 0.20. Its x and z values are kept.
        centre.y = lowerShown ? -0.15f : 0.05f;
        size.y = lowerShown ? 0.6f : 0.3f;
        box->set_center(centre);
        box->set_size(size);
    }
}

void LiftPart::OnFlipChangedBody()
{
    TE::Transform* upper = get_transform()->Find(rt::StringNew(kTopAttachment));
    if (!TE::Object::op_Implicit(upper))
        return;
    Vector3 at = upper->get_localPosition();
    // Mirrors the present position, so this must run once per flip; a second run puts the picture
    // back.
    at.z = -at.z;
    upper->set_localPosition(at);
}

bool LiftPart::HasSupport()
{
    auto* level = rt::As<LevelManager>(get_LevelController());
    if (!TE::Object::op_Implicit(level) || !level->get_PowerCheck())
        return true;
    // With the check on, a part without a vehicle has no support. Otherwise the sum over the four
    // neighbours must be above 0, and empty cells add nothing.
    if (!TE::Object::op_Implicit(m_contraption))
        return false;
    static constexpr int32_t kNeighbours[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    int32_t support = 0;
    for (const auto& d : kNeighbours)
        if (BasePart* neighbour = m_contraption->FindPartAt(m_coordX + d[0], m_coordY + d[1]);
            TE::Object::op_Implicit(neighbour))
            support += neighbour->GetNeighbourSupport();
    return support > 0;
}

Vector3 LiftPart::LiftForce(Vector3 v, Vector3 right, Vector3 forward, bool flipped)
{
    const Vector3 flow = v.get_normalized();
    // Angle gives 0 to 180 without a sign; the cross product supplies it. With right along +x, a
    // part moving forward and sinking gets a positive angle, a climbing one a negative angle.
    float angle = Vector3::Angle(v, right);
    if (Vector3::Cross(v, right).z < 0.0f)
        angle = -angle;
    if (flipped)
        angle = -angle;
    const float c = m_liftCurve != nullptr ? m_liftCurve->Evaluate(angle) : 0.0f;
    // With forward along +z and flow along +x this points to +y, so a positive coefficient lifts.
    const Vector3 n = Vector3::Cross(forward, flow);
    // At 10 degrees the curve point is 1.5: speed 5 gives 1.5 * 0.8 * 25 = 30, while speed 10
    // would give 120 and is cut to 100.
    return Vector3::ClampMagnitude(n * (c * m_liftFactor * v.get_sqrMagnitude()), kMaxForce);
}

void LiftPart::FixedUpdate()
{
    if (!TE::Object::op_Implicit(m_contraption) || !m_contraption->get_StateFlag())
        return;
    auto* body = rt::As<TE::Rigidbody>(GetCachedComponent());
    if (!TE::Object::op_Implicit(body))
        return;
    // Only motion relative to the air counts: a part moving at 5 in a wind of 5 the same way gets
    // no lift. The outside velocity is cleared after use, so it must be supplied again for each
    // step.
    const Vector3 v = body->get_velocity() - m_environmentVelocity;
    m_environmentVelocity = Vector3{0.0f, 0.0f, 0.0f};
    TE::Transform* t = get_transform();
    body->AddForce(LiftForce(v, t->get_right(), t->get_forward(), m_flipped), TE::ForceMode::Force);
}

void LiftPart::RegisterClass(rt::Image* image)
{
    using L = LiftPart;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    // The curve is not serialized because Awake rebuilds it from the constant table.
    rt::ClassBuilder<L, BasePart>(image, game::kGameNamespace, "LiftPart",
                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(L, m_liftFactor, F)
        .TORVO_RT_FIELD(L, m_spareFactor, F)
        .TORVO_RT_FIELD(L, m_liftCurve, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, Awake)
        .TORVO_RT_METHOD(L, BuildLiftCurve)
        .method<&L::CreateRigidbodyBody>("CreateRigidbody", V)
        .method<&L::OnConnectionChangedBody>("OnConnectionChanged", V)
        .method<&L::OnFlipChangedBody>("OnFlipChanged", V)
        .TORVO_RT_METHOD(L, HasSupport)
        .TORVO_RT_METHOD(L, FixedUpdate)
        .TORVO_RT_METHOD(L, LiftForce);
}
