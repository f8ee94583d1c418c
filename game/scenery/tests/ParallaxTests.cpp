// The parallax background's factors, base positions, skipped passes, the foreground's vertical
// counter-move, custom layers and destroyed layer objects; and the drifting layer's wrap.
#include <gtest/gtest.h>

#include "game/core/tests/GameTestNative.h"
#include "game/scenery/Parallax.h"
#include "game/scenery/SceneryConstants.h"
#include "game/scenery/tests/SceneryTestEngine.h"

namespace
{
using TorvoEngine::Vector3;
namespace names = game::scenery;

class Parallax : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scenerytest::Reset();
        driver = scenerytest::CreateAt<ParallaxBackground>(Vector3{});
    }
    void TearDown() override { gametest::ResetEngine(); }
    // A layer object: any component on a tagged game object.
    TorvoEngine::Component* Layer(const char* tag, Vector3 at)
    {
        auto* layer = scenerytest::CreateAt<DriftingLayer>(at);
        scenerytest::SetTag(layer, tag);
        return layer;
    }
    void DriveTo(Vector3 at)
    {
        scenerytest::Move(driver, at);
        driver->LateUpdate();
    }
    float X(TorvoEngine::Component* c) { return scenerytest::WorldPosition(c).x; }
    ParallaxBackground* driver = nullptr;
};

TEST_F(Parallax, EachSetMovesByItsFactorFromItsBaseX)
{
    const struct
    {
        const char* tag;
        float baseX, factor;
    } sets[] = {{names::kParallaxTagA, 3, 0.7f},           {names::kParallaxTagB, -2, 0.6f},
                {names::kParallaxTagC, 1, 0.4f},           {names::kParallaxTagD, 0, 0.8f},
                {names::kParallaxTagForeground, 0, -0.4f}, {names::kParallaxTagFar, 0, 1.0f}};
    std::vector<TorvoEngine::Component*> layers;
    for (const auto& s : sets)
        layers.push_back(Layer(s.tag, Vector3{s.baseX, 1, 2}));
    driver->Start();
    DriveTo(Vector3{4, 0, 0});
    // Someone moves a layer object between frames: the next frame places it from its base x again.
    scenerytest::Move(layers[0], Vector3{50, 1, 2});
    DriveTo(Vector3{10, 0, 0});
    for (size_t i = 0; i < layers.size(); ++i)
    {
        EXPECT_NEAR(X(layers[i]), sets[i].baseX + 10 * sets[i].factor, 1e-5f) << sets[i].tag;
        EXPECT_EQ(scenerytest::WorldPosition(layers[i]).z, 2.0f) << sets[i].tag;
    }
    // After a drive of 10: set A from base 3 at 10, far at 10, foreground at -4.
    EXPECT_FLOAT_EQ(X(layers[0]), 10.0f);
    EXPECT_FLOAT_EQ(X(layers[5]), 10.0f);
    EXPECT_FLOAT_EQ(X(layers[4]), -4.0f);
}

TEST_F(Parallax, NoHorizontalMoveWritesNoHorizontalPosition)
{
    auto* a = Layer(names::kParallaxTagA, Vector3{3, 0, 0});
    driver->Start();
    DriveTo(Vector3{10, 0, 0});
    auto* custom = scenerytest::CreateAt<DriftingLayer>(Vector3{7, 0, 0});
    driver->AddCustomLayer(ParallaxCustomLayer{custom->get_gameObject(), 1.0f});
    scenerytest::Move(a, Vector3{50, 0, 0});
    DriveTo(Vector3{10, 5, 0}); // dx = 0 exactly
    EXPECT_EQ(X(a), 50.0f);
    EXPECT_EQ(X(custom), 7.0f);
    // The next horizontal move places the custom layer at its registration x plus the whole offset.
    DriveTo(Vector3{11, 5, 0});
    EXPECT_FLOAT_EQ(X(custom), 7.0f + 11.0f);
    EXPECT_FLOAT_EQ(X(a), 3.0f + 11.0f * 0.7f);
}

TEST_F(Parallax, ForegroundBelowTheReferenceHeightSinksByAFifthOfARise)
{
    auto* reference = Layer(names::kParallaxTagForeground, Vector3{0, 2, 0});
    auto* above = Layer(names::kParallaxTagForeground, Vector3{0, 3, 0});
    auto* below = Layer(names::kParallaxTagForeground, Vector3{0, 1, 0});
    driver->Start();
    DriveTo(Vector3{0, 1, 0});
    EXPECT_FLOAT_EQ(scenerytest::WorldPosition(reference).y, 1.8f);
    EXPECT_FLOAT_EQ(scenerytest::WorldPosition(below).y, 0.8f);
    EXPECT_FLOAT_EQ(scenerytest::WorldPosition(above).y, 3.0f);
    // A fall lifts them by a fifth: the reference object ends slightly above its height, then stays.
    DriveTo(Vector3{0, -0.5f, 0});
    EXPECT_FLOAT_EQ(scenerytest::WorldPosition(reference).y, 2.1f);
    DriveTo(Vector3{0, -1.5f, 0});
    EXPECT_FLOAT_EQ(scenerytest::WorldPosition(reference).y, 2.1f);
    EXPECT_FLOAT_EQ(scenerytest::WorldPosition(below).y, 1.3f);
    EXPECT_FLOAT_EQ(scenerytest::WorldPosition(above).y, 3.0f);
}

TEST_F(Parallax, ADestroyedLayerObjectIsSkippedAndDropped)
{
    auto* gone = Layer(names::kParallaxTagA, Vector3{0, 0, 0});
    auto* kept = Layer(names::kParallaxTagA, Vector3{1, 0, 0});
    auto* foreground = Layer(names::kParallaxTagForeground, Vector3{0, 0, 0});
    auto* customGone = scenerytest::CreateAt<DriftingLayer>(Vector3{});
    driver->AddCustomLayer(ParallaxCustomLayer{customGone->get_gameObject(), 0.5f});
    driver->Start();
    gametest::Destroy(gone->get_gameObject());
    gametest::Destroy(customGone->get_gameObject());
    gametest::Destroy(foreground->get_gameObject());
    DriveTo(Vector3{10, 3, 0});
    EXPECT_FLOAT_EQ(X(kept), 8.0f);
    EXPECT_EQ(driver->m_setA->Length(), 1);
    EXPECT_EQ(driver->m_foregroundSet->Length(), 0);
    EXPECT_EQ(driver->m_customLayers->get_Count(), 0);
    DriveTo(Vector3{20, 0, 0});
    EXPECT_FLOAT_EQ(X(kept), 15.0f);
}

// A tag the project does not define makes the start raise; the background then stays unstarted and
// its late updates move nothing (it never works with half its sets).
// A scene whose tags lack one layer set's tag has that set empty: the start goes on and the other sets
// follow the camera.
TEST_F(Parallax, AnUndefinedLayerTagLeavesItsSetEmptyAndTheOthersFollow)
{
    TorvoEngine::Component* a = Layer(names::kParallaxTagA, Vector3{3, 0, 0});
    scenerytest::SetUndefinedTag(names::kParallaxTagC);
    try
    {
        driver->Start();
    }
    catch (const rt::ManagedException& e)
    {
        ADD_FAILURE() << "raised: " << e.Message();
    }
    DriveTo(Vector3{10, 0, 0});
    EXPECT_FLOAT_EQ(X(a), 3.0f + 10.0f * 0.7f);
}

TEST(DriftingLayer, WrapsAroundItsParentByTheSignOfItsSpeed)
{
    scenerytest::Reset();
    auto* parent = scenerytest::CreateAt<DriftingLayer>(Vector3{});
    const struct
    {
        float speed, startX, afterOne, afterTwo;
    } cases[] = {{10, 85, 95, -100}, {-10, -85, -95, 100}, {10, 0, 10, 20}};
    gametest::Engine().deltaTime = 1.0f;
    for (const auto& c : cases)
    {
        auto* layer = scenerytest::CreateAt<DriftingLayer>(Vector3{c.startX, 4, 1});
        scenerytest::SetParent(layer, parent);
        layer->m_speed = c.speed;
        layer->Update();
        EXPECT_FLOAT_EQ(scenerytest::WorldPosition(layer).x, c.afterOne) << c.speed;
        layer->Update();
        EXPECT_FLOAT_EQ(scenerytest::WorldPosition(layer).x, c.afterTwo) << c.speed;
        EXPECT_FLOAT_EQ(scenerytest::WorldPosition(layer).y, 4.0f);
    }
    auto* defaults = scenerytest::CreateAt<DriftingLayer>(Vector3{});
    EXPECT_EQ(defaults->m_speed, 10.0f);
    EXPECT_EQ(defaults->m_range, 100.0f);
    gametest::ResetEngine();
}
} // namespace
