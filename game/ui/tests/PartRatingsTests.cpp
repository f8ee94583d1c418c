// The game data's part ratings: built from their text on enable (header skipped, pieces split at spaces
// with empty ones dropped, names resolved through the part prefabs; unknown names and short lines
// skipped, a later line replacing an earlier one), and an unparsable number ending the build with the
// lines before it kept.
#include <gtest/gtest.h>

#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "game/core/tests/GameTestNative.h"
#include "game/ui/GameData.h"
#include "game/ui/menus/LevelPackData.h"
#include "game/vehicle/parts/BasePart.h"

namespace part_ratings_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

std::string g_text;

class PartRatingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        gametest::ReplaceBody<Id::TextAsset_get_text>([](TE::TextAsset*)
                                                      { return rt::StringNew(g_text.c_str()); });
        m_data = gametest::Create<GameData>();
        for (int32_t type : {1, 4, 6}) // "Lift", "Propeller", "Wheel"
        {
            auto* part = gametest::Create<BasePart>();
            part->m_partType = type;
            m_data->m_partPrefabs->Add(part);
        }
        m_data->m_partRatingsText = rt::As<TE::TextAsset>(
            static_cast<rt::Object*>(gametest::CreateComponent(rt::ClassOf<TE::TextAsset>())));
    }
    void TearDown() override
    {
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    GameData* m_data = nullptr;
};

TEST_F(PartRatingsTest, TheTableComesFromTheTextAfterItsHeaderByPartTypeName)
{
    EXPECT_EQ(m_data->GetPartTypeByName(rt::StringNew("Propeller")), 4);
    EXPECT_EQ(m_data->GetPartTypeByName(rt::StringNew("Spring")), 0) << "no prefab of that type";
    EXPECT_EQ(m_data->GetPartTypeByName(rt::StringNew("propeller")), 0) << "names match exactly";

    g_text = "type first second\n";
    m_data->OnEnable();
    EXPECT_EQ(m_data->m_partRatings->get_Count(), 0) << "only a header";

    g_text = "type first second\nPropeller 1.5 2\n\nWheel   0.25    -3\nSpring 9 9\nLift 1\nWheel 1,000 4\n";
    m_data->OnEnable();
    ASSERT_NE(m_data->GetPartRatings(4), nullptr);
    EXPECT_EQ(m_data->GetPartRatings(4)->m_first, 1.5f);
    EXPECT_EQ(m_data->GetPartRatings(4)->m_second, 2.0f);
    ASSERT_NE(m_data->GetPartRatings(6), nullptr);
    EXPECT_EQ(m_data->GetPartRatings(6)->m_first, 1000.0f)
        << "a later line replaces; thousands separators read";
    EXPECT_EQ(m_data->GetPartRatings(6)->m_second, 4.0f);
    EXPECT_EQ(m_data->GetPartRatings(1), nullptr) << "a line of two pieces is skipped";
    EXPECT_EQ(m_data->GetPartRatings(8), nullptr);

    g_text = "type first second\nLift 1 2\nWheel one 2\nPropeller 3 4\n";
    EXPECT_EQ(apitest::Raised([this] { m_data->OnEnable(); }).rfind("FormatException", 0), 0u);
    EXPECT_NE(m_data->GetPartRatings(1), nullptr) << "the lines before the bad one stay";
    EXPECT_EQ(m_data->GetPartRatings(4), nullptr);
}
} // namespace part_ratings_tests

namespace part_ratings_tests
{
// The game data finds a pack of its level table by identifier; without a table, or for an identifier
// the table lacks, it finds nothing.
TEST_F(PartRatingsTest, TheLevelTableFindsItsPacksByIdentifier)
{
    EXPECT_EQ(m_data->FindLevelReference(rt::StringNew("desert")), nullptr) << "no table";
    auto* table = gametest::Create<LevelTable>();
    LevelPackEntry* desert = LevelPackEntry::Make("desert", 1, "Packs/Desert_Pack.asset");
    table->m_levels->Add(LevelPackEntry::Make("forest", 1, "Packs/Forest_Pack.asset"));
    table->m_levels->Add(desert);
    m_data->m_levelTable = table;
    EXPECT_EQ(m_data->FindLevelReference(rt::StringNew("desert")), desert);
    EXPECT_EQ(m_data->FindLevelReference(rt::StringNew("Desert")), nullptr);
    EXPECT_EQ(m_data->FindLevelReference(nullptr), nullptr);
}
} // namespace part_ratings_tests
