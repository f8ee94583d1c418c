/*
 * Converts float shader parameters into the byte forms a constant block stores and counts how many
 * floats an element takes. The writer packs its results with no gaps, so padding between vectors
 * or array elements is left to the caller's choice of destinations.
 */
#include "engine/gfxdevices/metal/MetalConstants.h"

#include <cstring>

#include "engine/core/math/Half.h"

int32_t MetalValuesPerElement(bool matrix, int32_t components)
{
    if (matrix)
        return 16;
    // A vec3 counts four values, the same as a vec4, and a component count of 0 or below still
    // answers 1.
    return components >= 3 ? 4 : (components < 1 ? 1 : components);
}

size_t WriteMetalConstantValues(uint8_t* destination, int32_t storageType, const float* values, int32_t count)
{
    if (destination == nullptr || values == nullptr || count <= 0)
        return 0;
    switch (storageType)
    {
    case 0:
        std::memcpy(destination, values, size_t(count) * 4);
        return size_t(count) * 4;
    case 1:
        for (int32_t i = 0; i < count; ++i)
        {
            const int32_t v = int32_t(values[i]);
            // Copied bytewise because a byte destination need not be aligned for a 4-byte store.
            std::memcpy(destination + size_t(i) * 4, &v, 4);
        }
        return size_t(count) * 4;
    case 2:
        for (int32_t i = 0; i < count; ++i)
            destination[i] = values[i] != 0.0f ? 1 : 0;
        return size_t(count);
    case 3:
        for (int32_t i = 0; i < count; ++i)
        {
            const uint16_t h = FloatToHalf(values[i]);
            std::memcpy(destination + size_t(i) * 2, &h, 2);
        }
        return size_t(count) * 2;
    case 4:
        for (int32_t i = 0; i < count; ++i)
        {
            const int16_t v = int16_t(values[i]);
            std::memcpy(destination + size_t(i) * 2, &v, 2);
        }
        return size_t(count) * 2;
    default:
        return 0;
    }
}
