#pragma once
// Animation clips drive numeric particle settings (curve multipliers, colour channels, flags) through one
// custom binding for class 198. Each module that has animatable values lists them through its
// `IParticleSystemModulePropertyBindings`; the binding keeps all 75 in a table sorted by the CRC-32 of
// their property paths and searches it on every read and write.
#include "engine/animation/bindings/AnimationBinding.h"

#include <cstdint>
#include <vector>

class ParticleSystem;
class IParticleSystemModulePropertyBindings;

struct PropertyBindingEntry
{
    int32_t pathHash;
    const IParticleSystemModulePropertyBindings* module;
    int32_t valueType;
    int32_t index;
};

class IParticleSystemModulePropertyBindings
{
public:
    virtual ~IParticleSystemModulePropertyBindings() = default;
    // Appends one entry per animatable property, in the module's own order.
    virtual void AddBindings(std::vector<PropertyBindingEntry>& entries) const = 0;
    // An unknown index reads 0.
    virtual float GetValue(ParticleSystem& system, int32_t index) const = 0;
    // Completes the particle jobs, then stores the value unclamped; an unknown index does nothing.
    virtual void SetValue(ParticleSystem& system, int32_t index, float value) const = 0;
};

class ParticleSystemPropertyBinding : public IAnimationBinding
{
public:
    ParticleSystemPropertyBinding();
    ~ParticleSystemPropertyBinding() override;

    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    // Stores the CRC-32 of the path as the attribute; true when a property of that path exists.
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& binding) const override;
    // The value type of the attribute's property (the bound curve keeps the attribute), -1 for none
    // and for object-reference curves.
    int32_t BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override;

    // The entry of a path hash, null for none.
    const PropertyBindingEntry* Find(uint32_t pathHash) const;
    const std::vector<PropertyBindingEntry>& GetEntries() const { return m_Entries; }

    static constexpr int32_t kClassID = 198;
    static constexpr int32_t kCustomType = 27;

private:
    std::vector<PropertyBindingEntry> m_Entries;
};

// Registers the binding's provider with the animation system: the binding itself is made at the first
// curve binding. The clean-up unregisters and frees it.
void InitializeParticleSystemPropertyBinding();
void CleanupParticleSystemPropertyBinding();
// The binding, made on first request.
ParticleSystemPropertyBinding* GetParticleSystemPropertyBinding();
