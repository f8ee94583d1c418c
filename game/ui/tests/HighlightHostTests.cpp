// The shared highlight host: with a figure it puts the figure in front of the target, keeps it on the
// target while it moves and is busy for the highlight's time (real time); without one it draws nothing
// and stays ready.
#include <gtest/gtest.h>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/tests/GameTestNative.h"
#include "game/ui/NewItemMarker.h"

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
} // namespace highlight_host_tests
