// The shader-variant collection asset: its listed variants are prepared once on the device (the pass's
// program builds each variant), variants of pass types above 12 and shaders that are gone are skipped, the
// warm-up handler of the graphics settings' preloaded list reaches it, and it round-trips its list.
#include <gtest/gtest.h>

#include "engine/gfx/programs/GpuProgram.h"
#include "engine/objects/GameManager.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderRuntime.h"
#include "engine/shaders/ShaderVariantCollectionAsset.h"
#include "engine/shaders/tests/ShaderObjectSupport.h"

namespace shader_variant_collection_tests
{
using namespace shader_objects_test;

size_t CachedVariants(Shader& shader)
{
    return shader.GetParsedShader()
        ->GetSubShader(0)
        .GetPass(0)
        ->state.GetProgram(Tintwork::kStageVertex)
        ->GetCachedVariantCount();
}

TEST(ShaderVariantCollection, ListedVariantsArePreparedOnceAndOthersSkipped)
{
    NullDeviceShaderRuntime runtime;
    ShaderWorld world;
    Shader* shader = world.ReadTexturedShader("Warm/Textured");
    ASSERT_NE(shader, nullptr);
    ASSERT_NE(shader->GetParsedShader(), nullptr);
    const int32_t passType = shader->GetParsedShader()->GetSubShader(0).GetPass(0)->state.lightMode;
    const size_t before = CachedVariants(*shader);

    ShaderVariantCollectionAsset* collection = CreateObjectOfClass<ShaderVariantCollectionAsset>();
    ASSERT_NE(collection, nullptr);
    EXPECT_STREQ(collection->GetClassStringStatic(), "ShaderVariantCollection");
    ShaderVariantCollectionAsset::ShaderEntry entry;
    entry.shader = shader;
    entry.variants.push_back({"", passType});
    entry.variants.push_back({"WARM_A", passType});
    entry.variants.push_back({"WARM_B", 13}); // above the last pass type: never warmed
    collection->GetShaders().push_back(entry);
    ShaderVariantCollectionAsset::ShaderEntry gone; // a shader that is not there
    gone.variants.push_back({"", passType});
    collection->GetShaders().push_back(gone);

    // Through the warm-up handler the player installs for the graphics settings' preloaded list; another
    // object given to it is left alone.
    WarmUpShaderVariantCollectionObject(*shader);
    WarmUpShaderVariantCollectionObject(*collection);
    EXPECT_TRUE(collection->IsWarmedUp());
    EXPECT_EQ(CachedVariants(*shader), before + 2);

    // Once only.
    WarmUpShaderVariantCollectionObject(*collection);
    collection->WarmUp();
    EXPECT_EQ(CachedVariants(*shader), before + 2);

    // A collection listing nothing is done at once.
    ShaderVariantCollectionAsset* empty = CreateObjectOfClass<ShaderVariantCollectionAsset>();
    empty->WarmUp();
    EXPECT_TRUE(empty->IsWarmedUp());

    Object::DeleteInstance(empty);
    Object::DeleteInstance(collection);
}

TEST(ShaderVariantCollection, TheListRoundTrips)
{
    ShaderVariantCollectionAsset* written = CreateObjectOfClass<ShaderVariantCollectionAsset>();
    written->SetName("Preloaded");
    ShaderVariantCollectionAsset::ShaderEntry entry;
    entry.shader = PPtr<Shader>::FromInstanceID(-4242);
    entry.variants.push_back({"A B", 4});
    entry.variants.push_back({"", 12});
    written->GetShaders().push_back(entry);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    SerializeObjectToBytes(*written, bytes, 0);
    ShaderVariantCollectionAsset* read = CreateObjectOfClass<ShaderVariantCollectionAsset>();
    DeserializeObjectFromBytes(*read, bytes, 0);
    EXPECT_STREQ(read->GetName(), "Preloaded");
    ASSERT_EQ(read->GetShaders().size(), 1u);
    EXPECT_EQ(read->GetShaders()[0].shader.GetInstanceID(), -4242);
    ASSERT_EQ(read->GetShaders()[0].variants.size(), 2u);
    EXPECT_EQ(read->GetShaders()[0].variants[0].keywords, "A B");
    EXPECT_EQ(read->GetShaders()[0].variants[0].passType, 4);
    EXPECT_EQ(read->GetShaders()[0].variants[1].passType, 12);
    EXPECT_FALSE(read->IsWarmedUp());
    Object::DeleteInstance(written);
    Object::DeleteInstance(read);
}
} // namespace shader_variant_collection_tests
