// The background overlay on the game's test engine: two requesters in turn, then the second off, bring
// the overlay back to the first one's place and layer, still shown; the last one off fades it out over
// 0.5 s and then deactivates it; the same owner twice adds one request; no owner is refused; the
// random variant picker and the 4:3 aspect scaler.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/tests/GameTestNative.h"
#include "game/vehicle/screens/BackgroundOverlay.h"

namespace background_overlay_tests
{
namespace TE = TorvoEngine;
using Id = TE::icall::Id;

// The replaced engine bodies cannot capture the fixture, so they record the last layer, colour and
// scales in these globals, where the tests read them.
std::string g_layer;
TE::Color g_color;
TE::Material* g_material = nullptr;
std::map<gametest::NativeObject*, TE::Vector3> g_scales;

class Overlay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The overlay keeps its requests and its fade in static state, so it is reset here as well
        // as in TearDown and no test depends on the one before.
        BackgroundOverlay::ResetState();
        g_layer.clear();
        g_color = TE::Color{};
        gametest::ReplaceBody<Id::Material_Internal_CreateWithShader>([](TE::Material*, TE::Shader*) {});
        // All property names share one id, so the colour body does not tell properties apart:
        // g_color is simply the last colour set.
        gametest::ReplaceBody<Id::Shader_PropertyToID>([](rt::String*) { return 7; });
        gametest::ReplaceBody<Id::Material_INTERNAL_CALL_SetColor>([](TE::Material*, int32_t, TE::Color* c)
                                                                   { g_color = *c; });
        gametest::ReplaceBody<Id::Renderer_get_sharedMaterial>([](TE::Renderer*) { return g_material; });
        gametest::ReplaceBody<Id::Renderer_set_sortingLayerName>([](TE::Renderer*, rt::String* layer)
                                                                 { g_layer = rt::StringToUtf8(layer); });
        g_material = rt::NewObject<TE::Material>(static_cast<TE::Shader*>(nullptr));
        // g_material is a plain global; the handle holds the object for the length of the test and
        // is freed in TearDown.
        m_materialHandle = rt::GCHandleNew(g_material);
        g_material->m_NativePtr = &m_nativeMaterial; // stands for the engine's material

        // The overlay object of the scene, with its renderer.
        auto* overlay = gametest::Create<BackgroundOverlay>();
        gametest::AddSibling(overlay, rt::ClassOf<TE::Renderer>());
        // The instance is set by hand, and the tests drive Update through it themselves.
        BackgroundOverlay::s_instance = overlay;
    }
    void TearDown() override
    {
        BackgroundOverlay::ResetState();
        rt::GCHandleFree(m_materialHandle);
        g_material = nullptr;
        // The engine's own bodies return before the reset, so later suites do not run on these
        // replacements.
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    // The requester is only prepared here; a request is made when the test calls OnEnable.
    BackgroundOverlayRequester* Requester(const char* layer, TE::Vector3 at)
    {
        auto* requester = gametest::Create<BackgroundOverlayRequester>();
        requester->m_sortingLayer = rt::StringNew(layer);
        requester->get_transform()->set_position(at);
        return requester;
    }
    static TE::GameObject* OverlayObject() { return BackgroundOverlay::s_instance->get_gameObject(); }

    uint32_t m_materialHandle = 0;
    int m_nativeMaterial = 0;
};

// No Update runs in this test, so every change of place, layer and visibility has to happen within
// the call that causes it.
TEST_F(Overlay, TheOverlayFollowsTheNewestRequestAndReturnsToTheOneBelow)
{
    BackgroundOverlayRequester* first = Requester("Menu", TE::Vector3{1.0f, 2.0f, 0.0f});
    BackgroundOverlayRequester* second = Requester("Dialog", TE::Vector3{5.0f, 6.0f, 0.0f});
    first->OnEnable();
    EXPECT_EQ(g_color, TE::Color::get_white()) << "the first request, not animated";
    second->OnEnable();
    EXPECT_EQ(OverlayObject()->get_transform()->get_position(), (TE::Vector3{5.0f, 6.0f, 0.0f}));
    EXPECT_EQ(g_layer, "Dialog");
    // The second owner asks again while its request is on top; the count stays at 2 instead of
    // going to 3.
    second->OnEnable();
    EXPECT_EQ(BackgroundOverlay::s_count, 2) << "one request per owner";
    // The newest request goes, and the first one's place and layer must be restored from what was
    // kept, since the first requester is not called again.
    second->OnDisable();
    EXPECT_EQ(OverlayObject()->get_transform()->get_position(), (TE::Vector3{1.0f, 2.0f, 0.0f}));
    EXPECT_EQ(g_layer, "Menu");
    EXPECT_TRUE(gametest::NativeOf(OverlayObject())->active);
    // This owner has no request left. Were the call counted, the first request would be lost and
    // the overlay would go off too early.
    second->OnDisable();
    EXPECT_EQ(BackgroundOverlay::s_count, 1) << "hiding without a request changes nothing";
    first->OnDisable();
    EXPECT_FALSE(gametest::NativeOf(OverlayObject())->active);
    // A request is removed by its owner, so showing without one throws instead of leaving a
    // request that nobody could take back.
    EXPECT_THROW(BackgroundOverlay::Show(true, nullptr, nullptr, nullptr, false, TE::Vector3{}),
                 rt::ManagedException);
}

TEST_F(Overlay, TheLastRequestOffFadesOutOverHalfASecondThenDeactivates)
{
    // Four frames of 0.125 s make exactly 0.5 s, and 0.125 is exact in binary, so the fade can be
    // compared for equality with 1 and 0.
    gametest::Engine().deltaTime = 0.125f;
    // The requester serves only as an owner and is never enabled, so the two direct calls to Show
    // are the only requests.
    rt::Object* owner = gametest::Create<BackgroundOverlayRequester>();
    BackgroundOverlay::Show(true, owner, rt::StringNew("Menu"), nullptr, true, TE::Vector3{});
    for (int frame = 0; frame < 4; ++frame)
        BackgroundOverlay::s_instance->Update();
    EXPECT_EQ(BackgroundOverlay::s_fade, 1.0f);
    EXPECT_EQ(g_color, TE::Color::get_white());
    BackgroundOverlay::Show(false, owner, nullptr, nullptr, true, TE::Vector3{});
    EXPECT_TRUE(gametest::NativeOf(OverlayObject())->active) << "fading";
    for (int frame = 0; frame < 4; ++frame)
    {
        BackgroundOverlay::s_instance->Update();
        // The overlay stays active even in the fourth frame, in which the fade reaches 0.
        EXPECT_TRUE(gametest::NativeOf(OverlayObject())->active) << frame;
    }
    EXPECT_EQ(BackgroundOverlay::s_fade, 0.0f) << "0.5 s";
    // Deactivation takes one more Update after the fade has reached 0.
    BackgroundOverlay::s_instance->Update();
    EXPECT_FALSE(gametest::NativeOf(OverlayObject())->active);
}

TEST_F(Overlay, OneVariantIsActiveAndTheAspectScalerStretchesFromFourByThree)
{
    auto* picker = gametest::Create<RandomVariantActivator>();
    picker->m_variants = rt::NewObject<rt::List<TE::GameObject*>>();
    for (int i = 0; i < 5; ++i)
        picker->m_variants->Add(gametest::Create<BackgroundOverlayRequester>()->get_gameObject());
    // The index is set beforehand, so the expected variant is known although the picker is a
    // random one.
    picker->m_index = 2;
    picker->Start();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(gametest::NativeOf(picker->m_variants->get_Item(i))->active, i == 2) << i;

    gametest::ReplaceBody<Id::Transform_INTERNAL_get_localScale>(
        [](TE::Transform* t, TE::Vector3* v)
        {
            // An object whose scale was never set reports (2, 3, 4). The three differ, so a
            // stretch on the wrong axis would show.
            auto found = g_scales.find(gametest::NativeOf(t->get_gameObject()));
            *v = found != g_scales.end() ? found->second : TE::Vector3{2, 3, 4};
        });
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>(
        [](TE::Transform* t, TE::Vector3* v) { g_scales[gametest::NativeOf(t->get_gameObject())] = *v; });
    // 1600 / 900 is 1.7778, and over 4:3 that is 1.3333, so x goes from 2 to about 2.667 while y
    // and z stay.
    gametest::Engine().screenWidth = 1600;
    gametest::Engine().screenHeight = 900;
    auto* scaler = gametest::Create<AspectScaler>();
    // Called by hand in the engine's order, Awake before Start.
    scaler->Awake();
    scaler->Start();
    const TE::Vector3 scale = scaler->get_transform()->get_localScale();
    EXPECT_NEAR(scale.x, 2.0f * 1.3333f, 1e-3f);
    EXPECT_EQ(scale.y, 3.0f);
    EXPECT_EQ(scale.z, 4.0f);
}
} // namespace background_overlay_tests
