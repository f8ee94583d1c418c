// The tutorial pointer and its action sequences on the game's test engine: the hand starts at scale
// zero; wait actions end strictly after their duration and moves at it, both on real frame time (so a
// paused game still runs them); a press shrinks the hand, shows the press effect at the hand and tells
// the handler, and the effect hides 0.5 s later; a sequence restarts at its first action in the release
// pose; an empty sequence never finishes; the path's spline point and its eased parameter. The hint hand
// plays its pointing round over and over at its target and begins it anew where the target moves.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/scripting/api/core/Transform.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/GameTime.h"
#include "game/ui/OfferDialog.h"
#include "game/ui/TutorialPointer.h"

namespace tutorial_pointer_tests
{
namespace TE = TorvoEngine;
using Id = TE::icall::Id;

std::map<gametest::NativeObject*, TE::Vector3> g_scales;
int g_presses = 0;

void OnPressed()
{
    ++g_presses;
}

class TutorialPointerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_scales.clear();
        g_presses = 0;
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localScale>(
            [](TE::Transform* t, TE::Vector3* v)
            {
                auto found = g_scales.find(gametest::NativeOf(t->get_gameObject()));
                *v = found != g_scales.end() ? found->second : TE::Vector3{1, 1, 1};
            });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>(
            [](TE::Transform* t, TE::Vector3* v) { g_scales[gametest::NativeOf(t->get_gameObject())] = *v; });
        m_hand = rt::NewObject<TE::GameObject>(rt::StringNew("Hand"));
        m_effect = rt::NewObject<TE::GameObject>(rt::StringNew("Effect"));
        m_effect->SetActive(false);
        m_pointer = rt::NewObject<TutorialPointer>(m_hand, m_effect);
        GameTime::s_frameRealDelta = 0.25f;
        GameTime::s_inFixedStep = false;
    }
    void TearDown() override
    {
        GameTime::s_frameRealDelta = 0.0f;
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    float HandScale() { return g_scales[gametest::NativeOf(m_hand)].x; }
    bool Active(TE::GameObject* object) { return gametest::NativeOf(object)->active; }
    TE::Vector3 HandAt() { return m_hand->get_transform()->get_position(); }
    static rt::List<TE::Vector3>* Path(std::initializer_list<TE::Vector3> points)
    {
        auto* path = rt::NewObject<rt::List<TE::Vector3>>();
        for (const TE::Vector3& p : points)
            path->Add(p);
        return path;
    }
    // Updates until the sequence finishes; the number of updates, or -1 past the limit.
    static int UpdatesToFinish(ActionSequence* sequence, int limit = 20)
    {
        for (int i = 1; i <= limit; ++i)
        {
            sequence->Update();
            if (sequence->get_IsFinished())
                return i;
        }
        return -1;
    }

    TE::GameObject* m_hand = nullptr;
    TE::GameObject* m_effect = nullptr;
    TutorialPointer* m_pointer = nullptr;
};

TEST_F(TutorialPointerTest, HandStartsAtScaleZero)
{
    EXPECT_EQ(g_scales[gametest::NativeOf(m_hand)], (TE::Vector3{0, 0, 0}));
}

// Frames of exactly 0.25 s: a wait of 0.5 s ends on the third update (0.75 > 0.5, 0.5 is not), a move
// of 0.5 s on the second (it ends at its duration).
TEST_F(TutorialPointerTest, WaitEndsStrictlyAfterItsDurationAndMoveAtIt)
{
    struct Case
    {
        const char* name;
        float realDelta;
        PointerAction* (*make)();
        int updates;
    };
    const Case cases[] = {
        {"wait 0.5", 0.25f, []() -> PointerAction* { return rt::NewObject<WaitAction>(0.5f); }, 3},
        {"move 0.5", 0.25f,
         []() -> PointerAction* {
             return rt::NewObject<MoveAction>(Path({{0, 0, 0}, {1, 0, 0}}), 0.5f);
         },
         2},
        {"wait 0", 0.25f, []() -> PointerAction* { return rt::NewObject<WaitAction>(0.0f); }, 1},
        {"move 0.6", 0.25f,
         []() -> PointerAction* {
             return rt::NewObject<MoveAction>(Path({{0, 0, 0}}), 0.6f);
         },
         3},
    };
    for (const Case& c : cases)
    {
        GameTime::s_frameRealDelta = c.realDelta;
        auto* sequence = rt::NewObject<ActionSequence>(m_pointer);
        sequence->Add(c.make());
        sequence->Start();
        EXPECT_EQ(UpdatesToFinish(sequence), c.updates) << c.name;
    }
}

// The engine's time scale plays no part: with no real time passing nothing advances, with real time it
// does, whatever the game's own clock does.
TEST_F(TutorialPointerTest, RunsOnRealFrameTimeOnly)
{
    gametest::Engine().deltaTime = 0.0f;
    auto* sequence = rt::NewObject<ActionSequence>(m_pointer);
    sequence->Add(rt::NewObject<WaitAction>(0.5f));
    sequence->Start();
    GameTime::s_frameRealDelta = 0.0f;
    EXPECT_EQ(UpdatesToFinish(sequence, 10), -1) << "no real time: the wait goes on";
    GameTime::s_frameRealDelta = 0.3f;
    EXPECT_EQ(UpdatesToFinish(sequence), 2);
}

TEST_F(TutorialPointerTest, MoveShowsTheHandAndFollowsThePath)
{
    m_hand->SetActive(false);
    auto* sequence = rt::NewObject<ActionSequence>(m_pointer);
    sequence->Add(rt::NewObject<MoveAction>(Path({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}), 1.0f));
    sequence->Start();
    EXPECT_TRUE(Active(m_hand)) << "shown when the move begins";
    EXPECT_EQ(HandAt(), (TE::Vector3{0, 0, 0})) << "on the first point";
    GameTime::s_frameRealDelta = 0.5f;
    sequence->Update();
    EXPECT_FALSE(sequence->get_IsFinished());
    // Halfway in time is halfway along the parameter: the middle point of three.
    const TE::Vector3 mid = HandAt();
    EXPECT_NEAR(mid.x, 2.0f, 1e-5f);
    EXPECT_NEAR(mid.y, 0.0f, 1e-5f);
    sequence->Update();
    EXPECT_TRUE(sequence->get_IsFinished());
    const TE::Vector3 end = HandAt();
    EXPECT_NEAR(end.x, 2.0f, 1e-5f);
    EXPECT_NEAR(end.y, 2.0f, 1e-5f);
}

TEST_F(TutorialPointerTest, OnePointPathHoldsTheHandThere)
{
    auto* sequence = rt::NewObject<ActionSequence>(m_pointer);
    sequence->Add(rt::NewObject<MoveAction>(Path({{3, -1, 2}}), 1.0f));
    sequence->Start();
    GameTime::s_frameRealDelta = 0.3f;
    for (int i = 0; i < 4; ++i)
    {
        sequence->Update();
        EXPECT_EQ(HandAt(), (TE::Vector3{3, -1, 2})) << "update " << i;
    }
    EXPECT_TRUE(sequence->get_IsFinished());
}

TEST_F(TutorialPointerTest, PressShowsTheEffectTellsTheHandlerAndHidesItHalfASecondLater)
{
    m_pointer->set_Pressed(rt::NewDelegate<PointerPressedHandler, &OnPressed>());
    m_pointer->SetPosition(4, 5, 0);
    auto* sequence = rt::NewObject<ActionSequence>(m_pointer);
    sequence->Add(rt::NewObject<PressAction>());
    sequence->Add(rt::NewObject<WaitAction>(2.0f));
    sequence->Start();
    EXPECT_FLOAT_EQ(HandScale(), TutorialPointer::kPressScale);
    EXPECT_EQ(g_presses, 1);
    EXPECT_TRUE(Active(m_effect));
    EXPECT_EQ(m_effect->get_transform()->get_position(), (TE::Vector3{4, 5, 0})) << "under the hand";
    GameTime::s_frameRealDelta = 0.25f;
    sequence->Update(); // 0.25 s since the press
    EXPECT_TRUE(Active(m_effect));
    sequence->Update(); // 0.5 s: hidden
    EXPECT_FALSE(Active(m_effect));
    EXPECT_FALSE(m_pointer->m_pressShowing);
}

TEST_F(TutorialPointerTest, ReleaseAndHide)
{
    auto* sequence = rt::NewObject<ActionSequence>(m_pointer);
    sequence->Add(rt::NewObject<PressAction>());
    sequence->Add(rt::NewObject<ReleaseAction>());
    sequence->Add(rt::NewObject<HideAction>());
    sequence->Start();
    EXPECT_FLOAT_EQ(HandScale(), TutorialPointer::kPressScale);
    sequence->Update(); // the press is done: the release begins
    EXPECT_FLOAT_EQ(HandScale(), TutorialPointer::kReleaseScale);
    EXPECT_TRUE(Active(m_effect)) << "the release leaves the effect";
    sequence->Update(); // the hide begins
    EXPECT_FALSE(Active(m_hand));
    EXPECT_FALSE(Active(m_effect)) << "hiding the hand hides the effect";
    EXPECT_FALSE(sequence->get_IsFinished());
    sequence->Update();
    EXPECT_TRUE(sequence->get_IsFinished());
}

TEST_F(TutorialPointerTest, StartingAgainRestartsAtTheFirstActionInTheReleasePose)
{
    auto* sequence = rt::NewObject<ActionSequence>(m_pointer);
    sequence->Add(rt::NewObject<PressAction>());
    sequence->Add(rt::NewObject<WaitAction>(0.1f));
    sequence->Start();
    EXPECT_EQ(UpdatesToFinish(sequence), 2);
    sequence->Start();
    EXPECT_EQ(sequence->m_index, 0);
    EXPECT_FALSE(sequence->get_IsFinished());
    EXPECT_FLOAT_EQ(HandScale(), TutorialPointer::kPressScale) << "the press began again after the release";
    auto* waits = rt::NewObject<ActionSequence>(m_pointer);
    waits->Add(rt::NewObject<WaitAction>(0.1f));
    waits->Start();
    waits->Start();
    EXPECT_FLOAT_EQ(HandScale(), TutorialPointer::kReleaseScale);
    EXPECT_EQ(UpdatesToFinish(waits), 1) << "the wait restarted from zero";
}

TEST_F(TutorialPointerTest, EmptySequenceNeverFinishes)
{
    auto* sequence = rt::NewObject<ActionSequence>(m_pointer);
    sequence->Start();
    EXPECT_EQ(UpdatesToFinish(sequence, 10), -1);
    auto* bare = rt::NewObject<TutorialPointer>(m_hand, nullptr);
    auto* noEffect = rt::NewObject<ActionSequence>(bare);
    noEffect->Add(rt::NewObject<PressAction>());
    noEffect->Add(rt::NewObject<HideAction>());
    noEffect->Start();
    EXPECT_EQ(UpdatesToFinish(noEffect), 2) << "a missing press effect is skipped";
}

TEST_F(TutorialPointerTest, TheHintHandGlidesInPressesAndLiftsOverAndOverAndFollowsItsTarget)
{
    auto* hint = gametest::Create<HintHand>();
    hint->m_handObject = m_hand;
    hint->m_pressEffect = m_effect;
    auto* target = rt::NewObject<TE::GameObject>(rt::StringNew("Target"));
    target->get_transform()->set_position(TE::Vector3{2, 1, 0});
    const auto at = [&](float x, float y)
    {
        const TE::Vector3 p = HandAt();
        return std::abs(p.x - x) < 1e-4f && std::abs(p.y - y) < 1e-4f;
    };
    hint->PointAt(target->get_transform());
    EXPECT_TRUE(hint->get_IsPointing());
    EXPECT_TRUE(Active(m_hand));
    EXPECT_TRUE(at(2.6f, 0.4f)) << "the glide starts right of and below the target";
    EXPECT_FLOAT_EQ(HandScale(), TutorialPointer::kReleaseScale);
    hint->Update();
    hint->Update();
    EXPECT_TRUE(at(2.0f, 1.0f));
    EXPECT_FLOAT_EQ(HandScale(), TutorialPointer::kPressScale) << "the hand presses at the target";
    EXPECT_TRUE(Active(m_effect));
    int lifted = 0, back = 0;
    for (int i = 1; i <= 12 && back == 0; ++i)
    {
        hint->Update();
        if (lifted == 0 && HandScale() == TutorialPointer::kReleaseScale)
            lifted = i;
        if (at(2.6f, 0.4f))
            back = i;
    }
    EXPECT_GT(lifted, 0);
    EXPECT_GT(back, lifted) << "after the rest the round starts again";

    target->get_transform()->set_position(TE::Vector3{0, 0, 0});
    hint->Update();
    EXPECT_TRUE(at(0.6f, -0.6f)) << "a moved target begins the pointing anew";

    hint->Hide();
    EXPECT_FALSE(hint->get_IsPointing());
    EXPECT_FALSE(Active(m_hand));
    EXPECT_FALSE(Active(hint->get_gameObject()));
    hint->Update();
    EXPECT_TRUE(at(0.6f, -0.6f));
}

TEST(TutorialPath, SplinePointAndParameter)
{
    auto* path = rt::NewObject<rt::List<TE::Vector3>>();
    for (TE::Vector3 p :
         {TE::Vector3{0, 0, 0}, TE::Vector3{1, 0, 0}, TE::Vector3{1, 1, 0}, TE::Vector3{0, 1, 0}})
        path->Add(p);
    struct Case
    {
        float t;
        TE::Vector3 expected;
    };
    // n = 3: t = k/3 lands on point k; t = 1/6 is the Catmull-Rom midpoint of points 0 and 1 with p0
    // clamped to point 0: 0.5 (p0 (-1/8 + 1/2 - 1/2) + p1 (3/8 - 5/4 + 2) + p2 (-3/8 + 1 + 1/2) + p3 (1/8 -
    // 1/4)).
    const Case cases[] = {
        {0.0f, {0, 0, 0}},
        {1.0f / 3.0f, {1, 0, 0}},
        {2.0f / 3.0f, {1, 1, 0}},
        {1.0f, {0, 1, 0}},
        {1.0f / 6.0f,
         {0.5f * (-0.125f * 0 + 1.125f * 0 + 1.125f * 1 - 0.125f * 1), 0.5f * (1.125f * 0 - 0.125f * 1), 0}},
        // Past the end (a move's last frame): i = 3, f = 0.06, control points 2, 3, 3, 3.
        {1.02f, {0.5f * (-0.06f * 0.06f * 0.06f + 2.0f * 0.06f * 0.06f - 0.06f), 1, 0}},
        // Before the start: i = -1, f = 0.7, control points 0, 0, 0, 1.
        {-0.1f, {0.5f * (0.343f - 0.49f), 0, 0}},
    };
    for (const Case& c : cases)
    {
        const TE::Vector3 p = SplinePoint(path, c.t);
        EXPECT_NEAR(p.x, c.expected.x, 2e-5f) << "t " << c.t;
        EXPECT_NEAR(p.y, c.expected.y, 2e-5f) << "t " << c.t;
    }
    EXPECT_EQ(SplinePoint(rt::NewObject<rt::List<TE::Vector3>>(), 0.5f), (TE::Vector3{0, 0, 0}));

    // Half an ease-in-out plus half linear time.
    const float params[][3] = {
        {0.0f, 2.0f, 0.0f}, {0.5f, 2.0f, 0.5f * 0.125f + 0.125f},
        {1.0f, 2.0f, 0.5f}, {1.5f, 2.0f, 0.5f * 0.875f + 0.375f},
        {2.0f, 2.0f, 1.0f}, {2.2f, 2.0f, 0.5f * (-((1.2f) * (-0.8f) - 1.0f) / 2.0f) + 0.55f}};
    for (const auto& p : params)
        EXPECT_NEAR(MoveAction::PathParameter(p[0], p[1]), p[2], 1e-6f) << "elapsed " << p[0];
}
} // namespace tutorial_pointer_tests
