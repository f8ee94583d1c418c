#include "engine/physics2d/Joint2D.h"

#include <box2d/box2d.h>

#include "engine/physics2d/Physics2DManager.h"

TORVO_IMPLEMENT_ABSTRACT_CLASS(Joint2D, "Joint2D")

Joint2D::Joint2D(MemoryLabel label, CreationRegistration mode) : Behaviour(label, mode) {}

Joint2D::~Joint2D()
{
    ReleaseJoint(true);
    List2D<Joint2D>::Remove(m_JointLink);
}

void Joint2D::AddToManager()
{
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->AddJoint(*this);
}

void Joint2D::RemoveFromManager()
{
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveJoint(*this);
    ReleaseJoint(false);
}

Vector2f Joint2D::GetReactionForce(float dt) const
{
    if (m_Joint == nullptr || dt < 0.0001f)
        return Vector2f(0, 0);
    const b2Vec2 f = m_Joint->GetReactionForce(1.0f / dt);
    return Vector2f(f.x, f.y);
}

float Joint2D::GetReactionTorque(float dt) const
{
    if (m_Joint == nullptr || dt < 0.0001f)
        return 0.0f;
    return m_Joint->GetReactionTorque(1.0f / dt);
}

void Joint2D::Recreate(bool final)
{
    if (final)
        ReleaseJoint(true);
}

void Joint2D::ReleaseJoint(bool)
{
    if (m_Joint == nullptr)
        return;
    Physics2DWorld* holder = GetPhysics2DWorld();
    if (holder != nullptr && holder->GetB2World() != nullptr && !holder->GetB2World()->IsLocked())
        holder->GetB2World()->DestroyJoint(m_Joint);
    m_Joint = nullptr;
}

void RegisterJoint2DClassCallbacks()
{
    RegisterClassCallbacks(Joint2D::kClassID, &Joint2D::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
}
