/*
 * Lists the systems that emit on birth, collision and death, and runs the birth emission for a
 * range of particles. The getters end in Resolve, which drops references that give no system and,
 * when an owner is given, uses ChainReaches to drop systems that lead back to it. EmitBirth works
 * from the run state's entries and the store's accumulators rather than from these lists.
 */
#include "engine/particles/modules/SubModule.h"

#include <algorithm>
#include <vector>

#include "engine/particles/ParticleSystem.h"

namespace
{
// Whether target is reachable from system along sub-emitter references (system itself included).
bool ChainReaches(const ParticleSystem& system, const ParticleSystem& target,
                  std::vector<const ParticleSystem*>& seen)
{
    if (&system == &target)
        return true;
    // Ends the search on loops that do not pass through target, such as B to C and back to B.
    if (std::find(seen.begin(), seen.end(), &system) != seen.end())
        return false;
    seen.push_back(&system);
    const SubModule& sub = system.GetModules().subModule;
    for (const PPtr<ParticleSystem>* entry : {&sub.subEmitterBirth, &sub.subEmitterBirth1, &sub.subEmitterCollision,
                                              &sub.subEmitterCollision1, &sub.subEmitterDeath, &sub.subEmitterDeath1})
        if (const ParticleSystem* next = entry->Dereference(); next != nullptr && ChainReaches(*next, target, seen))
            return true;
    return false;
}

// Packs the results from out[0] and leaves slots past the returned count untouched. Two entries
// naming the same system list it twice.
int32_t Resolve(const PPtr<ParticleSystem>& a, const PPtr<ParticleSystem>& b, ParticleSystem* out[2],
                const ParticleSystem* owner)
{
    int32_t count = 0;
    for (const PPtr<ParticleSystem>* entry : {&a, &b})
    {
        ParticleSystem* system = entry->Dereference();
        if (system == nullptr)
            continue;
        if (owner != nullptr)
        {
            // Each entry needs a fresh list: a search that reached the owner leaves systems in
            // seen that would make a second search through them stop with false.
            std::vector<const ParticleSystem*> seen;
            if (ChainReaches(*system, *owner, seen))
                continue;
        }
        out[count++] = system;
    }
    return count;
}
} // namespace

int32_t SubModule::GetBirthSubEmitters(ParticleSystem* out[2], const ParticleSystem* owner) const
{
    return Resolve(subEmitterBirth, subEmitterBirth1, out, owner);
}

int32_t SubModule::GetCollisionSubEmitters(ParticleSystem* out[2], const ParticleSystem* owner) const
{
    return Resolve(subEmitterCollision, subEmitterCollision1, out, owner);
}

int32_t SubModule::GetDeathSubEmitters(ParticleSystem* out[2], const ParticleSystem* owner) const
{
    return Resolve(subEmitterDeath, subEmitterDeath1, out, owner);
}

int32_t SubModule::GetSubEmitters(ParticleSystem* out[6], const ParticleSystem* owner) const
{
    std::fill(out, out + 6, nullptr);
    int32_t count = GetBirthSubEmitters(out, owner);
    // Places are packed, not fixed by kind: with one birth system the first collision system lands
    // at out[1].
    count += GetCollisionSubEmitters(out + count, owner);
    count += GetDeathSubEmitters(out + count, owner);
    return count;
}

void SubModule::EmitBirth(const ParticleSystemSettings& settings, ParticleSystemRunState& runState,
                          ParticleStore& store, size_t first, size_t end, float dt) const
{
    std::vector<SubEmitterEmissionState>& entries = runState.birthSubEmitters;
    if (first >= end || entries.empty())
        return;
    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge size.
    const size_t usable = std::min(entries.size(), size_t(std::max(store.subEmitterAccumulatorCount, int32_t(0))));
    for (size_t i = 0; i < usable; ++i)
    {
        SubEmitterEmissionState& entry = entries[i];
        const float s = entry.startDelay;
        const float e = entry.endTime;
        ParticleStore::FloatArray& remainders = store.subEmitterAccumulators[i];
        for (size_t j = first; j < end; ++j)
        {
            // agePercent 25 and invStartLifetime 0.5 give 0.25 / 0.5, an age of 0.5.
            const float age = store.agePercent[j] * 0.01f / store.invStartLifetime[j];
            const float t = age - s;
            // The negated form also skips a NaN age. e counts from the delay: s = 1 and e = 2
            // accept ages from 1 up to but not including 3.
            if (!(0.0f <= t && t < e))
                continue;
            EmissionAccumulator accumulator{0.0f, remainders[j]};
            RequestSubEmission(accumulator, entry, settings, runState, store, SubEmitterType::Birth, int32_t(i), j,
                               t, dt, e);
            remainders[j] = accumulator.fraction;
        }
    }
}
