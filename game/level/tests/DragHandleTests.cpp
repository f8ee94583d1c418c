// The drag handle on the test engine (no main camera: screen points are world points; no parent: world
// is local): a press and a frame without input release it without a drag end; two moves in one frame
// report two positions and start the drag once; after a release it rests on its anchor again, one unit
// nearer the camera; a finger that vanished mid-drag ends the drag on the first frame without input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameBehaviour.h"
#include "game/core/tests/GameTestClasses.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/level/DragHandle.h"
#include "game/services/InputLockRegistry.h"

namespace drag_handle_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

// Feeds a DragHandle input events and hand-run frames, and compares what its callbacks report and
// where it ends up. SetUp puts an anchor at (4, 2, 0) and binds the callbacks to a DragWatcher,
// which appends a line to this list per call. A test sends events with Send, steps with Frame,
// then reads the list and the position from At. The list is global, so SetUp must empty it before
// each test.
std::vector<std::string> g_calls;

struct DragWatcher : rt::Object
{
    void OnStart() { g_calls.push_back("start"); }
    void OnEnd() { g_calls.push_back("end"); }
    // The cast drops any fraction, so the tests use whole coordinates to keep the text exact: 7.0f
    // becomes "moved 7".
    void OnMoved(float x) { g_calls.push_back("moved " + std::to_string(static_cast<int>(x))); }
};

class DragHandleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        // SetUp runs for each test, but the class is registered just once per process, before the
        // first DragWatcher is created.
        static bool registered = false;
        if (!registered)
        {
            registered = true;
            rt::ClassBuilder<DragWatcher>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests", "DragWatcher")
                .TORVO_RT_METHOD(DragWatcher, OnStart)
                .TORVO_RT_METHOD(DragWatcher, OnEnd)
                .TORVO_RT_METHOD(DragWatcher, OnMoved);
        }
        // Writes a local position straight into the native object's position, the same field At
        // reads. TearDown puts the engine's own body back so later tests do not inherit this one.
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
            [](TE::Transform* t, TE::Vector3* v) { gametest::NativeOf(t->get_gameObject())->position = *v; });
        GameBehaviour::s_mainCamera = nullptr;
        g_calls.clear();
        m_handle = gametest::Create<DragHandle>();
        auto* anchor = gametest::Create<gametest::Plain>();
        gametest::NativeOf(anchor->get_gameObject())->position = {4.0f, 2.0f, 0.0f};
        m_handle->m_anchor = anchor->get_transform();
        auto* watcher = rt::NewObject<DragWatcher>();
        m_handle->m_onDragStart = rt::NewDelegate<GameAction, &DragWatcher::OnStart>(watcher);
        m_handle->m_onDragEnd = rt::NewDelegate<GameAction, &DragWatcher::OnEnd>(watcher);
        m_handle->m_onMoved = rt::NewDelegate<DragMovedHandler, &DragWatcher::OnMoved>(watcher);
    }
    void TearDown() override
    {
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    void Send(int32_t code, float x, float y)
    {
        auto* event = rt::NewObject<WidgetInputEvent>();
        event->kind = code;
        event->position = TE::Vector3{x, y, 0.0f};
        m_handle->OnInput(code, event);
    }
    // Plays one frame, Update before LateUpdate. Events sent since the previous call count as this
    // frame's input.
    void Frame()
    {
        m_handle->Update();
        m_handle->LateUpdate();
    }
    TE::Vector3 At() { return gametest::NativeOf(m_handle->get_gameObject())->position; }

    DragHandle* m_handle = nullptr;
};

TEST_F(DragHandleTest, APressAndAFrameWithoutInputReleaseItWithoutADragEnd)
{
    Send(DragHandle::kPress, 10, 10);
    Frame();
    EXPECT_TRUE(g_calls.empty()) << "input came this frame";
    // The first frame still had the press as its input; this is the first one with none, so the
    // handle supplies the release itself.
    Frame();
    EXPECT_EQ(m_handle->m_lastInputCode, DragHandle::kRelease) << "the missing release delivered";
    EXPECT_TRUE(g_calls.empty()) << "no drag had begun";
    Frame();
    EXPECT_TRUE(g_calls.empty()) << "after a release no more releases come";
}

TEST_F(DragHandleTest, TwoMovesInAFrameReportTwicePlaceTheHandleAndStartOnceThenItGoesBackToItsAnchor)
{
    Frame();
    EXPECT_EQ(At().x, 4.0f);
    EXPECT_EQ(At().y, 2.0f);
    EXPECT_EQ(At().z, -1.0f) << "one unit nearer the camera than the anchor";
    Send(DragHandle::kMove, 7, 3);
    Send(DragHandle::kMove, 9, 5);
    // The callbacks run inside OnInput, before a frame is played. A move without an earlier press
    // is enough to begin the drag, and "start" comes ahead of the first position.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"start", "moved 7", "moved 9"}));
    Frame();
    EXPECT_EQ(At().x, 9.0f) << "dragged: it stays under the finger";
    EXPECT_EQ(At().y, 5.0f);
    EXPECT_EQ(At().z, -1.0f);
    Send(DragHandle::kRelease, 9, 5);
    // The end is also reported at once, while the handle returns to its anchor only in the next
    // frame.
    EXPECT_EQ(g_calls.back(), "end");
    Frame();
    EXPECT_EQ(At().x, 4.0f) << "back on the anchor";
    EXPECT_EQ(At().y, 2.0f);
}

TEST_F(DragHandleTest, AFingerThatVanishedMidDragEndsTheDragOnTheFirstFrameWithoutInput)
{
    // The pointer rests at (1, 1), away from the drag at (6, 6). The expected calls hold no "moved
    // 1", so ending the drag must not report this point as a move.
    gametest::Engine().mousePosition = TE::Vector3{1, 1, 0};
    Send(DragHandle::kMove, 6, 6);
    // This frame owns the move sent above, so the drag outlives it; the next one has no input and
    // ends it.
    Frame();
    EXPECT_TRUE(m_handle->m_dragging);
    Frame();
    EXPECT_FALSE(m_handle->m_dragging);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"start", "moved 6", "end"}));
    Frame();
    EXPECT_EQ(At().x, 4.0f);
}
} // namespace drag_handle_tests
