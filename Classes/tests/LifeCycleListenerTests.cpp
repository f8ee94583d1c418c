/*
 * Listeners carry optional handlers, and registering one adds an observer to the default
 * notification center for each handler that is set. The tests post a fixed list of names and
 * compare the order in which the handlers write to a log. Render plugin delegates instead announce
 * their messages through RespondsTo, and an array delegate forwards a message to those that
 * announced it. The center is shared state, so the fixture empties it around each test.
 */
#include "Classes/LifeCycleListener.h"
#include "platform/appkit/Foundation.h"

#include <gtest/gtest.h>

namespace
{
// Observer counts are compared as absolute numbers, so an observer left over from another test
// would break them. Clearing on both sides also covers observers added outside this fixture.
class ListenerTest : public ::testing::Test
{
protected:
    void SetUp() override { ak::NotificationCenter::Default().RemoveAllObservers(); }
    void TearDown() override { ak::NotificationCenter::Default().RemoveAllObservers(); }
};

// The handler keeps a reference to the log and a plain pointer to the text, so both must outlive
// the last posting. The tests pass string literals and a local vector.
NotificationHandler Log(std::vector<std::string>& log, const char* what)
{
    return [&log, what](const ak::Notification&) { log.push_back(what); };
}

// The expected logs depend on this order: the terminate name stands before the open-URL name, so
// "terminate" is logged before "url" even though onOpenURL is assigned first.
const char* const kEveryName[] = {ak::kApplicationDidFinishLaunchingNotification,
                                  ak::kApplicationDidBecomeActiveNotification,
                                  ak::kApplicationWillResignActiveNotification,
                                  ak::kApplicationDidEnterBackgroundNotification,
                                  ak::kApplicationWillEnterForegroundNotification,
                                  ak::kApplicationWillTerminateNotification,
                                  kTorvoDidRegisterForRemoteNotificationsWithDeviceToken,
                                  kTorvoDidFailToRegisterForRemoteNotificationsWithError,
                                  kTorvoDidReceiveRemoteNotification,
                                  kTorvoDidReceiveLocalNotification,
                                  kTorvoOnOpenURL,
                                  ak::kApplicationDidReceiveMemoryWarningNotification,
                                  ak::kApplicationSignificantTimeChangeNotification,
                                  ak::kApplicationWillChangeStatusBarFrameNotification,
                                  ak::kApplicationWillChangeStatusBarOrientationNotification};

void PostEverything()
{
    for (const char* name : kEveryName)
        ak::NotificationCenter::Default().Post(name, &name);
}
} // namespace

TEST_F(ListenerTest, OnlyImplementedHandlersAreObserved)
{
    std::vector<std::string> log;
    auto one = std::make_shared<LifeCycleListener>();
    one->didEnterBackground = Log(log, "background");
    EXPECT_EQ(RegisterLifeCycleListener(one).size(), 1u);

    auto app = std::make_shared<AppDelegateListener>();
    app->onOpenURL = Log(log, "url");
    app->willTerminate = Log(log, "terminate");
    EXPECT_EQ(RegisterAppDelegateListener(app).size(), 2u);
    // One observer from the first listener plus two from the second.
    EXPECT_EQ(ak::NotificationCenter::Default().ObserverCount(), 3u);

    PostEverything();
    EXPECT_EQ(log, (std::vector<std::string>{"background", "terminate", "url"}));

    // A listener that went away receives nothing.
    log.clear();
    // The registration must not keep the handler active once this last pointer in the test is
    // gone.
    one.reset();
    PostEverything();
    EXPECT_EQ(log, (std::vector<std::string>{"terminate", "url"}));
}

namespace
{
class FrameOnly : public RenderPluginDelegate
{
public:
    int frames = 0, recreated = 0;
    // The mask decides what the array forwards, not which methods are overridden.
    uint32_t RespondsTo() const override { return kOnFrameResolved; }
    void OnFrameResolved() override { ++frames; }
    void OnAfterMainDisplaySurfaceRecreate() override { ++recreated; } // not announced: never called
};

class Full : public RenderPluginDelegate
{
public:
    std::vector<std::string> log;
    Full()
    {
        didBecomeActive = [this](const ak::Notification&) { log.push_back("active"); };
    }
    // 15 sets the low four bits, matching the four messages overridden below.
    uint32_t RespondsTo() const override { return 15; }
    void MainDisplayInited(TorvoDisplaySurfaceBase* s) override
    {
        log.push_back("inited");
        // This class does not set mainDisplaySurface itself, so it leaves that to the base
        // version.
        RenderPluginDelegate::MainDisplayInited(s);
    }
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams*) override { log.push_back("before"); }
    void OnAfterMainDisplaySurfaceRecreate() override { log.push_back("after"); }
    void OnFrameResolved() override { log.push_back("frame"); }
};
} // namespace

TEST_F(ListenerTest, ArrayDelegatePassesEachMessageToTheDelegatesThatImplementIt)
{
    auto array = std::make_shared<RenderPluginArrayDelegate>();
    auto frameOnly = std::make_shared<FrameOnly>();
    auto full = std::make_shared<Full>();
    array->delegateArray = {frameOnly, full};
    // The test only compares this address and never reads through it.
    auto* surface = reinterpret_cast<TorvoDisplaySurfaceBase*>(0x1000);
    array->MainDisplayInited(surface);
    EXPECT_EQ(array->mainDisplaySurface, surface);
    EXPECT_EQ(full->mainDisplaySurface, surface);
    // The delegate did not announce MainDisplayInited, so the array leaves its pointer alone.
    EXPECT_EQ(frameOnly->mainDisplaySurface, nullptr);
    array->OnBeforeMainDisplaySurfaceRecreate(nullptr);
    array->OnAfterMainDisplaySurfaceRecreate();
    array->OnFrameResolved();
    EXPECT_EQ(frameOnly->frames, 1);
    EXPECT_EQ(frameOnly->recreated, 0);

    // The array's own registration observes the five lifecycle notifications; the full delegate registered
    // its own handler too, so activation reaches it twice (through the array and directly).
    PostEverything();
    EXPECT_EQ(full->log,
              (std::vector<std::string>{"inited", "before", "after", "frame", "active", "active"}));
}

TEST_F(ListenerTest, EmptyArrayDelegateStillRegistersItself)
{
    auto array = std::make_shared<RenderPluginArrayDelegate>();
    array->MainDisplayInited(nullptr);
    EXPECT_EQ(ak::NotificationCenter::Default().ObserverCount(), 5u);
    array->OnFrameResolved();
    PostEverything(); // no delegates: nothing happens
}
