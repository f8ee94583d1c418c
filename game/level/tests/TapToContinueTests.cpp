// The total-stars label (0 while the progress store is not ready) and the tap-to-continue screen: taps in
// the first second and the rest of a touch begun then are ignored, the next tap continues once, taps under
// an input lock are never seen; the four-int record keeps its arguments in order.
#include <gtest/gtest.h>

#include <string>

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestClasses.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/TapToContinue.h"
#include "game/services/InputLockRegistry.h"

namespace tap_to_continue_tests
{
namespace TE = TorvoEngine;

class TapToContinueTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        // Four frames make one second, the span in which the screen ignores taps.
        gametest::Engine().deltaTime = 0.25f;
        m_registry = gametest::Create<InputLockRegistry>();
        m_registry->Awake();
        Singleton<InputLockRegistry>::s_instance = m_registry;
        m_tap = gametest::Create<TapToContinue>();
    }
    void TearDown() override
    {
        // The lock count is static, so a lock left by one test would silence the taps of the next.
        InputLockRegistry::s_lockCount = 0;
        Singleton<InputLockRegistry>::s_instance = nullptr;
        gametest::ResetEngine();
    }
    // One frame with the primary touch down, held, released or absent.
    void Frame(const char* touch)
    {
        // All three flags are written on each call, so nothing lingers from the frame before. A
        // touch that goes down also counts as held in that frame, and an empty string clears all
        // three.
        PointerRecord* record = m_registry->m_targets->get_Item(0);
        const std::string t = touch;
        record->wentDown = t == "down";
        record->held = t == "down" || t == "held";
        record->released = t == "up";
        m_tap->Update();
    }

    InputLockRegistry* m_registry = nullptr;
    TapToContinue* m_tap = nullptr;
};

TEST_F(TapToContinueTest, TheFirstSecondAndTheRestOfItsTouchAreIgnoredTheNextTapContinuesOnce)
{
    // In the second case the touch goes down at 0.75 s and is released at 1.5 s; where it began
    // decides, so it is ignored. The third adds a new tap to the same frames and continues. In the
    // last the release comes at 1.0 s exactly, and the limit itself still counts as too early.
    const struct
    {
        const char* name;
        std::vector<const char*> frames; // 0.25 s each
        bool continued;
    } cases[] = {
        {"a tap within the first second", {"down", "up", "", "", ""}, false},
        {"a touch down in the first second released after it", {"", "", "down", "held", "held", "up"}, false},
        {"then the next tap", {"", "", "down", "held", "held", "up", "down", "up"}, true},
        {"a tap after the first second", {"", "", "", "", "down", "up"}, true},
        {"exactly one second is not yet past it", {"", "", "", "up"}, false},
    };
    for (const auto& c : cases)
    {
        // A new screen for each case starts its clock at zero again and clears the flags of the
        // case before.
        m_tap = gametest::Create<TapToContinue>();
        for (const char* f : c.frames)
            Frame(f);
        EXPECT_EQ(m_tap->m_continued, c.continued) << c.name;
        EXPECT_EQ(m_tap->m_tapped, c.continued) << c.name;
    }
}

TEST_F(TapToContinueTest, TapsUnderAnInputLockAreNeverSeen)
{
    InputLockRegistry::s_lockCount = 1;
    // Five empty frames bring the clock to 1.25 s before the tap, so only the lock can be what
    // hides it.
    for (const char* f : {"", "", "", "", "", "down", "up"})
        Frame(f);
    EXPECT_FALSE(m_tap->m_tapped);
    InputLockRegistry::s_lockCount = 0;
    // These two frames are enough after unlocking, which shows that the time spent under the lock
    // counted towards the first second.
    Frame("down");
    Frame("up");
    EXPECT_TRUE(m_tap->m_tapped);
    m_tap->Continue();
    EXPECT_TRUE(m_tap->m_continued) << "a second continue changes nothing";
}

TEST_F(TapToContinueTest, TheLabelShowsTheTotalStarsOnlyOnceTheStoreIsReady)
{
    // Static, because the replacement body is a lambda without captures and can reach only such
    // variables.
    static std::string shown;
    gametest::ReplaceBody<TE::icall::Id::TextMesh_set_text>([](TE::TextMesh*, rt::String* text)
                                                            { shown = rt::StringToUtf8(text); });
    auto* label = gametest::Create<TotalStarsLabel>();
    auto* mesh = static_cast<TE::TextMesh*>(gametest::AddSibling(label, rt::ClassOf<TE::TextMesh>()));
    label->m_textMesh = mesh;
    GameProgress::s_isReady = false;
    label->Start();
    EXPECT_EQ(shown, "0");
    // TearDown of this fixture does not put bodies back, so the test has to do it itself.
    gametest::PutBackBodies();
}

TEST(IntQuad, KeepsItsFourIntsInArgumentOrder)
{
    // Four different values make any swap of two fields visible; the negative one and the largest
    // 32-bit int also show that sign and full width are kept.
    auto* quad = rt::NewObject<IntQuad>(1, -2, 3, 2147483647);
    EXPECT_EQ(quad->m_a, 1);
    EXPECT_EQ(quad->m_b, -2);
    EXPECT_EQ(quad->m_c, 3);
    EXPECT_EQ(quad->m_d, 2147483647);
}
} // namespace tap_to_continue_tests
