// The video overlay: its layout on a phone and on an iPad, the properties it reads, the skip countdown,
// the remaining time, the progress bar's slide and the end of playback.
#include "Nimbrel/source/ads/platform/AdsUtils.h"
#include "Nimbrel/source/ads/platform/VideoOverlay.h"
#include "platform/appkit/Facts.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/UIKit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using hxn::ads::AdsUtils;
using hxn::ads::AdsVideoOverlay;

// Runs the test body on a device of the given model, the idiom read again.
class DeviceModel
{
public:
    // Keeps the current profile before anything changes, so the destructor can put back exactly
    // what was there.
    explicit DeviceModel(const std::string& model) : m_saved(ak::Device::Current().Profile())
    {
        ak::DeviceProfile profile = m_saved;
        profile.model = model;
        ak::Device::Current().SetProfile(profile);
        // The remembered idiom has to go once the new profile is in place; otherwise the overlay
        // would still be laid out for the device asked about earlier.
        AdsUtils::forgetIdiomForTests();
    }
    // Runs at the end of each loop pass, and also when a failed ASSERT leaves the test early, so
    // no later test inherits the model.
    ~DeviceModel()
    {
        ak::Device::Current().SetProfile(m_saved);
        AdsUtils::forgetIdiomForTests();
    }

private:
    // The whole profile, not just the model, since SetProfile replaces all of it.
    ak::DeviceProfile m_saved;
};

// A flat copy of a view's rectangle, so that one EXPECT_EQ covers all four numbers and a failure
// prints them together.
struct Frame
{
    double x, y, w, h;
    // Compares the doubles exactly, with no tolerance: the layout has to land on the very values
    // in the tables.
    bool operator==(const Frame&) const = default;
};

Frame frameOf(const ak::View& view)
{
    const ak::Rect r = view.Frame();
    return {r.origin.x, r.origin.y, r.size.width, r.size.height};
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Frame; without it a failure would print raw bytes.
std::ostream& operator<<(std::ostream& out, const Frame& f)
{
    return out << f.x << "," << f.y << " " << f.w << "x" << f.h;
}

// Logs the delegate calls in the order they arrive, so a test can check both which buttons
// reported and their sequence.
struct Presses : hxn::ads::AdsVideoOverlayDelegate
{
    void onSkipped() override { calls.push_back("skip"); }
    void onLinkTapped() override { calls.push_back("link"); }
    std::vector<std::string> calls;
};

TEST(AdsVideoOverlay, LayoutOnAPhoneAndAnIpad)
{
    struct Case
    {
        const char* model;
        bool linkDisabled;
        Frame skip, countdown, link, caption, progress, bar, timeLabel;
        double insets[4];
        double countdownFont, captionFont, timeFont;
    };
    // A 480 x 320 overlay.
    const Case cases[] = {
        {"iPhone", false, {445, 0, 35, 39}, {445, 15, 20, 20}, {410, 270, 65, 50}, {0, 302, 480, 20},
         {15, 320, 375, 41}, {55, 11, 320, 2}, {0, 0, 40, 24}, {15, 0, 0, 11}, 16, 14, 13},
        {"iPhone", true, {445, 0, 35, 39}, {445, 15, 20, 20}, {410, 270, 65, 50}, {0, 302, 480, 20},
         {15, 320, 450, 41}, {55, 11, 395, 2}, {0, 0, 40, 24}, {15, 0, 0, 11}, 16, 14, 13},
        {"iPad", false, {427, 0, 53, 59}, {427, 23, 30, 30}, {375, 245, 98, 75}, {0, 294, 480, 26},
         {23, 320, 322, 62}, {83, 17, 239, 2}, {0, 0, 60, 36}, {23, 0, 0, 17}, 24, 22, 20},
        {"iPad", true, {427, 0, 53, 59}, {427, 23, 30, 30}, {375, 245, 98, 75}, {0, 294, 480, 26},
         {23, 320, 434, 62}, {83, 17, 351, 2}, {0, 0, 60, 36}, {23, 0, 0, 17}, 24, 22, 20},
    };
    for (const Case& c : cases)
    {
        // Declared before the overlay and so destroyed after it: the model stays in force for the
        // overlay's whole life.
        DeviceModel device(c.model);
        auto overlay = AdsVideoOverlay::init();
        overlay->setFrame(ak::Rect{{0, 0}, {480, 320}});
        // No setFrame follows, so the layout has to take in the link setting without another
        // change of frame.
        overlay->setProperties(c.linkDisabled ? R"({"linkDisabled":true})" : "");
        const std::string name = std::string(c.model) + (c.linkDisabled ? " without link" : " with link");
        EXPECT_EQ(frameOf(overlay->skipButton()), c.skip) << name;
        EXPECT_EQ(frameOf(overlay->skipLabel()), c.countdown) << name;
        EXPECT_EQ(frameOf(overlay->linkButton()), c.link) << name;
        EXPECT_EQ(frameOf(overlay->adsLabel()), c.caption) << name;
        EXPECT_EQ(frameOf(overlay->progressView()), c.progress) << name; // below the visible area
        // In the progress view's own coordinates. The bar ends at that view's right edge: 55 + 320
        // = 375 on a phone with the link, 83 + 351 = 434 on an iPad without it.
        EXPECT_EQ(frameOf(overlay->progressView().bar()), c.bar) << name;
        EXPECT_EQ(frameOf(overlay->progressView().label()), c.timeLabel) << name;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(overlay->skipButton().imageInsets[i], c.insets[i]) << name << " inset " << i;
        EXPECT_EQ(overlay->skipLabel().fontSize, c.countdownFont) << name;
        EXPECT_EQ(overlay->adsLabel().fontSize, c.captionFont) << name;
        EXPECT_EQ(overlay->progressView().label().fontSize, c.timeFont) << name;
        // Switching the link off only hides the button; its frame, checked above, is the same in
        // both rows of a model.
        EXPECT_EQ(overlay->linkButton().hidden, c.linkDisabled) << name;
        // The subviews' order: caption, countdown, skip, link, progress.
        const auto& subviews = overlay->Subviews();
        // An ASSERT, because the indexing below would read past the end of a shorter list.
        ASSERT_EQ(subviews.size(), 5u);
        EXPECT_EQ(subviews[0].get(), &overlay->adsLabel());
        EXPECT_EQ(subviews[4].get(), &overlay->progressView());
    }
    // The link button off makes the bar 75 points wider on a phone, 112 on an iPad.
    EXPECT_EQ(cases[1].progress.w - cases[0].progress.w, 75);
    // Checks the table itself, not the overlay. Without the link the margins are equal: 15 + 450 +
    // 15 = 480 on a phone, 23 + 434 + 23 = 480 on an iPad.
    EXPECT_EQ(cases[3].progress.w - cases[2].progress.w, 112);
}

TEST(AdsVideoOverlay, PropertiesAndTheCountdown)
{
    struct Case
    {
        const char* name;
        const char* properties;
        double duration;
        bool countdownShown;
        // Compared only in rows where the countdown is shown; the text of a hidden label is left
        // open.
        const char* countdown;
        bool skipShown, caption, closeImages;
    };
    // Fractions are dropped, so 5.9 starts at "5". A video that is not closable gets neither
    // countdown nor skip button, even with a minimum view time. Text that is not a JSON object
    // gives the same result as no properties at all.
    const Case cases[] = {
        {"defaults", "", 10, false, "", true, false, false},
        {"countdown", R"({"minViewTimeSeconds":5.9})", 10, true, "5", false, false, false},
        // A 5-second countdown on a 3-second video counts from 3.
        {"short video", R"({"minViewTimeSeconds":5})", 3, true, "3", false, false, false},
        {"not closable", R"({"userClosable":false,"minViewTimeSeconds":5})", 10, false, "", false, false, false},
        {"rewardable", R"({"rewardable":true})", 10, false, "", true, false, true},
        // The caption's key alone shows it, whatever its value.
        {"label false", R"({"showAdsLabel":false})", 10, false, "", true, true, false},
        {"label null", R"({"showAdsLabel":null})", 10, false, "", true, true, false},
        // A type error stops reading: the countdown before it stays, the caption after it is not read.
        {"type error", R"({"minViewTimeSeconds":4,"linkDisabled":"yes","showAdsLabel":1})", 10, true, "4", false,
         false, false},
        {"not json", "{", 10, false, "", true, false, false},
        {"not an object", "[1]", 10, false, "", true, false, false},
    };
    for (const Case& c : cases)
    {
        auto overlay = AdsVideoOverlay::init();
        overlay->setFrame(ak::Rect{{0, 0}, {480, 320}});
        overlay->setProperties(c.properties);
        // Comes after setProperties because the countdown's start needs both values: the smaller
        // of the minimum view time and the duration.
        overlay->onStart(c.duration);
        EXPECT_EQ(!overlay->skipLabel().hidden, c.countdownShown) << c.name;
        if (c.countdownShown)
        {
            EXPECT_EQ(overlay->skipLabel().text, c.countdown) << c.name;
        }
        EXPECT_EQ(!overlay->skipButton().hidden, c.skipShown) << c.name;
        EXPECT_EQ(!overlay->adsLabel().hidden, c.caption) << c.name;
        EXPECT_EQ(overlay->skipButton().images.at(0), c.closeImages ? "ads_close" : "ads_skip") << c.name;
        EXPECT_EQ(overlay->skipButton().images.at(1), c.closeImages ? "ads_close_down" : "ads_skip_down") << c.name;
    }
}

TEST(AdsVideoOverlay, CountdownRemainingTimeAndStalls)
{
    auto overlay = AdsVideoOverlay::init();
    overlay->setFrame(ak::Rect{{0, 0}, {480, 320}});
    overlay->setProperties(R"({"minViewTimeSeconds":3,"userClosable":true})");
    overlay->onStart(3725);
    struct Step
    {
        double t;
        const char* countdown; // empty: hidden, the skip button shown
        const char* remaining;
        float progress;
    };
    // At 1.4 s the countdown has 1.6 s left and shows "2"; at 2.5 s, with half a second left, it
    // has already given way to the skip button. 3,725 s are 62 min 5 s, and 62 modulo 60 gives
    // "2:05"; the hour is not shown. With 3,723.6 s left the label reads as 3,724 s, "2:04".
    const Step steps[] = {
        {0, "3", "2:05", 0}, // 3,725 seconds: minutes modulo 60
        {1.4, "2", "2:04", float(1.4 / 3725)},
        {2.5, "", "2:03", float(2.5 / 3725)},
        {3725, "", "0:00", 1},
    };
    for (const Step& s : steps)
    {
        overlay->onUpdate(s.t, 3725);
        EXPECT_EQ(overlay->progressView().label().text, s.remaining) << s.t;
        EXPECT_FLOAT_EQ(overlay->progressView().bar().progress, s.progress) << s.t;
        const bool counting = *s.countdown != 0;
        EXPECT_EQ(!overlay->skipLabel().hidden, counting) << s.t;
        EXPECT_EQ(overlay->skipButton().hidden, counting) << s.t;
        if (counting)
        {
            EXPECT_EQ(overlay->skipLabel().text, s.countdown) << s.t;
        }
    }
    // A duration that is not above 0 shows no progress; a time past the end counts as 0 remaining.
    overlay->onUpdate(5, 0);
    // An exact comparison, which a division by the zero duration could not pass.
    EXPECT_EQ(overlay->progressView().bar().progress, 0.0f);
    EXPECT_EQ(overlay->progressView().label().text, "0:00");

    // Not closable: nothing to skip with, until the player reports a stall.
    auto locked = AdsVideoOverlay::init();
    locked->setFrame(ak::Rect{{0, 0}, {480, 320}});
    locked->setProperties(R"({"userClosable":false})");
    locked->onStart(30);
    // One second before the end there is still no way to skip: elapsed time alone does not unlock
    // this overlay.
    locked->onUpdate(29, 30);
    EXPECT_TRUE(locked->skipButton().hidden);
    EXPECT_TRUE(locked->skipLabel().hidden);
    // Overrides userClosable, and shows the button directly without a countdown first.
    locked->enableSkipButton();
    EXPECT_FALSE(locked->skipButton().hidden);
    EXPECT_TRUE(locked->skipLabel().hidden);
}

TEST(AdsVideoOverlay, ButtonsTapsAndTheEnd)
{
    ak::View::SetAnimationsEnabled(true);
    // The main run loop is shared by the whole process. Timers left by earlier tests would
    // otherwise be what NextTimerTime reports below.
    ak::RunLoop::Main().ResetForTests();
    // Declared before the overlay, which is given a plain pointer to it, so it outlives the
    // overlay.
    Presses presses;
    auto overlay = AdsVideoOverlay::init();
    overlay->setDelegate(&presses);
    overlay->setFrame(ak::Rect{{0, 0}, {480, 320}});
    overlay->setProperties(R"({"minViewTimeSeconds":5,"showAdsLabel":true})");
    overlay->onStart(30);

    // A tap while paused does nothing; while playing the bar slides in, and out again on the next tap.
    overlay->onTap(false);
    EXPECT_TRUE(overlay->progressView().hidden);
    overlay->onTap(true);
    EXPECT_TRUE(overlay->shouldShowProgress());
    EXPECT_FALSE(overlay->progressView().hidden);
    // The frame holds the slide's target at once, 279, although the run loop has not been run.
    EXPECT_EQ(frameOf(overlay->progressView()).y, 320 - 41);
    overlay->onTap(true);
    EXPECT_EQ(frameOf(overlay->progressView()).y, 320);
    EXPECT_FALSE(overlay->progressView().hidden); // until the slide has ended
    // Hiding the bar is left to a timer on the main run loop, set for the slide's end. The
    // tolerance covers the time that passes between the tap and this check.
    const double slideEnds = ak::RunLoop::Main().NextTimerTime();
    EXPECT_NEAR(slideEnds - ak::CurrentMediaTime(), hxn::ads::kProgressSlideSeconds, 0.01);

    overlay->linkButton().SendActions(ak::kControlEventTouchUpInside);
    // The countdown still runs, so this button is hidden, yet its action reaches the delegate.
    // Neither press changes the overlay's own controls.
    overlay->skipButton().SendActions(ak::kControlEventTouchUpInside);
    EXPECT_EQ(presses.calls, (std::vector<std::string>{"link", "skip"}));
    // Back from the link, the countdown is gone and the skip button shown.
    EXPECT_FALSE(overlay->skipLabel().hidden);
    // Ends the countdown early only because the link was tapped before; the last check of this
    // test shows the other case.
    overlay->onHidden();
    EXPECT_TRUE(overlay->skipLabel().hidden);
    EXPECT_FALSE(overlay->skipButton().hidden);

    // Brings the bar back in, so that onEnd has a visible bar to take away.
    overlay->onTap(true);
    EXPECT_EQ(frameOf(overlay->progressView()).y, 320 - 41);
    overlay->onEnd();
    const std::vector<const ak::View*> controls{&overlay->skipLabel(), &overlay->adsLabel(), &overlay->skipButton(),
                                                &overlay->linkButton(), &overlay->progressView()};
    for (const ak::View* v : controls)
        EXPECT_TRUE(v->hidden);
    // Unlike a tap, the end does not wait for a slide: the bar is hidden and back below the
    // visible area immediately.
    EXPECT_EQ(frameOf(overlay->progressView()).y, 320);
    EXPECT_FALSE(overlay->shouldShowProgress());
    // After the end, hiding no longer counts the link as opened.
    overlay->setProperties(R"({"minViewTimeSeconds":5})");
    // setProperties has brought the countdown back without an onStart. This call leaves it alone,
    // since onEnd cleared the link tap.
    overlay->onHidden();
    EXPECT_FALSE(overlay->skipLabel().hidden);
    ak::RunLoop::Main().ResetForTests();
}

TEST(AdsVideoOverlay, TheCaptionIsTheLocalisedText)
{
    // The main bundle's path is process-wide, so it is kept here and put back at the end.
    const std::string saved = ak::Bundle::Main().BundlePath();
    const std::string folder = ::testing::TempDir() + "overlay_bundle";
    std::filesystem::create_directories(folder);
    // The folder has a fixed name, and a strings file left by an earlier run would defeat the
    // check of the default text. Removing a file that does not exist is no error.
    std::filesystem::remove(folder + "/Localizable.txt");
    ak::Bundle::SetMainBundlePath(folder);
    // Without strings in the bundle: the default.
    EXPECT_EQ(AdsVideoOverlay::init()->adsLabel().text, "ADVERTISEMENT");
    ak::Value strings = ak::Value::Dictionary();
    strings.Set("tazel_ads_label", ak::Value("PUBLICIDADE"));
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // next overlay reads it.
    std::ofstream(folder + "/Localizable.txt") << ak::Bundle::FormatDefaultsText(strings);
    // The bundle path is not set again, so the earlier lookup without a file must not have been
    // remembered as final.
    EXPECT_EQ(AdsVideoOverlay::init()->adsLabel().text, "PUBLICIDADE");
    // A strings file now exists but lacks this key: the fallback works per key, not only for a
    // missing file.
    EXPECT_EQ(hxn::ads::localizedText("no such key here", "fallback"), "fallback");
    ak::Bundle::SetMainBundlePath(saved);
}

} // namespace
