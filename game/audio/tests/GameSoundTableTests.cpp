// The game's sound table on the game's test engine: the preloaded entries empty until the level's pass,
// the pass filling them with the loaded prefabs' sources, the name index keeping the first source of a
// name, a prefab that fails to load leaving its entry empty or its list shorter, a null reference an
// error.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "game/audio/GameSoundTable.h"
#include "game/core/GameConstants.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/AssetBundleRecords.h"
#include "platform/runtime/Runtime.h"

namespace sound_table_tests
{
using namespace TorvoEngine;
using gametest::ReplaceBody;
using TorvoEngine::icall::Id;

std::map<std::string, GameObject*> g_prefabs;

class SoundTable : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ReplaceBody<Id::Resources_Load>(
            [](rt::String* path, rt::Object*) -> Object*
            {
                auto found = g_prefabs.find(rt::StringToUtf8(path));
                return found != g_prefabs.end() ? found->second : nullptr;
            });
    }
    static void TearDownTestSuite() { gametest::PutBackBodies(); }
    void SetUp() override
    {
        gametest::ResetEngine();
        g_prefabs.clear();
        table = rt::NewObject<GameSoundTable>();
    }
    // A sound prefab stored under the asset name (none: the reference names an asset that is missing).
    static BundleAssetReference* Sound(const char* assetName, const char* prefabName)
    {
        if (prefabName != nullptr)
        {
            auto* prefab = rt::NewObject<GameObject>(rt::StringNew(prefabName));
            prefab->AddComponent<AudioSource>();
            g_prefabs[std::string(assetName) + game::kGameObjectAssetSuffix] = prefab;
        }
        auto* reference = rt::NewObject<BundleAssetReference>();
        reference->m_assetName = rt::StringNew(assetName);
        return reference;
    }
    static std::string Owner(AudioSource* source)
    {
        return Object::op_Implicit(source) ? rt::StringToUtf8(source->get_gameObject()->get_name()) : "";
    }

    GameSoundTable* table = nullptr;
};

TEST_F(SoundTable, TheLevelPassFillsTheStrikeEntryWhichIsEmptyBefore)
{
    BundleAssetReference* strike = Sound("strike", "Strike prefab");
    table->m_carrierStrike = rt::NewObject<SoundTableEntry>();
    table->m_carrierStrike->m_reference = strike;
    EXPECT_EQ(table->get_CarrierStrikeSound(), nullptr);
    EXPECT_EQ(table->FindLoaded(strike), nullptr) << "no index before the pass";
    table->LoadAll();
    EXPECT_EQ(Owner(table->get_CarrierStrikeSound()), "Strike prefab");
    EXPECT_EQ(table->FindLoaded(strike), table->get_CarrierStrikeSound());

    // Each pass loads again; the index keeps what it stored first.
    g_prefabs.clear();
    Sound("strike", "Another strike");
    table->LoadAll();
    EXPECT_EQ(Owner(table->get_CarrierStrikeSound()), "Another strike");
    EXPECT_EQ(Owner(table->FindLoaded(strike)), "Strike prefab");

    g_prefabs.clear();
    table->LoadAll();
    EXPECT_EQ(table->get_CarrierStrikeSound(), nullptr) << "a prefab that fails leaves the entry empty";
}

TEST_F(SoundTable, ListsLeaveFailedSoundsOutAndTheFirstSourceOfANameWins)
{
    auto* references = rt::NewObject<rt::List<BundleAssetReference*>>();
    references->Add(Sound("hit", "Hit A"));
    references->Add(Sound("gone", nullptr));
    references->Add(Sound("thud", "Thud"));
    rt::Array<AudioSource*>* loaded = table->LoadSoundList(references);
    ASSERT_EQ(loaded->Length(), 2);
    EXPECT_EQ(Owner((*loaded)[0]), "Hit A");
    EXPECT_EQ(Owner((*loaded)[1]), "Thud");

    BundleAssetReference* sameName = Sound("hit", "Hit B");
    EXPECT_EQ(Owner(table->LoadSound(sameName)), "Hit B") << "the load itself answers the new prefab";
    EXPECT_EQ(Owner(table->FindLoaded(sameName)), "Hit A") << "the name keeps its first source";
    EXPECT_EQ(table->FindLoaded(Sound("gone", nullptr)), nullptr);
    EXPECT_EQ(table->FindLoaded(nullptr), nullptr);
}

TEST_F(SoundTable, ANullReferenceIsAnError)
{
    EXPECT_THROW(table->LoadSound(nullptr), rt::ManagedException);
    auto* references = rt::NewObject<rt::List<BundleAssetReference*>>();
    references->Add(nullptr);
    EXPECT_THROW(table->LoadSoundList(references), rt::ManagedException);
}
} // namespace sound_table_tests
