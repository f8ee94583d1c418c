/*
 * Lets animation curves read and write particle settings by the CRC32 of a property path. Each
 * module's bindings class pairs a table of paths with a Resolve that turns a table index into a
 * pointer to the live value; the ParticleSystemPropertyBinding constructor gathers the tables into
 * one list sorted by hash. GenerateBinding and BindValue look an attribute up there, and
 * GetFloatValue and SetFloatValue look it up again and pass the entry's index back to its module.
 * The single binding object is made on first request and destroyed by
 * CleanupParticleSystemPropertyBinding.
 */
#include "engine/particles/ParticleSystemPropertyBinding.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/Hash.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemModules.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <span>

namespace
{
// One row of a module's table. Its position is the index Resolve receives, so rows and Resolve
// must change together.
struct PropertyPath
{
    const char* path;
    // What BindValue reports to its caller; GetValue and SetValue do not look at it and go by the
    // slot's kind.
    int32_t valueType;
};

// Where one animatable value lives; exactly one member is set.
struct PropertySlot
{
    MinMaxCurve* curve = nullptr;
    uint8_t* channel = nullptr;
    bool* flag = nullptr;
    float* value = nullptr;
};

// A channel write truncates toward zero and keeps the low 8 bits; NaN and values past the int range
// (whose conversion is undefined) store 0.
uint8_t ChannelFromFloat(float value)
{
    // Written as a negated "less than" because that test is false for NaN, which then takes this
    // branch too.
    if (!(std::fabs(value) < 2147483648.0f))
        return 0;
    // Values outside 0..255 wrap instead of clamping: 255.9 gives 255, 300.7 becomes 300 and
    // stores 44, and -1 stores 255.
    return static_cast<uint8_t>(static_cast<uint32_t>(static_cast<int32_t>(value)) & 0xFFu);
}

uint8_t* ColorChannel(ColorRGBA32& color, int32_t channel)
{
    switch (channel)
    {
    case 0:
        return &color.r;
    case 1:
        return &color.g;
    case 2:
        return &color.b;
    default:
        return &color.a;
    }
}

// The eight channels of a gradient's minimum and maximum colours, indices 0..7.
PropertySlot GradientSlot(MinMaxGradient& gradient, int32_t index)
{
    PropertySlot slot;
    // Indices 0..3 are the minimum colour and 4..7 the maximum: index 6 gives maxColor and 6 & 3 =
    // 2, its blue channel.
    slot.channel = ColorChannel(index < 4 ? gradient.minColor : gradient.maxColor, index & 3);
    return slot;
}

// The slot points into the module itself, so it is good only while the system's modules stay where
// they are; GetValue and SetValue use it at once and drop it.
PropertySlot CurveSlot(MinMaxCurve& curve)
{
    PropertySlot slot;
    slot.curve = &curve;
    return slot;
}

PropertySlot FloatSlot(float& value)
{
    PropertySlot slot;
    slot.value = &value;
    return slot;
}

PropertySlot FlagSlot(bool& flag)
{
    PropertySlot slot;
    slot.flag = &flag;
    return slot;
}

// The slot of an index among a module's slots listed in table order; none past the end.
PropertySlot Pick(int32_t index, std::initializer_list<PropertySlot> slots)
{
    // With five slots, index 4 gives the last one and index 5 an empty slot, which GetValue reads
    // as 0 and SetValue ignores.
    return index >= 0 && size_t(index) < slots.size() ? slots.begin()[index] : PropertySlot{};
}

// A module's table and the resolution of its indices; reads and writes follow the slot's kind.
class ModuleBindings : public IParticleSystemModulePropertyBindings
{
public:
    // Appends one entry per path, holding this object and the row number, so a later lookup by
    // hash leads back to Resolve with the same index. The entries are not in hash order yet; the
    // ParticleSystemPropertyBinding constructor sorts them after the modules have added theirs.
    void AddBindings(std::vector<PropertyBindingEntry>& entries) const override
    {
        const std::span<const PropertyPath> paths = Paths();
        for (size_t i = 0; i < paths.size(); ++i)
        {
            // The hash covers the characters without the terminating zero, just as GenerateBinding
            // hashes an attribute; a difference between the two would break the lookup.
            const uint32_t hash = CRC32(paths[i].path, std::strlen(paths[i].path));
            entries.push_back(
                {static_cast<int32_t>(hash), this, paths[i].valueType, static_cast<int32_t>(i)});
        }
    }

    // Every kind of value comes back as a float: a curve gives its scalar, a colour channel its
    // raw 0..255 number, not a 0..1 share, and a flag 1 or 0. An index that resolves to nothing
    // gives 0.
    float GetValue(ParticleSystem& system, int32_t index) const override
    {
        const PropertySlot slot = Resolve(system.GetModules(), index);
        if (slot.curve != nullptr)
            return slot.curve->scalar;
        if (slot.channel != nullptr)
            return static_cast<float>(*slot.channel);
        if (slot.flag != nullptr)
            return *slot.flag ? 1.0f : 0.0f;
        return slot.value != nullptr ? *slot.value : 0.0f;
    }

    // Turns the float into the slot's own type. A flag becomes true for anything but zero, so 0.25
    // and -1 both switch it on; a plain float is stored as given.
    void SetValue(ParticleSystem& system, int32_t index, float value) const override
    {
        const PropertySlot slot = Resolve(system.GetModules(), index);
        // Leaves before the sync, so an index that resolves to nothing costs no wait for jobs.
        if (slot.curve == nullptr && slot.channel == nullptr && slot.flag == nullptr && slot.value == nullptr)
            return;
        // Every write completes the particle jobs first: they read these values.
        ParticleSystem::SyncJobs(false);
        if (slot.curve != nullptr)
        {
            slot.curve->scalar = value;
            slot.curve->Rebuild();
        }
        else if (slot.channel != nullptr)
            *slot.channel = ChannelFromFloat(value);
        else if (slot.flag != nullptr)
            *slot.flag = value != 0.0f;
        else
            *slot.value = value;
    }

protected:
    // Rows in index order. The span is used after the call returns, which is why each override
    // hands out a static table.
    virtual std::span<const PropertyPath> Paths() const = 0;
    virtual PropertySlot Resolve(ParticleSystemModules& modules, int32_t index) const = 0;
};

constexpr int32_t kFloat = kBoundFloatValue;
constexpr int32_t kBool = kBoundBoolValue;

// Eight rows in the order GradientSlot decodes: the minimum's r, g, b, a as 0..3, then the
// maximum's as 4..7. The prefix has to be a string literal, because literal concatenation joins it
// to the rest: "ColorModule" gives "ColorModule.gradient.minColor.r" as the first row.
#define TORVO_GRADIENT_PATHS(prefix)                                                                         \
    {prefix ".gradient.minColor.r", kFloat}, {prefix ".gradient.minColor.g", kFloat},                        \
        {prefix ".gradient.minColor.b", kFloat}, {prefix ".gradient.minColor.a", kFloat},                    \
        {prefix ".gradient.maxColor.r", kFloat}, {prefix ".gradient.maxColor.g", kFloat},                    \
        {prefix ".gradient.maxColor.b", kFloat},                                                             \
    {                                                                                                        \
        prefix ".gradient.maxColor.a", kFloat                                                                \
    }

// The first four rows are curves, though "magnitude" carries no ".scalar" in its path; dampen is a
// plain float. The slot kind, not the path, decides how a value is stored.
class ClampVelocityModulePropertyBindings final : public ModuleBindings
{
    std::span<const PropertyPath> Paths() const override
    {
        static constexpr PropertyPath kPaths[] = {{"ClampVelocityModule.x.scalar", kFloat},
                                                  {"ClampVelocityModule.y.scalar", kFloat},
                                                  {"ClampVelocityModule.z.scalar", kFloat},
                                                  {"ClampVelocityModule.magnitude", kFloat},
                                                  {"ClampVelocityModule.dampen", kFloat}};
        return kPaths;
    }
    PropertySlot Resolve(ParticleSystemModules& modules, int32_t index) const override
    {
        ClampVelocityModule& m = modules.clampVelocityModule;
        return Pick(index, {CurveSlot(m.x), CurveSlot(m.y), CurveSlot(m.z), CurveSlot(m.magnitude),
                            FloatSlot(m.dampen)});
    }
};

class CollisionModulePropertyBindings final : public ModuleBindings
{
    std::span<const PropertyPath> Paths() const override
    {
        // "collidesWithDynamic" is listed as a float value although it is a flag.
        static constexpr PropertyPath kPaths[] = {{"CollisionModule.m_Dampen.scalar", kFloat},
                                                  {"CollisionModule.m_Bounce.scalar", kFloat},
                                                  {"CollisionModule.m_EnergyLossOnCollision.scalar", kFloat},
                                                  {"CollisionModule.minKillSpeed", kFloat},
                                                  {"CollisionModule.collidesWithDynamic", kFloat},
                                                  {"CollisionModule.interiorCollisions", kBool},
                                                  {"CollisionModule.radiusScale", kFloat}};
        return kPaths;
    }
    PropertySlot Resolve(ParticleSystemModules& modules, int32_t index) const override
    {
        CollisionModule& m = modules.collisionModule;
        return Pick(index,
                    {CurveSlot(m.m_Dampen), CurveSlot(m.m_Bounce), CurveSlot(m.m_EnergyLossOnCollision),
                     FloatSlot(m.minKillSpeed), FlagSlot(m.collidesWithDynamic),
                     FlagSlot(m.interiorCollisions), FloatSlot(m.radiusScale)});
    }
};

// The gradient rows take 0..7, which leaves 8 and 9 for range.x and range.y; a row put before the
// gradient would shift the numbers that Resolve tests.
class ColorBySpeedModulePropertyBindings final : public ModuleBindings
{
    std::span<const PropertyPath> Paths() const override
    {
        static constexpr PropertyPath kPaths[] = {TORVO_GRADIENT_PATHS("ColorBySpeedModule"),
                                                  {"ColorBySpeedModule.range.x", kFloat},
                                                  {"ColorBySpeedModule.range.y", kFloat}};
        return kPaths;
    }
    PropertySlot Resolve(ParticleSystemModules& modules, int32_t index) const override
    {
        ColorBySpeedModule& m = modules.colorBySpeedModule;
        if (index >= 0 && index < 8)
            return GradientSlot(m.gradient, index);
        if (index == 8)
            return FloatSlot(m.range.x);
        return index == 9 ? FloatSlot(m.range.y) : PropertySlot{};
    }
};

// Rows 0..7 are exactly the indices of GradientSlot, so the index goes through unchanged. The
// bounds test is needed because GradientSlot has none: index 9 would come out as maxColor.g.
class ColorModulePropertyBindings final : public ModuleBindings
{
    std::span<const PropertyPath> Paths() const override
    {
        static constexpr PropertyPath kPaths[] = {TORVO_GRADIENT_PATHS("ColorModule")};
        return kPaths;
    }
    PropertySlot Resolve(ParticleSystemModules& modules, int32_t index) const override
    {
        return index >= 0 && index < 8 ? GradientSlot(modules.colorModule.gradient, index) : PropertySlot{};
    }
};

class ExternalForcesModulePropertyBindings final : public ModuleBindings
{
    std::span<const PropertyPath> Paths() const override
    {
        static constexpr PropertyPath kPaths[] = {{"ExternalForcesModule.multiplier", kFloat}};
        return kPaths;
    }
    PropertySlot Resolve(ParticleSystemModules& modules, int32_t index) const override
    {
        return index == 0 ? FloatSlot(modules.externalForcesModule.multiplier) : PropertySlot{};
    }
};

class ForceModulePropertyBindings final : public ModuleBindings
{
    std::span<const PropertyPath> Paths() const override
    {
        static constexpr PropertyPath kPaths[] = {{"ForceModule.x.scalar", kFloat},
                                                  {"ForceModule.y.scalar", kFloat},
                                                  {"ForceModule.z.scalar", kFloat},
                                                  {"ForceModule.randomizePerFrame", kBool}};
        return kPaths;
    }
    PropertySlot Resolve(ParticleSystemModules& modules, int32_t index) const override
    {
        ForceModule& m = modules.forceModule;
        return Pick(index, {CurveSlot(m.x), CurveSlot(m.y), CurveSlot(m.z), FlagSlot(m.randomizePerFrame)});
    }
};

class InheritVelocityModulePropertyBindings final : public ModuleBindings
{
    std::span<const PropertyPath> Paths() const override
    {
        static constexpr PropertyPath kPaths[] = {{"InheritVelocityModule.m_Curve.scalar", kFloat}};
        return kPaths;
    }
    PropertySlot Resolve(ParticleSystemModules& modules, int32_t index) const override
    {
        return index == 0 ? CurveSlot(modules.inheritVelocityModule.m_Curve) : PropertySlot{};
    }
};

// Twenty rows in four blocks: 0 and 1 lie in the system's settings, not in the initial module, and
// have paths without a module prefix; 2..9 are curves, 10..17 the start colour's channels, 18 and
// 19 plain floats. Inserting a row means moving every bound in Resolve that follows it.
class InitialModulePropertyBindings final : public ModuleBindings
{
    std::span<const PropertyPath> Paths() const override
    {
        static constexpr PropertyPath kPaths[] = {{"looping", kBool},
                                                  {"startDelay", kFloat},
                                                  {"InitialModule.startLifetime.scalar", kFloat},
                                                  {"InitialModule.startSpeed.scalar", kFloat},
                                                  {"InitialModule.startSize.scalar", kFloat},
                                                  {"InitialModule.startSizeY.scalar", kFloat},
                                                  {"InitialModule.startSizeZ.scalar", kFloat},
                                                  {"InitialModule.startRotationX.scalar", kFloat},
                                                  {"InitialModule.startRotationY.scalar", kFloat},
                                                  {"InitialModule.startRotation.scalar", kFloat},
                                                  {"InitialModule.startColor.minColor.r", kFloat},
                                                  {"InitialModule.startColor.minColor.g", kFloat},
                                                  {"InitialModule.startColor.minColor.b", kFloat},
                                                  {"InitialModule.startColor.minColor.a", kFloat},
                                                  {"InitialModule.startColor.maxColor.r", kFloat},
                                                  {"InitialModule.startColor.maxColor.g", kFloat},
                                                  {"InitialModule.startColor.maxColor.b", kFloat},
                                                  {"InitialModule.startColor.maxColor.a", kFloat},
                                                  {"InitialModule.randomizeRotationDirection", kFloat},
                                                  {"InitialModule.gravityModifier", kFloat}};
        return kPaths;
    }
    PropertySlot Resolve(ParticleSystemModules& modules, int32_t index) const override
    {
        InitialModule& m = modules.initialModule;
        // Same order as rows 2..9, so that index - 2 finds the curve: row 7 is curves[5],
        // startRotationX.
        MinMaxCurve* const curves[8] = {&m.startLifetime,  &m.startSpeed,   &m.startSize,
                                        &m.startSizeY,     &m.startSizeZ,   &m.startRotationX,
                                        &m.startRotationY, &m.startRotation};
        if (index == 0)
            return FlagSlot(modules.settings.looping);
        if (index == 1)
            return CurveSlot(modules.settings.startDelay);
        if (index >= 2 && index < 10)
            return CurveSlot(*curves[index - 2]);
        if (index >= 10 && index < 18)
            return GradientSlot(m.startColor, index - 10);
        if (index == 18)
            return FloatSlot(m.randomizeRotationDirection);
        return index == 19 ? FloatSlot(m.gravityModifier) : PropertySlot{};
    }
};

// The member named curve comes third here, after x and y, while in SizeBySpeedModule it comes
// first, so the slot list of one does not fit the other.
class RotationBySpeedModulePropertyBindings final : public ModuleBindings
{
    std::span<const PropertyPath> Paths() const override
    {
        static constexpr PropertyPath kPaths[] = {{"RotationBySpeedModule.x.scalar", kFloat},
                                                  {"RotationBySpeedModule.y.scalar", kFloat},
                                                  {"RotationBySpeedModule.curve.scalar", kFloat},
                                                  {"RotationBySpeedModule.range.x", kFloat},
                                                  {"RotationBySpeedModule.range.y", kFloat}};
        return kPaths;
    }
    PropertySlot Resolve(ParticleSystemModules& modules, int32_t index) const override
    {
        RotationBySpeedModule& m = modules.rotationBySpeedModule;
        return Pick(index, {CurveSlot(m.x), CurveSlot(m.y), CurveSlot(m.curve), FloatSlot(m.range.x),
                            FloatSlot(m.range.y)});
    }
};

class RotationModulePropertyBindings final : public ModuleBindings
{
    std::span<const PropertyPath> Paths() const override
    {
        static constexpr PropertyPath kPaths[] = {{"RotationModule.x.scalar", kFloat},
                                                  {"RotationModule.y.scalar", kFloat},
                                                  {"RotationModule.curve.scalar", kFloat}};
        return kPaths;
    }
    PropertySlot Resolve(ParticleSystemModules& modules, int32_t index) const override
    {
        RotationModule& m = modules.rotationModule;
        return Pick(index, {CurveSlot(m.x), CurveSlot(m.y), CurveSlot(m.curve)});
    }
};

class SizeBySpeedModulePropertyBindings final : public ModuleBindings
{
    std::span<const PropertyPath> Paths() const override
    {
        static constexpr PropertyPath kPaths[] = {{"SizeBySpeedModule.curve.scalar", kFloat},
                                                  {"SizeBySpeedModule.y.scalar", kFloat},
                                                  {"SizeBySpeedModule.z.scalar", kFloat},
                                                  {"SizeBySpeedModule.range.x", kFloat},
                                                  {"SizeBySpeedModule.range.y", kFloat}};
        return kPaths;
    }
    PropertySlot Resolve(ParticleSystemModules& modules, int32_t index) const override
    {
        SizeBySpeedModule& m = modules.sizeBySpeedModule;
        return Pick(index, {CurveSlot(m.curve), CurveSlot(m.y), CurveSlot(m.z), FloatSlot(m.range.x),
                            FloatSlot(m.range.y)});
    }
};

class SizeModulePropertyBindings final : public ModuleBindings
{
    std::span<const PropertyPath> Paths() const override
    {
        static constexpr PropertyPath kPaths[] = {{"SizeModule.curve.scalar", kFloat},
                                                  {"SizeModule.y.scalar", kFloat},
                                                  {"SizeModule.z.scalar", kFloat}};
        return kPaths;
    }
    PropertySlot Resolve(ParticleSystemModules& modules, int32_t index) const override
    {
        SizeModule& m = modules.sizeModule;
        return Pick(index, {CurveSlot(m.curve), CurveSlot(m.y), CurveSlot(m.z)});
    }
};

class VelocityModulePropertyBindings final : public ModuleBindings
{
    std::span<const PropertyPath> Paths() const override
    {
        static constexpr PropertyPath kPaths[] = {{"VelocityModule.x.scalar", kFloat},
                                                  {"VelocityModule.y.scalar", kFloat},
                                                  {"VelocityModule.z.scalar", kFloat}};
        return kPaths;
    }
    PropertySlot Resolve(ParticleSystemModules& modules, int32_t index) const override
    {
        VelocityModule& m = modules.velocityModule;
        return Pick(index, {CurveSlot(m.x), CurveSlot(m.y), CurveSlot(m.z)});
    }
};

#undef TORVO_GRADIENT_PATHS

// The module bindings hold no data: one of each serves every system.
const ClampVelocityModulePropertyBindings s_ClampVelocity;
const CollisionModulePropertyBindings s_Collision;
const ColorBySpeedModulePropertyBindings s_ColorBySpeed;
const ColorModulePropertyBindings s_Color;
const ExternalForcesModulePropertyBindings s_ExternalForces;
const ForceModulePropertyBindings s_Force;
const InheritVelocityModulePropertyBindings s_InheritVelocity;
const InitialModulePropertyBindings s_Initial;
const RotationBySpeedModulePropertyBindings s_RotationBySpeed;
const RotationModulePropertyBindings s_Rotation;
const SizeBySpeedModulePropertyBindings s_SizeBySpeed;
const SizeModulePropertyBindings s_Size;
const VelocityModulePropertyBindings s_Velocity;

// Null until GetParticleSystemPropertyBinding first builds the object, and null again after the
// cleanup.
ParticleSystemPropertyBinding* s_Binding = nullptr;

IAnimationBinding* ProvideBinding()
{
    return GetParticleSystemPropertyBinding();
}
} // namespace

ParticleSystemPropertyBinding::ParticleSystemPropertyBinding()
{
    // A new bindings class takes effect only once its object is listed here. The entries keep
    // these pointers, which stay valid because the objects have static storage.
    const IParticleSystemModulePropertyBindings* const modules[13] = {
        &s_ClampVelocity,   &s_Collision, &s_ColorBySpeed,    &s_Color,    &s_ExternalForces, &s_Force,
        &s_InheritVelocity, &s_Initial,   &s_RotationBySpeed, &s_Rotation, &s_SizeBySpeed,    &s_Size,
        &s_Velocity};
    // The row counts of the thirteen tables: 5 + 7 + 10 + 8 + 1 + 4 + 1 + 20 + 5 + 3 + 5 + 3 + 3 =
    // 75. It is just a capacity, so a longer table costs a reallocation and nothing else.
    m_Entries.reserve(75);
    for (const IParticleSystemModulePropertyBindings* module : modules)
        module->AddBindings(m_Entries);
    // Ordered by the signed value, so hashes from 0x80000000 up count as negative and sort ahead
    // of the small ones. Paths need distinct hashes: of two equal ones Find would return just one.
    std::sort(m_Entries.begin(), m_Entries.end(),
              [](const PropertyBindingEntry& a, const PropertyBindingEntry& b)
              { return a.pathHash < b.pathHash; });
}

ParticleSystemPropertyBinding::~ParticleSystemPropertyBinding() = default;

// Binary search over the sorted entries; null when the hash belongs to no path. The result points
// into m_Entries, so it holds as long as that vector is not changed.
const PropertyBindingEntry* ParticleSystemPropertyBinding::Find(uint32_t pathHash) const
{
    // Converted the same way as in AddBindings, because lower_bound has to compare by the order
    // used for sorting: 0xFFFFFFFF is looked for as -1.
    const int32_t wanted = static_cast<int32_t>(pathHash);
    auto it = std::lower_bound(m_Entries.begin(), m_Entries.end(), wanted,
                               [](const PropertyBindingEntry& entry, int32_t hash)
                               { return entry.pathHash < hash; });
    // lower_bound returns the first entry not below the wanted hash, which may be the end or a
    // different path, so both are checked.
    return it != m_Entries.end() && it->pathHash == wanted ? &*it : nullptr;
}

// The bound curve keeps the attribute in its target pointer's place: every access searches the table
// again, so nothing bound can outlive a table entry.
namespace
{
// Undoes the cast in BindValue: the pointer value is the 32-bit hash itself and must not be
// dereferenced.
uint32_t BoundAttribute(const BoundCurve& bound)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bound.targetPtr));
}

ParticleSystem* BoundSystem(const BoundCurve& bound)
{
    // The registry binds this binding only to components of class 198 and derived classes.
    return static_cast<ParticleSystem*>(bound.targetObject);
}
} // namespace

// An attribute without an entry, or a curve without a target object, reads as 0, which the caller
// cannot tell from a real 0.
float ParticleSystemPropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    const PropertyBindingEntry* entry = Find(BoundAttribute(bound));
    ParticleSystem* system = BoundSystem(bound);
    return entry != nullptr && system != nullptr ? entry->module->GetValue(*system, entry->index) : 0.0f;
}

void ParticleSystemPropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    const PropertyBindingEntry* entry = Find(BoundAttribute(bound));
    ParticleSystem* system = BoundSystem(bound);
    if (entry != nullptr && system != nullptr)
        entry->module->SetValue(*system, entry->index, value);
}

// Tells whether a path can be animated and turns it into its hash. The path must match a table row
// exactly, case included, and must not be null, since strlen reads it. binding.attribute is
// written before the lookup and so changes even when the answer is false.
bool ParticleSystemPropertyBinding::GenerateBinding(const char* attribute, bool,
                                                    GenericBinding& binding) const
{
    binding.attribute = CRC32(attribute, std::strlen(attribute));
    const PropertyBindingEntry* entry = Find(binding.attribute);
    return entry != nullptr && entry->valueType != kBindingMissed;
}

// Returns the value type of the attribute, or kBindingMissed. It does not touch
// bound.targetObject, which GetFloatValue and SetFloatValue need, so that has to be filled in
// elsewhere.
int32_t ParticleSystemPropertyBinding::BindValue(Object&, const GenericBinding& binding,
                                                 BoundCurve& bound) const
{
    if (binding.isPPtrCurve != 0)
        return kBindingMissed;
    // The hash is stored even if the lookup below misses; later reads then give 0 and writes do
    // nothing.
    bound.targetPtr = reinterpret_cast<void*>(static_cast<uintptr_t>(binding.attribute));
    const PropertyBindingEntry* entry = Find(binding.attribute);
    return entry != nullptr ? entry->valueType : kBindingMissed;
}

ParticleSystemPropertyBinding* GetParticleSystemPropertyBinding()
{
    if (s_Binding == nullptr)
    {
        // Raw labelled memory plus placement new, so the object must go the way
        // CleanupParticleSystemPropertyBinding does it: an explicit destructor call, then
        // LabeledFree with the same label, not delete.
        void* memory =
            LabeledAllocate(sizeof(ParticleSystemPropertyBinding), alignof(ParticleSystemPropertyBinding),
                            kMemParticles, 0, __FILE__, __LINE__);
        s_Binding = new (memory) ParticleSystemPropertyBinding();
    }
    return s_Binding;
}

void InitializeParticleSystemPropertyBinding()
{
    RegisterIAnimationBindingProvider(ParticleSystemPropertyBinding::kClassID,
                                      ParticleSystemPropertyBinding::kCustomType, &ProvideBinding);
}

void CleanupParticleSystemPropertyBinding()
{
    // Unregistered first, while the object behind the pointer still exists.
    UnregisterIAnimationBinding(ParticleSystemPropertyBinding::kCustomType, s_Binding);
    if (s_Binding == nullptr)
        return;
    s_Binding->~ParticleSystemPropertyBinding();
    LabeledFree(s_Binding, kMemParticles);
    // Back to null, so that a later GetParticleSystemPropertyBinding builds a new object instead
    // of returning freed memory.
    s_Binding = nullptr;
}
