// The scene cues' receiver: state 0 with its log line, state 1 without, nothing set without the game-state
// access; the delayed sound's coroutine runs a second of game time; the reference holder's getters.
#include <gtest/gtest.h>

#include <string>

#include "game/core/tests/GameTestClasses.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/GameStateCueReceiver.h"
#include "game/ui/ScreenServices.h"

namespace game_state_cue_tests
{
namespace TE = TorvoEngine;

// Fires the scene cues with and without a GameStateAccess, steps the delayed sound's coroutine by
// hand, and reads two references back from a ReferenceHolder. The engine is reset before and after
// each test, and TearDown also clears the access's static instance so that one test's access is
// not found by the next.
class GameStateCueTest : public testing::Test
{
protected:
    void SetUp() override { gametest::ResetEngine(); }
    void TearDown() override
    {
        GameStateAccess::s_instance = nullptr;
        gametest::ResetEngine();
    }
};

TEST_F(GameStateCueTest, TheCuesSetZeroWithTheLogLineAndOneWithoutAndNothingWithoutTheAccess)
{
    auto* receiver = gametest::Create<GameStateCueReceiver>();
    gametest::LogLines().clear();
    receiver->CueStateZero();
    receiver->CueStateOne();
    ASSERT_EQ(gametest::LogLines().size(), 1u) << "the line is written without an access too";
    auto* access = gametest::Create<GameStateAccess>();
    // Awake has to run before the cues can reach the access.
    access->Awake();
    const struct
    {
        void (GameStateCueReceiver::*cue)();
        int32_t state;
        size_t lines;
    } cases[] = {{&GameStateCueReceiver::CueStateZero, 0, 1}, {&GameStateCueReceiver::CueStateOne, 1, 0}};
    for (const auto& c : cases)
    {
        // 7 is neither cue's state, so a cue that wrote nothing would fail. The log is emptied as
        // well, so the count belongs to this case alone.
        access->m_state = 7;
        gametest::LogLines().clear();
        (receiver->*c.cue)();
        EXPECT_EQ(access->m_state, c.state);
        ASSERT_EQ(gametest::LogLines().size(), c.lines) << c.state;
        if (c.lines == 1)
        {
            EXPECT_NE(gametest::LogLines()[0].find(GameStateCueReceiver::kStateZeroLine), std::string::npos);
        }
    }
}

TEST_F(GameStateCueTest, TheDelayedSoundWaitsOneSecondOfGameTime)
{
    auto* receiver = gametest::Create<GameStateCueReceiver>();
    gametest::Engine().deltaTime = 0.25f;
    rt::Iterator routine = receiver->DelayedSound();
    int frames = 0;
    // The cap ends the loop if the coroutine never finishes; the count would then be 100 and the
    // check below would fail.
    while (routine.GetIterator()->MoveNext() && frames < 100)
        ++frames;
    EXPECT_EQ(frames, 4) << "four frames of 0.25 s; then the sound (none in this game data)";
}

TEST_F(GameStateCueTest, TheReferenceHolderHandsOutItsTwoReferencesInFieldOrder)
{
    auto* holder = gametest::Create<ReferenceHolder>();
    auto* first = gametest::Create<gametest::Plain>();
    auto* second = gametest::Create<gametest::Plain>();
    // Two different objects, so getters that were swapped would be noticed.
    holder->m_first = first;
    holder->m_second = second;
    EXPECT_EQ(holder->get_First(), first);
    EXPECT_EQ(holder->get_Second(), second);
}
} // namespace game_state_cue_tests
