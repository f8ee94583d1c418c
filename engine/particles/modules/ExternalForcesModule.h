#pragma once
// ExternalForcesModule: the scene's wind zones pushing a system's particles. A snapshot of every zone (its
// place, forward axis, mode, radius and pulsed strength) is taken on the main thread before the job, so the
// job never reads the zone list or transforms that scripts may change meanwhile.
#include "engine/particles/modules/ParticleSystemModule.h"

#include <cstddef>
#include <cstdint>

class ParticleStore;
struct ParticleSystemRunState;
struct ParticleSystemSettings;

// One wind zone as the frame's job sees it.
struct WindRecord
{
    float position[3];
    float forward[3]; // the zone transform's z column, not normalized
    int32_t mode;     // 0 directional, 1 spherical
    float radius;
    float strength; // already pulsed
};

class ExternalForcesModule : public ParticleSystemModule
{
public:
    ExternalForcesModule() : ParticleSystemModule(false) {}

    // Takes the wind time and the snapshot of every listed zone (main thread).
    static void Prepare(ParticleSystemRunState& runState);
    // The pushes of one step of dt over [from, to): directional zones everywhere, spherical ones towards
    // their centre, fading out at their radius, when they reach the particles' bounds.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemRunState& runState,
                ParticleStore& store, size_t from, size_t to, float dt) const;
    static void ReleaseRecords(ParticleSystemRunState& runState);

    static const char* GetTypeString() { return "ExternalForcesModule"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        {
            TransferModuleBase(transfer);
            transfer.Transfer(multiplier, "multiplier");
        }
    }

    float multiplier = 1.0f;
};
