#pragma once
// SubModule: the systems that emit on a particle's birth, collision and death, two of each: their lists,
// and the birth pass that asks the birth sub-emitters for their particles along each living particle.
#include "engine/objects/PPtr.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/particles/modules/ParticleSystemModule.h"

// Complete wherever the transfer is instantiated (ParticleSystemModules.h includes it at its end).
class ParticleSystem;
class ParticleStore;
struct ParticleSystemRunState;
struct ParticleSystemSettings;

class SubModule : public ParticleSystemModule
{
public:
    SubModule() : ParticleSystemModule(false) {}

    // The systems of one list in entry order, each reference that resolves appended (so a list with only
    // its second entry set holds that system at 0). With owner, a system that is the owner or whose own
    // sub-emitter chains lead back to it is left out: such a loop would make the owner a sub-emitter of
    // itself. Return the count.
    int32_t GetBirthSubEmitters(ParticleSystem* out[2], const ParticleSystem* owner = nullptr) const;
    int32_t GetCollisionSubEmitters(ParticleSystem* out[2], const ParticleSystem* owner = nullptr) const;
    int32_t GetDeathSubEmitters(ParticleSystem* out[2], const ParticleSystem* owner = nullptr) const;
    // All six in the order birth, birth1, collision, collision1, death, death1 (the six entries cleared
    // first).
    int32_t GetSubEmitters(ParticleSystem* out[6], const ParticleSystem* owner = nullptr) const;
    // The birth pass over particles [first, end): each birth entry of the run state asks, for each
    // particle whose age past the entry's start delay lies before its end time, for the particles of the
    // step dt ending there; the particle's accumulator of that entry carries the remainder.
    void EmitBirth(const ParticleSystemSettings& settings, ParticleSystemRunState& runState, ParticleStore& store,
                   size_t first, size_t end, float dt) const;

    static const char* GetTypeString() { return "SubModule"; }
    static constexpr bool MightContainPPtr() { return true; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferModuleBase(transfer);
        transfer.Transfer(subEmitterBirth, "subEmitterBirth");
        transfer.Transfer(subEmitterBirth1, "subEmitterBirth1");
        transfer.Transfer(subEmitterCollision, "subEmitterCollision");
        transfer.Transfer(subEmitterCollision1, "subEmitterCollision1");
        transfer.Transfer(subEmitterDeath, "subEmitterDeath");
        transfer.Transfer(subEmitterDeath1, "subEmitterDeath1");
    }

    PPtr<ParticleSystem> subEmitterBirth;
    PPtr<ParticleSystem> subEmitterBirth1;
    PPtr<ParticleSystem> subEmitterCollision;
    PPtr<ParticleSystem> subEmitterCollision1;
    PPtr<ParticleSystem> subEmitterDeath;
    PPtr<ParticleSystem> subEmitterDeath1;
};
