#pragma once
// The fixed table of well-known value names with their IDs (the CRC-32 of the name), so that code can take
// the ID of such a name by its position instead of hashing the text.
#include <cstdint>

namespace kinemor
{
constexpr int kValueNameCount = 103;

// Positions of the names that the clip reader asks for.
enum ValueNameIndex : uint32_t
{
    kGravityWeightName = 43,
    kPositionXName = 92,
    kQuaternionXName = 95,
    kScaleXName = 99,
};

// The ID of entry `index`; the caller keeps the index below kValueNameCount.
uint32_t GetValueNameID(uint32_t index);
const char* GetValueName(uint32_t index);
} // namespace kinemor
