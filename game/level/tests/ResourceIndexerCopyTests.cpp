// The runtime material copy: its renderer's private copy registered with the resource indexer under the
// slot of its main texture while its object lives; its destruction never makes an indexer.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/core/tests/GameTestClasses.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/ResourceIndexer.h"

namespace resource_indexer_copy_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

std::map<const TE::Material*, TE::Texture*> g_textures;
std::map<const TE::Object*, std::string> g_names;
int g_nativeStandIn = 0;

class ResourceIndexerCopyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        ResourceIndexer::s_instance = nullptr;
        g_textures.clear();
        g_names.clear();
        gametest::ReplaceBody<Id::Material_Internal_CreateWithMaterial>(
            [](TE::Material* m, TE::Material* source)
            {
                m->m_NativePtr = &g_nativeStandIn;
                g_textures[m] = g_textures[source];
            });
        gametest::ReplaceBody<Id::Shader_PropertyToID>([](rt::String*) -> int32_t { return 1; });
        gametest::ReplaceBody<Id::Object_get_name>(
            [](TE::Object* o) -> rt::String*
            {
                auto found = g_names.find(o);
                return rt::StringNew(found != g_names.end() ? found->second.c_str() : "");
            });
        gametest::ReplaceBody<Id::Material_GetTexture>([](TE::Material* m, int32_t) -> TE::Texture*
                                                       { return g_textures[m]; });
        m_indexer = gametest::Create<ResourceIndexer>();
        m_indexer->Ctor();
        ResourceIndexer::s_instance = m_indexer;
        // The slots' group-0 materials name them.
        m_indexer->m_baseMaterials = rt::NewObject<rt::List<TE::Material*>>();
        for (const char* slot : {"Props", "Terrain", "Sky"})
        {
            auto* base = rt::New<TE::Material>();
            base->m_NativePtr = &g_nativeStandIn;
            g_names[base] = slot;
            m_indexer->m_baseMaterials->Add(base);
        }
    }
    void TearDown() override
    {
        ResourceIndexer::s_instance = nullptr;
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    // A material whose main texture has that name.
    static TE::Material* MaterialOf(const char* textureName)
    {
        auto* texture = rt::New<TE::Texture2D>();
        texture->m_NativePtr = &g_nativeStandIn;
        g_names[texture] = textureName;
        auto* material = rt::New<TE::Material>();
        material->m_NativePtr = &g_nativeStandIn;
        g_textures[material] = texture;
        return material;
    }
    int32_t Listed(int32_t index)
    {
        rt::List<TE::Material*>* users = nullptr;
        return m_indexer->m_registered != nullptr && m_indexer->m_registered->TryGetValue(index, &users)
                   ? users->get_Count()
                   : -1;
    }

    ResourceIndexer* m_indexer = nullptr;
};

TEST_F(ResourceIndexerCopyTest, TheRuntimeCopyRegistersItsRenderersCopyAndItsReleaseNeverMakesAnIndexer)
{
    gametest::ReplaceBody<Id::Renderer_set_material>([](TE::Renderer*, TE::Material*) {});
    auto* copy = gametest::Create<RuntimeMaterialCopy>();
    gametest::AddSibling(copy, rt::ClassOf<TE::Renderer>());
    copy->m_sourceMaterial = MaterialOf("Props");
    copy->Start();
    ASSERT_NE(copy->m_materialCopy, nullptr);
    EXPECT_NE(copy->m_materialCopy, copy->m_sourceMaterial) << "a private copy";
    EXPECT_EQ(Listed(0), 1);
    copy->OnDestroy();
    EXPECT_EQ(Listed(0), 0);
    ResourceIndexer::s_instance = nullptr;
    copy->OnDestroy();
    EXPECT_EQ(ResourceIndexer::s_instance, nullptr) << "no indexer made for a release";
}

// A copy registered twice is listed twice and one release takes one; a material without a texture index, or
// one whose index has no list, changes nothing. The object index asks the same: the texture index, the
// material recorded under it, -1 for an object the indexer does not know (not recorded).
TEST_F(ResourceIndexerCopyTest, CopiesAreListedPerTextureIndexAndTheObjectIndexIsTheTextureIndex)
{
    TE::Material* sky = MaterialOf("Sky_clouds");
    m_indexer->RegisterMaterialCopy(sky);
    m_indexer->RegisterMaterialCopy(sky);
    EXPECT_EQ(Listed(2), 2);
    m_indexer->ReleaseIndex(sky);
    EXPECT_EQ(Listed(2), 1);
    m_indexer->ReleaseIndex(MaterialOf("Terrain_rock"));
    EXPECT_EQ(Listed(1), -1) << "no list made for a release";
    m_indexer->RegisterMaterialCopy(MaterialOf("pebble"));
    m_indexer->RegisterMaterialCopy(nullptr);
    EXPECT_EQ(Listed(0), -1);

    const struct
    {
        const char* texture; // null: an object that is no material
        int32_t index;
    } cases[] = {{"Terrain_rock", 1}, {"Props_crate", 0}, {"pebble", -1}, {nullptr, -1}};
    for (const auto& c : cases)
    {
        TE::Object* object = c.texture != nullptr ? static_cast<TE::Object*>(MaterialOf(c.texture))
                                                  : static_cast<TE::Object*>(rt::New<TE::Texture2D>());
        EXPECT_EQ(ResourceIndexer::GetIndex(object), c.index) << (c.texture ? c.texture : "no material");
    }
    EXPECT_EQ(Listed(1), 1);
    EXPECT_EQ(Listed(0), 1);
    TE::Material* crate = MaterialOf("Props_crate");
    ResourceIndexer::GetIndex(crate);
    ResourceIndexer::Release(crate);
    EXPECT_EQ(Listed(0), 1) << "the other copy of the index is kept";
}
// The indexer made on first use is the component of its prefab's clone, and it survives the scene loads
// (the copies registered with it would otherwise lose their swaps at the next scene); without the prefab
// one is made on an object of its own, kept across scene loads too.
TEST_F(ResourceIndexerCopyTest, TheFirstUseMakesTheIndexerFromItsPrefabAndKeepsItAcrossSceneLoads)
{
    static ResourceIndexer* s_prefabIndexer = nullptr;
    for (const bool withPrefab : {true, false})
    {
        ResourceIndexer::s_instance = nullptr;
        gametest::Destroy(m_indexer);
        gametest::Engine().resources.clear();
        s_prefabIndexer = nullptr;
        if (withPrefab)
        {
            gametest::Engine().resources[ResourceIndexer::kPrefabPath] = "ResourceIndexer";
            s_prefabIndexer = gametest::Create<ResourceIndexer>();
            s_prefabIndexer->Ctor();
        }
        gametest::ReplaceBody<Id::Object_Internal_CloneSingle>(
            [](TE::Object*) -> TE::Object* { return s_prefabIndexer->get_gameObject(); });
        ResourceIndexer* made = ResourceIndexer::get_Instance();
        ASSERT_NE(made, nullptr) << withPrefab;
        if (withPrefab)
        {
            EXPECT_EQ(made, s_prefabIndexer) << "the prefab's clone";
        }
        gametest::UnloadScene();
        EXPECT_TRUE(ResourceIndexer::HasInstance()) << "kept across the scene load, prefab " << withPrefab;
        EXPECT_EQ(ResourceIndexer::get_Instance(), made);
        m_indexer = made;
    }
}
} // namespace resource_indexer_copy_tests
