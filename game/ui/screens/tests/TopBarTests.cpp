// The top bar's place on the game's test engine: each layout pass puts it at the centre of the main
// camera's top edge, one unit in front of the camera; without a camera it stays where it is.
#include <gtest/gtest.h>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/tests/GameTestNative.h"
#include "game/ui/screens/TopBar.h"

namespace
{
namespace TE = TorvoEngine;

TEST(TopBarPlace, TheBarSitsAtTheMainCamerasTopEdgeOneUnitInFront)
{
    gametest::ResetEngine();
    GameBehaviour::s_mainCamera = nullptr;
    auto* bar = gametest::Create<game::ObjectRegistry>();
    bar->get_transform()->set_position(TE::Vector3{7, 7, 7});
    bar->LayoutEntries();
    EXPECT_EQ(bar->get_transform()->get_position().x, 7.0f) << "no camera: the bar stays";

    struct Case
    {
        TE::Vector3 camera;
        float size;
        TE::Vector3 bar;
    } cases[] = {{{5, 2, -10}, 4, {5, 6, -9}}, {{0, 0, 0}, 0.5f, {0, 0.5f, 1}}, {{-3, -1, 2}, 10, {-3, 9, 3}}};
    auto* camera = gametest::Create<TE::Camera>();
    GameBehaviour::s_mainCamera = camera;
    for (const Case& c : cases)
    {
        camera->get_transform()->set_position(c.camera);
        camera->set_orthographicSize(c.size);
        bar->LayoutEntries();
        const TE::Vector3 at = bar->get_transform()->get_position();
        EXPECT_FLOAT_EQ(at.x, c.bar.x);
        EXPECT_FLOAT_EQ(at.y, c.bar.y);
        EXPECT_FLOAT_EQ(at.z, c.bar.z);
    }
    GameBehaviour::s_mainCamera = nullptr;
    gametest::ResetEngine();
}
} // namespace
