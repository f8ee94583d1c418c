/*
 * Drives hxn::Timer by pumping the default event processor by hand, and builds hxn::IdentityAuth
 * from JSON text. The timer tests count callback runs between calls to pumpSeconds, so simulated
 * time passes without real waiting. The identity tests compare the getters with the parsed text
 * and, for malformed bodies, match the exact message of the exception.
 */
#include "Nimbrel/source/core/IdentitySessionBase.h"
#include "Nimbrel/source/core/Timer.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/util/Json.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>

namespace
{

// Pumps frames of a tenth of a second, as the game's loop would, for about the given time. A queued
// notification runs at the frame after its countdown has run out.
void pumpSeconds(float seconds)
{
    // Adding 0.5 rounds to the nearest whole frame, so 2.8 gives 28 frames even if the product
    // lands just under 28.
    const int frames = int(seconds * 10.0f + 0.5f);
    for (int i = 0; i < frames; ++i)
        lang::event::EventProcessor::updateDefault(0.1f);
    // Zero seconds still needs one update, or a start(0) would never get the pump that delivers
    // it.
    if (frames == 0)
        lang::event::EventProcessor::updateDefault(0.0f);
}

TEST(Timer, RestartStopAndZeroDelay)
{
    int fired = 0;
    hxn::Timer timer;
    timer.setCallback([&] { ++fired; });
    EXPECT_FALSE(timer.isRunning());

    // A second start replaces the first countdown.
    timer.start(5);
    timer.start(3);
    EXPECT_TRUE(timer.isRunning());
    // These 28 frames stay short of the 3 second countdown. The next 6 bring the total to 3.4
    // seconds, which leaves room for the extra delivery frame.
    pumpSeconds(2.8f);
    EXPECT_EQ(fired, 0);
    pumpSeconds(0.6f);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer.isRunning());
    // By now 8.4 seconds have been pumped, beyond the replaced 5 second countdown, so a leftover
    // of it would raise the count to 2.
    pumpSeconds(5.0f);
    EXPECT_EQ(fired, 1);

    // Stopped: the queued notification is still worked off and reaches nobody.
    timer.start(1);
    timer.stop();
    EXPECT_FALSE(timer.isRunning());
    pumpSeconds(2.0f);
    EXPECT_EQ(fired, 1);
    timer.stop(); // idle: nothing changes

    // Zero fires at the next pump, never inside start.
    timer.start(0);
    EXPECT_EQ(fired, 1);
    pumpSeconds(0.0f);
    EXPECT_EQ(fired, 2);
}

TEST(Timer, CallbackSeesAStoppedTimerAndMayRearmIt)
{
    hxn::Timer timer;
    int fired = 0;
    // Starts true so that the false expected below can only come from the callback.
    bool runningInside = true;
    timer.setCallback(
        [&]
        {
            runningInside = timer.isRunning();
            if (++fired < 3)
                timer.start(1);
        });
    timer.start(1);
    pumpSeconds(6.0f);
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(runningInside);
    EXPECT_FALSE(timer.isRunning());

    // No callback set: firing calls nothing.
    hxn::Timer bare;
    bare.start(0);
    pumpSeconds(0.0f);
    EXPECT_FALSE(bare.isRunning());

    // A destroyed running timer fires nothing.
    int late = 0;
    {
        auto doomed = std::make_unique<hxn::Timer>();
        doomed->setCallback([&] { ++late; });
        doomed->start(1);
    }
    pumpSeconds(2.0f);
    EXPECT_EQ(late, 0);
}

TEST(IdentityAuth, ReadsAnIdentityResponse)
{
    // The expiry is computed from the clock somewhere between these two readings, so it must lie
    // from before + 3600 to after + 3600.
    const std::time_t before = std::time(nullptr);
    const hxn::IdentityAuth auth(util::JSON::parse(
        R"({"segments":[3,17],"userAuth":{"accessToken":"acc","refreshToken":"ref","expiresIn":3600},"x":1})"));
    const std::time_t after = std::time(nullptr);
    EXPECT_EQ(auth.getSegments(), "3, 17");
    EXPECT_EQ(auth.getAccessToken(), "acc");
    EXPECT_EQ(auth.getRefreshToken(), "ref");
    EXPECT_GE(auth.getExpiresAt(), before + 3600);
    EXPECT_LE(auth.getExpiresAt(), after + 3600);

    const hxn::IdentityAuth none(util::JSON::parse(
        R"({"segments":[],"userAuth":{"accessToken":"a","refreshToken":"","expiresIn":-5}})"));
    EXPECT_EQ(none.getSegments(), "");
    EXPECT_LE(none.getExpiresAt(), std::time(nullptr));
    // An expiry of 0 passed directly stays 0; the current time is not added to it.
    EXPECT_EQ(hxn::IdentityAuth("a", "r", 0, "").getExpiresAt(), 0);
    EXPECT_EQ(hxn::IdentityAuth().getAccessToken(), "");
}

TEST(IdentityAuth, MissingOrMistypedMembersThrow)
{
    struct Case
    {
        const char* body;
        const char* message;
    };
    // The third body is wrong in both members yet expects the complaint about segments, which
    // fixes the order in which they are checked.
    const Case cases[] = {
        {R"({"userAuth":{"accessToken":"a","refreshToken":"r","expiresIn":1}})",
         "Key \"segments\" not found"},
        {R"({"segments":["3"],"userAuth":{"accessToken":"a","refreshToken":"r","expiresIn":1}})",
         "Expected type: Number, got: String"},
        {R"({"segments":{},"userAuth":{}})", "Expected type: Array, got: Object"},
        {R"({"segments":[1]})", "Key \"userAuth\" not found"},
        {R"({"segments":[1],"userAuth":{"accessToken":1,"refreshToken":"r","expiresIn":1}})",
         "Expected type: String, got: Number"},
        {R"({"segments":[1],"userAuth":{"accessToken":"a","refreshToken":"r"}})",
         "Key \"expiresIn\" not found"},
        {R"({"segments":[1],"userAuth":{"accessToken":"a","refreshToken":"r","expiresIn":"1"}})",
         "Expected type: Number, got: String"},
    };
    for (const Case& c : cases)
    {
        try
        {
            const hxn::IdentityAuth auth{util::JSON::parse(c.body)};
            ADD_FAILURE() << "no exception for " << c.body;
        }
        catch (const util::JSON::JSONException& e)
        {
            EXPECT_EQ(std::string(e.what()), c.message) << c.body;
        }
    }
}

} // namespace
