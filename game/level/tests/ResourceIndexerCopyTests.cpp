// Material copies registered with the resource indexer under the texture index of their main texture:
// the slot found by the texture's name with or without an extension, a copy registered twice listed
// twice and released once removed once, a release without a list changing nothing, a material of no slot
// left out; the runtime copy registers its renderer's copy and its destruction never makes an indexer.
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
        m_indexer->m_slotPaths = rt::NewObject<rt::List<rt::String*>>();
        for (const char* path : {"Textures/Props", "Textures/Terrain.png", "Textures/Sky"})
            m_indexer->m_slotPaths->Add(rt::StringNew(path));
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
        return m_indexer->m_copyUsers != nullptr && m_indexer->m_copyUsers->TryGetValue(index, &users)
                   ? users->get_Count()
                   : -1;
    }

    ResourceIndexer* m_indexer = nullptr;
};

TEST_F(ResourceIndexerCopyTest, ACopyIsListedUnderItsTexturesSlotOncePerRegistration)
{
    TE::Material* terrain = MaterialOf("Terrain");
    EXPECT_EQ(m_indexer->IndexOf(terrain), 1) << "the slot's path ends in the name with an extension";
    EXPECT_EQ(m_indexer->IndexOf(MaterialOf("Sky")), 2);
    EXPECT_EQ(m_indexer->IndexOf(MaterialOf("Water")), -1);
    EXPECT_EQ(m_indexer->IndexOf(nullptr), -1);
    m_indexer->ReleaseIndex(terrain);
    EXPECT_EQ(Listed(1), -1) << "a release without a list changes nothing";
    m_indexer->RegisterMaterialCopy(terrain);
    m_indexer->RegisterMaterialCopy(terrain);
    EXPECT_EQ(Listed(1), 2);
    m_indexer->ReleaseIndex(terrain);
    EXPECT_EQ(Listed(1), 1) << "one release removes one occurrence";
    m_indexer->RegisterMaterialCopy(MaterialOf("Water"));
    EXPECT_EQ(m_indexer->m_copyUsers->get_Count(), 1) << "a material of no slot is not registered";
}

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
} // namespace resource_indexer_copy_tests
