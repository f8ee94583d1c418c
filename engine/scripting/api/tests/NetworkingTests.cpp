// The legacy networking records: player equality, hash and text, view-identifier hashes and their
// native comparison, the host record's flags.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/platform/Networking.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "engine/scripting/api/tests/FakeNative.h"

namespace
{
using namespace TorvoEngine;
using icall::Id;

TEST(NetworkRecords, PlayersCompareByIndexAndOnlyWithPlayers)
{
    const NetworkPlayer p{3};
    EXPECT_TRUE(NetworkPlayer::op_Equality(p, NetworkPlayer{3}));
    EXPECT_TRUE(NetworkPlayer::op_Inequality(p, NetworkPlayer::get_unassigned()));
    EXPECT_EQ(NetworkPlayer::get_unassigned().index, -1);
    EXPECT_TRUE(p.Equals(rt::BoxValue(NetworkPlayer{3})));
    // Same number, other type: Equals looks at the boxed type before the index, so a boxed int32
    // of 3 is not player 3.
    EXPECT_FALSE(p.Equals(rt::BoxValue<int32_t>(3)));
    EXPECT_FALSE(p.Equals(nullptr));
    EXPECT_EQ(p.GetHashCode(), 3);
    EXPECT_EQ(rt::StringToUtf8(NetworkPlayer{-1}.ToString()), "-1");
    // The log is shared by the tests, so it is reset first; the single entry counted below then
    // belongs to Make.
    apitest::ResetState();
    EXPECT_EQ(NetworkPlayer::Make(rt::StringNew("1.2.3.4"), 80).index, 0);
    ASSERT_EQ(apitest::State().log.size(), 1u);
    EXPECT_EQ(apitest::State().log[0].type, LogType::Error);
}

TEST(NetworkRecords, ViewIdentifiersHashTheirWordsAndCompareNatively)
{
    EXPECT_EQ((NetworkViewID{0, 0, 0}).GetHashCode(), 0);
    const NetworkViewID x{1, 2, 4};
    const NetworkViewID swapped{2, 1, 4};
    // The hash does not depend on the order of the words, so equal hashes do not mean equal
    // identifiers. The comparison below has to tell these two apart.
    EXPECT_EQ(x.GetHashCode(), swapped.GetHashCode());
    // Equality and Equals on identifiers go through this body, so it has to be registered before
    // them. The hash above needs no body.
    icall::Register<Id::NetworkViewID_INTERNAL_CALL_Internal_Compare>(
        [](NetworkViewID* a, NetworkViewID* b)
        { return a->word0 == b->word0 && a->word1 == b->word1 && a->word2 == b->word2; });
    EXPECT_FALSE(NetworkViewID::op_Equality(x, swapped));
    EXPECT_TRUE(NetworkViewID::op_Inequality(x, swapped));
    EXPECT_TRUE(x.Equals(rt::BoxValue(NetworkViewID{1, 2, 4})));
    EXPECT_FALSE(x.Equals(rt::BoxValue(NetworkPlayer{1})));
    // No body is registered here for this call; the raised text names the internal call with its
    // class.
    EXPECT_THAT(apitest::Raised([&] { x.get_isMine(); }),
                testing::HasSubstr("TorvoEngine.NetworkViewID::INTERNAL_CALL_Internal_IsMine"));
}

TEST(NetworkRecords, HostFlagsAreStoredAsOneOrZero)
{
    HostData* h = rt::NewObject<HostData>();
    // Written past the setter: the getter takes a nonzero word as true, while the setters store
    // just 1 or 0.
    h->m_UsesNat = 5;
    EXPECT_TRUE(h->get_usesNat());
    h->set_hasPassword(true);
    EXPECT_EQ(h->m_HasPassword, 1);
    h->set_usesNat(false);
    EXPECT_EQ(h->m_UsesNat, 0);
    static_assert(sizeof(NetworkMessageInfo) == 24);
}
} // namespace
