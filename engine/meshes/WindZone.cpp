/*
 * Keeps wind zones in a process-wide list while their game object is active, and works out the
 * wind one zone gives at a point. Loading links a zone, while deactivation, cleanup and
 * destruction each unlink it, and m_Listed turns a repeated call in either direction into a no-op.
 * GetWindZoneContribution reads just the zone and its transform, so it does not depend on the zone
 * being listed.
 */
#include "engine/meshes/WindZone.h"

#include <algorithm>
#include <cmath>

#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/transform/Transform.h"

TORVO_IMPLEMENT_CLASS(WindZone, "WindZone")

std::vector<WindZone*>& GetWindZoneList()
{
    // The list is allocated once and not deleted, so a zone destroyed during static teardown can
    // still unlink from it.
    static std::vector<WindZone*>* list = new std::vector<WindZone*>();
    return *list;
}

WindZone::WindZone(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}

WindZone::~WindZone()
{
    Unlink();
}

void WindZone::Reset()
{
    Torvo::Component::Reset();
    m_Mode = kDirectional;
    m_Radius = 20.0f;
    m_WindMain = 1.0f;
}

template <class TransferFunction> void WindZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_WindMain, "m_WindMain");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(WindZone)

void WindZone::AfterLoad(int32_t awakeMode)
{
    Torvo::Component::AfterLoad(awakeMode);
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActiveInHierarchy())
        Link();
}

void WindZone::Deactivate(int32_t deactivationMode)
{
    Torvo::Component::Deactivate(deactivationMode);
    Unlink();
}

void WindZone::CleanupBeforeDestroy()
{
    Unlink();
    Torvo::Component::CleanupBeforeDestroy();
}

void WindZone::Link()
{
    if (m_Listed)
        return;
    GetWindZoneList().push_back(this);
    m_Listed = true;
}

void WindZone::Unlink()
{
    if (!m_Listed)
        return;
    std::vector<WindZone*>& list = GetWindZoneList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    m_Listed = false;
}

bool GetWindZoneContribution(const WindZone& zone, const Vector3f& point, float size, Vector3f& direction,
                             float& strength)
{
    GameObject* go = zone.GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->GetTransform() : nullptr;
    if (transform == nullptr)
        return false;
    if (zone.GetMode() == WindZone::kSpherical)
    {
        const Vector3f position = transform->GetPosition();
        const Vector3f d = point - position;
        const float radius = zone.GetRadius();
        const float distanceSquared = d.x * d.x + d.y * d.y + d.z * d.z;
        // The comparisons are negated so that a NaN radius or distance fails too. With radius 10,
        // a point 6 away gives 1 - 36/100 = 0.64 and is reached.
        if (!(radius > 0.0f) || !(1.0f - distanceSquared / (radius * radius) > 0.0f))
            return false;
        // The direction aims at half the object's height, while the range test above used the
        // point itself. Size 4 raises the target by 2; the strength does not fall off with
        // distance.
        const Vector3f to = Vector3f(point.x, point.y + size * 0.5f, point.z) - position;
        direction = NormalizeSafe(to, Vector3f(0, 0, 0));
        strength = zone.GetWindMain();
        return true;
    }
    direction = NormalizeSafe(transform->TransformDirection(Vector3f(0, 0, 1)), Vector3f(0, 0, 0));
    strength = zone.GetWindMain();
    return true;
}

void RegisterWindZoneClass()
{
    RegisterClassCallbacks(WindZone::kClassID, &WindZone::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
}
