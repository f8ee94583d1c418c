#pragma once
// The fixed vocabulary of the human body: fingers, phalanges, finger values, human bones and muscles, kept as
// one table of names, and the human bone of each translation value. The animator names curves and bindings
// with them.

namespace kinemor
{
constexpr int kFingerCount = 5;
constexpr int kPhalanxCount = 3;
constexpr int kFingerDoFCount = 4;
constexpr int kHumanBoneCount = 24;
constexpr int kMuscleCount = 52;
constexpr int kTDoFCount = 7;

// Each getter indexes its own part of the table; the caller keeps the index in range (0-4, 0-2, 0-3, 0-23,
// 0-51).
const char* FingerName(int index);
const char* PhalanxName(int index);
const char* FingerDoFName(int index);
const char* BoneName(int index);
const char* MuscleName(int index);

// The human bone that translation value `index` (0..6) moves; -1 for any other index.
int TDoFBoneIndex(int index);
} // namespace kinemor
