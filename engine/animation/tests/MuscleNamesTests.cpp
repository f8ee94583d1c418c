/*
 * Checks the table that turns the hash of a humanoid value name into its slot index, and the name
 * lists for fingers, bones and muscles. The fixture builds the hash table once before its tests,
 * which then look up hashes made by NameHash. The later tests call the kinemor name and bone
 * functions directly and do without that setup.
 */
#include "engine/animation/clips/MuscleNames.h"
#include "engine/animation/kinemor/HumanTraits.h"
#include "engine/core/utilities/Hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace
{
// Hashes the characters without the terminating zero; a hash that included it would miss the
// table.
uint32_t NameHash(const char* name)
{
    return CRC32(name, std::strlen(name));
}

class MuscleNamesTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { BuildMuscleNameTable(); }
};

TEST_F(MuscleNamesTest, FindsEachNameByItsHash)
{
    struct Case
    {
        const char* name;
        int index;
    };
    // The names sit at the edges of their groups, such as body muscles 42 to 93 and fingers 94 to
    // 133, so a shifted group is noticed. "rootT.y" fails because case counts.
    const Case cases[] = {
        {"MotionT.x", 0},
        {"MotionQ.w", 6},
        {"RootT.x", 7},
        {"RootT.y", 8},
        {"RootQ.w", 13},
        {"LeftFootT.x", 14},
        {"RightHandQ.w", 41},
        {"Spine Front-Back", 42},
        {"Right Hand In-Out", 93},
        {"LeftHand.Thumb.1 Stretched", 94},
        {"LeftHand.Index.Spread", 99},
        {"LeftHand.Little.3 Stretched", 113},
        {"RightHand.Thumb.1 Stretched", 114},
        {"RightHand.Little.3 Stretched", 133},
        {"SpineTDOF.x", 134},
        {"RightShoulderTDOF.z", 154},
        {"RootT.w", -1},
        {"", -1},
        {"rootT.y", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindMuscleName(NameHash(c.name)), c.index) << c.name;
}

TEST_F(MuscleNamesTest, EveryIndexRoundTripsThroughItsNameHash)
{
    std::set<std::string> names;
    for (int i = 0; i < kMuscleValueCount; ++i)
    {
        const char* name = MuscleValueName(i);
        ASSERT_NE(std::strlen(name), 0u) << i;
        names.insert(name);
        EXPECT_EQ(FindMuscleName(NameHash(name)), i) << name;
    }
    // A repeated name would make the set smaller than the number of slots.
    EXPECT_EQ(names.size(), static_cast<size_t>(kMuscleValueCount));
    EXPECT_STREQ(MuscleValueName(134), "SpineTDOF.x");
    EXPECT_STREQ(MuscleValueName(-1), "");
    EXPECT_STREQ(MuscleValueName(kMuscleValueCount), "");
}

TEST_F(MuscleNamesTest, RebuildingKeepsTheTable)
{
    // The fixture has already built the table, so this is a second build.
    BuildMuscleNameTable();
    EXPECT_EQ(FindMuscleName(NameHash("RootT.y")), 8);
    EXPECT_EQ(FindMuscleName(NameHash("LeftHand.Index.Spread")), 99);
}

TEST(HumanTraitsTest, NamesComeFromTheirPartOfTheTable)
{
    struct Case
    {
        const char* got;
        const char* expected;
    };
    // Muscle names count from 0 within their own list: 51 is slot 42 + 51 = 93 in the full table.
    const Case cases[] = {
        {kinemor::FingerName(0), "Thumb"},
        {kinemor::FingerName(4), "Little"},
        {kinemor::PhalanxName(0), "Proximal"},
        {kinemor::PhalanxName(2), "Distal"},
        {kinemor::FingerDoFName(0), "1 Stretched"},
        {kinemor::FingerDoFName(3), "3 Stretched"},
        {kinemor::BoneName(0), "Hips"},
        {kinemor::BoneName(17), "LeftHand"},
        {kinemor::BoneName(23), "Jaw"},
        {kinemor::MuscleName(0), "Spine Front-Back"},
        {kinemor::MuscleName(34), "Left Shoulder Down-Up"},
        {kinemor::MuscleName(51), "Right Hand In-Out"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.got, c.expected);
}

TEST(HumanTraitsTest, TranslationValuesMapToTheirBones)
{
    struct Case
    {
        int index;
        int bone;
    };
    // Seven bones with three axes each fill slots 134 to 154. Indices on either side of 0 to 6
    // give -1.
    const Case cases[] = {{0, 7}, {1, 8}, {2, 9}, {3, 1}, {4, 2}, {5, 11}, {6, 12}, {7, -1}, {-1, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(kinemor::TDoFBoneIndex(c.index), c.bone) << c.index;
}
} // namespace
