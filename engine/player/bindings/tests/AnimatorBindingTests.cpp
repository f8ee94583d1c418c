// The animator's name hash on the engine: the CRC-32 of the name's bytes as a signed integer, and the
// state record's name and tag tests over it.
#include <gtest/gtest.h>

#include "engine/core/utilities/Hash.h"
#include "engine/scripting/api/animation/Animator.h"

namespace animator_binding_tests
{
namespace TE = TorvoEngine;

TEST(AnimatorBindings, StringToHashIsTheSignedCrcOfTheBytesAndZeroForNothing)
{
    rt::Frame frame;
    EXPECT_EQ(TE::Animator::StringToHash(nullptr), 0);
    EXPECT_EQ(TE::Animator::StringToHash(rt::StringNew("")), 0);
    EXPECT_EQ(TE::Animator::StringToHash(rt::StringNew("abc")), static_cast<int32_t>(0x352441C2u));
    // Above 2^31 the hash reads negative; non-ASCII names hash their UTF-8 bytes.
    const int32_t run = TE::Animator::StringToHash(rt::StringNew("Base Layer.Run"));
    EXPECT_EQ(run, static_cast<int32_t>(CRC32("Base Layer.Run", 14)));
    EXPECT_EQ(TE::Animator::StringToHash(rt::StringNew("\xC3\xA9")),
              static_cast<int32_t>(CRC32("\xC3\xA9", 2)));
    // The hash ends at the first zero character, as the names stored in the controller data do.
    EXPECT_EQ(TE::Animator::StringToHash(rt::StringNewUtf16(u"ab\0c", 4)),
              TE::Animator::StringToHash(rt::StringNew("ab")));
    EXPECT_EQ(TE::Animator::StringToHash(rt::StringNewUtf16(u"\0c", 2)), 0);
}

TEST(AnimatorBindings, StateRecordsMatchFullPathShortNameAndTheOlderPathHash)
{
    rt::Frame frame;
    auto hash = [](const char* s) { return TE::Animator::StringToHash(rt::StringNew(s)); };
    TE::AnimatorStateInfo info{};
    info.m_FullPathHash = hash("Base Layer.Run");
    info.m_NameHash = hash("Run");
    info.m_PathHash = hash("Legacy.Run");
    info.m_TagHash = hash("Moving");
    EXPECT_TRUE(info.IsName(rt::StringNew("Base Layer.Run")));
    EXPECT_TRUE(info.IsName(rt::StringNew("Run")));
    EXPECT_TRUE(info.IsName(rt::StringNew("Legacy.Run")));
    EXPECT_FALSE(info.IsName(rt::StringNew("Walk")));
    EXPECT_TRUE(info.IsTag(rt::StringNew("Moving")));
    EXPECT_FALSE(info.IsTag(rt::StringNew("Run")));
    TE::AnimatorTransitionInfo transition{};
    transition.m_Name = hash("Run -> Walk");
    transition.m_UserName = hash("stop");
    transition.m_TransitionType = 6;
    EXPECT_TRUE(transition.IsName(rt::StringNew("Run -> Walk")));
    EXPECT_TRUE(transition.IsUserName(rt::StringNew("stop")));
    EXPECT_TRUE(transition.get_typeFlagTwo());
    EXPECT_TRUE(transition.get_typeFlagFour());
}
} // namespace animator_binding_tests
