#pragma once
// Writing a program parameter's values into a draw's constant block: floats converted to the parameter's
// storage type (0 float, 1 32-bit integer, 2 boolean byte, 3 half float, 4 16-bit integer).
#include <cstddef>
#include <cstdint>

// The values one element takes: 16 for a matrix; 1, 2 or 4 for a vector of 1, 2, and 3 or 4 components.
int32_t MetalValuesPerElement(bool matrix, int32_t components);
// Writes count values converted to the storage type at destination; answers the bytes written. Integers
// are truncated toward zero, half floats take the engine's table conversion (the mantissa truncated), a
// boolean is 1 when its value is not 0. An unknown type writes nothing.
size_t WriteMetalConstantValues(uint8_t* destination, int32_t storageType, const float* values,
                                int32_t count);
