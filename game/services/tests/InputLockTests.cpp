// The input locks and the pointer record: a lock counts only while its holder lives and only a real
// unregistration lowers the count; releases close in time and place are a double tap.
#include <gtest/gtest.h>

#include "game/core/tests/GameTestClasses.h"
#include "game/core/tests/GameTestNative.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/UIElement.h"

namespace
{
// The lock count is static, so it outlives each registry; clearing it before and after a test
// keeps one test's locks out of the next.
class InputLockTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        InputLockRegistry::s_lockCount = 0;
        m_input = gametest::Create<InputLockRegistry>();
        // Taken while no lock exists, so later checks can compare by pointer: an unlocked registry
        // must hand out this very record.
        m_tracked = m_input->m_targets->get_Item(0);
    }
    void TearDown() override
    {
        InputLockRegistry::s_lockCount = 0;
        gametest::ResetEngine();
    }
    bool Locked() { return m_input->GetActiveTarget() != m_tracked; }

    InputLockRegistry* m_input = nullptr;
    PointerRecord* m_tracked = nullptr;
};

TEST_F(InputLockTest, TwoHoldersOneUnregisteredStillLock)
{
    auto* first = gametest::Create<gametest::LocalManager>();
    auto* second = gametest::Create<gametest::LocalManager>();
    EXPECT_FALSE(Locked());
    m_input->Register(first);
    m_input->Register(second);
    m_input->Unregister(first);
    EXPECT_EQ(InputLockRegistry::s_lockCount, 1);
    // Under a lock the caller still gets a record it can read, but a neutral one: phase -1 and
    // nothing held.
    PointerRecord* target = m_input->GetActiveTarget();
    EXPECT_NE(target, m_tracked);
    EXPECT_EQ(target->phase, -1);
    EXPECT_FALSE(target->held);
}

TEST_F(InputLockTest, AnUnmatchedUnregisterLeavesTheCount)
{
    auto* holder = gametest::Create<gametest::LocalManager>();
    auto* stranger = gametest::Create<gametest::LocalManager>();
    m_input->Register(holder);
    // The stranger never registered, so neither call may subtract. Blind decrements would take the
    // count from 1 to -1 and open input while the holder still blocks it.
    m_input->Unregister(stranger);
    m_input->Unregister(stranger);
    EXPECT_EQ(InputLockRegistry::s_lockCount, 1);
    EXPECT_TRUE(Locked());
    m_input->Unregister(holder);
    EXPECT_EQ(InputLockRegistry::s_lockCount, 0);
    EXPECT_FALSE(Locked());
}

TEST_F(InputLockTest, AHolderDestroyedWithoutUnregisterReleasesItsLock)
{
    auto* kept = gametest::Create<gametest::LocalManager>();
    auto* lost = gametest::Create<gametest::LocalManager>();
    m_input->Register(kept);
    m_input->Register(lost);
    // The count goes from 2 to 1 here, so the one lock left belongs to the holder destroyed next.
    m_input->Unregister(kept);
    gametest::Destroy(lost);
    EXPECT_EQ(m_input->GetActiveTarget(), m_tracked);
    EXPECT_EQ(InputLockRegistry::s_lockCount, 0);
}

TEST_F(InputLockTest, AnUnregisterAfterTheCountWasClearedLeavesItAtZero)
{
    auto* holder = gametest::Create<gametest::LocalManager>();
    auto* other = gametest::Create<gametest::LocalManager>();
    m_input->Register(holder);
    m_input->Register(other);
    // A second manager's destruction took both locks from the shared count while this one still
    // lists its holders.
    InputLockRegistry::s_lockCount = 0;
    // The holder is still listed, so this is a matching unregister, yet the count must stop at 0
    // rather than reach -1.
    m_input->Unregister(holder);
    EXPECT_EQ(InputLockRegistry::s_lockCount, 0);
    gametest::Destroy(other);
    EXPECT_FALSE(Locked()) << "the dead holder is dropped without taking the count below 0";
    EXPECT_EQ(InputLockRegistry::s_lockCount, 0);
    // Without the floor at 0, the unregister and the dropped holder would have left -2; this
    // register would only bring it to -1 and input would stay open.
    m_input->Register(holder);
    EXPECT_TRUE(Locked()) << "a new lock counts from 0";
}

TEST_F(InputLockTest, TheLocksOfADestroyedInputManagerGoWithIt)
{
    m_input->Register(gametest::Create<gametest::LocalManager>());
    // A holder need not be a manager; the lock of a plain object must be gone after OnDestroy as
    // well.
    m_input->Register(rt::New<rt::Object>());
    m_input->OnDestroy();
    EXPECT_EQ(InputLockRegistry::s_lockCount, 0);
}

TEST_F(InputLockTest, CancelForgetsTheHitObjectAndResetsThePhase)
{
    m_tracked->phase = 1;
    m_tracked->overObject = m_tracked->rightHeld = true;
    m_input->CancelPointerTargets();
    EXPECT_EQ(m_tracked->phase, -1);
    EXPECT_FALSE(m_tracked->overObject);
    EXPECT_FALSE(m_tracked->rightHeld);
}

TorvoEngine::Touch TouchAt(float x, float y, TorvoEngine::TouchPhase phase)
{
    TorvoEngine::Touch touch{};
    touch.m_Position = TorvoEngine::Vector2{x, y};
    touch.m_Phase = phase;
    return touch;
}

// `seconds` is the gap between the two releases and `pixels` the sideways distance between the
// taps; `name` becomes the test's suffix, so it must be unique and a valid test name.
struct TapCase
{
    const char* name;
    float seconds, pixels;
    bool doubleTap;
};

class DoubleTap : public InputLockTest, public testing::WithParamInterface<TapCase>
{
protected:
    // A tap (down in one frame, up in the next) at x = 100 + dx, released at `time`.
    bool Tap(float time, float dx)
    {
        // One tap needs two Updates, as each sees only the touches of its own frame. For a release
        // at 1.3 the press is at 1.25.
        gametest::Engine().time = time - 0.05f;
        gametest::Engine().touches = {TouchAt(100 + dx, 200, TorvoEngine::TouchPhase::Began)};
        m_input->Update();
        gametest::Engine().time = time;
        gametest::Engine().touches = {TouchAt(100 + dx, 200, TorvoEngine::TouchPhase::Ended)};
        m_input->Update();
        return m_input->GetActiveTarget()->doubleTap;
    }
};

TEST_P(DoubleTap, NeedsTheSecondReleaseCloseInTimeAndPlace)
{
    const TapCase& c = GetParam();
    EXPECT_FALSE(Tap(1.0f, 0.0f));
    // Close releases at 1.0 and 1.3 with x at 100 and 140. TooLate changes only the time and
    // TooFar only the distance, so either limit alone must refuse the pair.
    EXPECT_EQ(Tap(1.0f + c.seconds, c.pixels), c.doubleTap);
    // A frame without touches clears the flag, so a double tap does not linger after its release
    // frame.
    gametest::Engine().touches.clear();
    m_input->Update();
    EXPECT_FALSE(m_input->GetActiveTarget()->doubleTap);
}

INSTANTIATE_TEST_SUITE_P(Cases, DoubleTap,
                         testing::Values(TapCase{"Close", 0.3f, 40.0f, true},
                                         TapCase{"TooLate", 0.5f, 40.0f, false},
                                         TapCase{"TooFar", 0.3f, 150.0f, false}),
                         [](const testing::TestParamInfo<TapCase>& info) { return info.param.name; });

TEST_F(InputLockTest, DisabledInputLeavesAnEmptyRecord)
{
    // The button stays held throughout; the first Update proves that it reaches the record, so the
    // later false comes from disabling input.
    gametest::Engine().mouseHeld = true;
    m_input->Update();
    EXPECT_TRUE(m_input->GetActiveTarget()->held);
    m_input->set_InputEnabled(0);
    m_input->Update();
    EXPECT_FALSE(m_input->GetActiveTarget()->held);
}
} // namespace

namespace
{
// The scene's registry is the one the building screen's IsInstantiated check finds once it wakes; a
// second registry waking later leaves the live first one in place.
TEST_F(InputLockTest, AWakingRegistryBecomesTheInstanceUnlessOneLives)
{
    InputLockRegistry::s_instance = nullptr;
    EXPECT_FALSE(InputLockRegistry::IsInstantiated());
    m_input->Awake();
    EXPECT_TRUE(InputLockRegistry::IsInstantiated());
    EXPECT_EQ(InputLockRegistry::s_instance, m_input);
    InputLockRegistry* second = gametest::Create<InputLockRegistry>();
    second->Awake();
    EXPECT_EQ(InputLockRegistry::s_instance, m_input);
    // TearDown does not touch this static, so it is cleared here or it would keep pointing at this
    // test's registry.
    InputLockRegistry::s_instance = nullptr;
}
} // namespace

namespace
{
// A countdown runs on real time from its making: 0 or a negative span is over at once, and a paused
// game (time scale 0) still counts down.
TEST(RealtimeCountdownTest, RunsForItsSpanOfRealTimeEvenWhileTheGameIsPaused)
{
    gametest::ResetEngine();
    gametest::Engine().realtime = 10.0f;
    struct Case
    {
        float seconds;
        bool runningAtOnce;
    };
    for (const Case& c : {Case{0.0f, false}, Case{-1.0f, false}, Case{0.5f, true}})
        EXPECT_EQ(rt::NewObject<RealtimeCountdown>(c.seconds)->IsRunning(), c.runningAtOnce) << c.seconds;

    auto* countdown = rt::NewObject<RealtimeCountdown>(1.0f);
    gametest::Engine().timeScale = 0.0f;
    gametest::Engine().deltaTime = 0.25f;
    // Three frames of 0.25 bring real time from 10 to 10.75, short of the end at 11; the fourth
    // lands exactly on 11, which already counts as over. Quarter steps are exact in binary, so no
    // rounding blurs that edge.
    for (int i = 0; i < 3; ++i)
        gametest::AdvanceFrame();
    EXPECT_FLOAT_EQ(gametest::Engine().realtime, 10.75f);
    EXPECT_TRUE(countdown->IsRunning());
    gametest::AdvanceFrame();
    EXPECT_FALSE(countdown->IsRunning()) << "real time reached the end";
    gametest::ResetEngine();
}
} // namespace
