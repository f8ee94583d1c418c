// The pull handle: the tap limit as a table (released after exactly 0.1 s is no tap, 0.09 s is), the
// automatic pull from rest to the end stop that fires once and unlocks, a locked handle ignoring taps,
// the lever dragged past its end stop (fires once, snaps) or beyond its rest (clamps, no fire), the cord
// likewise, a lever at z 0 reading 0 (not -360), an empty message name sending nothing, and the easing
// back to rest while nobody holds it.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/tests/GameTestNative.h"
#include "game/ui/level/PullHandle.h"

namespace pull_handle_tests
{
namespace TE = TorvoEngine;
using TE::Quaternion;
using TE::Vector3;

std::map<gametest::NativeObject*, Vector3> g_localPosition;
std::map<gametest::NativeObject*, Quaternion> g_localRotation;
std::vector<std::string> g_messages;

class PullHandleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        g_localPosition.clear();
        g_localRotation.clear();
        g_messages.clear();
        using Id = TE::icall::Id;
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
            [](TE::Transform* t, Vector3* v)
            { g_localPosition[gametest::NativeOf(t->get_gameObject())] = *v; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>(
            [](TE::Transform* t, Vector3* v)
            { *v = g_localPosition[gametest::NativeOf(t->get_gameObject())]; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localRotation>(
            [](TE::Transform* t, Quaternion* q)
            { g_localRotation[gametest::NativeOf(t->get_gameObject())] = *q; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localRotation>(
            [](TE::Transform* t, Quaternion* q)
            {
                auto* native = gametest::NativeOf(t->get_gameObject());
                *q = g_localRotation.count(native) != 0 ? g_localRotation[native] : Quaternion{0, 0, 0, 1};
            });
        // Handles turn about z only.
        gametest::ReplaceBody<Id::Quaternion_INTERNAL_CALL_Internal_FromEulerRad>(
            [](Vector3* e, Quaternion* q) {
                *q = Quaternion{0, 0, std::sin(e->z * 0.5f), std::cos(e->z * 0.5f)};
            });
        gametest::ReplaceBody<Id::Quaternion_INTERNAL_CALL_Internal_ToEulerRad>(
            [](Quaternion* q, Vector3* e) {
                *e = Vector3{0, 0, 2.0f * std::atan2(q->z, q->w)};
            });
        gametest::ReplaceBody<Id::Vector3_INTERNAL_CALL_Slerp>(
            [](Vector3* a, Vector3* b, float t, Vector3* out) { *out = Vector3::Lerp(*a, *b, t); });
        gametest::ReplaceBody<Id::GameObject_SendMessage>(
            [](TE::GameObject* g, rt::String* name, rt::Object*, TE::SendMessageOptions)
            { g_messages.push_back(gametest::NativeOf(g)->name + ": " + rt::StringToUtf8(name)); });

        handle = gametest::Create<PullHandle>();
        lever = rt::NewObject<TE::GameObject>(RT_STR("Lever"));
        receiver = rt::NewObject<TE::GameObject>(RT_STR("Door"));
        handle->m_handle = lever->get_transform();
        handle->m_messageReceiver = receiver;
        handle->m_messageName = RT_STR("OnPulled");
        handle->m_motion = PullHandle::kTurn;
        handle->m_restPose = Vector3{0, 0, -10};
        handle->m_endPose = Vector3{0, 0, -90};
        handle->m_dragFactor = 10.0f; // ten degrees per world unit of pointer travel
        handle->Start();
        handle->ApplyPose(handle->m_restPose);
        gametest::Engine().screenHeight = 640;
        gametest::Engine().screenWidth = 960;
    }
    void TearDown() override { gametest::PutBackBodies(); }

    // A press at time `at` (real time) and a pointer at world height y (no HUD camera: screen = world).
    void Press(float at, float y)
    {
        gametest::Engine().realtime = at;
        handle->OnPointer(0, Vector3{0, y, 0});
    }
    void Release(float at)
    {
        gametest::Engine().realtime = at;
        handle->OnPointer(1, Vector3{0, 0, 0});
    }
    void DragTo(float y) { handle->OnPointer(5, Vector3{0, y, 0}); }
    float Angle() { return handle->CurrentAngle(); }

    PullHandle* handle = nullptr;
    TE::GameObject* lever = nullptr;
    TE::GameObject* receiver = nullptr;
};

TEST_F(PullHandleTest, OnlyAPressReleasedSoonerThanTheTapTimeStartsTheAutomaticPull)
{
    struct Case
    {
        float press, release;
        bool tap;
    } cases[] = {{1.0f, 1.09f, true}, {1.0f, 1.1f, false}, {2.0f, 2.0f, true}, {0.0f, 0.5f, false}};
    for (const Case& c : cases)
    {
        handle->m_locked = false;
        handle->m_isPulling = false;
        Press(c.press, 0.0f);
        Release(c.release);
        EXPECT_EQ(handle->IsPulling(), c.tap) << c.press << " " << c.release;
        EXPECT_EQ(handle->m_locked, c.tap);
        handle->StopAllCoroutines();
    }
}

TEST_F(PullHandleTest, TheAutomaticPullTravelsToTheEndStopFiresOnceAndUnlocks)
{
    Press(1.0f, 0.0f);
    Release(1.05f);
    ASSERT_TRUE(handle->IsPulling());
    EXPECT_TRUE(handle->m_locked);
    // A second tap while the pull runs does nothing.
    Press(1.06f, 0.0f);
    Release(1.07f);
    EXPECT_FALSE(handle->m_dragging) << "locked: the press was ignored";
    int frames = 0;
    float last = Angle();
    while (handle->IsPulling() && frames < 100)
    {
        gametest::StepCoroutines();
        ++frames;
        if (handle->IsPulling())
        {
            EXPECT_LE(Angle(), last + 1e-3f) << "moves toward the end stop";
            last = Angle();
        }
    }
    // One frame of waiting, then 0.02 s frames at 3 poses per second: 17 steps take t from 1 below 0,
    // and the 18th fires.
    EXPECT_EQ(frames, 18);
    EXPECT_EQ(g_messages, (std::vector<std::string>{"Door: OnPulled"}));
    EXPECT_FALSE(handle->m_locked);
    EXPECT_FALSE(handle->m_dragging);
}

TEST_F(PullHandleTest, ALockedHandleIgnoresTapsAndDrags)
{
    handle->SetLocked(true);
    Press(1.0f, 0.0f);
    Release(1.01f);
    EXPECT_FALSE(handle->IsPulling());
    EXPECT_TRUE(handle->m_locked);
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(PullHandleTest, ALeverDraggedPastItsEndStopFiresOnceAndSnapsBeyondRestItClamps)
{
    Press(1.0f, 0.0f);
    DragTo(2.0f); // up: beyond the rest pose
    EXPECT_NEAR(Angle(), -10.0f, 1e-3f);
    EXPECT_TRUE(g_messages.empty());
    DragTo(-2.0f); // -40 degrees: between the poses
    EXPECT_NEAR(Angle(), -50.0f, 1e-3f);
    DragTo(-8.0f); // -110: past the end stop
    EXPECT_NEAR(Angle(), -90.0f, 1e-3f);
    EXPECT_EQ(g_messages.size(), 1u);
    EXPECT_FALSE(handle->m_dragging);
    DragTo(-20.0f);
    EXPECT_EQ(g_messages.size(), 1u) << "fires once: the drag ended";
}

TEST_F(PullHandleTest, ACordSlidesDownToItsEndStopAndFires)
{
    handle->m_motion = PullHandle::kSlide;
    handle->m_restPose = Vector3{0, 0, 0};
    handle->m_endPose = Vector3{0, -1, 0};
    handle->m_dragFactor = 1.0f;
    handle->ApplyPose(handle->m_restPose);
    Press(1.0f, 5.0f);
    DragTo(6.0f);
    EXPECT_NEAR(lever->get_transform()->get_localPosition().y, 0.0f, 1e-6f);
    DragTo(5.5f);
    EXPECT_NEAR(lever->get_transform()->get_localPosition().y, -0.5f, 1e-6f);
    EXPECT_TRUE(g_messages.empty());
    DragTo(4.0f);
    EXPECT_NEAR(lever->get_transform()->get_localPosition().y, -1.0f, 1e-6f);
    EXPECT_EQ(g_messages.size(), 1u);
}

TEST_F(PullHandleTest, ALeverAtZeroReadsZeroAndAnEmptyMessageNameSendsNothing)
{
    handle->ApplyPose(Vector3{0, 0, 0});
    EXPECT_FLOAT_EQ(Angle(), 0.0f);
    handle->ApplyPose(Vector3{0, 0, -30});
    EXPECT_NEAR(Angle(), -30.0f, 1e-3f);
    handle->m_messageName = RT_STR("");
    handle->Fire();
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(PullHandleTest, NobodyHoldingItTheHandleEasesBackToRest)
{
    handle->ApplyPose(Vector3{0, 0, -90});
    handle->Update(); // 0.02 s x 20: 40 % of the way
    EXPECT_NEAR(Angle(), -58.0f, 1e-2f);
    Press(1.0f, 0.0f);
    handle->Update();
    EXPECT_NEAR(Angle(), -58.0f, 1e-2f) << "held: stays";
}
} // namespace pull_handle_tests
