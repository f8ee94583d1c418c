// Script line renderers, added by the script class, on the engine's: the refused counts and indices with
// their logged texts, the points kept through a count change, the renderer leaving and entering the scene
// with its point count, and the colours stored as bytes (clamped, times 255, plus 0.5, truncated).
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/utilities/Logging.h"
#include "engine/meshes/LineRenderer.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/rendering/Drawing.h"

namespace line_renderer_binding_tests
{
namespace TE = TorvoEngine;

// The refusal rows expect exactly this text, so rewording the engine's message means changing it
// here too.
const char* const kNegativeCount =
    "LineRenderer.SetVertexCount: Vertex count can't be set to negative value!";
const char* const kOutOfBounds = "LineRenderer.SetPosition index out of bounds!";

// MakeLine hands each test a script line with four known points and leaves the engine renderer in
// m_Native, where results are read. The scene flush at the end of MakeLine lets a test rely on
// scene membership as soon as it has its line.
class LineRendererBindingTest : public testing::Test
{
protected:
    // A script's line: a new game object with a line renderer added by the script class, then four points.
    TE::LineRenderer* MakeLine()
    {
        TE::GameObject* go = rt::NewObject<TE::GameObject>(rt::StringNew("Line"));
        TE::LineRenderer* line = go->AddComponent<TE::LineRenderer>();
        m_Native = static_cast<::LineRenderer*>(
            Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(line)));
        EXPECT_NE(m_Native, nullptr);
        m_Made.push_back(m_Native->GetGameObject().GetInstanceID());
        // The count has to come first: SetPosition refuses any index at or beyond it, so the four
        // points below would otherwise be lost.
        line->SetVertexCount(4);
        // Four different corners, so a point that is lost, moved or overwritten shows up in the
        // comparison.
        const TE::Vector3 points[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        for (int32_t i = 0; i < 4; ++i)
            line->SetPosition(i, points[i]);
        ::Renderer::FlushPendingSceneUpdates(true);
        return line;
    }
    void TearDown() override
    {
        // The IDs are looked up again because a test may already have destroyed its object, as the
        // last one here does.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (::Object* object = ::Object::IDToPointer(*it))
                DestroyObject(object);
    }
    rt::Frame m_Frame;
    std::vector<int32_t> m_Made;
    ::LineRenderer* m_Native = nullptr;
};

TEST_F(LineRendererBindingTest, RefusedCountsAndIndicesLogTheirTextAndStoreNothing)
{
    // Each row applies one call to a fresh four-point line. The points column also gives the
    // expected count through its size. Note the first row: a negative count is logged as an error,
    // yet it does not leave the line as it was but empties it.
    const struct
    {
        const char* name;
        std::function<void(TE::LineRenderer*)> call;
        const char* message; // null: nothing is logged
        std::vector<Vector3f> points;
        // A line needs two points to be in the scene: the rows ending with none or one expect
        // false, and the row shrunk to two still expects true.
        bool inScene;
    } cases[] = {
        {"negative count", [](TE::LineRenderer* l) { l->SetVertexCount(-3); }, kNegativeCount, {}, false},
        {"count of one", [](TE::LineRenderer* l) { l->SetVertexCount(1); }, nullptr, {{0, 0, 0}}, false},
        {"index past the end",
         [](TE::LineRenderer* l) {
             // With four points the valid indices are 0 to 3, so 4 is the first one refused. The
             // value 9, 9, 9 occurs nowhere else, so a stray write would be seen.
             l->SetPosition(4, TE::Vector3{9, 9, 9});
         },
         kOutOfBounds,
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
         true},
        {"negative index",
         [](TE::LineRenderer* l) {
             l->SetPosition(-1, TE::Vector3{9, 9, 9});
         },
         kOutOfBounds,
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
         true},
        {"last index",
         [](TE::LineRenderer* l) {
             l->SetPosition(3, TE::Vector3{5, 6, 7});
         },
         nullptr,
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {5, 6, 7}},
         true},
        // The kept points stay; the new ones start at the origin.
        {"grown count",
         [](TE::LineRenderer* l) { l->SetVertexCount(6); },
         nullptr,
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}},
         true},
        {"shrunk count",
         [](TE::LineRenderer* l) { l->SetVertexCount(2); },
         nullptr,
         {{0, 0, 0}, {1, 0, 0}},
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TE::LineRenderer* line = MakeLine();
        // Starting in the scene is what gives the false rows meaning: the renderer has to leave,
        // not merely never have entered.
        ASSERT_TRUE(m_Native->IsInScene());
        // Opened only after MakeLine, so messages from the setup cannot be counted against the
        // call.
        objects_test::LogCapture log;
        c.call(line);
        ::Renderer::FlushPendingSceneUpdates(true);
        if (c.message != nullptr)
        {
            // Stops the test here if nothing was logged, since the lines below read the first
            // entry.
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_EQ(log.Entries()[0].message, c.message);
            // The error bits are masked out, so other mode bits may be set as well.
            EXPECT_EQ(log.Entries()[0].mode & kLogModeError, kLogModeError);
            // The message is tied to the renderer itself, not to its game object.
            EXPECT_EQ(log.Entries()[0].instanceID, m_Native->GetInstanceID());
        }
        else
            EXPECT_TRUE(log.Entries().empty());
        // The sizes must agree before the loop below indexes the engine's positions.
        ASSERT_EQ(m_Native->GetVertexCount(), (int32_t)c.points.size());
        for (size_t i = 0; i < c.points.size(); ++i)
            EXPECT_EQ(m_Native->GetPositions()[i], c.points[i]) << i;
        EXPECT_EQ(m_Native->IsInScene(), c.inScene);
    }
}

TEST_F(LineRendererBindingTest, ColoursAreStoredAsBytesAndTheOtherSettersReachTheRenderer)
{
    TE::LineRenderer* line = MakeLine();
    // The rows sit around the rounding edges. 0.5 gives 127.5 + 0.5 = 128; 0.998 gives 254.49 +
    // 0.5 = 254.99, cut to 254; 0.999 gives 254.745 + 0.5 = 255.245, cut to 255. Values below 0 or
    // above 1 are clamped first, so -0.25 gives 0 and 1.75 gives 255.
    const struct
    {
        float value;
        uint8_t stored;
    } cases[] = {{-0.25f, 0},   {0.0f, 0},     {0.2f, 51},  {0.5f, 128},
                 {0.998f, 254}, {0.999f, 255}, {1.0f, 255}, {1.75f, 255}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        // Each channel of both colours goes through the same conversion.
        line->SetColors(TE::Color{c.value, 0.0f, 1.0f, c.value}, TE::Color{1.0f, c.value, c.value, 0.0f});
        const LineParameters& p = m_Native->GetParameters();
        // For 0.5 the start colour is 128, 0, 255, 128 and the end colour 255, 128, 128, 0. The
        // fixed channels between the tested ones expose swapped channels or swapped colours.
        EXPECT_EQ(p.m_StartColor, ColorRGBA32(c.stored, 0, 255, c.stored));
        EXPECT_EQ(p.m_EndColor, ColorRGBA32(255, c.stored, c.stored, 0));
    }

    line->SetWidth(2.0f, 0.25f);
    EXPECT_EQ(m_Native->GetParameters().startWidth, 2.0f);
    EXPECT_EQ(m_Native->GetParameters().endWidth, 0.25f);
    // World space is on before any call, so switching it off is a visible change.
    EXPECT_TRUE(m_Native->GetUseWorldSpace());
    line->set_useWorldSpace(false);
    EXPECT_FALSE(m_Native->GetUseWorldSpace());

    // A line of a destroyed renderer raises the null-reference exception of object receivers.
    DestroyObject(m_Native->GetGameObjectPtr());
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with the exception's name and leaves the rest of the message open. The script
    // object is still held; only its engine side is gone.
    EXPECT_EQ(bindtest::Raised([&] { line->SetVertexCount(3); }).rfind("NullReferenceException", 0), 0u);
}
} // namespace line_renderer_binding_tests
