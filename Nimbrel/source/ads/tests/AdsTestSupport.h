#pragma once
// Shared by the ads tests against the fake cloud: a registered session, the platform facts the device
// values come from (one main screen, the status bar, the network, the advertising framework), and the
// form fields of the requests the server received.
#include "Nimbrel/source/ads/AdRequester.h"
#include "Nimbrel/source/ads/Config.h"
#include "Nimbrel/source/core/Utils.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/net/tests/NetTestSupport.h"
#include "Vortel/modules/util/Registry.h"
#include "platform/appkit/AdSupport.h"
#include "platform/appkit/UIKit.h"
#include "platform/webview/WebView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace adstest
{

using Route = testserver::TestServer::CloudRoute;
using Answer = testserver::TestServer::CloudAnswer;
using Fields = std::vector<std::pair<std::string, std::string>>;
using roadtest::pumpUntil;

// The platform facts of one test device.
struct DeviceSettings
{
    double boundsWidth = 540, boundsHeight = 960, scale = 2.0;
    int orientation = ak::kOrientationPortrait;
    const char* network = "local"; // TORVO_NET_REACHABILITY: "local" wifi, "carrier" cellular, "bad" unknown
    std::string advertisingId = "AD-ID-1"; // empty: no advertising framework
    bool tracking = true;
};

struct AdFramework : ak::Framework, ak::ASIdentifierManagerClass, ak::ASIdentifierManager
{
    std::string id;
    bool tracking = true;
    ak::FrameworkClass* Class(const std::string& name) override
    {
        return name == "ASIdentifierManager" ? static_cast<ak::ASIdentifierManagerClass*>(this) : nullptr;
    }
    void* Symbol(const std::string&) override { return nullptr; }
    ak::ASIdentifierManager* SharedManager() override { return this; }
    std::string AdvertisingIdentifier() override { return id; }
    bool IsAdvertisingTrackingEnabled() override { return tracking; }
};

inline void applyDeviceSettings(const DeviceSettings& s)
{
    ak::Screen screen;
    screen.boundsSize = {s.boundsWidth, s.boundsHeight};
    screen.scale = s.scale;
    ak::Screen::SetScreens({screen});
    ak::Application::Shared().SetStatusBarOrientation(s.orientation);
    ::setenv("TORVO_NET_REACHABILITY", s.network, 1);
    ::setenv("TORVO_BUNDLE_IDENTIFIER", "com.torvo.adstest", 1);
    if (s.advertisingId.empty())
        ak::InstallFramework(ak::kAdSupportFrameworkPath, nullptr);
    else
    {
        auto framework = std::make_shared<AdFramework>();
        framework->id = s.advertisingId;
        framework->tracking = s.tracking;
        ak::InstallFramework(ak::kAdSupportFrameworkPath, framework);
    }
    hxn::ads::Config::resetDeviceParametersForTests();
}

inline void clearDeviceSettings()
{
    ak::InstallFramework(ak::kAdSupportFrameworkPath, nullptr);
    ::unsetenv("TORVO_NET_REACHABILITY");
    ::unsetenv("TORVO_BUNDLE_IDENTIFIER");
    ak::Application::Shared().SetStatusBarOrientation(ak::kOrientationPortrait);
    hxn::ads::Config::resetDeviceParametersForTests();
    hxn::ads::AdRequester::resetUserAgentHeaderForTests();
}

inline testserver::TestServer& server()
{
    return nettest::server();
}

inline Fields fields(const testserver::Request& request)
{
    return testserver::TestServer::formFields(request);
}

// The field's value, or "<absent>".
inline std::string field(const Fields& f, const std::string& name)
{
    for (const auto& [key, value] : f)
        if (key == name)
            return value;
    return "<absent>";
}

// What every "ad" request of the default test device starts with, through "ia".
inline Fields deviceFields()
{
    return Fields{{"did", hxn::Utils::getDeviceId()}, {"mn", "Apple"}, {"sw", "1080"}, {"sh", "1920"},
                  {"nt", "wifi"},                     {"sdk", "3.5.2"}, {"ia", ""}};
}

// deviceFields followed by the pairs.
inline Fields withDeviceFields(const Fields& rest)
{
    Fields all = deviceFields();
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

inline std::vector<std::string> names(const Fields& f)
{
    std::vector<std::string> out;
    for (const auto& pair : f)
        out.push_back(pair.first);
    return out;
}

// Pumps until the route has received n requests.
inline bool waitForRequests(Route route, size_t n)
{
    return pumpUntil([&] { return server().cloudRequests(route).size() >= n; });
}

// With TORVO_WRITE_CLOUD_CORPUS set to the source root, writes the ads routes' answers of this test (those
// within the fuzz target's 64 KiB) as starting inputs of fuzz_ad_answer.
inline void writeAdsCorpus(const std::string& stem)
{
    std::vector<testserver::TestServer::Answer> small;
    for (const auto& answer : server().answers("/ads/"))
        if (answer.body.size() <= 65536)
            small.push_back(answer);
    roadtest::writeAnswerCorpus(small, "ad_answer", stem);
}

class AdsServerTest : public roadtest::ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        server().resetServiceRoutes();
        server().clearRequests();
        applyDeviceSettings(DeviceSettings{});
        m_session = roadtest::registeredSession(server().httpsUrl(""));
        ASSERT_TRUE(m_session);
    }
    void TearDown() override
    {
        m_session.reset();
        // The waits the service started (a minute after a failure, display intervals) are still queued
        // on the game thread's processor, for nobody now: work them off so that later tests find the
        // queue empty.
        lang::event::EventProcessor::updateDefault(7200.0f);
        lang::event::EventProcessor::updateDefault(0.0f);
        server().releaseStalls();
        server().resetServiceRoutes();
        clearDeviceSettings();
        ScratchTest::TearDown();
    }
    std::shared_ptr<hxn::Session> m_session;
};

} // namespace adstest
