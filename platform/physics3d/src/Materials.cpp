// How two materials combine per contact.
#include "platform/physics3d/src/KitMaterials.h"

namespace physx
{
namespace kit
{
float Combine(PxCombineMode::Enum a, PxCombineMode::Enum b, float x, float y)
{
    switch (std::max(a, b))
    {
    case PxCombineMode::eMIN:
        return std::min(x, y);
    case PxCombineMode::eMULTIPLY:
        return x * y;
    case PxCombineMode::eMAX:
        return std::max(x, y);
    default:
        return (x + y) * 0.5f;
    }
}
} // namespace kit
} // namespace physx
