#pragma once
// The stored form of a Vector3f field of the particle components: "Vector3f" with "x", "y", "z".
#include "engine/core/math/Vector3.h"

struct ParticleVectorField
{
    Vector3f& value;
    static const char* GetTypeString() { return "Vector3f"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value.x, "x");
        transfer.Transfer(value.y, "y");
        transfer.Transfer(value.z, "z");
    }
};
