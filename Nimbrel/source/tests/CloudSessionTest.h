#pragma once
// A service-road test against the shared fake cloud: scratch storage roots, the server's service routes
// reset and its log emptied, and a session that registered a new player; stalls are released and the
// routes reset again afterwards.
#include "Nimbrel/source/session/Session.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/net/tests/NetTestSupport.h"

#include <memory>

namespace roadtest
{

class CloudSessionTest : public ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        server().resetServiceRoutes();
        server().clearRequests();
        session = registeredSession(server().httpsUrl(""));
        ASSERT_TRUE(session);
    }
    void TearDown() override
    {
        session.reset();
        server().releaseStalls();
        server().resetServiceRoutes();
        ScratchTest::TearDown();
    }
    static testserver::TestServer& server() { return nettest::server(); }

    std::shared_ptr<hxn::Session> session;
};

} // namespace roadtest
