/*
 * Looks up the names of fingers, phalanges, finger values, bones and muscles in one flat table,
 * where each getter adds the start of its section to the index. The position of a name is
 * therefore its id, and the muscle ids must agree with the numbers used by the muscle rig. The
 * translation values have a small table of bone ids of their own.
 */
#include "engine/animation/kinemor/HumanTraits.h"

namespace kinemor
{
namespace
{
// Each section starts where the one before ends: 0, 5, 8, 12 and 36, with 88 names in total.
constexpr int kFingerStart = 0;
constexpr int kPhalanxStart = kFingerStart + kFingerCount;
constexpr int kFingerDoFStart = kPhalanxStart + kPhalanxCount;
constexpr int kBoneStart = kFingerDoFStart + kFingerDoFCount;
constexpr int kMuscleStart = kBoneStart + kHumanBoneCount;
constexpr int kTraitNameCount = kMuscleStart + kMuscleCount;

// Fingers, phalanges, finger values, bones, muscles, in this order.
constexpr const char* kTraitNames[] = {
    "Thumb", "Index", "Middle", "Ring", "Little",
    "Proximal", "Intermediate", "Distal",
    "1 Stretched", "Spread", "2 Stretched", "3 Stretched",
    "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot", "Spine",
    "Chest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm",
    "RightLowerArm", "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw",
    "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right",
    "Chest Twist Left-Right", "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right",
    "Head Nod Down-Up", "Head Tilt Left-Right", "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out",
    "Right Eye Down-Up", "Right Eye In-Out", "Jaw Close", "Jaw Left-Right", "Left Upper Leg Front-Back",
    "Left Upper Leg In-Out", "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch",
    "Left Lower Leg Twist In-Out", "Left Foot Up-Down", "Left Foot Twist In-Out", "Left Toes Up-Down",
    "Right Upper Leg Front-Back", "Right Upper Leg In-Out", "Right Upper Leg Twist In-Out",
    "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out", "Right Foot Up-Down", "Right Foot Twist In-Out",
    "Right Toes Up-Down", "Left Shoulder Down-Up", "Left Shoulder Front-Back", "Left Arm Down-Up",
    "Left Arm Front-Back", "Left Arm Twist In-Out", "Left Forearm Stretch", "Left Forearm Twist In-Out",
    "Left Hand Down-Up", "Left Hand In-Out", "Right Shoulder Down-Up", "Right Shoulder Front-Back",
    "Right Arm Down-Up", "Right Arm Front-Back", "Right Arm Twist In-Out", "Right Forearm Stretch",
    "Right Forearm Twist In-Out", "Right Hand Down-Up", "Right Hand In-Out",
};
// This catches a missing or extra name but not two that are swapped, so the order has to be kept
// by hand.
static_assert(sizeof(kTraitNames) / sizeof(kTraitNames[0]) == kTraitNameCount);

// Spine, Chest, Neck, LeftUpperLeg, RightUpperLeg, LeftShoulder, RightShoulder.
constexpr int kTDoFBones[kTDoFCount] = {7, 8, 9, 1, 2, 11, 12};
} // namespace

// The index is not checked: 5 would run into the next section and return "Proximal". The returned
// text is a literal, so the caller must not free it.
const char* FingerName(int index)
{
    return kTraitNames[kFingerStart + index];
}

const char* PhalanxName(int index)
{
    return kTraitNames[kPhalanxStart + index];
}

const char* FingerDoFName(int index)
{
    return kTraitNames[kFingerDoFStart + index];
}

// Bone 7 reads entry 12 + 7 = 19, "Spine".
const char* BoneName(int index)
{
    return kTraitNames[kBoneStart + index];
}

// Muscle 51 reads entry 36 + 51 = 87, the last name of the table.
const char* MuscleName(int index)
{
    return kTraitNames[kMuscleStart + index];
}

int TDoFBoneIndex(int index)
{
    // Unlike the name getters, this one accepts any index. Index 2 gives 9, the neck, and 7 gives
    // -1.
    if (index < 0 || index >= kTDoFCount)
        return -1;
    return kTDoFBones[index];
}
} // namespace kinemor
