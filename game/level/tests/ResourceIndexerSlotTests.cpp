// The indexer's texture slots: the slot of a material by its texture's name (the last slot first), the
// paired material of a group, the per-group variants (made once, a missing pair kept as null), the group
// of a material, placeholder and full textures on every group material and registered copy (a slot whose
// path does not load stays on the placeholder), the cover; and the bundle texture applier, which applies
// its textures at once when the bundles are ready and removes its object.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/AssetBundleManager.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/level/ResourceIndexer.h"

namespace resource_indexer_slot_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

int g_standIn = 0;
std::map<TE::Object*, std::string> g_names;
std::map<TE::Material*, TE::Texture*> g_textures;
std::map<std::string, TE::Object*> g_resources;

template <class T> T* Live(T* object, const char* name)
{
    object->m_NativePtr = &g_standIn;
    g_names[object] = name;
    return object;
}

TE::Texture* NewTexture(const char* name)
{
    return Live(rt::NewObject<TE::Texture>(), name);
}

TE::Material* NewMaterial(const char* name, TE::Texture* texture = nullptr)
{
    TE::Material* material = Live(rt::NewObject<TE::Material>(static_cast<TE::Shader*>(nullptr)), name);
    g_textures[material] = texture;
    return material;
}

class ResourceIndexerSlotTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        // Bundle-ready handlers of earlier suites' objects are no part of these tests.
        GameAssetBundleManager::OnBundlesReady = nullptr;
        g_names.clear();
        g_textures.clear();
        g_resources.clear();
        gametest::ReplaceBody<Id::Material_Internal_CreateWithShader>([](TE::Material*, TE::Shader*) {});
        gametest::ReplaceBody<Id::Material_Internal_CreateWithMaterial>(
            [](TE::Material* self, TE::Material* source)
            {
                self->m_NativePtr = &g_standIn;
                g_names[self] = g_names[source] + " (copy)";
                g_textures[self] = g_textures[source];
            });
        gametest::ReplaceBody<Id::Shader_PropertyToID>([](rt::String*) { return 7; });
        gametest::ReplaceBody<Id::Object_get_name>([](TE::Object* o) -> rt::String*
                                                   { return rt::StringNew(g_names[o].c_str()); });
        gametest::ReplaceBody<Id::Material_GetTexture>([](TE::Material* m, int32_t) -> TE::Texture*
                                                       { return g_textures[m]; });
        gametest::ReplaceBody<Id::Material_SetTexture>([](TE::Material* m, int32_t, TE::Texture* t)
                                                       { g_textures[m] = t; });
        gametest::ReplaceBody<Id::Resources_Load>(
            [](rt::String* path, rt::Object*) -> TE::Object*
            {
                auto found = g_resources.find(rt::StringToUtf8(path));
                return found != g_resources.end() ? found->second : nullptr;
            });
        m_indexer = gametest::Create<ResourceIndexer>();
        // Slot 0 "rock", slot 1 "rock_big" (the same name with a suffix); group 2 has slot 0 only.
        m_base0 = NewMaterial("rock", NewTexture("rock_full"));
        m_base1 = NewMaterial("rock_big", NewTexture("rock_big_full"));
        m_indexer->m_baseMaterials->Add(m_base0);
        m_indexer->m_baseMaterials->Add(m_base1);
        m_active0 = NewMaterial("rock_active");
        m_indexer->m_activeMaterials->Add(m_active0);
        m_disabled0 = NewMaterial("rock_disabled");
        m_disabled1 = NewMaterial("rock_big_disabled");
        m_indexer->m_disabledMaterials->Add(m_disabled0);
        m_indexer->m_disabledMaterials->Add(m_disabled1);
        m_group6 = NewMaterial("rock_six");
        m_indexer->m_materialGroup6->Add(m_group6);
    }
    void TearDown() override
    {
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }

    ResourceIndexer* m_indexer = nullptr;
    TE::Material *m_base0 = nullptr, *m_base1 = nullptr, *m_active0 = nullptr, *m_disabled0 = nullptr,
                 *m_disabled1 = nullptr, *m_group6 = nullptr;
};

TEST_F(ResourceIndexerSlotTest, TheSlotIsTheLastWhoseNameStartsTheTexturesName)
{
    const struct
    {
        const char* texture;
        int32_t slot;
    } cases[] = {{"rock_big_atlas", 1}, {"rock_atlas", 0}, {"rock", 0}, {"pebble", -1}, {"", -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.texture);
        EXPECT_EQ(m_indexer->IndexOf(NewMaterial("copy", NewTexture(c.texture))), c.slot);
    }
    EXPECT_EQ(m_indexer->IndexOf(nullptr), -1);
}

TEST_F(ResourceIndexerSlotTest, ThePairedMaterialAndTheGroupOfAMaterial)
{
    EXPECT_EQ(m_indexer->FindPairedMaterial(NewMaterial("rock_big_tinted"), 4), m_disabled1);
    EXPECT_EQ(m_indexer->FindPairedMaterial(NewMaterial("rock_tinted"), 4), m_disabled0);
    // Group 2 has no element for slot 1; group 9 is no group; no name matches "sand".
    EXPECT_EQ(m_indexer->FindPairedMaterial(NewMaterial("rock_big_tinted"), 2), nullptr);
    EXPECT_EQ(m_indexer->FindPairedMaterial(NewMaterial("rock_tinted"), 9), nullptr);
    EXPECT_EQ(m_indexer->FindPairedMaterial(NewMaterial("sand"), 4), nullptr);
    EXPECT_EQ(m_indexer->GetGroupOf(m_base1), 0);
    EXPECT_EQ(m_indexer->GetGroupOf(m_active0), 2);
    EXPECT_EQ(m_indexer->GetGroupOf(m_disabled1), 4);
    EXPECT_EQ(m_indexer->GetGroupOf(m_group6), 6);
    EXPECT_EQ(m_indexer->GetGroupOf(NewMaterial("other")), 0);
}

TEST_F(ResourceIndexerSlotTest, AVariantIsMadeOnceAndAMaterialWithoutAPairIsKeptAsNull)
{
    TE::Material* source = NewMaterial("rock_big_tinted", NewTexture("rock_big_atlas"));
    TE::Material* variant = m_indexer->GetVariant(source, 4);
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(g_names[variant], "rock_big_disabled (copy)");
    EXPECT_EQ(m_indexer->GetVariant(source, 4), variant);
    EXPECT_EQ(rt::StringToUtf8(ResourceIndexer::MakeVariantKey(source, 4)), "rock_big_tinted/Disabled");
    // A variant's name (with the marker) keys by the part before its first underscore.
    EXPECT_EQ(rt::StringToUtf8(ResourceIndexer::MakeVariantKey(NewMaterial("rock_variant_x"), 2)), "rock/Active");
    // No pair: null, kept, never made again (the pair added later is not taken).
    TE::Material* lone = NewMaterial("rock_big_lone");
    EXPECT_EQ(m_indexer->GetVariant(lone, 2), nullptr);
    m_indexer->m_activeMaterials->Add(NewMaterial("rock_big_active"));
    EXPECT_EQ(m_indexer->GetVariant(lone, 2), nullptr);
    EXPECT_EQ(m_indexer->GetVariant(nullptr, 2), nullptr);
}

TEST_F(ResourceIndexerSlotTest, PlaceholderThenFullRestoresEverySlotOnGroupsAndRegisteredCopies)
{
    TE::Texture* placeholder = NewTexture("placeholder");
    m_indexer->m_placeholderTexture = placeholder;
    TE::Texture* full0 = NewTexture("rock_full_atlas");
    g_resources[ResourceIndexer::kSlotPaths[0]] = NewMaterial("slot0", full0);
    // Slot 1's path does not load: it stays on the placeholder in full mode too.
    TE::Material* registered = NewMaterial("copy", NewTexture("rock_atlas"));
    m_indexer->RegisterMaterialCopy(registered);
    TE::Material* unslotted = NewMaterial("loose", NewTexture("pebble"));
    m_indexer->RegisterMaterialCopy(unslotted);
    m_indexer->UsePlaceholderTextures();
    for (TE::Material* m : {m_base0, m_base1, m_active0, m_disabled0, m_disabled1, m_group6, registered})
    {
        EXPECT_EQ(g_textures[m], placeholder) << g_names[m];
    }
    EXPECT_NE(g_textures[unslotted], placeholder);
    m_indexer->UseFullTextures();
    for (TE::Material* m : {m_base0, m_active0, m_disabled0, m_group6, registered})
    {
        EXPECT_EQ(g_textures[m], full0) << g_names[m];
    }
    for (TE::Material* m : {m_base1, m_disabled1})
    {
        EXPECT_EQ(g_textures[m], placeholder) << g_names[m];
    }
    // An unregistered copy no longer follows its slot.
    m_indexer->ReleaseIndex(registered);
    m_indexer->UsePlaceholderTextures();
    EXPECT_EQ(g_textures[registered], full0);
}

TEST_F(ResourceIndexerSlotTest, ABundleTextureApplierMadeAfterTheBundlesAreReadyAppliesAtOnceAndGoes)
{
    TE::Texture* texture = NewTexture("skin");
    g_resources["Skin"] = texture;
    const bool wasReady = GameAssetBundleManager::s_isReady;
    GameAssetBundleManager::s_isReady = true;
    auto* applier = gametest::Create<BundleTextureApplier>();
    applier->m_bundleTextures = rt::NewObject<rt::List<BundleTextureEntry*>>();
    auto* entry = rt::NewObject<BundleTextureEntry>();
    entry->m_material = NewMaterial("target");
    entry->m_texture = rt::NewObject<BundleAssetReference>();
    entry->m_texture->set_AssetName(rt::StringNew("Skin"));
    applier->m_bundleTextures->Add(entry);
    TE::GameObject* object = applier->get_gameObject();
    applier->Awake();
    EXPECT_EQ(g_textures[entry->m_material], texture);
    EXPECT_FALSE(TE::Object::op_Implicit(object));
    EXPECT_EQ(GameAssetBundleManager::OnBundlesReady, nullptr);
    GameAssetBundleManager::s_isReady = wasReady;

    // Before the bundles are ready it waits for their notification.
    GameAssetBundleManager::s_isReady = false;
    auto* waiting = gametest::Create<BundleTextureApplier>();
    waiting->m_bundleTextures = applier->m_bundleTextures;
    g_textures[entry->m_material] = nullptr;
    waiting->Awake();
    EXPECT_EQ(g_textures[entry->m_material], nullptr);
    ASSERT_NE(GameAssetBundleManager::OnBundlesReady, nullptr);
    GameAssetBundleManager::OnBundlesReady->Invoke();
    EXPECT_EQ(g_textures[entry->m_material], texture);
    waiting->OnDestroy();
    EXPECT_EQ(GameAssetBundleManager::OnBundlesReady, nullptr);
    GameAssetBundleManager::s_isReady = wasReady;
}
} // namespace resource_indexer_slot_tests
