// The rate prompt counts start-ups to the 15th, which shows the native alert a second later and starts
// the count anew; an answer sets the rated flag for good (the rating button opens the rating link). The
// letterbox gives 4:3 and wider screens the whole viewport and narrower ones a centred 4:3 band. The
// achievement trigger stays only while its achievement is not completed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/level/KeyedDataTable.h"
#include "game/services/NativeAchievementReporter.h"
#include "game/ui/ExternalLinks.h"
#include "game/ui/menus/RatePrompt.h"
#include "platform/appkit/AlertView.h"

namespace rate_prompt_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

// A plain function pointer serves as the sender, so what it hears is kept outside the fixture.
// SetUp empties the list, or one test's messages would show up in the next.
std::vector<std::string> g_messages;
// Joins object, method and text with spaces, so a press of button 0 is kept as "AppRater
// OnButtonPressed 0". It delivers nothing to the named object; a test that wants the answer
// handled calls the method itself.
void Record(const char* object, const char* method, const char* text)
{
    g_messages.push_back(std::string(object) + " " + method + " " + text);
}

class RatePromptTest : public ::testing::Test
{
protected:
    // Progress, alerts, messages and the prompt's instance are static state that outlives a test,
    // so each test begins by resetting them. The folder is renewed before GameProgress wakes, so
    // that the progress starts on the fresh one.
    void SetUp() override
    {
        gametest::ResetEngine();
        gametest::FreshProgressFolder();
        gametest::Create<GameProgress>()->Awake();
        ak::AlertView::DismissAllForTests();
        g_messages.clear();
        game::SetNativeMessageSender(&Record);
        Singleton<RatePrompt>::s_instance = nullptr;
        // The prompt's one-second wait then follows the frames a test advances, which lets the
        // tests look at both sides of it.
        gametest::Engine().timedWaits = true;
    }
    void TearDown() override
    {
        game::SetNativeMessageSender(nullptr);
        ak::AlertView::DismissAllForTests();
        Singleton<RatePrompt>::s_instance = nullptr;
    }
    // One start-up: a new prompt wakes, then a second and a half passes.
    RatePrompt* Start()
    {
        // The instance is cleared first, so that the new prompt wakes as if no earlier start-up
        // had left one behind.
        Singleton<RatePrompt>::s_instance = nullptr;
        auto* prompt = gametest::Create<RatePrompt>();
        gametest::Place(prompt, "AppRater", nullptr);
        prompt->Awake();
        // A frame is 0.02 s, so 75 frames make 1.5 s: an alert due from this start is already up
        // when Start returns.
        for (int i = 0; i < 75; ++i)
            gametest::AdvanceFrame();
        return prompt;
    }
    // A counter that was never stored reads as 0.
    static int32_t Counter() { return GameProgress::GetInt(S(RatePrompt::kCounterKey), 0, 1, nullptr); }
};

TEST_F(RatePromptTest, TheFifteenthStartShowsTheAlertASecondLaterAndCountsAnew)
{
    // With 13 stored, the next start is the 14th and must stay silent; the one after it is the
    // 15th.
    GameProgress::SetInt(S(RatePrompt::kCounterKey), 13, 1);
    Start();
    EXPECT_EQ(Counter(), 14);
    EXPECT_TRUE(ak::AlertView::VisibleAlerts().empty());
    // The 15th start is written out instead of calling Start, because the checks need to stop
    // inside the one-second wait.
    Singleton<RatePrompt>::s_instance = nullptr;
    auto* prompt = gametest::Create<RatePrompt>();
    gametest::Place(prompt, "AppRater", nullptr);
    prompt->Awake();
    // The counter is back at 0 straight after Awake, before the alert is up.
    EXPECT_EQ(Counter(), 0);
    for (int i = 0; i < 45; ++i)
        gametest::AdvanceFrame();
    EXPECT_TRUE(ak::AlertView::VisibleAlerts().empty()); // 0.9 s
    // 45 and 10 frames make 55, or 1.1 s, just past the delay.
    for (int i = 0; i < 10; ++i)
        gametest::AdvanceFrame();
    ASSERT_EQ(ak::AlertView::VisibleAlerts().size(), 1u);
    const auto alert = ak::AlertView::VisibleAlerts()[0];
    ASSERT_EQ(alert->ButtonTitles().size(), 2u);
    // Cancel is button 0: the answer reaches the prompt's object, sets the rated flag, opens no link.
    ExternalLinks::s_lastOpened = nullptr;
    ASSERT_TRUE(alert->PressButton(0));
    EXPECT_EQ(g_messages, std::vector<std::string>{"AppRater OnButtonPressed 0"});
    // The recorder only noted the message, so the answer is passed to the prompt by hand.
    prompt->OnButtonPressed(S("0"));
    EXPECT_EQ(ExternalLinks::s_lastOpened, nullptr);
    // Rated: later start-ups leave the counter and show nothing, fifteen of them too.
    for (int i = 0; i < 15; ++i)
        Start();
    // Fifteen counted starts would also end on 0, so this check alone proves little; the empty
    // alert list below is what shows that the rated flag stopped them.
    EXPECT_EQ(Counter(), 0);
    EXPECT_TRUE(ak::AlertView::VisibleAlerts().empty());
}

TEST_F(RatePromptTest, TheRatingButtonOpensTheRatingLink)
{
    auto* prompt = Start();
    // The empty body keeps the test from opening a real address; the link is read from
    // s_lastOpened instead.
    gametest::ReplaceBody<Id::Application_OpenURL>([](rt::String*) {});
    ExternalLinks::s_lastOpened = nullptr;
    prompt->OnButtonPressed(S(RatePrompt::kRatingIndex));
    // An assertion rather than an expectation: without a link the test ends here, before the
    // string is converted.
    ASSERT_NE(ExternalLinks::s_lastOpened, nullptr);
    EXPECT_EQ(rt::StringToUtf8(ExternalLinks::s_lastOpened),
              ExternalLinks::AddressOf(RatePrompt::kRatingLink));
    EXPECT_TRUE(GameProgress::GetBool(S(RatePrompt::kRatedKey), false, 1, nullptr));
    gametest::PutBackBodies();
}

// The screen and camera values that the replaced engine calls read and write. The starting rect
// matches none of the expected ones, so a first frame that applied nothing would be noticed.
struct Screen
{
    int32_t width = 1024;
    int32_t height = 768;
    TE::Rect rect{0.1f, 0.0f, 0.8f, 1.0f};
    int writes = 0;
};
// Global because the lambdas given to ReplaceBody capture nothing.
Screen g_screen;

TEST(ViewportLetterboxTest, FourThirdsAndWiderGetTheWholeScreenNarrowerACentredBand)
{
    gametest::ResetEngine();
    gametest::ReplaceBody<Id::Screen_get_width>([]() -> int32_t { return g_screen.width; });
    gametest::ReplaceBody<Id::Screen_get_height>([]() -> int32_t { return g_screen.height; });
    gametest::ReplaceBody<Id::Camera_INTERNAL_get_rect>([](TE::Camera*, TE::Rect* out)
                                                        { *out = g_screen.rect; });
    gametest::ReplaceBody<Id::Camera_INTERNAL_set_rect>(
        [](TE::Camera*, TE::Rect* value)
        {
            g_screen.rect = *value;
            ++g_screen.writes;
        });
    auto* camera = gametest::Create<TE::Camera>();
    auto* letterbox =
        static_cast<ViewportLetterbox*>(gametest::AddSibling(camera, rt::ClassOf<ViewportLetterbox>()));
    struct Case
    {
        int32_t width, height;
        float x, y, w, h;
        // The writes so far over all cases, not those of this case, so the cases depend on their
        // order.
        int writes;
    };
    const Case cases[] = {
        {1024, 768, 0.0f, 0.0f, 1.0f, 1.0f, 1}, // exactly 4:3 as a float, the first frame always applies
        {1024, 768, 0.0f, 0.0f, 1.0f, 1.0f, 1}, // unchanged: no write
        {768, 1024, 0.0f, 0.21875f, 1.0f, 0.5625f, 2},
        {1334, 750, 0.0f, 0.0f, 1.0f, 1.0f, 3},
    };
    // One letterbox runs through all cases and meets each size as a change from the last. For
    // 768x1024 the aspect is 0.75; divided by 4/3 that gives a height of 0.5625, and (1 - 0.5625)
    // / 2 puts the band at y 0.21875.
    for (const Case& c : cases)
    {
        g_screen.width = c.width;
        g_screen.height = c.height;
        letterbox->Update();
        EXPECT_EQ(g_screen.rect.x, c.x) << c.width << "x" << c.height;
        EXPECT_EQ(g_screen.rect.y, c.y) << c.width << "x" << c.height;
        EXPECT_EQ(g_screen.rect.width, c.w) << c.width << "x" << c.height;
        EXPECT_EQ(g_screen.rect.height, c.h) << c.width << "x" << c.height;
        EXPECT_EQ(g_screen.writes, c.writes) << c.width << "x" << c.height;
    }
    gametest::PutBackBodies();
}

TEST(AchievementTriggerTest, TheTriggerStaysOnlyWhileItsAchievementIsNotCompleted)
{
    gametest::ResetEngine();
    // Clears a table that an earlier test may have left, so that the first trigger really wakes
    // without one.
    Singleton<KeyedDataTable>::s_instance = nullptr;
    auto* lone = gametest::Create<AchievementTrigger>();
    lone->m_achievementId = S("a");
    lone->Awake();
    // No frame passes between Awake and this check, so the removal has to show at once.
    EXPECT_TRUE(TE::Object::RtIsNull(lone->get_gameObject())) << "no table: removed";

    auto* table = gametest::Create<KeyedDataTable>();
    Singleton<KeyedDataTable>::s_instance = table;
    table->SetRecord(S("done"), 100, true, false);
    auto* unknown = gametest::Create<AchievementTrigger>();
    unknown->m_achievementId = S("unknown");
    // The table holds no record of this id, which counts as not completed, so the trigger stays.
    unknown->Awake();
    EXPECT_FALSE(TE::Object::RtIsNull(unknown->get_gameObject()));
    auto* done = gametest::Create<AchievementTrigger>();
    done->m_achievementId = S("done");
    done->Awake();
    EXPECT_TRUE(TE::Object::RtIsNull(done->get_gameObject()));
    // The table belongs to this test; left in the static, it would be found by later ones.
    Singleton<KeyedDataTable>::s_instance = nullptr;
}
} // namespace rate_prompt_tests
