// The share, store page and text field delegates.
#include "Vortel/modules/pf/PlatformDelegates.h"
#include "Vortel/modules/pf/tests/WebViewTestSupport.h"

namespace
{

// Drives the share, store page, text field, Game Center and location delegates against scriptable
// platform objects. A test asks a delegate to present or start something, plays the user's or the
// system's part on the platform object, and compares the strings or counts its listener gathered.
// Screens are presented on the fixture's m_root, so what is showing is read back from there. Some
// switches are static (store reachable, Game Center available, the location state) and outlive a
// test, so the test that changes one puts it back.
class PfDelegatesTest : public wvtest::WebViewFixture
{
};

TEST_F(PfDelegatesTest, ShareCallsBackOncePerInteraction)
{
    auto share = std::make_shared<ShareDelegate>();
    ak::View anchor(ak::Rect{{5, 6}, {7, 8}});
    int calls = 0;
    // The callbacks add 1, 10 and 100, so the sum tells which of them ran: 11 at the end is the
    // first two, once each.
    share->openFileFromView(anchor, "Save", "/tmp/file.txt", [&] { ++calls; });
    ak::DocumentInteractionController* c = ak::DocumentInteractionController::Current();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Presented(), 1);
    EXPECT_EQ(c->UTI, "public.content");
    EXPECT_EQ(c->name, "Save");
    EXPECT_EQ(c->PresentedRect().origin.x, 5);
    c->EndPreview(); // the other ending of a file interaction
    EXPECT_EQ(calls, 0);
    c->DismissOptionsMenu();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(share->controller(), nullptr);

    // The two kinds end differently: the file callback ran on the options menu closing and not on
    // EndPreview, the image callback ignores both menus and waits for EndPreview. The controller
    // is fetched again because the delegate has let go of the first.
    share->openImageFromView(anchor, "Pic", "/tmp/pic.png", [&] { calls += 10; });
    c = ak::DocumentInteractionController::Current();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Presented(), 2);
    EXPECT_EQ(c->UTI, "public.image");
    // 375 is the width of the fixture's root view, not the 7 of the anchor.
    EXPECT_EQ(share->rectForPreview().size.width, 375);
    c->DismissOptionsMenu();
    c->DismissOpenInMenu();
    EXPECT_EQ(calls, 1);
    c->EndPreview();
    EXPECT_EQ(calls, 11);

    // An empty path runs no callback; one call would have made the sum 111.
    share->openFileFromView(anchor, "None", "", [&] { calls += 100; });
    EXPECT_EQ(calls, 11);
}

struct StoreEvents : StoreListener
{
    void onStoreFailedToConnect() override { events.push_back("failed"); }
    void onStoreShown() override { events.push_back("shown"); }
    void onStoreClosed() override { events.push_back("closed"); }
    std::vector<std::string> events;
};

TEST_F(PfDelegatesTest, StorePageEvents)
{
    auto delegate = std::make_shared<StoreDelegate>();
    StoreEvents events;
    delegate->listener = &events;
    auto page = store::ProductViewController::Create();
    page->SetDelegate(delegate);
    delegate->presentStoreViewController(page);
    EXPECT_EQ(m_root->PresentedViewController(), page.get());
    page->Finish();
    page->Finish(); // no new listener: nothing
    EXPECT_EQ(events.events, (std::vector<std::string>{"shown", "closed"}));
    EXPECT_EQ(m_root->PresentedViewController(), nullptr);

    // Set again, since the listener set earlier hears nothing more once "closed" is reported.
    delegate->listener = &events;
    store::ProductViewController::SetStoreReachable(false);
    // Starts as true, so the false checked below proves that the load callback ran.
    bool loaded = true;
    page->LoadProduct("123",
                      [&](bool ok)
                      {
                          loaded = ok;
                          if (!ok)
                              delegate->failedToConnectToStore();
                      });
    turns(1);
    store::ProductViewController::SetStoreReachable(true);
    EXPECT_FALSE(loaded);
    // The callback has already reported the failure, so this second call adds no second "failed".
    delegate->failedToConnectToStore();
    EXPECT_EQ(events.events, (std::vector<std::string>{"shown", "closed", "failed"}));
}

struct TextEvents : TextInputObserver
{
    bool shouldAcceptCharacter(const std::string& text, char16_t last) override
    {
        // The character is logged as its decimal code, so an insertion ending in c ends in "|99".
        asked.push_back(text + "|" + std::to_string(int(last)));
        return last != u'!';
    }
    void onTextChanged(const std::string& text) override { changed.push_back(text); }
    std::vector<std::string> asked, changed;
};

TEST_F(PfDelegatesTest, TextFieldAsksForInsertionsOnly)
{
    ak::TextField field(ak::Rect{{0, 0}, {100, 20}});
    TextFieldDelegate delegate;
    TextEvents events;
    delegate.setTextField(&field);
    delegate.setObserver(&events);
    field.delegate = &delegate;
    delegate.setString("x\xF0\x9F\x98\x80y"); // x, an emoji of two UTF-16 units, y
    // Positions count UTF-16 units: x is 0, the emoji 1 and 2, y is 3. Length 0 at 3 therefore
    // inserts between the emoji and y. The observer is asked once, with the whole resulting text
    // and the last inserted character.
    EXPECT_TRUE(ak::ReplaceTextInRange(field, 3, 0, "abc"));
    // The literal is split because a, b and c are hex digits and would otherwise be read as part
    // of the \x80 escape.
    EXPECT_EQ(events.asked, std::vector<std::string>{"x\xF0\x9F\x98\x80"
                                                     "abcy|99"});
    EXPECT_EQ(delegate.getString(), "x\xF0\x9F\x98\x80"
                                    "abcy");
    // Takes out both units of the emoji. A deletion is reported as a change, but the observer is
    // not asked.
    EXPECT_TRUE(ak::ReplaceTextInRange(field, 1, 2, ""));
    EXPECT_EQ(events.asked.size(), 1u);
    EXPECT_EQ(events.changed.back(), "xabcy");
    EXPECT_FALSE(ak::ReplaceTextInRange(field, 0, 0, "!"));
    EXPECT_EQ(delegate.getString(), "xabcy");
    // One change for the insertion and one for the deletion: neither setString nor the refused "!"
    // counts.
    EXPECT_EQ(events.changed.size(), 2u);
}

} // namespace

// ---- Game Center screen ----

#include "Vortel/modules/pf/GameCenterDelegate.h"

namespace
{

struct GameCenterEvents : GameCenterListener
{
    explicit GameCenterEvents(ak::ViewController& root) : root(root) {}
    void onGameCenterViewShown() override
    {
        // Logs whether the root already has a screen at the moment of the report; "shown before"
        // means the listener is told ahead of the presentation.
        events.push_back(root.PresentedViewController() ? "shown after" : "shown before");
    }
    void onGameCenterViewClosed() override { events.push_back("closed"); }
    ak::ViewController& root;
    std::vector<std::string> events;
};

TEST_F(PfDelegatesTest, GameCenterKeepsTheShownLeaderboardAndScope)
{
    GameCenterEvents events(*m_root);
    auto delegate = std::make_shared<GameCenterDelegate>(&events);
    delegate->showLeaderboard();
    auto* screen = dynamic_cast<gk::GameCenterViewController*>(m_root->PresentedViewController());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->leaderboardIdentifier, "");
    EXPECT_EQ(screen->leaderboardTimeScope, 2);
    EXPECT_EQ(screen->viewState, 0);
    // Plays a user picking another board and scope. The delegate has to carry both over to the
    // next screen, where the scope reads 1 instead of the initial 2.
    screen->SwitchLeaderboard("distance", gk::kLeaderboardTimeScopeWeek);
    screen->PressDone();
    EXPECT_EQ(m_root->PresentedViewController(), nullptr);

    delegate->showLeaderboard();
    screen = dynamic_cast<gk::GameCenterViewController*>(m_root->PresentedViewController());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->leaderboardIdentifier, "distance");
    EXPECT_EQ(screen->leaderboardTimeScope, 1);
    screen->PressDone();

    delegate->showAchievements();
    screen = dynamic_cast<gk::GameCenterViewController*>(m_root->PresentedViewController());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->viewState, 1);
    EXPECT_EQ(events.events,
              (std::vector<std::string>{"shown before", "closed", "shown before", "closed", "shown before"}));

    // Dismissing through the root skips PressDone, so no "closed" is added. With Game Center
    // unavailable the request reports nothing either, and the count stays at 5.
    gk::GameCenterViewController::SetAvailable(false);
    m_root->DismissPresentedViewController();
    delegate->showAchievements();
    gk::GameCenterViewController::SetAvailable(true);
    EXPECT_EQ(events.events.size(), 5u);
}

} // namespace

// ---- Location manager ----

#include "Vortel/modules/pf/LocationManager.h"

namespace
{

struct LocationEvents : pf::LocationListener
{
    void onLocationDenied() override { events.push_back("denied"); }
    void onLocationUpdated(const GeoCoordinate& c) override
    {
        events.push_back("at " + videotestNum(c.latitude) + "," + videotestNum(c.longitude));
    }
    void onRegionEntered(const pf::Region& r) override { events.push_back("enter " + std::to_string(r.id)); }
    void onRegionExited(const pf::Region& r) override { events.push_back("exit " + std::to_string(r.id)); }
    static std::string videotestNum(double v)
    {
        char b[32];
        std::snprintf(b, sizeof b, "%g", v);
        return b;
    }
    std::vector<std::string> events;
};

TEST_F(PfDelegatesTest, LocationFixesErrorsAndRegions)
{
    // The last fix is shared between managers, as the one named later shows, so it must be cleared
    // for the starting value below to hold.
    ak::LocationManager::ResetForTests();
    LocationImpl impl;
    LocationEvents events;
    impl.listeners.push_back(&events);
    impl.manager = std::make_shared<LocationManager>(0.5f, 7, &impl);
    LocationManager& m = *impl.manager;
    // 1000 is no possible latitude or longitude, so "no fix yet" can't be mistaken for a place.
    EXPECT_EQ(m.currentLocation()->latitude, 1000);
    EXPECT_EQ(m.currentLocation()->longitude, 1000);
    EXPECT_EQ(m.getStatus(), 0);
    // The constructor's 0.5 ends as no filter, while 1 is taken as it is below. Accuracy 7 gives a
    // hundred metres, 0 a kilometre and 2 the best.
    EXPECT_EQ(m.locManager().distanceFilter, ak::kDistanceFilterNone);
    EXPECT_EQ(m.locManager().desiredAccuracy, ak::kLocationAccuracyHundredMeters);
    m.setDistanceFilter(1);
    EXPECT_EQ(m.locManager().distanceFilter, 1);
    m.setAccuracy(0);
    EXPECT_EQ(m.locManager().desiredAccuracy, ak::kLocationAccuracyKilometer);
    m.setAccuracy(2);
    EXPECT_EQ(m.locManager().desiredAccuracy, ak::kLocationAccuracyBest);

    m.startUpdating();
    m.locManager().ScriptFix({52.5, 13.25});
    EXPECT_EQ(m.getStatus(), 1);
    EXPECT_EQ(events.events, std::vector<std::string>{"at 52.5,13.25"});
    // A manager made later starts from the system's last location.
    LocationManager later;
    EXPECT_EQ(later.currentLocation()->latitude, 52.5);

    // An unknown position resets the status but updating goes on; a denial stops it and tells the
    // listener. The last fix survives both.
    m.locManager().ScriptError(ak::kLocationErrorLocationUnknown, "unknown");
    EXPECT_EQ(m.getStatus(), 0);
    EXPECT_TRUE(m.locManager().IsUpdating());
    m.locManager().ScriptError(ak::kLocationErrorDenied, "denied");
    EXPECT_FALSE(m.locManager().IsUpdating());
    EXPECT_EQ(events.events.back(), "denied");
    EXPECT_EQ(m.currentLocation()->latitude, 52.5);

    // Needs more than 32 bits, where it would be cut to 0, so it checks that an id survives the
    // trip through the text identifier whole.
    const int64_t big = int64_t(1) << 40;
    m.startMonitoringForRegions({{42, {10.5, 20.25}, 150}, {big, {1, 2}, 3}});
    EXPECT_EQ(m.numOfMonitoredRegions(), 2);
    EXPECT_EQ(m.locManager().MonitoredRegions()[0].identifier, "42");
    const pf::Region back = LocationManager::toRegion(m.locManager().MonitoredRegions()[0]);
    EXPECT_EQ(back.id, 42);
    EXPECT_EQ(back.center.latitude, 10.5);
    EXPECT_EQ(back.center.longitude, 20.25);
    EXPECT_EQ(back.radius, 150);
    EXPECT_TRUE(m.locManager().ScriptEnterRegion(std::to_string(big)));
    EXPECT_TRUE(m.locManager().ScriptExitRegion("42"));
    EXPECT_EQ(events.events[events.events.size() - 2], "enter " + std::to_string(big));
    EXPECT_EQ(events.events.back(), "exit 42");
    m.stopMonitoringAllRegions();
    EXPECT_EQ(m.numOfMonitoredRegions(), 0);
    EXPECT_EQ(LocationManager::maxNumOfMonitoredRegions(), 20);
    ak::LocationManager::ResetForTests();
}

} // namespace
