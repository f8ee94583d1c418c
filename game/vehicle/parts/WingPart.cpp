/*
 * Turns the air passing a wing into a force on its rigid body. Awake builds the curve and Start
 * prepares the body; after that FixedUpdate hands the relative velocity to LiftForce, which looks
 * up the curve at the angle found by AngleOfAttack. The environment velocity is an input for one
 * step, cleared once it has been read. IsPowered stands apart: it asks the level and the grid
 * neighbours, and the lift path does not call it.
 */
#include "game/vehicle/parts/WingPart.h"

#include <cmath>

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/core/GameConstants.h"
#include "game/level/LevelManager.h"
#include "game/ui/LocalizedFormatText.h"
#include "game/vehicle/contraption/Contraption.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

namespace wing_math
{
// v turned by `degrees` about the unit axis (Rodrigues' rotation).
Vector3 Rotate(Vector3 v, Vector3 axis, float degrees)
{
    const float r = degrees * Mathf::Deg2Rad;
    const float c = std::cos(r);
    const float s = std::sin(r);
    const Vector3 k = axis.get_normalized();
    return v * c + Vector3::Cross(k, v) * s + k * (Vector3::Dot(k, v) * (1.0f - c));
}
} // namespace wing_math

void WingPart::Ctor()
{
    BasePart::Ctor();
    m_liftCurve = rt::NewObject<LinearCurve>();
}

void WingPart::FillLiftCurve(LinearCurve* curve)
{
    // The end points match the -180 to 180 degrees that AngleOfAttack can return, and both carry
    // 0, so the lift does not jump where the angle wraps. The middle is not mirrored: -10 gives 0
    // but 10 gives 1.
    static constexpr float kCurve[10][2] = {{-180, 0}, {-135, -1.5f}, {-90, 0}, {-45, -1.5f}, {-10, 0},
                                            {10, 1},   {45, 1.5f},    {90, 0},  {135, -1.5f}, {180, 0}};
    for (const auto& point : kCurve)
        curve->AddPoint(point[0], point[1]);
}

void WingPart::Awake()
{
    InitializeComponent();
    // A curve of its own: a copy of the part (the running vehicle's) may share its original's.
    m_liftCurve = rt::NewObject<LinearCurve>();
    // Filling appends points, so it needs the new, empty curve; filling the same curve twice would
    // leave twenty points in it.
    FillLiftCurve(m_liftCurve);
}

void WingPart::Start()
{
    auto* body = rt::As<Rigidbody>(GetCachedComponent());
    if (!IsLive(body))
        return;
    // AngleOfAttack takes its signs from the z part of cross products, so it relies on this mask
    // keeping the body in the x-y plane.
    body->set_constraints(static_cast<RigidbodyConstraints>(56));
    body->set_mass(m_mass);
    body->set_drag(1.0f);
    body->set_angularDrag(0.2f);
    body->set_interpolation(RigidbodyInterpolation::Interpolate);
}

float WingPart::AngleOfAttack(Vector3 a, Vector3 right, Vector3 forward, bool flipped)
{
    const float f = flipped ? -1.0f : 1.0f;
    // The tilt is measured from +x, or from -x for a flipped wing, and is unsigned; the next step
    // takes its sign from whether the right axis points up or down.
    const float h = Vector3::Angle(Vector3{f, 0.0f, 0.0f}, right);
    const float s = Mathf::Sign(Vector3::Cross(Vector3::get_right(), right).z);
    // With an unflipped wing, a tilt of 30 turns the chord by 0 degrees, a tilt of 0 by (0 - 30) x
    // 0.4 = -12 and a tilt of 80 by +20.
    const Vector3 chord = wing_math::Rotate(right, forward, (h * s - kChordOffset) * kChordScale);
    return f * Mathf::Sign(Vector3::Cross(a, chord).z) * Vector3::Angle(a, chord);
}

Vector3 WingPart::LiftForce(Vector3 a, Vector3 right, Vector3 forward, bool flipped)
{
    const float lift = m_liftCurve->Evaluate(AngleOfAttack(a, right, forward, flipped));
    // The cross product turns the unit airflow a quarter turn about the forward axis, so a
    // negative coefficient reverses the push. With a coefficient and factor of 1, an airspeed of 5
    // gives 25 and 10 gives 100; faster air is then held at the cap.
    const Vector3 force =
        Vector3::Cross(forward, a.get_normalized()) * (lift * m_liftFactor * a.get_sqrMagnitude());
    return Vector3::ClampMagnitude(force, kMaxForce);
}

void WingPart::FixedUpdate()
{
    if (!IsLive(m_contraption) || !m_contraption->get_StateFlag())
        return;
    auto* body = rt::As<Rigidbody>(GetCachedComponent());
    if (!IsLive(body))
        return;
    const Vector3 a = body->get_velocity() - m_environmentVelocity;
    // Whatever sets the environment velocity must do so again for each physics step. The early
    // returns above leave it untouched, so a value set before the vehicle runs lasts until the
    // first step that gets this far.
    m_environmentVelocity = Vector3{0.0f, 0.0f, 0.0f};
    Transform* t = get_transform();
    body->AddForce(LiftForce(a, t->get_right(), t->get_forward(), m_flipped), ForceMode::Force);
}

bool WingPart::IsPowered()
{
    auto* level = rt::As<LevelManager>(get_LevelController());
    if (!IsLive(level) || !level->get_PowerCheck())
        return true;
    if (!IsLive(m_contraption))
        return false;
    static constexpr int32_t kNeighbours[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    // The units are summed over the four cells before the test; empty cells add nothing and
    // diagonal ones are not asked.
    int32_t units = 0;
    for (const auto& d : kNeighbours)
    {
        BasePart* neighbour = m_contraption->FindPartAt(m_coordX + d[0], m_coordY + d[1]);
        if (IsLive(neighbour))
            units += neighbour->GetPowerUnits();
    }
    return units > 0;
}

void WingPart::RegisterClass(rt::Image* image)
{
    using P = WingPart;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<P, BasePart>(image, game::kGameNamespace, "WingPart",
                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_liftFactor, F)
        .TORVO_RT_FIELD(P, m_liftCurve, rt::FieldAttr::Private)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Awake)
        .TORVO_RT_METHOD(P, Start)
        .TORVO_RT_METHOD(P, FixedUpdate)
        .TORVO_RT_METHOD(P, IsPowered)
        .TORVO_RT_METHOD(P, AngleOfAttack, S)
        .TORVO_RT_METHOD(P, LiftForce);
}

void RegisterWingClasses(rt::Image* image)
{
    WingPart::RegisterClass(image);
}
