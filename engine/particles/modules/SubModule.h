#pragma once
// SubModule: the systems that emit on a particle's birth, collision and death, two of each. The dispatch
// comes with the sub-emitters.
#include "engine/objects/PPtr.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/particles/modules/ParticleSystemModule.h"

// Complete wherever the transfer is instantiated (ParticleSystemModules.h includes it at its end).
class ParticleSystem;

class SubModule : public ParticleSystemModule
{
public:
    SubModule() : ParticleSystemModule(false) {}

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
