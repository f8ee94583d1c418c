#pragma once
// A cloth's settings, each kept in its range by its setter and passed to the kit cloth while one
// exists, and its exchange with the skinned vertices of its renderer.
#include <cstdint>
#include <vector>

#include "engine/core/math/Vector3.h"

namespace physx
{
class PxCloth;
}

class Cloth
{
public:
    Cloth() = default;
    Cloth(const Cloth&) = delete;
    Cloth& operator=(const Cloth&) = delete;
    ~Cloth();

    // Out-of-range values are reported as errors (with the source line of each rule) and replaced
    // by the nearest allowed value; the setter then goes on with it.
    void SetBendingStiffness(float value);    // [0, 1]
    void SetStretchingStiffness(float value); // (0, 1]
    void SetUseTethers(bool value);
    void SetUseGravity(bool value);
    void SetDamping(float value); // [0, 1]
    void SetInertiaScale(float value);
    void SetFriction(float value);           // [0, 1]
    void SetCollisionMassScale(float value); // >= 0
    void SetUseContinuousCollision(bool value);
    void SetUseVirtualParticles(bool value);
    void SetSolverFrequency(float value); // >= 1
    void SetSleepThreshold(float value);  // >= 0
    void SetSkinBlend(float value);

    float GetBendingStiffness() const { return m_BendingStiffness; }
    float GetStretchingStiffness() const { return m_StretchingStiffness; }
    bool GetUseTethers() const { return m_UseTethers; }
    bool GetUseGravity() const { return m_UseGravity; }
    float GetDamping() const { return m_Damping; }
    float GetInertiaScale() const { return m_InertiaScale; }
    float GetFriction() const { return m_Friction; }
    float GetCollisionMassScale() const { return m_CollisionMassScale; }
    bool GetUseContinuousCollision() const { return m_UseContinuousCollision; }
    bool GetUseVirtualParticles() const { return m_UseVirtualParticles; }
    float GetSolverFrequency() const { return m_SolverFrequency; }
    float GetSleepThreshold() const { return m_SleepThreshold; }
    float GetSkinBlend() const { return m_SkinBlend; }

    // Takes ownership of the kit cloth built for this component (with the fabric's triangles and
    // whether some particle is fixed) and applies every setting to it.
    void AttachKitCloth(physx::PxCloth* cloth, std::vector<uint16_t> triangles, bool hasFixedParticles);
    physx::PxCloth* GetKitCloth() const { return m_Cloth; }
    // Runs every setter with its stored value, in the order of the settings.
    void ApplyAllSettings();

    // The renderer's skinned positions (and normals, when not null), one per mesh vertex, stride
    // bytes apart; they are kept for the read-back. Nothing reaches a kit without a kit cloth.
    void UpdateFromSkin(const Vector3f* positions, const Vector3f* normals, uint32_t stride);
    // Writes the simulated particles back to the vertices of the last update (with a kit cloth only).
    void ReadBackSimulation();

private:
    void ReleaseKitCloth();

    float m_BendingStiffness = 1;
    float m_StretchingStiffness = 1;
    bool m_UseTethers = false;
    bool m_UseGravity = true;
    float m_Damping = 0;
    float m_InertiaScale = 1;
    float m_Friction = 0.5f;
    float m_CollisionMassScale = 0;
    bool m_UseContinuousCollision = false;
    bool m_UseVirtualParticles = false;
    float m_SolverFrequency = 300;
    float m_SleepThreshold = 0.1f;
    float m_SkinBlend = 1;

    physx::PxCloth* m_Cloth = nullptr;
    std::vector<uint16_t> m_Triangles;
    bool m_HasFixedParticles = false;
    const Vector3f* m_OutputPositions = nullptr;
    const Vector3f* m_OutputNormals = nullptr;
    uint32_t m_OutputStride = 0;
};
