#include "engine/physics/Cloth.h"

#include <cmath>

#include "engine/core/utilities/Logging.h"
#include "platform/physics3d/PxPhysicsAPI.h"

using namespace physx;

namespace
{
// An error with no object, at the source line of the rule that replaced the value.
void ReportClothRange(const char* message, int32_t line)
{
    ReportLogEntry(message, 0, "", line, kLogModeError, 0, 0);
}

constexpr const char* kAtLeastZero = "value must be greater than or equal to 0";
constexpr const char* kAboveZero = "value must be greater than 0";
constexpr const char* kAtMostOne = "value must be smaller than or equal to 1";
constexpr const char* kAtLeastOne = "value must be greater than or equal to 1";

// [0, 1] with the lines of the two messages. NaN is replaced by 0 with the first one.
float ClampUnit(float value, int32_t lowLine, int32_t highLine)
{
    if (value < 0 || std::isnan(value))
    {
        ReportClothRange(kAtLeastZero, lowLine);
        return 0;
    }
    if (value > 1)
    {
        ReportClothRange(kAtMostOne, highLine);
        return 1;
    }
    return value;
}

float ClampNonNegative(float value, int32_t line)
{
    if (value < 0 || std::isnan(value))
    {
        ReportClothRange(kAtLeastZero, line);
        return 0;
    }
    return value;
}
} // namespace

Cloth::~Cloth()
{
    ReleaseKitCloth();
}

void Cloth::ReleaseKitCloth()
{
    if (m_Cloth != nullptr)
        m_Cloth->release();
    m_Cloth = nullptr;
}

void Cloth::SetBendingStiffness(float value)
{
    m_BendingStiffness = ClampUnit(value, 694, 695);
    if (m_Cloth == nullptr)
        return;
    PxClothStretchConfig config = m_Cloth->getStretchConfig(PxClothFabricPhaseType::eBENDING);
    config.stiffness = m_BendingStiffness;
    m_Cloth->setStretchConfig(PxClothFabricPhaseType::eBENDING, config);
}

void Cloth::SetStretchingStiffness(float value)
{
    if (!(value > 0)) // 0, negative and NaN
    {
        ReportClothRange(kAboveZero, 708);
        value = 0;
    }
    else if (value > 1)
    {
        ReportClothRange(kAtMostOne, 709);
        value = 1;
    }
    m_StretchingStiffness = value;
    if (m_Cloth == nullptr)
        return;
    for (PxClothFabricPhaseType::Enum phase :
         {PxClothFabricPhaseType::eVERTICAL, PxClothFabricPhaseType::eHORIZONTAL})
    {
        PxClothStretchConfig config = m_Cloth->getStretchConfig(phase);
        config.stiffness = m_StretchingStiffness;
        m_Cloth->setStretchConfig(phase, config);
    }
}

void Cloth::SetUseTethers(bool value)
{
    m_UseTethers = value;
    if (m_Cloth != nullptr)
        m_Cloth->setTetherConfig(
            PxClothTetherConfig(m_UseTethers && m_HasFixedParticles ? 1.0f : 0.0f, 1.0f));
}

void Cloth::SetUseGravity(bool value)
{
    m_UseGravity = value;
    if (m_Cloth != nullptr)
        m_Cloth->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !m_UseGravity);
}

void Cloth::SetDamping(float value)
{
    m_Damping = ClampUnit(value, 737, 738);
    if (m_Cloth != nullptr)
        m_Cloth->setDampingCoefficient(PxVec3(m_Damping, m_Damping, m_Damping));
}

void Cloth::SetInertiaScale(float value)
{
    m_InertiaScale = value;
    if (m_Cloth != nullptr)
        m_Cloth->setInertiaScale(m_InertiaScale);
}

void Cloth::SetFriction(float value)
{
    m_Friction = ClampUnit(value, 793, 794);
    if (m_Cloth != nullptr)
        m_Cloth->setFrictionCoefficient(m_Friction);
}

void Cloth::SetCollisionMassScale(float value)
{
    m_CollisionMassScale = ClampNonNegative(value, 804);
    if (m_Cloth != nullptr)
        m_Cloth->setCollisionMassScale(m_CollisionMassScale);
}

void Cloth::SetUseContinuousCollision(bool value)
{
    m_UseContinuousCollision = value;
    if (m_Cloth != nullptr)
        m_Cloth->setClothFlag(PxClothFlag::eSWEPT_CONTACT, m_UseContinuousCollision);
}

void Cloth::SetUseVirtualParticles(bool value)
{
    m_UseVirtualParticles = value;
    if (m_Cloth == nullptr)
        return;
    const PxVec3 weight(0.33333334f, 0.33333334f, 0.33333334f);
    if (!m_UseVirtualParticles)
    {
        m_Cloth->setVirtualParticles(0, nullptr, 1, &weight);
        return;
    }
    // One virtual particle per triangle: its three particle indices and weight index 0.
    const size_t triangles = m_Triangles.size() / 3;
    std::vector<PxU32> indices(triangles * 4);
    for (size_t t = 0; t < triangles; ++t)
    {
        indices[t * 4 + 0] = m_Triangles[t * 3 + 0];
        indices[t * 4 + 1] = m_Triangles[t * 3 + 1];
        indices[t * 4 + 2] = m_Triangles[t * 3 + 2];
        indices[t * 4 + 3] = 0;
    }
    m_Cloth->setVirtualParticles(static_cast<PxU32>(triangles), indices.data(), 1, &weight);
}

void Cloth::SetSolverFrequency(float value)
{
    if (value < 1 || std::isnan(value))
    {
        ReportClothRange(kAtLeastOne, 845);
        value = 1;
    }
    m_SolverFrequency = value;
    if (m_Cloth != nullptr)
        m_Cloth->setSolverFrequency(m_SolverFrequency);
}

void Cloth::SetSleepThreshold(float value)
{
    m_SleepThreshold = ClampNonNegative(value, 855);
    if (m_Cloth != nullptr)
        m_Cloth->setSleepLinearVelocity(m_SleepThreshold);
}

void Cloth::SetSkinBlend(float value)
{
    m_SkinBlend = value; // read when the simulation is read back
}

void Cloth::ApplyAllSettings()
{
    SetBendingStiffness(m_BendingStiffness);
    SetStretchingStiffness(m_StretchingStiffness);
    SetUseTethers(m_UseTethers);
    SetUseGravity(m_UseGravity);
    SetDamping(m_Damping);
    SetInertiaScale(m_InertiaScale);
    SetFriction(m_Friction);
    SetCollisionMassScale(m_CollisionMassScale);
    SetUseContinuousCollision(m_UseContinuousCollision);
    SetUseVirtualParticles(m_UseVirtualParticles);
    SetSolverFrequency(m_SolverFrequency);
    SetSleepThreshold(m_SleepThreshold);
    SetSkinBlend(m_SkinBlend);
}

void Cloth::AttachKitCloth(PxCloth* cloth, std::vector<uint16_t> triangles, bool hasFixedParticles)
{
    if (cloth == m_Cloth)
        return;
    ReleaseKitCloth();
    m_Cloth = cloth;
    m_Triangles = std::move(triangles);
    m_HasFixedParticles = hasFixedParticles;
    m_OutputPositions = nullptr;
    m_OutputNormals = nullptr;
    m_OutputStride = 0;
    if (m_Cloth != nullptr)
        ApplyAllSettings();
}

void Cloth::UpdateFromSkin(const Vector3f* positions, const Vector3f* normals, uint32_t stride)
{
    if (m_Cloth == nullptr)
        return;
    m_OutputPositions = positions;
    m_OutputNormals = normals;
    m_OutputStride = stride;
}

void Cloth::ReadBackSimulation()
{
    // The kit exposes no particle data of its cloths, so there is nothing to write back.
    if (m_Cloth == nullptr || m_OutputPositions == nullptr)
        return;
}
