/*
 * Builds and searches a global table that maps value names to indices and back.
 * BuildMuscleNameTable writes the names in index order, hashes them and sorts the pairs by hash;
 * FindMuscleName then searches the pairs, while MuscleValueName reads the unsorted names directly.
 */
#include "engine/animation/clips/MuscleNames.h"

#include "engine/animation/kinemor/HumanTraits.h"
#include "engine/core/utilities/Hash.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
struct MuscleNamePair
{
    int index;
    uint32_t hash;
};

struct MuscleNameTable
{
    char names[kMuscleValueCount][kMuscleValueNameCapacity];
    MuscleNamePair pairs[kMuscleValueCount];
    int count;
};

// Zero-initialised at program start: empty until BuildMuscleNameTable fills it.
MuscleNameTable g_MuscleNames;

constexpr const char* kGoalBones[] = {"LeftFoot", "RightFoot", "LeftHand", "RightHand"};
constexpr const char* kAxes3[] = {".x", ".y", ".z"};
constexpr const char* kAxes4[] = {".x", ".y", ".z", ".w"};

// Writes one name, cut to the capacity, at the next index.
void AddName(int& index, const char* a, const char* b = "", const char* c = "", const char* d = "")
{
    // snprintf terminates the text within the capacity, so at most 127 characters of a name are
    // kept, and the hash is taken from that cut text.
    std::snprintf(g_MuscleNames.names[index], kMuscleValueNameCapacity, "%s%s%s%s", a, b, c, d);
    ++index;
}

void AddTransformNames(int& index, const char* prefix)
{
    for (const char* axis : kAxes3)
        AddName(index, prefix, "T", axis);
    for (const char* axis : kAxes4)
        AddName(index, prefix, "Q", axis);
}

void AddFingerNames(int& index, const char* hand)
{
    for (int finger = 0; finger < kinemor::kFingerCount; ++finger)
        for (int value = 0; value < kinemor::kFingerDoFCount; ++value)
            AddName(index, hand, kinemor::FingerName(finger), ".", kinemor::FingerDoFName(value));
}
} // namespace

void BuildMuscleNameTable()
{
    // The order of these calls defines the value indices. A transform takes seven names, so Motion
    // gets 0 to 6, Root 7 to 13 and the four goals 14 to 41, and the muscles start at 42. Moving a
    // call renumbers the values after it.
    int index = 0;
    AddTransformNames(index, "Motion");
    AddTransformNames(index, "Root");
    for (const char* bone : kGoalBones)
        AddTransformNames(index, bone);
    for (int muscle = 0; muscle < kinemor::kMuscleCount; ++muscle)
        AddName(index, kinemor::MuscleName(muscle));
    AddFingerNames(index, "LeftHand.");
    AddFingerNames(index, "RightHand.");
    for (int value = 0; value < kinemor::kTDoFCount; ++value)
        for (const char* axis : kAxes3)
            AddName(index, kinemor::BoneName(kinemor::TDoFBoneIndex(value)), "TDOF", axis);

    for (int i = 0; i < kMuscleValueCount; ++i)
    {
        const char* name = g_MuscleNames.names[i];
        g_MuscleNames.pairs[i] = {i, CRC32(name, std::strlen(name))};
    }
    // Equal hashes keep their index order under a stable sort, so a look-up returns the lowest
    // index among them.
    std::stable_sort(g_MuscleNames.pairs, g_MuscleNames.pairs + kMuscleValueCount,
                     [](const MuscleNamePair& a, const MuscleNamePair& b) { return a.hash < b.hash; });
    // The look-ups are bounded by this count, so it is set after the pairs are sorted.
    g_MuscleNames.count = index;
}

int FindMuscleName(uint32_t nameHash)
{
    const MuscleNamePair* begin = g_MuscleNames.pairs;
    const MuscleNamePair* end = begin + g_MuscleNames.count;
    const MuscleNamePair* found = std::lower_bound(
        begin, end, nameHash, [](const MuscleNamePair& pair, uint32_t hash) { return pair.hash < hash; });
    // lower_bound gives the first hash not below the one sought, which may be a larger one, so
    // equality still has to be checked.
    if (found == end || found->hash != nameHash)
        return -1;
    return found->index;
}

const char* MuscleValueName(int index)
{
    if (index < 0 || index >= g_MuscleNames.count)
        return "";
    return g_MuscleNames.names[index];
}
