// The platform view utilities: command arguments, texts to URLs, the controller to present on with the
// headless presenter's appearance calls, and the device tests.
#include "Nimbrel/source/ads/platform/AdsUtils.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/Presenter.h"
#include "platform/appkit/UIKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using hxn::ads::AdsUtils;
using hxn::ads::UrlArgs;

// An empty optional and an empty map are different answers. Text with nothing after a question
// mark ("close", "resize?", "") gives no value, while "open?flag" gives a map without entries
// because the piece has no equals sign.
TEST(AdsUtils, ParseArgsFromURL)
{
    struct Case
    {
        const char* text;
        // Whether a value is returned at all. It is kept apart from args because {} stands in the
        // table both for no value and for an empty map.
        bool some;
        UrlArgs args;
    };
    // Only the first question mark and the first equals sign of a pair split: "a?b?c=d" gives the
    // key "b?c", and "b=c=d==" gives the value "c=d==". Values stay percent-encoded, a repeated
    // key keeps its last value, and the empty pieces left by "&&" or a trailing "&" are dropped.
    const Case cases[] = {
        {"expand?url=&width=320", true, {{"url", ""}, {"width", "320"}}},
        {"close", false, {}},
        {"resize?", false, {}},
        {"", false, {}},
        {"?", false, {}},
        {"open?flag", true, {}},
        {"open?a=1&a=2", true, {{"a", "2"}}},
        {"open?url=http%3A%2F%2Fx%3Fa%3Db&b=c=d==", true, {{"url", "http%3A%2F%2Fx%3Fa%3Db"}, {"b", "c=d=="}}},
        {"track?type=click&&id=7&", true, {{"type", "click"}, {"id", "7"}}},
        {"a?b?c=d", true, {{"b?c", "d"}}},
        {"x?=v", true, {{"", "v"}}},
    };
    for (const Case& c : cases)
    {
        const std::optional<UrlArgs> args = AdsUtils::parseArgsFromURL(c.text);
        ASSERT_EQ(args.has_value(), c.some) << "'" << c.text << "'";
        if (args)
            EXPECT_EQ(*args, c.args) << "'" << c.text << "'";
    }
}

TEST(AdsUtils, StringToURL)
{
    struct Case
    {
        const char* text;
        const char* url; // nullptr: none
    };
    // An absolute path becomes a file URL with its space escaped, but a text that is already a URL
    // is never repaired: a raw space, a quote or a broken escape such as "%4" gives no URL. A
    // valid escape stays as it is, so "%20" is not encoded twice, and a missing scheme is
    // accepted.
    const Case cases[] = {
        {"", nullptr},
        {"/var/ads/page one.html", "file:///var/ads/page%20one.html"},
        {"/tmp/a.html", "file:///tmp/a.html"},
        {"http://example.test/a?b=c#d", "http://example.test/a?b=c#d"},
        {"http://example.test/a%20b", "http://example.test/a%20b"},
        {"http://example.test/a b", nullptr},
        {"http://example.test/\"><script>", nullptr},
        {"http://example.test/%zz", nullptr},
        {"http://example.test/%4", nullptr},
        {"example.test/page", "example.test/page"},
        {"itms-apps://app/1", "itms-apps://app/1"},
    };
    for (const Case& c : cases)
    {
        const std::optional<std::string> url = AdsUtils::stringToURL(c.text);
        if (c.url == nullptr)
            EXPECT_FALSE(url.has_value()) << "'" << c.text << "'";
        else
        {
            // Stops the test here, since reading an empty optional on the next line would be
            // undefined.
            ASSERT_TRUE(url.has_value()) << "'" << c.text << "'";
            EXPECT_EQ(*url, c.url);
        }
    }
}

TEST(AdsUtils, DeviceTests)
{
    // The device is shared by the whole process, so its profile is copied here and put back near
    // the end of the test.
    const ak::DeviceProfile saved = ak::Device::Current().Profile();
    struct Case
    {
        const char* model;
        bool pad;
        bool simulator;
    };
    const Case cases[] = {
        {"iPhone", false, false},
        {"iPad", true, false},
        {"iPhone Simulator", false, true},
        {"iPad Simulator", true, true},
    };
    for (const Case& c : cases)
    {
        ak::DeviceProfile profile = saved;
        profile.model = c.model;
        ak::Device::Current().SetProfile(profile);
        // The idiom is kept after its first read. Without this the "iPad" row would still get the
        // answer of the "iPhone" row.
        AdsUtils::forgetIdiomForTests();
        EXPECT_EQ(AdsUtils::interfaceIdiomIsIpad(), c.pad) << c.model;
        EXPECT_EQ(AdsUtils::isSimulator(), c.simulator) << c.model;
    }

    // The idiom is read once: a later change of the device is not seen.
    ak::DeviceProfile pad = saved;
    pad.model = "iPad";
    ak::Device::Current().SetProfile(pad);
    // Also restarts the read count, which the loop above has already raised.
    AdsUtils::forgetIdiomForTests();
    EXPECT_TRUE(AdsUtils::interfaceIdiomIsIpad());
    ak::Device::Current().SetProfile(saved);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(AdsUtils::interfaceIdiomIsIpad());
    // Six calls since the idiom was forgotten, one read of the device.
    EXPECT_EQ(AdsUtils::idiomReadsForTests(), 1);
    // Drops the kept iPad answer so that later tests read the restored profile.
    AdsUtils::forgetIdiomForTests();
}

// A controller that records its appearance calls.
class Recording : public ak::ViewController
{
public:
    // The log is held by reference and must outlive the controller.
    Recording(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    void ViewWillAppear(bool) override { m_log.push_back(m_name + " willAppear"); }
    void ViewDidAppear(bool) override { m_log.push_back(m_name + " didAppear"); }
    void ViewWillDisappear(bool) override { m_log.push_back(m_name + " willDisappear"); }
    void ViewDidDisappear(bool) override { m_log.push_back(m_name + " didDisappear"); }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

class AdsPresentingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ak::RunLoop::Main().ResetForTests();
        ak::Presenter::Shared().ResetForTests();
        // The next line hands ownership to the installed backend. The raw pointer is kept only to
        // drive the clock, and must not be used after RemoveBackend.
        m_backend = new ak::HeadlessBackend();
        ak::InstallBackend(std::unique_ptr<ak::Backend>(m_backend));
        m_game->SetRootViewController(m_gameRoot);
        m_alert->SetRootViewController(m_alertRoot);
        ak::Presenter::Shared().AddWindow(m_game);
        ak::Presenter::Shared().AddWindow(m_alert, ak::kWindowLevelAlert);
        m_game->MakeKeyAndVisible();
    }
    void TearDown() override
    {
        ak::Presenter::Shared().ResetForTests();
        ak::RunLoop::Main().ResetForTests();
        // The application outlives this fixture, so it must not be left with one of its windows as
        // key.
        ak::Application::Shared().SetKeyWindow(nullptr);
        ak::RemoveBackend();
    }
    // Lets the animation time pass and the run loop deliver what is due.
    void settle(double seconds)
    {
        // Time moves first, so that the turn finds the callbacks that have just become due.
        m_backend->AdvanceTime(seconds);
        m_backend->Turn();
    }

    ak::HeadlessBackend* m_backend = nullptr;
    // Declared before the two roots, which take a reference to it: members are built in this order
    // and destroyed in reverse.
    std::vector<std::string> m_log;
    std::shared_ptr<ak::Window> m_game = std::make_shared<ak::Window>(ak::Rect{{0, 0}, {480, 320}});
    std::shared_ptr<ak::Window> m_alert = std::make_shared<ak::Window>(ak::Rect{{0, 0}, {480, 320}});
    std::shared_ptr<Recording> m_gameRoot = std::make_shared<Recording>("game", m_log);
    std::shared_ptr<Recording> m_alertRoot = std::make_shared<Recording>("alert", m_log);
};

TEST_F(AdsPresentingTest, TheRootIsTheKeyWindowsUnlessAnOverlayIsKey)
{
    EXPECT_EQ(AdsUtils::getRootViewController(), m_gameRoot.get());
    m_alert->MakeKeyAndVisible();
    EXPECT_EQ(AdsUtils::getRootViewController(), m_gameRoot.get());
    // The alert window is still key. Only its level has changed, which shows that the level is
    // what ruled it out above.
    ak::Presenter::Shared().SetWindowLevel(m_alert.get(), ak::kWindowLevelNormal);
    EXPECT_EQ(AdsUtils::getRootViewController(), m_alertRoot.get());
    // With no key window and both windows now at the normal level, the game window, added first,
    // supplies the root.
    ak::Application::Shared().SetKeyWindow(nullptr);
    EXPECT_EQ(AdsUtils::getRootViewController(), m_gameRoot.get());
}

TEST_F(AdsPresentingTest, PresentingFollowsTheStackAndTheAnimationTime)
{
    m_log.clear();
    auto browser = std::make_shared<Recording>("browser", m_log);
    // The new controller is current at once, even when animated; only didAppear waits for the
    // animation to end.
    AdsUtils::presentViewController(browser, true);
    EXPECT_EQ(AdsUtils::getCurrentViewController(), browser.get());
    EXPECT_EQ(AdsUtils::getPresentedViewController(m_gameRoot.get()), browser.get());
    EXPECT_EQ(m_log, std::vector<std::string>({"browser willAppear"}));
    settle(ak::kPresentationAnimationSeconds / 2);
    EXPECT_EQ(m_log.size(), 1u);
    EXPECT_TRUE(ak::Presenter::Shared().IsTransitioning(browser.get()));
    // Together with the half above this makes one and a half animation times, well past the end.
    settle(ak::kPresentationAnimationSeconds);
    EXPECT_EQ(m_log.back(), "browser didAppear");
    EXPECT_FALSE(ak::Presenter::Shared().IsTransitioning(browser.get()));

    // A second controller goes on top of the first; dismissing the top one by itself returns to the first.
    auto endCard = std::make_shared<Recording>("endCard", m_log);
    AdsUtils::presentViewController(endCard, false);
    EXPECT_EQ(AdsUtils::getCurrentViewController(), endCard.get());
    // endCard presents nothing, so the call removes endCard itself. Further down the game root is
    // passed while it presents browser, and there browser is what goes.
    AdsUtils::dismissViewController(*endCard, false);
    EXPECT_EQ(AdsUtils::getCurrentViewController(), browser.get());

    // Dismissing through the presenting controller waits for the animation.
    m_log.clear();
    AdsUtils::dismissViewController(*m_gameRoot, true);
    EXPECT_EQ(m_log, std::vector<std::string>({"browser willDisappear"}));
    // Unlike presenting, an animated dismissal changes the current controller only when the
    // animation is over.
    EXPECT_EQ(AdsUtils::getCurrentViewController(), browser.get());
    settle(ak::kPresentationAnimationSeconds * 1.5);
    EXPECT_EQ(m_log, std::vector<std::string>({"browser willDisappear", "browser didDisappear"}));
    EXPECT_EQ(AdsUtils::getCurrentViewController(), m_gameRoot.get());
    // Nothing presented: dismissing the root does nothing.
    AdsUtils::dismissViewController(*m_gameRoot, false);
    EXPECT_EQ(m_log.size(), 2u);
}

TEST_F(AdsPresentingTest, AControllerThatGoesDuringItsAnimationIsNotCalled)
{
    {
        // The block ends the test's own reference to browser while the clock has not moved since
        // the animated presentation began.
        auto browser = std::make_shared<Recording>("browser", m_log);
        AdsUtils::presentViewController(browser, true);
        m_gameRoot->DismissPresentedViewController();
    }
    // Only calls made after the controller was let go count, so those logged while presenting and
    // dismissing are discarded.
    m_log.clear();
    settle(1.0);
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(AdsUtils::getCurrentViewController(), m_gameRoot.get());
}

} // namespace
