// Clip curves bound to a mesh renderer through the renderer class's own bindings: material slots,
// material properties written into the renderer's property sheet, and the receive-shadows flag.
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/animation/DirectorPlayer.h"
#include "engine/animation/KinemorAnimationModule.h"
#include "engine/animation/bindings/RendererAnimationBindings.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/Hash.h"
#include "engine/interfaces/IEnlighten.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/objects/transform/Transform.h"
#include "engine/scripting/TextAsset.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ShaderPropertySheet.h"

#include <cstring>
#include <vector>

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = []
    {
        RegisterNamedObjectClassCallbacks();
        RegisterTextAssetClassCallbacks();
        RegisterGameManagerClassCallbacks();
        RegisterTransformClassCallbacks();
        RegisterRectTransformClassCallbacks();
        RegisterShadersClassCallbacks();
        RegisterMeshesClassCallbacks();
        RegisterMeshClassCallbacks();
        RegisterAnimationClassCallbacks();
        // The animation module object exists before the classes initialise, as in the player's start-up:
        // the rect transform, skinned mesh and sprite renderer classes register their bindings through it.
        RegisterAnimationModule();
        GetEngineInitCallbacks().initialize.Invoke();
    };
    startup.afterStop = [] { GetEngineInitCallbacks().cleanup.Invoke(); };
    return startup;
}

namespace
{
const char* const kRendererObject[] = {"Transform", "MeshRenderer", nullptr};

uint32_t NameHash(const char* name)
{
    return CRC32(name, std::strlen(name)) & kMaterialPropertyNameMask;
}

// A mesh renderer with two material slots: a material with a colour, a float and an emission colour,
// and one with only another float.
struct LitRenderer
{
    GameObject* object = CreateGameObject("Lamp", kRendererObject);
    Renderer* renderer = static_cast<Renderer*>(object->QueryComponentDerivedFrom(kRendererClassID));
    Material* first = Material::CreateEmpty();
    Material* second = Material::CreateEmpty();
    Material* spare = Material::CreateEmpty();

    LitRenderer()
    {
        const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        const float emission[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        first->SetColor(FastPropertyName("_Color"), color);
        first->SetColor(FastPropertyName("_EmissionColor"), emission);
        first->SetFloat(FastPropertyName("_Glossiness"), 0.6f);
        second->SetFloat(FastPropertyName("_Cutoff"), 0.3f);
        renderer->SetMaterialCount(2);
        renderer->SetMaterial(first->GetInstanceID(), 0);
        renderer->SetMaterial(second->GetInstanceID(), 1);
    }
    ~LitRenderer()
    {
        DestroyObject(object);
        for (Material* material : {first, second, spare})
            DestroyObject(material);
    }

    // Binds a curve of `attribute` on the renderer; the bound value type, kBindingMissed when none binds.
    int32_t Bind(const char* attribute, bool pptr, BoundCurve& bound)
    {
        const GenericBinding binding = CreateGenericBinding("", MeshRenderer::kClassID, 0, attribute, pptr);
        return BindCurve(binding, *object, bound);
    }
};

TEST(RendererAnimationBindingTest, AttributesBecomeSlotsAndPropertyBits)
{
    struct Case
    {
        const char* attribute;
        bool pptr;
        int32_t customType; // 0: left to the plain field bindings
        uint32_t attributeBits;
    };
    const uint32_t color = NameHash("_Color");
    const Case cases[] = {
        {"m_Materials.Array.data[2]", true, 21, 2},
        {"m_Materials.Array.data[2]", false, 0, 0},
        {"m_Materials.Array.data[", true, 0, 0},
        {"m_Materials.Array.data[-1]", true, 0, 0},
        {"m_Materials.Array.data[4294967297]", true, 0, 0},
        {"material._Color.a", false, 22, color | 3u << 28 | kMaterialPropertyColorBit},
        {"material._Color.w", false, 22, color | 3u << 28},
        {"material._Color.g", false, 22, color | 1u << 28 | kMaterialPropertyColorBit},
        {"material._Color.z", false, 22, color | 2u << 28},
        {"material._Color", false, 22, color | kMaterialPropertyFloatBit},
        {"material._Color.rgb", false, 0, 0},
        {"material._Color.q", false, 0, 0},
        {"material._Color.", false, 0, 0},
        {"material._Color", true, 0, 0},
        {"materials._Color", false, 0, 0},
        {"m_ReceiveShadows", false, 26, CRC32("m_ReceiveShadows", 16)},
    };
    for (const Case& c : cases)
    {
        const GenericBinding binding =
            CreateGenericBinding("", MeshRenderer::kClassID, 0, c.attribute, c.pptr);
        EXPECT_EQ(binding.customType, c.customType) << c.attribute << (c.pptr ? " (reference)" : "");
        if (c.customType != 0)
        {
            EXPECT_EQ(binding.attribute, c.attributeBits) << c.attribute;
        }
    }
    // Parsing a property attribute registers its name as a shader property name.
    CreateGenericBinding("", MeshRenderer::kClassID, 0, "material._FreshName.x", false);
    EXPECT_GE(ShaderLab::FindPropertyByHash(NameHash("_FreshName")), 0);
}

TEST(RendererAnimationBindingTest, MaterialSlotsReadAndWriteOnlyExistingSlots)
{
    LitRenderer lamp;
    BoundCurve slot1;
    ASSERT_EQ(lamp.Bind("m_Materials.Array.data[1]", true, slot1), 21);
    EXPECT_EQ(GetCurveIntValue(slot1), lamp.second->GetInstanceID());
    SetCurveIntValue(slot1, lamp.spare->GetInstanceID());
    EXPECT_EQ(lamp.renderer->GetMaterialID(1), lamp.spare->GetInstanceID());

    BoundCurve slot3;
    ASSERT_EQ(lamp.Bind("m_Materials.Array.data[3]", true, slot3), 21);
    EXPECT_EQ(GetCurveIntValue(slot3), 0);
    SetCurveIntValue(slot3, lamp.spare->GetInstanceID());
    EXPECT_EQ(lamp.renderer->GetMaterialCount(), 2);
    EXPECT_EQ(lamp.renderer->GetMaterialID(0), lamp.first->GetInstanceID());

    // A slot binding read from a clip file may hold any 32 bits: one that reads negative is no slot.
    GenericBinding stored =
        CreateGenericBinding("", MeshRenderer::kClassID, 0, "m_Materials.Array.data[0]", true);
    stored.attribute = 0xFFFFFFFEu;
    BoundCurve negative;
    ASSERT_EQ(BindCurve(stored, *lamp.object, negative), 21);
    EXPECT_EQ(GetCurveIntValue(negative), 0);
    SetCurveIntValue(negative, lamp.spare->GetInstanceID());
    EXPECT_EQ(lamp.renderer->GetMaterialID(0), lamp.first->GetInstanceID());
    // Float access through a slot binding reads 0 and writes nothing.
    EXPECT_EQ(GetCurveFloatValue(slot1), 0.0f);
}

TEST(RendererAnimationBindingTest, PropertiesReadTheSheetThenTheMaterialsAndWriteOnlyTheSheet)
{
    LitRenderer lamp;
    struct Case
    {
        const char* attribute;
        float before;
        float written;
    };
    // Once a component is written the sheet holds the whole vector, and its other components read 0.
    const Case cases[] = {
        {"material._Color.b", 0.75f, 0.2f},  {"material._Color.a", 0.0f, 0.5f},
        {"material._Color.x", 0.0f, 0.9f},   {"material._Glossiness", 0.6f, 0.1f},
        {"material._Cutoff", 0.3f, 0.8f},    // only the second slot's material has it
        {"material._Missing.y", 0.0f, 0.4f}, // no material has it: 0, then the sheet's own
        {"material._Missing2", 0.0f, 0.7f},
    };
    for (const Case& c : cases)
    {
        BoundCurve bound;
        ASSERT_EQ(lamp.Bind(c.attribute, false, bound), kBoundFloatValue) << c.attribute;
        EXPECT_FLOAT_EQ(GetCurveFloatValue(bound), c.before) << c.attribute;
        SetCurveFloatValue(bound, c.written);
        EXPECT_FLOAT_EQ(GetCurveFloatValue(bound), c.written) << c.attribute;
    }
    // The materials keep their values; the renderer's sheet carries the animated ones, hashed again.
    float color[4] = {};
    lamp.first->GetColor(FastPropertyName("_Color"), color);
    EXPECT_FLOAT_EQ(color[2], 0.75f);
    EXPECT_FLOAT_EQ(lamp.second->GetFloat(FastPropertyName("_Cutoff")), 0.3f);
    ShaderPropertySheet* sheet = lamp.renderer->GetCustomProperties();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->GetVector(FastPropertyName("_Color"), color));
    // A component written into a vector the sheet did not hold starts the others at 0.
    EXPECT_FLOAT_EQ(color[0], 0.9f);
    EXPECT_FLOAT_EQ(color[1], 0.0f);
    EXPECT_FLOAT_EQ(color[2], 0.2f);
    EXPECT_FLOAT_EQ(color[3], 0.5f);
    const uint32_t hash = sheet->GetHash();
    EXPECT_EQ(sheet->ComputeHashes(), hash);

    // A bound value with both the colour and the float bit (only a damaged clip makes one) reads 0 and
    // writes nothing.
    GenericBinding both = CreateGenericBinding("", MeshRenderer::kClassID, 0, "material._Glossiness", false);
    both.attribute |= kMaterialPropertyColorBit;
    BoundCurve damaged;
    ASSERT_EQ(BindCurve(both, *lamp.object, damaged), kBoundFloatValue);
    EXPECT_EQ(GetCurveFloatValue(damaged), 0.0f);
    const int32_t count = sheet->GetPropertyCount();
    SetCurveFloatValue(damaged, 5.0f);
    EXPECT_EQ(sheet->GetPropertyCount(), count);
    float glossiness = 0.0f;
    ASSERT_TRUE(sheet->GetFloat(FastPropertyName("_Glossiness"), glossiness));
    EXPECT_FLOAT_EQ(glossiness, 0.1f);
}

struct EmissionCall
{
    Renderer* renderer;
    float color[4];
};
std::vector<EmissionCall> g_EmissionCalls;

void RecordEmission(Renderer& renderer, const float color[4])
{
    g_EmissionCalls.push_back({&renderer, {color[0], color[1], color[2], color[3]}});
}

TEST(RendererAnimationBindingTest, OnlyTheThirdEmissionComponentOnADynamicLightmapUpdatesTheRuntime)
{
    LitRenderer lamp;
    SetRealtimeEmissionUpdate(&RecordEmission);
    struct Case
    {
        const char* attribute;
        uint16_t lightmapIndexDynamic;
        bool updates;
    };
    const Case cases[] = {
        {"material._EmissionColor.r", 3, false}, {"material._EmissionColor.g", 3, false},
        {"material._EmissionColor.b", 3, true},  {"material._EmissionColor.z", 3, true},
        {"material._EmissionColor.a", 3, false}, {"material._EmissionColor.b", 0xFFFE, false},
        {"material._Color.b", 3, false},
    };
    for (const Case& c : cases)
    {
        g_EmissionCalls.clear();
        lamp.renderer->m_LightmapIndexDynamic = c.lightmapIndexDynamic;
        BoundCurve bound;
        ASSERT_EQ(lamp.Bind(c.attribute, false, bound), kBoundFloatValue) << c.attribute;
        SetCurveFloatValue(bound, 0.5f);
        ASSERT_EQ(g_EmissionCalls.size(), c.updates ? 1u : 0u)
            << c.attribute << " " << c.lightmapIndexDynamic;
        if (!c.updates)
            continue;
        EXPECT_EQ(g_EmissionCalls[0].renderer, lamp.renderer);
        EXPECT_FLOAT_EQ(g_EmissionCalls[0].color[2], 0.5f);
    }
    SetRealtimeEmissionUpdate(nullptr);
}

// Without an update of its own installed, an animated emission colour reaches the engine's GI module.
TEST(RendererAnimationBindingTest, AnAnimatedEmissionReachesTheRunningGIModule)
{
    struct EmissionGI final : IEnlighten
    {
        std::vector<EmissionCall> calls;
        bool UpdateRendererEmission(BaseRenderer& renderer, const float (&colour)[4]) override
        {
            calls.push_back({static_cast<Renderer*>(&renderer), {colour[0], colour[1], colour[2], colour[3]}});
            return true;
        }
        bool QueueRendererMaterialUpdate(int32_t) override { return false; }
        void OnSceneLoaded(int32_t) override {}
        void SyncSceneData(const std::string&) override {}
        void QueueAllMaterialUpdates() override {}
        void PostRenderCamera(Camera&) override {}
    } gi;
    IEnlighten* const previous = GetEnlightenModule();
    LitRenderer lamp;
    SetRealtimeEmissionUpdate(nullptr);
    lamp.renderer->m_LightmapIndexDynamic = 3;
    BoundCurve bound;
    ASSERT_EQ(lamp.Bind("material._EmissionColor.b", false, bound), kBoundFloatValue);
    SetEnlightenModule(nullptr);
    SetCurveFloatValue(bound, 0.25f); // no GI module: nothing to tell
    SetEnlightenModule(&gi);
    SetCurveFloatValue(bound, 0.5f);
    SetEnlightenModule(previous);
    ASSERT_EQ(gi.calls.size(), 1u);
    EXPECT_EQ(gi.calls[0].renderer, lamp.renderer);
    EXPECT_FLOAT_EQ(gi.calls[0].color[2], 0.5f);
}

TEST(RendererAnimationBindingTest, ReceiveShadowsFollowsTheCurveAroundATinyThreshold)
{
    LitRenderer lamp;
    BoundCurve bound;
    ASSERT_EQ(lamp.Bind("m_ReceiveShadows", false, bound), kBoundBoolValue);
    EXPECT_EQ(GetCurveFloatValue(bound), 1.0f);
    struct Case
    {
        float value;
        bool receives;
    };
    const Case cases[] = {{0.0005f, false}, {-0.5f, true}, {0.0f, false}, {0.002f, true}, {-0.0009f, false}};
    for (const Case& c : cases)
    {
        SetCurveFloatValue(bound, c.value);
        EXPECT_EQ(lamp.renderer->GetReceiveShadows(), c.receives) << c.value;
        EXPECT_EQ(GetCurveFloatValue(bound), c.receives ? 1.0f : 0.0f) << c.value;
    }
}

// Registered beside the renderer's: a rect transform's local z position moves through its own binding,
// which keeps x and y; object-reference curves of it stay plain.
TEST(RendererAnimationBindingTest, ARectTransformsLocalZMovesThroughTheBindingBesideThem)
{
    const char* const panelClasses[] = {"RectTransform", nullptr};
    GameObject* panel = CreateGameObject("Panel", panelClasses);
    auto* rect = static_cast<UI::RectTransform*>(panel->GetTransform());
    rect->SetLocalPosition(Vector3f(1.0f, 2.0f, 0.0f));
    const GenericBinding binding =
        CreateGenericBinding("", kRectTransformClassID, 0, "m_LocalPosition.z", false);
    EXPECT_EQ(binding.customType, kRectTransformCustomType);
    EXPECT_EQ(CreateGenericBinding("", kRectTransformClassID, 0, "m_LocalPosition.z", true).customType, 0);
    BoundCurve bound;
    ASSERT_EQ(BindCurve(binding, *panel, bound), kBoundFloatValue);
    SetCurveFloatValue(bound, 3.0f);
    EXPECT_FLOAT_EQ(GetCurveFloatValue(bound), 3.0f);
    const Vector3f position = rect->GetLocalPosition();
    EXPECT_FLOAT_EQ(position.x, 1.0f);
    EXPECT_FLOAT_EQ(position.y, 2.0f);
    EXPECT_FLOAT_EQ(position.z, 3.0f);
    DestroyObject(panel);
}
} // namespace
