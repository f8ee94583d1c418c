// The challenge pieces' positions per level: the key shared with the slot's record, reads and edits of
// the position list (an absent list, an index past the end appends, a negative one does nothing), the
// game data's lists found by key; and the collect reward's reason by the pieces collected today.
#include <gtest/gtest.h>

#include "game/core/tests/GameTestNative.h"
#include "game/liveops/DailyChallenge.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"
#include "game/ui/GameData.h"

using namespace TorvoEngine;

namespace challenge_piece_tests
{
class ChallengePieceTest : public testing::Test
{
protected:
    void SetUp() override { m_store.Open(); }
    void TearDown() override { m_store.Close(); }
    gametest::LiveOpsProgress m_store;
};
} // namespace challenge_piece_tests

using challenge_piece_tests::ChallengePieceTest;

TEST_F(ChallengePieceTest, PositionListsReadEditAndAreFoundByTheSlotsKey)
{
    auto* variants = rt::NewObject<ChallengeVariants>(2, 7);
    EXPECT_EQ(rt::StringToUtf8(variants->GetKey()), rt::StringToUtf8(ChallengeInfo::Make(rt::StringNew("E2L7"), 2, 7).GetKey()));
    Vector3 at{9, 9, 9};
    EXPECT_EQ(variants->Count(), 0);
    EXPECT_FALSE(variants->TryGetPosition(0, &at));
    EXPECT_EQ(at.x, 0.0f) << "zero first";
    EXPECT_FALSE(variants->IsValidIndex(0));
    variants->SetPosition(-1, Vector3{1, 1, 1});
    EXPECT_EQ(variants->positions, nullptr) << "a negative index does nothing";
    variants->AddPosition(Vector3{1, 2, 3});
    EXPECT_EQ(variants->Count(), 1) << "the list is made with one position";
    variants->AddPosition(Vector3{4, 5, 6});
    variants->SetPosition(5, Vector3{7, 8, 9});
    EXPECT_EQ(variants->Count(), 3) << "an index past the end appends";
    variants->SetPosition(0, Vector3{0, 0, 1});
    ASSERT_TRUE(variants->TryGetPosition(2, &at));
    EXPECT_EQ(at.z, 9.0f);
    variants->RemovePosition(7);
    variants->RemovePosition(1);
    EXPECT_EQ(variants->Count(), 2);
    ASSERT_TRUE(variants->TryGetPosition(1, &at));
    EXPECT_EQ(at.x, 7.0f);

    auto* data = gametest::Create<GameData>();
    data->m_challengeVariants = rt::NewObject<rt::List<ChallengeVariants*>>();
    data->m_challengeVariants->Add(rt::NewObject<ChallengeVariants>(1, 1));
    data->m_challengeVariants->Add(variants);
    EXPECT_EQ(ChallengeVariants::FindVariants(rt::StringNew("2-7")), variants);
    EXPECT_EQ(ChallengeVariants::FindVariants(rt::StringNew("2-8")), nullptr);
    EXPECT_EQ(ChallengeVariants::GetPositionCount(rt::StringNew("2-7")), 2);
    EXPECT_EQ(ChallengeVariants::GetPositionCount(rt::StringNew("1-1")), -1) << "a level without a list";
}
