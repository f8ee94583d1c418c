// The messaging node cache under ThreadSanitizer (./dev tsan): services of one process redirected at once
// for different actors, their saves on their own threads; every node ends up in the one cache.
#include "Nimbrel/source/messaging/Messaging.h"
#include "Nimbrel/source/session/LocalStorage.h"
#include "Nimbrel/source/session/Session.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/lang/Uptime.h"
#include "Vortel/modules/net/tests/NetTestSupport.h"
#include "Vortel/modules/util/Json.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using hxn::Message;
using hxn::Messaging;
using Actor = Messaging::ActorHandle;

class MessagingStress : public roadtest::ScratchTest
{
protected:
    void TearDown() override
    {
        // The server outlives the test, so the routes set here are cleared before the base class
        // tears down.
        nettest::server().resetServiceRoutes();
        ScratchTest::TearDown();
    }
};

TEST_F(MessagingStress, ServicesWriteTheNodeCacheAtOnce)
{
    testserver::TestServer& server = nettest::server();
    server.resetServiceRoutes();
    const auto session = roadtest::registeredSession(server.httpsUrl(""));
    ASSERT_TRUE(session);
    std::vector<std::unique_ptr<Messaging>> services;
    // All four share one session, and so one node cache.
    for (int i = 0; i < 4; ++i)
        services.push_back(std::make_unique<Messaging>(session, "messaging"));
    constexpr int kActors = 24;
    for (int i = 0; i < kActors; ++i)
    {
        const std::string actor = "room-" + std::to_string(i);
        // Each actor gets a message to fetch and a node of its own, so a mixed-up entry shows:
        // room-5 belongs to node5 alone.
        server.postMessagingMessage(actor, "c", "x");
        server.setMessagingActorNode(actor, "node" + std::to_string(i));
    }
    // A plain int, so both callbacks must run on the thread that pumps below. Errors count too:
    // the wait ends either way, and the cache decides the result.
    int done = 0;
    // Actors go round the services in turn, six each, so neighbouring saves come from different
    // services.
    for (int i = 0; i < kActors; ++i)
        services[size_t(i) % services.size()]->fetch(
            Actor("room", std::to_string(i)), "", Messaging::Forward, 0,
            [&](const std::vector<Message>&) { ++done; }, [&](Messaging::ErrorCode) { ++done; });
    ASSERT_TRUE(roadtest::pumpUntil(
        [&]
        {
            lang::advanceUptime(100);
            return done == kActors;
        }));
    // Read afresh from storage, not from a service. The keys have no dash: "room5" for room-5. A
    // save that overwrote another's would leave an actor missing.
    const util::JSON nodes = util::JSON::parse(hxn::LocalStorage("corvane_messaging_").getData()).at("nodes");
    for (int i = 0; i < kActors; ++i)
        EXPECT_EQ(nodes.at("room" + std::to_string(i)).getString(), "node" + std::to_string(i)) << i;
}

} // namespace
