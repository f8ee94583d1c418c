#pragma once
// The animator bundle (samples/animator.txt, which reads samples/controllers.txt) in the player for the
// animator groups: built and loaded through the player's start-up stages and first-scene load, on the
// legacy groups' stepped clock.
#include <string>

#include "tools/databuilder/tests/LegacyAnimationBundle.h"

namespace animator_bundle
{
inline std::string s_Scratch;

class Environment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(
            BuildSampleBundle(TORVO_SAMPLES "/animator.txt", s_Scratch, s_Scratch + "/databuilder.log"));
        ASSERT_NO_FATAL_FAILURE(StartPlayerUpToFirstScene(s_Scratch + "/Data", s_Scratch, nullptr));
        LoadFirstSceneEntry();
    }
    void TearDown() override { StopPlayerStages(); }
};

constexpr char kScratchTemplate[] = "/tmp/torvo-animator-bundle-XXXXXX";
} // namespace animator_bundle
