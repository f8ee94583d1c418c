// The promo banner: screen classes and element rectangles of promotion records, and the banner view over
// images served by the test server, its animations and timers on the headless clock, and its taps.
#include "reelwix/channel/ChannelPromoView.h"

#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/Foundation.h"
#include "tools/testserver/TestServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{

using reelwix::ChannelPromoViewParams;
using reelwix::PromoScreenClass;

ak::Rect rect(double x, double y, double w, double h)
{
    return ak::Rect{ak::Point{x, y}, ak::Size{w, h}};
}

// Gives each resolution a different file name, so a test can tell from imageUrl which one was
// picked.
PromoViewParams record()
{
    PromoViewParams p;
    p.name = "banner";
    p.lowResUrl = "low.png";
    p.mediumResUrl = "medium.png";
    p.highResUrl = "high.png";
    return p;
}

// The longer side alone decides, whichever way the screen is turned: above 1900 is High, from 900
// up to and including 1900 is Medium, below 900 is Low. 1901 x 100 is therefore High, while 899 x
// 899 is Low in spite of its larger area.
TEST(ChannelPromoConvert, ScreenClassesBySideInPixels)
{
    struct Case
    {
        float w, h;
        PromoScreenClass expected;
        const char* name;
    };
    const Case cases[] = {
        {2048, 1536, PromoScreenClass::High, "High"},   {1536, 2048, PromoScreenClass::High, "High"},
        {1901, 100, PromoScreenClass::High, "High"},    {1900, 1000, PromoScreenClass::Medium, "Medium"},
        {900, 600, PromoScreenClass::Medium, "Medium"}, {600, 900, PromoScreenClass::Medium, "Medium"},
        {899, 899, PromoScreenClass::Low, "Low"},       {480, 320, PromoScreenClass::Low, "Low"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        EXPECT_EQ(c.expected, reelwix::promoScreenClass(c.w, c.h));
        EXPECT_STREQ(c.name, reelwix::promoScreenClassName(reelwix::promoScreenClass(c.w, c.h)));
    }
}

TEST(ChannelPromoConvert, RectanglesSizesAndUrls)
{
    // `w` and `h` are the screen in pixels and `scale` is pixels per point; the expected
    // rectangles are in points, hence the divisions by the scale.
    struct Case
    {
        const char* what;
        float widthFactor, heightFactor, pressedWidthFactor, pressedHeightFactor;
        const char* positionX;
        const char* positionY;
        float w, h, scale;
        ak::Rect expected, expectedPressed;
        const char* imageUrl;
    };
    // In the first row x is (2007.04 - 1024) / 2 = 491.52 and the right edge lies at 1003.52.
    // Pressed, x is 440.32 and the width 563.2, which gives the same right edge: the element grows
    // away from its aligned side. The top margin is 2 % of the width, whereas the bottom edge is
    // at 98 % of the height.
    const Case cases[] = {
        // 1024 x 384 pixels, 512 x 192 points; right: 0.98 W - width; top: 0.02 W.
        {"right top", 0.5f, 0.25f, 0.55f, 0.3f, "right", "top", 2048, 1536, 2,
         rect((0.98f * 2048 - 1024) / 2, 0.02f * 2048 / 2, 512, 192),
         rect((0.98f * 2048 - 0.55f * 2048) / 2, 0.02f * 2048 / 2, 0.55f * 2048 / 2, 0.3f * 1536 / 2), "high.png"},
        {"left bottom", 0.5f, 0.25f, 0.5f, 0.25f, "left", "bottom", 1024, 768, 1,
         rect(0.02f * 1024, 0.98f * 768 - 192, 512, 192), rect(0.02f * 1024, 0.98f * 768 - 192, 512, 192),
         "medium.png"},
        // Centred on both axes; the height's base follows the width: 800 / 2048 x 1536 = 600.
        {"centred", 0.5f, 0.5f, 0.5f, 0.5f, "middle", "", 800, 480, 1, rect(200, (480 - 300) / 2.0, 400, 300),
         rect(200, (480 - 300) / 2.0, 400, 300), "low.png"},
        // A factor of exactly 1 or of -1 takes the whole screen.
        {"full width", 1, -1, 0.5f, 0.5f, "left", "top", 1024, 768, 1, rect(0.02f * 1024, 0.02f * 1024, 1024, 768),
         rect(0.02f * 1024, 0.02f * 1024, 1024, 768), "medium.png"},
        // No alignment: the record's own x and y for both states.
        {"own place", 0.5f, 0.5f, 0.6f, 0.6f, "", "", 1024, 768, 2, rect(5, 10, 256, 192),
         rect(5, 10, 0.6f * 1024 / 2, 0.6f * 768 / 2), "medium.png"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PromoViewParams p = record();
        p.widthFactor = c.widthFactor;
        p.heightFactor = c.heightFactor;
        p.pressedWidthFactor = c.pressedWidthFactor;
        p.pressedHeightFactor = c.pressedHeightFactor;
        p.positionX = c.positionX;
        p.positionY = c.positionY;
        // Set in each row but used in "own place" alone, where both positions are empty: 10 and 20
        // pixels at scale 2 give the point (5, 10). An empty positionY beside a set positionX, as
        // in "centred", still means centring.
        p.x = 10;
        p.y = 20;
        const ChannelPromoViewParams e = reelwix::convertPromoViewParams(p, c.w, c.h, c.scale);
        // Compared as floats with EXPECT_FLOAT_EQ, since the factors are floats and the products
        // carry float rounding that an exact comparison of doubles would report.
        EXPECT_FLOAT_EQ(float(c.expected.origin.x), float(e.rect.origin.x));
        EXPECT_FLOAT_EQ(float(c.expected.origin.y), float(e.rect.origin.y));
        EXPECT_FLOAT_EQ(float(c.expected.size.width), float(e.rect.size.width));
        EXPECT_FLOAT_EQ(float(c.expected.size.height), float(e.rect.size.height));
        EXPECT_FLOAT_EQ(float(c.expectedPressed.origin.x), float(e.rectPressed.origin.x));
        EXPECT_FLOAT_EQ(float(c.expectedPressed.origin.y), float(e.rectPressed.origin.y));
        EXPECT_FLOAT_EQ(float(c.expectedPressed.size.width), float(e.rectPressed.size.width));
        EXPECT_FLOAT_EQ(float(c.expectedPressed.size.height), float(e.rectPressed.size.height));
        EXPECT_EQ(c.imageUrl, e.imageUrl);
    }
}

TEST(ChannelPromoConvert, FieldsActionAndNoOtherResolution)
{
    PromoViewParams p = record();
    p.durationSeconds = 4.5f;
    p.type = "image";
    p.animationType = "slide";
    p.animationDirection = "left";
    p.appStoreUrl = "https://store.example/app";
    // No redirectUrl is set at this point, so the store's URL becomes the action.
    ChannelPromoViewParams e = reelwix::convertPromoViewParams(p, 2048, 1536, 2);
    EXPECT_FLOAT_EQ(4.5f, e.durationInSeconds);
    EXPECT_EQ("banner", e.name);
    EXPECT_EQ("image", e.type);
    EXPECT_EQ("slide", e.animationType);
    EXPECT_EQ("left", e.animationFromDirection);
    EXPECT_EQ("https://store.example/app", e.actionUrl);

    p.redirectUrl = "https://redirect.example/x"; // wins over the store
    EXPECT_EQ("https://redirect.example/x", reelwix::convertPromoViewParams(p, 2048, 1536, 2).actionUrl);

    // A screen class without its own URL gets none, whatever the others have.
    p.highResUrl.clear();
    // The low and medium URLs are still set; the empty result shows that there is no fallback to
    // them.
    EXPECT_EQ("", reelwix::convertPromoViewParams(p, 2048, 1536, 2).imageUrl);
}

// A 1x1 PNG.
const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89"
                       "\0\0\0\rIDATx\x9c\x63\xf8\x0f\0\0\x01\x01\x01\0\x18\xdd\x8d\xb0\0\0\0\0IEND\xae\x42\x60\x82",
                       67);

// Writes each callback as one line of text into a single list, so a test can compare what was
// called, with which arguments and in which order, in one step.
class Recorder : public reelwix::ChannelPromoViewControllerDelegate
{
public:
    void promoViewDidShown(const std::string& name) override { calls.push_back("shown " + name); }
    void promoViewClicked(const std::string& name) override { calls.push_back("clicked " + name); }
    void promoViewDidClose() override { calls.push_back("close"); }
    void sentPromoLogEvent(const std::string& name, const std::string& action) override
    {
        calls.push_back("log " + name + " " + action);
    }
    std::vector<std::string> calls;
};

// Runs a banner against a headless backend and a local HTTP server. Two clocks are in play: images
// load in real time, animations and timers move only when a test advances the backend's clock.
class ChannelPromoViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears the shared main loop before the new backend goes in, so that no work left by an
        // earlier test runs in this one.
        ak::RunLoop::Main().ResetForTests();
        // A plain pointer kept for the tests' use. Ownership passes to InstallBackend on the next
        // line, so it may be used until TearDown removes the backend.
        m_backend = new ak::HeadlessBackend();
        ak::InstallBackend(std::unique_ptr<ak::Backend>(m_backend));
        m_backend->Activate();
        // The path picks the answer: "missing" gives a 404, "text" gives a successful answer
        // labelled as PNG whose body isn't one, and other paths give the real image. This
        // separates a failed request from a failed decoding.
        server.route("GET", "/promo/*", [](const testserver::Request& request, testserver::Response& r) {
            if (request.path.find("missing") != std::string::npos)
            {
                r.status = 404;
                return;
            }
            r.contentType = "image/png";
            r.body = request.path.find("text") != std::string::npos ? "not an image" : kPng;
        });
        server.start();
        // Created after the backend is installed and activated, and released first in TearDown
        // while the backend still stands.
        window = std::make_shared<ak::Window>(rect(0, 0, 1024, 768));
    }
    void TearDown() override
    {
        // The order mirrors SetUp: the window goes while there is still a backend and a server,
        // and the backend goes last. The application object is shared between tests, and one of
        // them compares its whole list of opened URLs.
        window.reset();
        server.stop();
        ak::RunLoop::Main().ResetForTests();
        ak::Application::Shared().ResetForTests();
        ak::RemoveBackend();
    }

    // A controller whose view is in the window, with the recorder as its delegate.
    std::shared_ptr<reelwix::ChannelPromoViewController> banner()
    {
        // Factors of 1 give the banner's frame the whole screen, so the elements have the full
        // area to be placed in.
        PromoViewParams frame;
        frame.widthFactor = 1;
        frame.heightFactor = 1;
        auto controller = std::make_shared<reelwix::ChannelPromoViewController>(frame);
        // The recorder belongs to the fixture and so outlives the controller, which is held by the
        // test's body.
        controller->delegate = &recorder;
        // Must come before GetView() below, which hands the loaded view to the window.
        controller->loadView();
        window->AddSubview(controller->GetView());
        return controller;
    }
    PromoViewParams element(const std::string& name, const std::string& path)
    {
        PromoViewParams p;
        p.name = name;
        p.widthFactor = 0.5f;
        p.heightFactor = 0.25f;
        p.pressedWidthFactor = 0.55f;
        p.pressedHeightFactor = 0.3f;
        p.positionX = "right";
        p.positionY = "top";
        // The same URL for all three resolutions, so the screen class in force doesn't change what
        // is loaded.
        p.lowResUrl = p.mediumResUrl = p.highResUrl = server.url(false, path);
        p.redirectUrl = "https://redirect.example/" + name;
        return p;
    }
    // Turns the run loop until the recorder has n calls or the images have had their time.
    void waitForCalls(size_t n)
    {
        // Waits up to about 2000 x 5 ms = 10 seconds and then returns without failing, so the
        // caller has to check the calls itself.
        for (int i = 0; i < 2000 && recorder.calls.size() < n; ++i)
        {
            m_backend->Turn();
            // A real pause, because the server answers in real time; turning the loop doesn't move
            // the headless clock, and an element's timer can't run out during the wait.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Lets a failing load end (its answer arrives on the main queue).
    void settleLoads()
    {
        // Half a second without an early exit: the tests that use it expect no callback, so there
        // is no event that could end the wait.
        for (int i = 0; i < 100; ++i)
        {
            m_backend->Turn();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    void advance(double seconds)
    {
        // Moves the clock first and turns the loop afterwards, so that work queued by the timers
        // that came due also runs before the checks.
        m_backend->AdvanceTime(seconds);
        m_backend->Turn();
    }

    ak::HeadlessBackend* m_backend = nullptr;
    testserver::TestServer server;
    std::shared_ptr<ak::Window> window;
    Recorder recorder;
    roadtest::LogRecorder log;
};

TEST_F(ChannelPromoViewTest, AnElementShowsOnceItsImageLoadsAndLeavesWithItsTimer)
{
    auto controller = banner();
    PromoViewParams p = element("banner", "/promo/a.png");
    p.durationSeconds = 2;
    p.animationType = "fade";
    controller->addPromoElement(&p);
    reelwix::ChannelPromoUIView* view = controller->promoView();
    // The button exists as soon as the element is added; what waits for the image is its
    // background and the "shown" callback.
    std::shared_ptr<reelwix::ChannelPromoButton> button = view->elementButton("banner");
    ASSERT_TRUE(button);
    EXPECT_EQ(nullptr, button->backgroundImage); // invisible until the image arrives
    EXPECT_EQ(view->promoContentView().get(), button->Superview());

    waitForCalls(1);
    EXPECT_EQ(std::vector<std::string>{"shown banner"}, recorder.calls);
    ASSERT_TRUE(button->backgroundImage);
    EXPECT_EQ(kPng, *button->backgroundImage);
    // The image is there and the fade in has begun, but the headless clock hasn't moved, so the
    // alpha is still at its starting value.
    EXPECT_FLOAT_EQ(0, button->alpha);
    EXPECT_FLOAT_EQ(2, view->durationInSeconds);
    EXPECT_TRUE(view->hasTimer("banner"));
    // One of the two seconds: the fade in is complete and the timer still has a second to go.
    advance(1.0);
    EXPECT_FLOAT_EQ(1, button->alpha);

    advance(1.0); // the timer: the fade out starts
    EXPECT_TRUE(log.has("Reelwix", "ChannelPromoUIView - on time out"));
    EXPECT_FALSE(view->hasTimer("banner"));
    // The button must stay in the content view while it fades out; removing it at the timer would
    // cut the animation off.
    EXPECT_EQ(view->promoContentView().get(), button->Superview());
    advance(1.0);
    EXPECT_FLOAT_EQ(0, button->alpha);
    EXPECT_EQ(nullptr, button->Superview());
    EXPECT_EQ(std::vector<std::string>{"shown banner"}, recorder.calls); // a timer closes no banner
}

TEST_F(ChannelPromoViewTest, SlidesFromTheirSideAndAnUnknownExitStaysOnScreen)
{
    auto controller = banner();
    PromoViewParams p = element("slider", "/promo/b.png");
    p.durationSeconds = 3;
    p.animationType = "slide";
    p.animationDirection = "left";
    controller->addPromoElement(&p);
    PromoViewParams still = element("still", "/promo/c.png");
    still.durationSeconds = 1;
    // An animation name that the view doesn't know: the element appears, but there is no exit for
    // its timer to start.
    still.animationType = "spin";
    controller->addPromoElement(&still);
    reelwix::ChannelPromoUIView* view = controller->promoView();
    auto slider = view->elementButton("slider");
    auto stays = view->elementButton("still");
    // Read before the image loads, because the slide moves the frame to its starting place outside
    // the content view.
    const ak::Rect target = slider->Frame();
    waitForCalls(2);
    ASSERT_EQ(2u, recorder.calls.size());
    // Slid in from the content view's left: x = content x - content width.
    EXPECT_EQ(-view->promoContentView()->Frame().size.width, slider->Frame().origin.x);
    EXPECT_EQ(target.origin.y, slider->Frame().origin.y);
    // Half a second covers the whole slide in, which ends exactly on the frame recorded above.
    advance(0.5);
    EXPECT_EQ(target, slider->Frame());

    advance(1.0); // "still"'s timer: no exit animation, no removal
    EXPECT_EQ(view->promoContentView().get(), stays->Superview());
    // The clock now stands at 0.5 + 1 + 2 = 3.5 seconds, past the slider's 3. The next 0.5 seconds
    // let its slide out finish, and the button is removed at the end of it.
    advance(2.0); // "slider"'s timer, then its 0.5 s slide out
    advance(0.5);
    EXPECT_EQ(nullptr, slider->Superview());
    EXPECT_EQ(view->promoContentView().get(), stays->Superview());
}

TEST_F(ChannelPromoViewTest, ImagesThatFailOrAreMissingShowNothing)
{
    auto controller = banner();
    PromoViewParams missing = element("missing", "/promo/missing.png");
    PromoViewParams text = element("text", "/promo/text.png");
    PromoViewParams noUrl = element("none", "/promo/a.png");
    // An element without an image URL gets no button at all, while one whose load fails keeps its
    // button without a picture. A null element is simply passed over.
    noUrl.highResUrl = noUrl.mediumResUrl = noUrl.lowResUrl = "";
    controller->addPromoElement(&missing);
    controller->addPromoElement(&text);
    controller->addPromoElement(&noUrl);
    controller->addPromoElement(nullptr);
    reelwix::ChannelPromoUIView* view = controller->promoView();
    EXPECT_EQ(nullptr, view->elementButton("none"));
    settleLoads();
    EXPECT_TRUE(recorder.calls.empty());
    for (const char* name : {"missing", "text"})
    {
        // The bad status and the undecodable body end the same way: the button stays in the
        // content view with no image, and the delegate has heard no "shown".
        SCOPED_TRACE(name);
        ASSERT_TRUE(view->elementButton(name));
        EXPECT_EQ(nullptr, view->elementButton(name)->backgroundImage);
        EXPECT_EQ(view->promoContentView().get(), view->elementButton(name)->Superview());
    }
}

TEST_F(ChannelPromoViewTest, TapsPressAndCloseTheBanner)
{
    auto controller = banner();
    PromoViewParams p = element("banner", "/promo/a.png");
    p.durationSeconds = 5;
    controller->addPromoElement(&p);
    waitForCalls(1);
    reelwix::ChannelPromoUIView* view = controller->promoView();
    auto button = view->elementButton("banner");
    // The same conversion with its default screen arguments gives the frames that the button is
    // expected to take.
    const ChannelPromoViewParams e = reelwix::convertPromoViewParams(p);

    button->SendActions(ak::kControlEventTouchDown);
    EXPECT_EQ(e.rectPressed, button->Frame());
    // Letting go outside the button restores the normal frame without counting as a tap; the list
    // of calls checked after the tap has a single "clicked".
    button->SendActions(ak::kControlEventTouchUpOutside);
    EXPECT_EQ(e.rect, button->Frame());
    EXPECT_TRUE(log.has("Reelwix", "ChannelPromoUIView - control touch down "));
    EXPECT_TRUE(log.has("Reelwix", "ChannelPromoUIView - control touch up "));

    // The content view and empty space are the background control's.
    EXPECT_EQ(view->backgroundControl().get(), view->promoHitTest(ak::Point{1, 600}));
    // One point in from the corner, to be clearly within the button and not on its edge.
    const ak::Point inside{e.rect.origin.x + 1, e.rect.origin.y + 1};
    EXPECT_EQ(button.get(), view->promoHitTest(inside));

    // The order is fixed: the log event with the URL, then the click, then the close. The close
    // comes last because it takes the view out of the window.
    ASSERT_TRUE(button->Tap());
    EXPECT_EQ((std::vector<std::string>{"shown banner", "log banner https://redirect.example/banner",
                                        "clicked banner", "close"}),
              recorder.calls);
    EXPECT_EQ(std::vector<std::string>{"https://redirect.example/banner"}, ak::Application::Shared().OpenedURLs());
    // The tap also ends the timer, which had its 5 seconds still to run as the clock wasn't
    // advanced.
    EXPECT_FALSE(view->hasTimer("banner"));
    EXPECT_EQ(nullptr, controller->GetView()->Superview()); // the controller took its view away

    // A tap outside the elements closes the banner only.
    recorder.calls.clear();
    // The close removed the view from the window but didn't destroy it, as the controller still
    // holds it; it can be added again for the second tap.
    window->AddSubview(controller->GetView());
    ASSERT_TRUE(view->backgroundControl()->Tap());
    EXPECT_EQ(std::vector<std::string>{"close"}, recorder.calls);
}

// Destroys the banner between the request for its image and the answer. The late answer must find
// that the view is gone and call nobody.
TEST_F(ChannelPromoViewTest, ABannerGoneWithAnImageInFlightHearsNothing)
{
    auto controller = banner();
    PromoViewParams p = element("banner", "/promo/a.png");
    controller->addPromoElement(&p);
    // Both references have to go: the window holds the view as a subview, the test holds the
    // controller. The two "dealloc" lines prove that nothing else, such as the pending load, keeps
    // them alive.
    window.reset();
    controller.reset();
    EXPECT_TRUE(log.has("Reelwix", "ChannelPromoUIView - dealloc"));
    EXPECT_TRUE(log.has("Reelwix", "ChannelPromoViewController - dealloc"));
    // Gives the answer time to arrive; without this wait the empty list would prove nothing.
    settleLoads();
    EXPECT_TRUE(recorder.calls.empty());
}

} // namespace
