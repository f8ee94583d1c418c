/*
 * Turns wind zones into velocity changes in two phases that share the run state. Prepare fills
 * windRecords and windTime; Update then reads those records for a range of particles and changes
 * nothing but the store's velocities. Prepare must therefore finish before the first Update that
 * relies on it, and ReleaseRecords must wait until the last one is done.
 */
#include "engine/particles/modules/ExternalForcesModule.h"

#include <cmath>

#include "engine/core/math/AABB.h"
#include "engine/meshes/WindZone.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemManager.h"

void ExternalForcesModule::Prepare(ParticleSystemRunState& runState)
{
    std::vector<WindRecord>& records = runState.windRecords;
    records.clear();
    runState.windTime = float(ParticleSystemManager::GetFrameTime().gameTime);
    for (const WindZone* zone : GetWindZoneList())
    {
        const GameObject* gameObject = zone != nullptr ? zone->GetGameObjectPtr() : nullptr;
        const Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
        if (transform == nullptr)
            continue;
        const Matrix4x4f m = transform->GetLocalToWorldMatrix();
        const float a = runState.windTime * 3.1415927f * zone->GetWindPulseFrequency();
        // All three cosines equal 1 at time 0, so the pulse peaks there at 0.999 and never leaves
        // plus or minus that value. With a main wind of 2 and a pulse magnitude of 0.5, the
        // strength at time 0 is 2 * (0.5 * 0.999 + 1) = 2.999.
        const float pulse = (std::cos(a) + std::cos(0.375f * a) + std::cos(0.05f * a)) * 0.333f;
        WindRecord record;
        record.position[0] = m.Get(0, 3), record.position[1] = m.Get(1, 3), record.position[2] = m.Get(2, 3);
        record.forward[0] = m.Get(0, 2), record.forward[1] = m.Get(1, 2), record.forward[2] = m.Get(2, 2);
        record.mode = zone->GetMode();
        record.radius = zone->GetRadius();
        record.strength = zone->GetWindMain() * (zone->GetWindPulseMagnitude() * pulse + 1.0f);
        records.push_back(record);
    }
}

void ExternalForcesModule::Update(const ParticleSystemSettings& settings, const ParticleSystemRunState& runState,
                                  ParticleStore& store, size_t from, size_t to, float dt) const
{
    const float* b = runState.bounds;
    const Vector3f lo(b[0], b[1], b[2]), hi(b[3], b[4], b[5]);
    const AABB box((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    const Matrix4x4f identity(Matrix4x4f::kIdentity);
    // Particles that move with the transform are stored in local space, so the world-space records
    // are brought into it; the bounds must be in that same space for the distance test below.
    const Matrix4x4f& space = settings.moveWithTransform ? runState.worldToLocal : identity;
    for (const WindRecord& record : runState.windRecords)
    {
        const Vector3f p = space.MultiplyPoint3(Vector3f(record.position[0], record.position[1], record.position[2]));
        const Vector3f f = space.MultiplyVector3(Vector3f(record.forward[0], record.forward[1], record.forward[2]));
        const float s = record.strength * multiplier * dt;
        if (record.mode == 0)
        {
            const Vector3f push = f * s;
            for (size_t i = from; i < to; ++i)
            {
                store.velocityX[i] += push.x;
                store.velocityY[i] += push.y;
                store.velocityZ[i] += push.z;
            }
        }
        else if (record.mode == 1)
        {
            const float r = record.radius;
            // A zero radius fails this test too, as no squared distance is below 0, so the
            // division by r further down never sees zero.
            if (!(CalculateSqrDistance(p, box) < r * r))
                continue;
            for (size_t i = from; i < to; ++i)
            {
                const Vector3f d = p - Vector3f(store.positionX[i], store.positionY[i], store.positionZ[i]);
                const float e = Magnitude(d);
                const Vector3f u = e > 1e-5f ? d / e : Vector3f(0.0f, 0.0f, 0.0f);
                // The push fades with the square of the distance: 5 away from the centre of a zone
                // of radius 10, k is 0.5 and 0.75 of the push is left.
                const float k = std::clamp(e / r, 0.0f, 1.0f);
                const Vector3f push = u * (s * (1.0f - k * k));
                store.velocityX[i] += push.x;
                store.velocityY[i] += push.y;
                store.velocityZ[i] += push.z;
            }
        }
    }
}

// With no records left, an Update without a new Prepare pushes nothing.
void ExternalForcesModule::ReleaseRecords(ParticleSystemRunState& runState)
{
    runState.windRecords = {};
}
