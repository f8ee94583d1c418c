#include "engine/physics/PhysicsClasses.h"

#include "engine/physics/PhysicsManager.h"

#include <algorithm>

TORVO_IMPLEMENT_CLASS(Rigidbody, "Rigidbody")
TORVO_IMPLEMENT_ABSTRACT_CLASS(Collider, "Collider")

void Rigidbody::SetActor(physx::PxRigidDynamic* actor)
{
    m_Node.actor = actor;
    if (actor != nullptr)
        actor->userData = this;
}
TORVO_PHYSICS_CLASSES(TORVO_PLACEHOLDER_IMPLEMENT)

Collider::~Collider()
{
    // A shape that outlives its collider no longer names it to the filter or the reports.
    if (m_Shape != nullptr)
    {
        m_Shape->userData = nullptr;
        physx::PxFilterData data = m_Shape->getSimulationFilterData();
        data.word1 = data.word3 = 0;
        m_Shape->setSimulationFilterData(data);
    }
    for (Collider* other : m_IgnoreList)
    {
        std::vector<Collider*>& list = other->m_IgnoreList;
        auto at = std::lower_bound(list.begin(), list.end(), this);
        if (at != list.end() && *at == this)
            list.erase(at);
    }
}

void Collider::SetIgnoreCollision(Collider* other, bool ignore)
{
    if (other == this || other == nullptr)
        return;
    auto at = std::lower_bound(m_IgnoreList.begin(), m_IgnoreList.end(), other);
    const bool present = at != m_IgnoreList.end() && *at == other;
    if (ignore && !present)
        m_IgnoreList.insert(at, other);
    else if (!ignore && present)
        m_IgnoreList.erase(at);
}

bool Collider::IsIgnoring(const Collider* other) const
{
    return std::binary_search(m_IgnoreList.begin(), m_IgnoreList.end(), const_cast<Collider*>(other));
}

void RegisterPhysicsClassCallbacks()
{
    RegisterClassCallbacks(Rigidbody::kClassID, &Rigidbody::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(Collider::kClassID, &Collider::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    TORVO_PHYSICS_CLASSES(TORVO_PLACEHOLDER_REGISTER)
    RegisterPhysicsManagerClassCallbacks();
}
