// Materials: alive by creation number, and how two of them combine per contact.
#pragma once

#include "platform/physics3d/src/KitCore.h"

namespace physx::kit
{
inline std::mutex s_MaterialMutex;
// Alive, by creation number. Never destroyed: materials still alive when the process ends (a program
// that exits without the engine's clean-up) stay reachable through it instead of the table going away
// with the static destructors.
inline std::map<uint64_t, class MaterialImpl*>& s_Materials = *new std::map<uint64_t, class MaterialImpl*>();
inline constexpr PxU32 kMaxMaterials = 65535;

class MaterialImpl final : public PxMaterial
{
public:
    MaterialImpl(PxReal s, PxReal d, PxReal r)
        : m_Static(s), m_Dynamic(d), m_Restitution(r), m_Creation(++s_CreationCounter)
    {
    }
    void setStaticFriction(PxReal v) override { SetChecked(m_Static, v, "static friction"); }
    PxReal getStaticFriction() const override { return m_Static; }
    void setDynamicFriction(PxReal v) override { SetChecked(m_Dynamic, v, "dynamic friction"); }
    PxReal getDynamicFriction() const override { return m_Dynamic; }
    void setRestitution(PxReal v) override
    {
        if (!std::isfinite(v) || v < 0 || v > 1)
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxMaterial::setRestitution: invalid float");
            return;
        }
        m_Restitution = v;
    }
    PxReal getRestitution() const override { return m_Restitution; }
    void setFrictionCombineMode(PxCombineMode::Enum mode) override { m_FrictionMode = mode; }
    PxCombineMode::Enum getFrictionCombineMode() const override { return m_FrictionMode; }
    void setRestitutionCombineMode(PxCombineMode::Enum mode) override { m_RestitutionMode = mode; }
    PxCombineMode::Enum getRestitutionCombineMode() const override { return m_RestitutionMode; }
    void release() override
    {
        {
            std::lock_guard<std::mutex> lock(s_MaterialMutex);
            s_Materials.erase(m_Creation);
        }
        s_LiveObjects--;
        delete this;
    }
    static void SetChecked(PxReal& field, PxReal v, const char* what)
    {
        if (!std::isfinite(v) || v < 0)
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxMaterial: invalid %s", what);
            return;
        }
        field = v;
    }
    PxReal m_Static, m_Dynamic, m_Restitution;
    PxCombineMode::Enum m_FrictionMode = PxCombineMode::eAVERAGE;
    PxCombineMode::Enum m_RestitutionMode = PxCombineMode::eAVERAGE;
    uint64_t m_Creation;
};

float Combine(PxCombineMode::Enum a, PxCombineMode::Enum b, float x, float y);
} // namespace physx::kit
