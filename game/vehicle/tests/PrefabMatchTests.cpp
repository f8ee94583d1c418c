// The level manager's prefab match: the second part of the level data against the dessert name of each
// prefab; a destroyed prefab never matches; data of fewer than two parts matches nothing and names the
// level in the log once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/tests/GameTestNative.h"
#include "game/liveops/Dessert.h"
#include "game/vehicle/level/PrefabMatch.h"
#include "platform/runtime/ClassBuilder.h"

namespace prefab_match_tests
{
namespace TE = TorvoEngine;

rt::Array<rt::String*>* Parts(std::vector<const char*> texts)
{
    auto* parts = rt::NewArray<rt::String*>(static_cast<int32_t>(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i)
        (*parts)[static_cast<int32_t>(i)] = rt::StringNew(texts[i]);
    return parts;
}

TE::GameObject* Prefab(const char* dessert)
{
    auto* kind = gametest::Create<Dessert>();
    kind->m_dessertName = rt::StringNew(dessert);
    return kind->get_gameObject();
}

TEST(PrefabMatchPredicate, TheSecondPartNamesThePrefab)
{
    TE::GameObject* cake = Prefab("cake");
    TE::GameObject* pie = Prefab("pie");
    auto* match = rt::NewObject<PrefabMatch>(Parts({"spot1", "cake"}), rt::StringNew("Level1"));
    EXPECT_TRUE(match->Matches(cake));
    EXPECT_FALSE(match->Matches(pie));
    EXPECT_FALSE(match->Matches(nullptr));
    EXPECT_FALSE(match->Matches(gametest::Create<TE::MonoBehaviour>()->get_gameObject())) << "no dessert";
    gametest::Destroy(cake);
    EXPECT_FALSE(match->Matches(cake)) << "a destroyed prefab";
    gametest::ResetEngine();
}

TEST(PrefabMatchPredicate, DataOfFewerThanTwoPartsMatchesNothingAndLogsTheLevelOnce)
{
    gametest::LogLines().clear();
    TE::GameObject* cake = Prefab("cake");
    for (auto* parts : {Parts({"cake"}), Parts({})})
    {
        auto* match = rt::NewObject<PrefabMatch>(parts, rt::StringNew("Level7"));
        EXPECT_FALSE(match->Matches(cake));
        EXPECT_FALSE(match->Matches(cake));
    }
    const std::string line = std::string(PrefabMatch::kShortDataLog) + "Level7";
    EXPECT_EQ(gametest::LogLines(), (std::vector<std::string>{line, line})) << "once for each data text";
    gametest::ResetEngine();
}
} // namespace prefab_match_tests
