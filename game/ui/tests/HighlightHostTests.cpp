// The shared highlight host: with a figure it puts the figure in front of the target, keeps it on the
// target while it moves and is busy for the highlight's time (real time); without one it draws nothing
// and stays ready.
#include <gtest/gtest.h>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/core/tests/GameTestNative.h"
#include "game/ui/NewItemMarker.h"

#include <cstdio>
#include <string>
#include <vector>

namespace highlight_host_tests
{
namespace TE = TorvoEngine;

TEST(HighlightHost, TheFigureShowsOverTheTargetForTheHighlightsTimeThenTheHostIsReady)
{
    gametest::ResetEngine();
    gametest::Engine().deltaTime = 0.25f;
    auto* host = gametest::Create<HighlightHost>();
    host->Ctor();
    auto* target = rt::NewObject<TE::GameObject>(rt::StringNew("Item"));
    target->get_transform()->set_position(TE::Vector3{3, 2, 1});

    host->Highlight(target->get_transform());
    EXPECT_TRUE(host->get_IsReady()) << "no figure: nothing to wait for";
    EXPECT_EQ(host->m_highlightCount, 1);

    host->m_highlightFigure = rt::NewObject<TE::GameObject>(rt::StringNew("Glow"));
    host->Awake();
    EXPECT_FALSE(gametest::NativeOf(host->m_highlightFigure)->active) << "hidden until asked";
    host->Highlight(target->get_transform());
    EXPECT_FALSE(host->get_IsReady());
    EXPECT_TRUE(gametest::NativeOf(host->m_highlightFigure)->active);
    TE::Vector3 at = host->m_highlightFigure->get_transform()->get_position();
    EXPECT_FLOAT_EQ(at.x, 3.0f);
    EXPECT_FLOAT_EQ(at.y, 2.0f);
    EXPECT_FLOAT_EQ(at.z, 1.0f - HighlightHost::kFrontOffset);
    target->get_transform()->set_position(TE::Vector3{-1, 0, 1});
    int frames = 0;
    while (!host->get_IsReady() && frames < 10)
    {
        host->Update();
        ++frames;
        if (frames == 1)
        {
            EXPECT_FLOAT_EQ(host->m_highlightFigure->get_transform()->get_position().x, -1.0f)
                << "it follows";
        }
    }
    EXPECT_EQ(frames, 4) << "a second at a quarter second a frame";
    EXPECT_FALSE(gametest::NativeOf(host->m_highlightFigure)->active);
    EXPECT_EQ(host->m_highlightCount, 2);
    gametest::ResetEngine();
}
std::vector<std::string> g_draws;
TE::Vector3 g_viewport;
bool g_shaderFound = true;
int g_nativeStandIn = 0;

std::string Point(float x, float y)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f,%.2f", x, y);
    return text;
}

// On a camera the host is its image effect: the picture is copied, and while a highlight shows the
// dimming colour is drawn over it in four bands round the window about the target (clamped to the view);
// idle, with the target behind the camera or without its shader nothing more is drawn. On a camera the
// host is busy for the highlight's time even without a figure.
TEST(HighlightHost, OnACameraTheHighlightDimsThePictureButForAWindowRoundTheTarget)
{
    using Id = TE::icall::Id;
    gametest::ResetEngine();
    gametest::Engine().deltaTime = 0.25f;
    gametest::ReplaceBody<Id::Camera_INTERNAL_CALL_WorldToViewportPoint>(
        [](TE::Camera*, TE::Vector3*, TE::Vector3* out) { *out = g_viewport; });
    gametest::ReplaceBody<Id::Camera_get_aspect>([](TE::Camera*) { return 2.0f; });
    gametest::ReplaceBody<Id::Shader_Find>(
        [](rt::String*) -> TE::Shader*
        {
            if (!g_shaderFound)
                return nullptr;
            auto* shader = rt::NewObject<TE::Shader>();
            shader->m_NativePtr = &g_nativeStandIn;
            return shader;
        });
    gametest::ReplaceBody<Id::Material_Internal_CreateWithShader>([](TE::Material* m, TE::Shader*)
                                                                  { m->m_NativePtr = &g_nativeStandIn; });
    gametest::ReplaceBody<Id::Object_set_hideFlags>([](TE::Object*, TE::HideFlags) {});
    gametest::ReplaceBody<Id::Shader_PropertyToID>([](rt::String*) { return 1; });
    gametest::ReplaceBody<Id::Material_INTERNAL_CALL_SetColor>(
        [](TE::Material*, int32_t, TE::Color* c) { g_draws.push_back("colour " + Point(c->r, c->a)); });
    gametest::ReplaceBody<Id::Graphics_Blit>([](TE::Texture*, TE::RenderTexture*)
                                             { g_draws.push_back("copy"); });
    gametest::ReplaceBody<Id::Graphics_Internal_BlitMaterial>(
        [](TE::Texture*, TE::RenderTexture*, TE::Material*, int32_t, bool) { g_draws.push_back("blit"); });
    gametest::ReplaceBody<Id::GL_PushMatrix>([]() {});
    gametest::ReplaceBody<Id::GL_PopMatrix>([]() {});
    gametest::ReplaceBody<Id::GL_LoadOrtho>([]() {});
    gametest::ReplaceBody<Id::Material_SetPass>([](TE::Material*, int32_t) { return true; });
    gametest::ReplaceBody<Id::GL_BeginInternal>([](int32_t) {});
    gametest::ReplaceBody<Id::GL_End>([]() {});
    gametest::ReplaceBody<Id::GL_Vertex3>([](float x, float y, float) { g_draws.push_back(Point(x, y)); });

    auto* camera = gametest::Create<TE::Camera>();
    auto* host = static_cast<HighlightHost*>(gametest::AddSibling(camera, rt::ClassOf<HighlightHost>()));
    host->Ctor();
    host->m_windowSize = 0.2f; // 0.1 each way across at the aspect of 2
    auto* target = rt::NewObject<TE::GameObject>(rt::StringNew("Item"));
    auto frame = [&]
    {
        g_draws.clear();
        host->OnRenderImage(nullptr, nullptr);
        std::string all;
        for (const std::string& d : g_draws)
            all += (all.empty() ? "" : " ") + d;
        return all;
    };
    g_viewport = TE::Vector3{0.5f, 0.5f, 10.0f};
    EXPECT_EQ(frame(), "copy") << "idle";
    host->Highlight(target->get_transform());
    EXPECT_FALSE(host->get_IsReady()) << "on a camera it draws, so it takes its time";
    const struct
    {
        TE::Vector3 viewport;
        const char* draws; // after the copy: the colour, then the dimmed bands' corners
    } cases[] = {
        {{0.5f, 0.5f, 10.0f},
         "copy colour 0.00,0.60 0.00,0.00 0.00,0.30 1.00,0.30 1.00,0.00 0.00,0.70 0.00,1.00 1.00,1.00 "
         "1.00,0.70 "
         "0.00,0.30 0.00,0.70 0.40,0.70 0.40,0.30 0.60,0.30 0.60,0.70 1.00,0.70 1.00,0.30"},
        // At the view's corner the window is cut at its edges and the bands there go.
        {{0.95f, 0.1f, 10.0f},
         "copy colour 0.00,0.60 0.00,0.30 0.00,1.00 1.00,1.00 1.00,0.30 0.00,0.00 0.00,0.30 0.85,0.30 "
         "0.85,0.00"},
        {{0.5f, 0.5f, -1.0f}, "copy"},
    };
    for (const auto& c : cases)
    {
        g_viewport = c.viewport;
        EXPECT_EQ(frame(), c.draws) << c.viewport.x << " " << c.viewport.z;
    }
    int frames = 0;
    while (!host->get_IsReady() && frames < 10)
    {
        host->Update();
        ++frames;
    }
    EXPECT_EQ(frames, 4);
    g_viewport = TE::Vector3{0.5f, 0.5f, 10.0f};
    EXPECT_EQ(frame(), "copy") << "shown: back to the plain picture";

    // Without its shader the effect copies the picture.
    auto* second = static_cast<HighlightHost*>(
        gametest::AddSibling(gametest::Create<TE::Camera>(), rt::ClassOf<HighlightHost>()));
    second->Ctor();
    g_shaderFound = false;
    second->Highlight(target->get_transform());
    g_draws.clear();
    second->OnRenderImage(nullptr, nullptr);
    EXPECT_EQ(g_draws, std::vector<std::string>{"copy"});
    g_shaderFound = true;
    gametest::PutBackBodies();
    gametest::ResetEngine();
}
} // namespace highlight_host_tests
