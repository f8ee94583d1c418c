#pragma once
// The settings and modules of a particle system inside a record of the system's type and version, as the
// fuzz target and the corpus writer read and write them without a component around them.
#include "engine/particles/ParticleSystemModules.h"

struct ParticleSystemRecord
{
    ParticleSystemModules modules;
    static const char* GetTypeString() { return "ParticleSystem"; }
    static constexpr bool MightContainPPtr() { return true; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kParticleSystemVersion);
        modules.Transfer(transfer);
    }
};
