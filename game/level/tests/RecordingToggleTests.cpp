// The gameplay recording toggle: where recording is offered, what it shows at start, and what a press
// stores.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/level/RecordingToggle.h"
#include "game/services/ReplayRecording.h"

namespace
{
namespace TE = TorvoEngine;

class RecordingToggleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = gametest::FreshProgressFolder();
        gametest::Create<GameProgress>()->Awake();
        ReplayRecording::s_supported = true;
        m_toggle = gametest::Create<RecordingToggle>();
        m_on = Child(RecordingToggle::kOnVisualName);
        m_off = Child(RecordingToggle::kOffVisualName);
    }
    void TearDown() override
    {
        ReplayRecording::s_supported = false;
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
        gametest::ResetEngine();
    }
    TE::GameObject* Child(const char* name)
    {
        auto* child = rt::NewObject<TE::GameObject>(rt::StringNew(name));
        child->get_transform()->SetParent(m_toggle->get_transform(), false);
        return child;
    }
    // "on", "off" or "none": which visuals are showing.
    std::string Shown()
    {
        const bool on = m_on->get_activeSelf(), off = m_off->get_activeSelf();
        return on && off ? "both" : on ? "on" : off ? "off" : "none";
    }

    std::filesystem::path m_dir;
    RecordingToggle* m_toggle = nullptr;
    TE::GameObject* m_on = nullptr;
    TE::GameObject* m_off = nullptr;
};

TEST_F(RecordingToggleTest, SupportNeedsTheClientAndADeviceOtherThanGenerationSeven)
{
    struct Case
    {
        bool client;
        int32_t generation;
        bool editor;
        bool supported;
        const char* shown;
    };
    const Case cases[] = {
        {true, 0, false, true, "off"}, // a fresh install shows the off visual
        {true, 6, false, true, "off"},
        {true, 7, false, false, "none"}, // the client says yes, the device generation says no
        {false, 0, false, false, "none"},
        {false, 0, true, false, "off"}, // the editor shows the toggle anyway
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "client " << c.client << " generation " << c.generation);
        ReplayRecording::s_supported = c.client;
        gametest::Engine().deviceGeneration = c.generation;
        gametest::Engine().isEditor = c.editor;
        m_on->SetActive(true);
        m_off->SetActive(true);
        EXPECT_EQ(ReplayRecording::get_IsSupported(), c.supported);
        m_toggle->Start();
        EXPECT_EQ(Shown(), c.shown);
    }
}

TEST_F(RecordingToggleTest, APressStoresTheNegationAndTwoPressesGiveTheFirstChoiceBack)
{
    m_toggle->Start();
    ASSERT_EQ(Shown(), "off");
    m_toggle->Toggle();
    EXPECT_TRUE(GameProgress::GetRecordingEnabled());
    EXPECT_EQ(Shown(), "on");
    m_toggle->Toggle();
    EXPECT_FALSE(GameProgress::GetRecordingEnabled());
    EXPECT_EQ(Shown(), "off");

    // The stored choice is what the next start shows.
    GameProgress::SetRecordingEnabled(true);
    auto* again = gametest::Create<RecordingToggle>();
    again->Start(); // no children of its own: nothing to show, nothing to fail
    m_toggle->Start();
    EXPECT_EQ(Shown(), "on");
}
} // namespace
