/*
 * Turns a placed part into one or more bodies hanging from the part above it once the vehicle is
 * assembled. Attach finds the holder, takes the running type, clones the part with a lower count,
 * then gives itself a collider, a rigidbody, a spring joint and a line. UpdateLine redraws that
 * line from the anchor point Attach stored, and Release undoes the tether. The m_detached flag
 * ties them together: it is true both for a part that found no holder and for one already let go.
 */
#include "game/vehicle/parts/TetheredPart.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Joints.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/api/rendering/Material.h"
#include "game/core/GameConstants.h"
#include "game/vehicle/VehiclePhysics.h"
#include "game/vehicle/contraption/Contraption.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

// The count doubles as an index: a chain of three runs with counts 3, 2 and 1, so each body takes
// a different row. The depths differ too (-0.03, -0.02, -0.01), and the frozen z position keeps
// them apart.
TetheredPart::Hang TetheredPart::HangOf(int32_t count)
{
    switch (count)
    {
    case 2:
        return {Vector3{0.35f, -0.3f, -0.02f}, 0.55f};
    case 1:
        return {Vector3{-0.15f, -0.15f, -0.01f}, 0.5f};
    default:
        return {Vector3{0.0f, -0.35f, -0.03f}, 0.65f};
    }
}

void TetheredPart::Ctor()
{
    m_flagA = true;
    m_direction = Vector3::get_up();
    m_count = 1;
    BasePart::Ctor();
}

void TetheredPart::InitializeComponentBody()
{
    BasePart::InitializeComponentBody();
    if (IsLive(m_buildVisual))
        m_buildVisual->SetActive(true);
    if (IsLive(m_runVisual))
        m_runVisual->SetActive(false);
}

// Gives a holder only when it has a live body, so Attach can connect the joint without checking
// again. The part above must answer a non-zero support or be of kHolderType; an empty cell or a
// dead game object gives null.
BasePart* TetheredPart::FindHolder()
{
    if (!IsLive(m_contraption))
        return nullptr;
    BasePart* above = m_contraption->FindPartAt(m_coordX, m_coordY + 1);
    if (!IsLive(above) || !IsLive(above->get_gameObject()))
        return nullptr;
    if (above->GetNeighbourSupport() == 0 && above->m_partType != kHolderType)
        return nullptr;
    // The holder's body is made now: a holder that cannot have one holds nothing.
    above->CreateRigidbody();
    return IsLive(rt::As<Rigidbody>(above->GetCachedComponent())) ? above : nullptr;
}

void TetheredPart::MoveToLooseLayer()
{
    const int32_t layer = vehicle::physics::NameToLayer(kLooseLayer);
    // A negative number means there is no such layer, and the part stays on the one it has.
    if (layer >= 0)
        get_gameObject()->set_layer(layer);
}

void TetheredPart::Attach()
{
    if (IsLive(m_runVisual) && IsLive(m_buildVisual))
    {
        m_buildVisual->SetActive(false);
        m_runVisual->SetActive(true);
    }
    // A holder whose game object is gone is no holder: the part stays loose and no joint is made
    // against a dead body.
    BasePart* holder = FindHolder();
    m_holder = holder;
    // The running type first, so the count goes up and, on release, down under the same key.
    m_partType = kRunningType;
    if (holder != nullptr)
    {
        m_detached = false;
        // The vehicle needs no check here: FindHolder gives null without a live one.
        m_contraption->AddActiveCount(GetBasePartType(m_partType), GetFacingDirection(), 1);
    }
    else
    {
        m_detached = true;
        MoveToLooseLayer();
    }

    Transform* own = get_transform();
    // Cloning has to come before the joint, the line and the offset. Done later, the copy would
    // inherit this part's joint and line and start from the shifted position instead of the grid
    // position.
    if (m_count > 1 && IsLive(m_contraption))
    {
        // The copy joins the part list behind this one; the assembly's pass reaches it and it
        // attaches in turn, making the next copy while its count is above 1.
        auto* copy = rt::Cast<GameObject>(
            Object::Instantiate(get_gameObject(), own->get_position(), own->get_rotation()));
        if (auto* part = IsLive(copy) ? copy->GetComponent<TetheredPart>() : nullptr)
        {
            // From 3 the copies get 2 and then 1, and a count of 1 makes no more.
            part->m_count = m_count - 1;
            m_contraption->AddPart(part);
            copy->get_transform()->set_parent(m_contraption->get_transform());
        }
    }

    if (!IsLive(GetComponent<SphereCollider>()))
    {
        auto* sphere = get_gameObject()->AddComponent<SphereCollider>();
        sphere->set_radius(kRadius);
        sphere->set_center(kColliderCentre);
    }
    auto* body = rt::As<Rigidbody>(GetCachedComponent());
    if (!IsLive(body))
    {
        body = get_gameObject()->AddComponent<Rigidbody>();
        m_rigidbody = body;
    }
    body->set_mass(m_mass);
    body->set_drag(kDrag);
    body->set_angularDrag(kAngularDrag);
    body->set_constraints(static_cast<RigidbodyConstraints>(kConstraints));

    const Hang hang = HangOf(m_count);
    // A loose part still gets its body and offset but no joint or line, so UpdateLine does only
    // the base work and Release returns at once.
    if (holder == nullptr)
    {
        own->set_position(own->get_position() + hang.offset);
        return;
    }
    auto* holderBody = rt::As<Rigidbody>(holder->GetCachedComponent());
    const Vector3 p = own->get_position();
    // The part stands half a unit below the holder only while the joint is set up and m_anchor is
    // taken. With an unrotated, unscaled holder at (2, 5, 0) and the part at (2, 4, 0), it moves
    // to (2, 4.5, 0), m_anchor becomes (0, -0.5, 0), and a count of 1 ends at (1.85, 3.85, -0.01).
    own->set_position(holder->get_transform()->get_position() - Vector3::get_up() * 0.5f);
    auto* joint = get_gameObject()->AddComponent<SpringJoint>();
    joint->set_connectedBody(holderBody);
    m_anchor = holder->get_transform()->InverseTransformPoint(own->get_position());
    joint->set_minDistance(0.0f);
    joint->set_maxDistance(hang.maxDistance);
    joint->set_anchor(kJointAnchor);
    joint->set_spring(kSpring);
    joint->set_damper(kDamper);
    own->set_position(p + hang.offset);

    auto* line = get_gameObject()->AddComponent<LineRenderer>();
    line->set_sharedMaterial(m_lineMaterial);
    line->SetVertexCount(2);
    line->SetWidth(kLineWidth, kLineWidth);
    line->SetColors(Color::get_black(), Color::get_black());
}

void TetheredPart::UpdateLine()
{
    BasePart::Update();
    auto* joint = GetComponent<SpringJoint>();
    auto* line = GetComponent<LineRenderer>();
    if (!IsLive(joint) || !IsLive(line))
        return;
    Transform* own = get_transform();
    const Vector3 start = own->get_position() + own->get_up() * kLineStart;
    line->SetPosition(0, start);
    Rigidbody* connected = joint->get_connectedBody();
    // m_anchor is in the holder's local space, so this end moves and turns with the holder. If the
    // body is gone, the end keeps its last position.
    if (IsLive(connected))
        line->SetPosition(1, connected->get_transform()->TransformPoint(m_anchor));
}

void TetheredPart::Release()
{
    if (m_detached)
        return;
    // Set first, so a second press does nothing and the count drops once.
    m_detached = true;
    if (IsLive(m_contraption))
        m_contraption->AddActiveCount(GetBasePartType(m_partType), GetFacingDirection(), -1);
    MoveToLooseLayer();
    auto* joint = GetComponent<SpringJoint>();
    if (IsLive(joint))
    {
        // The connected body is read from the joint, so this must happen before the joint is
        // destroyed.
        Rigidbody* connected = joint->get_connectedBody();
        auto* body = rt::As<Rigidbody>(GetCachedComponent());
        if (IsLive(connected))
        {
            connected->AddForce(Vector3::get_up() * kHolderImpulse, ForceMode::Impulse);
            if (IsLive(body))
                body->AddForce(Vector3::get_up() * kBodyImpulse, ForceMode::Impulse);
        }
        Object::Destroy(joint);
    }
    if (auto* line = GetComponent<LineRenderer>(); IsLive(line))
        Object::Destroy(line);
}

// UpdateLine is registered under the name Update, so it has to call BasePart::Update itself to
// keep the base's frame work.
void TetheredPart::RegisterClass(rt::Image* image)
{
    using T = TetheredPart;
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<T, BasePart>(image, game::kGameNamespace, "TetheredPart",
                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(T, m_flagA, P)
        .TORVO_RT_FIELD(T, m_direction, P)
        .TORVO_RT_FIELD(T, m_count, P)
        .TORVO_RT_FIELD(T, m_detached, P)
        .TORVO_RT_FIELD(T, m_lineMaterial, P)
        .TORVO_RT_FIELD(T, m_runVisual, P)
        .TORVO_RT_FIELD(T, m_buildVisual, P)
        .TORVO_RT_FIELD(T, m_holder, P)
        .TORVO_RT_FIELD(T, m_anchor, P)
        .constructor<&T::Ctor>()
        .method<&T::InitializeComponentBody>("InitializeComponent", V)
        .method<&T::OnAssembledBody>("OnAssembled", V)
        .method<&T::OnPressBody>("OnPress", V)
        .method<&T::GetNeighbourSupportBody>("GetNeighbourSupport", V)
        .TORVO_RT_METHOD(T, Attach)
        .TORVO_RT_METHOD(T, IsAttached)
        .TORVO_RT_METHOD(T, Release)
        .method<&T::UpdateLine>("Update");
}
