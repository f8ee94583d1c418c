#pragma once
// The stored form of a Vector3f field of the physics components ("Vector3f" with "x", "y", "z").
#include "engine/core/math/Vector3.h"

struct __attribute__((may_alias)) PhysicsVector3Field
{
    float x, y, z;
    static const char* GetTypeString() { return "Vector3f"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};
static_assert(sizeof(PhysicsVector3Field) == sizeof(Vector3f), "vector field layout");

inline PhysicsVector3Field& AsVector3Field(Vector3f& v)
{
    return reinterpret_cast<PhysicsVector3Field&>(v);
}
