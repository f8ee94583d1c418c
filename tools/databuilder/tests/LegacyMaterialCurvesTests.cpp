// Material curves of a legacy clip on the legacy bundle's Root, whose Arm draws with an Unlit-Color
// material: the first tick gives the arm's renderer its own copy of the material and writes the curve's
// colour component into the copy, later ticks write the same copy, and the shared material keeps its
// colour. A curve of a second material slot writes nothing on a renderer of one material.
#include "engine/animation/clips/AnimationClip.h"
#include "engine/meshes/Renderer.h"
#include "engine/objects/DestroyObject.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/Material.h"
#include "tools/databuilder/tests/LegacyAnimationBundle.h"

namespace
{
using namespace legacy_bundle;

// A float curve of the material class (21) on Arm, from `from` at 0 to `to` at 1.
FloatCurve MaterialCurve(const char* attribute, float from, float to)
{
    FloatCurve curve;
    curve.path = "Arm";
    curve.attribute = attribute;
    curve.classID = 21;
    curve.curve.AddKey(0.0f, from);
    curve.curve.AddKey(1.0f, to);
    return curve;
}

Material* SlotMaterial(Renderer& renderer, int32_t index)
{
    return dynamic_instanceID_cast<Material>(Object::IDToPointer(renderer.GetMaterialID(index)));
}

float ColorComponent(Material& material, int32_t component)
{
    float color[4];
    material.GetColor(FastPropertyName("_Color"), color);
    return color[component];
}

TEST(LegacyMaterialCurves, TheFirstWriteCopiesTheMaterialAndEachTickWritesTheCopy)
{
    Rig rig("Root");
    ASSERT_NE(rig.native, nullptr);
    ASSERT_NE(rig.arm, nullptr);
    Renderer* renderer = rig.arm->GetGameObject().QueryComponent<Renderer>();
    ASSERT_NE(renderer, nullptr);
    ASSERT_EQ(renderer->GetMaterialCount(), 1);
    Material* shared = SlotMaterial(*renderer, 0);
    ASSERT_NE(shared, nullptr);
    const float sharedGreen = ColorComponent(*shared, 1);

    AnimationClip* clip = CreateObjectOfClass<AnimationClip>();
    clip->SetName("Tint");
    clip->SetLegacy(true);
    clip->GetFloatCurves().push_back(MaterialCurve("_Color.g", 0.0f, 1.0f));
    clip->GetFloatCurves().push_back(MaterialCurve("[1]._Color.a", 0.0f, 1.0f));
    clip->NotifyChanged();
    rig.native->AddClip(clip, EngineString("Tint"), ::Animation::kAllFramesFirst, ::Animation::kAllFramesLast,
                        false);

    Clocked clock(10.0);
    rig.script->Stop();
    ASSERT_TRUE(rig.script->Play(RT_STR("Tint")));
    clock.Frame(0.25);
    Material* own = SlotMaterial(*renderer, 0);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, shared) << "the renderer's own copy";
    EXPECT_EQ(own->GetInstanceOwner(), renderer->GetInstanceID());
    EXPECT_NEAR(ColorComponent(*own, 1), 0.25f, 1e-4f);
    EXPECT_EQ(ColorComponent(*shared, 1), sharedGreen) << "the shared material keeps its colour";
    EXPECT_EQ(renderer->GetMaterialCount(), 1) << "the second slot's curve writes nothing";
    clock.Frame(0.25);
    EXPECT_EQ(SlotMaterial(*renderer, 0), own) << "one copy";
    EXPECT_NEAR(ColorComponent(*own, 1), 0.5f, 1e-4f);

    rig.script->Stop();
    renderer->SetMaterial(shared->GetInstanceID(), 0);
    DestroyObject(own);
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    return PlayerBundleTestStartup<PlayerEnvironment, &s_Scratch, kScratchTemplate>();
}
