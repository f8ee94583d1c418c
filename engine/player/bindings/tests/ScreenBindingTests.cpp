// Script screen and cursor on the screen manager: sizes, modes, resolution requests (the three-argument
// form with refresh rate 0), full-screen requests only on change, sleep timeout and lock state.
#include <gtest/gtest.h>

#include <vector>

#include "engine/textures/screen/ScreenManager.h"
#include "engine/scripting/api/input/Screen.h"

namespace
{
using TorvoEngine::Resolution;
using TorvoEngine::Screen;

// A 1136 x 640 screen with two modes that records the requests it is asked for.
class ScriptScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 1136; }
    int32_t GetHeight() const override { return 640; }
    ScreenResolution GetCurrentResolution() const override { return {1136, 640, 60}; }
    std::vector<ScreenResolution> GetResolutions() const override
    {
        return {{1136, 640, 60}, {568, 320, 30}};
    }
    float GetDPI() const override { return 326.0f; }
    bool IsFullScreen() const override { return m_FullScreenNow; }
    void RequestResolution(int32_t w, int32_t h, bool fs, int32_t rr) override
    {
        m_Requests.push_back({w, h, rr});
        ScreenManager::RequestResolution(w, h, fs, rr);
    }
    int32_t GetCursorLockState() const override { return 1; }
    void ClearFullScreenRequest() { m_RequestedFullScreen = -1; }

    bool m_FullScreenNow = true;
    std::vector<ScreenResolution> m_Requests;
};

class ScreenBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Old = GetScreenManagerPtr();
        SetScreenManager(&m_Screen);
    }
    void TearDown() override { SetScreenManager(m_Old); }
    ScriptScreen m_Screen;
    ScreenManager* m_Old = nullptr;
};

TEST_F(ScreenBindingTest, SizesModesAndRequests)
{
    EXPECT_EQ(Screen::get_width(), 1136);
    EXPECT_EQ(Screen::get_height(), 640);
    EXPECT_EQ(Screen::get_dpi(), 326.0f);
    EXPECT_EQ(Screen::get_currentResolution().m_RefreshRate, 60);
    rt::Array<Resolution>* modes = Screen::get_resolutions();
    ASSERT_EQ(modes->Length(), 2);
    EXPECT_EQ((*modes)[1].get_width(), 568);
    Screen::SetResolution(800, 600, false);
    ASSERT_EQ(m_Screen.m_Requests.size(), 1u);
    EXPECT_EQ(m_Screen.m_Requests[0].refreshRate, 0);
    Screen::set_sleepTimeout(-1);
    EXPECT_EQ(m_Screen.GetSleepTimeout(), -1);
    EXPECT_EQ(TorvoEngine::Cursor::get_lockState(), TorvoEngine::CursorLockMode::Locked);
}

TEST_F(ScreenBindingTest, FullScreenIsRequestedOnlyWhenItChanges)
{
    m_Screen.ClearFullScreenRequest();
    Screen::set_fullScreen(true); // the current state: nothing requested
    EXPECT_EQ(m_Screen.GetRequestedFullScreen(), -1);
    Screen::set_fullScreen(false);
    EXPECT_EQ(m_Screen.GetRequestedFullScreen(), 0);
    Screen::set_fullScreen(true); // differs from the pending request
    EXPECT_EQ(m_Screen.GetRequestedFullScreen(), 1);
    EXPECT_TRUE(Screen::get_fullScreen());
}
} // namespace
