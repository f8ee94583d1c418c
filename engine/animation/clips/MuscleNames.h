#pragma once
// The muscle-name table: the 155 values an animator clip animates (motion and root transforms, the four goal
// transforms, the humanoid muscles, the finger values and the translation values), each with its name hash.
// Float curves of the animator name these values by text; the rest of the animation code knows them by index.
#include <cstdint>

constexpr int kMuscleValueCount = 155;
// Indices 0 to 13 are the motion and root transforms; a larger index marks a humanoid value.
constexpr int kRootMotionValueCount = 14;
constexpr int kMuscleValueNameCapacity = 128;

// Composes the names, hashes them and sorts the {index, hash} pairs by hash. Until it has run the table is
// empty and every look-up fails.
void BuildMuscleNameTable();

// The index stored with the first pair (in hash order) whose hash is `nameHash`; -1 when none.
int FindMuscleName(uint32_t nameHash);

// The name at value index `index`; "" when the index is out of range or the table is not built.
const char* MuscleValueName(int index);
