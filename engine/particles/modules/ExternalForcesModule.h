#pragma once
// ExternalForcesModule: how strongly the wind sources push the particles. The wind snapshot and its
// pass come with the external forces.
#include "engine/particles/modules/ParticleSystemModule.h"

class ExternalForcesModule : public ParticleSystemModule
{
public:
    ExternalForcesModule() : ParticleSystemModule(false) {}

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
