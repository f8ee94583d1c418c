#pragma once
// Shared by the adapter tables: a headless platform with a game window and its root controller, a
// listener object that records the adapter's reports, error lines as they are logged, and time passing
// on both clocks (the platform's for the network libraries, the event processor's for the timers).
#include "Nimbrel/source/ads/platform/AdsSdkInterface.h"
#include "Nimbrel/source/ads/platform/AdsSdkRegistry.h"
#include "Nimbrel/source/ads/platform/AdsSdkValues.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Nimbrel/source/ads/tests/AdsScreenTest.h"
#include "Vortel/modules/lang/Log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace adnettest
{

struct Reports : hxn::ads::AdsSdkInterfaceDelegate
{
    void onAdReady(bool r) override { calls.push_back(r ? "ready" : "not ready"); }
    void onAdShown() override { calls.push_back("shown"); }
    void onAdHidden(bool c) override { calls.push_back(c ? "hidden completed" : "hidden"); }
    void onClick() override { calls.push_back("click"); }
    void onAdSizeChanged(int w, int h) override
    {
        calls.push_back("size " + std::to_string(w) + "x" + std::to_string(h));
    }
    void onCachingRequest(const std::string& url, const std::string&) override
    {
        calls.push_back("cache " + url);
    }
    void onUrlOpenRequest(const std::string& url) override { calls.push_back("open " + url); }
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }
    std::vector<std::string> calls;
};

struct ErrorLines : lang::log::Listener
{
    ErrorLines() { lang::log::addListener(this); }
    ~ErrorLines() override { lang::log::removeListener(this); }
    void onRecord(const lang::log::Record& r) override
    {
        if (r.level == lang::log::ERROR)
            lines.push_back(r.tag + ": " + r.message);
    }
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }
    std::vector<std::string> lines;
};

class AdNetworkTest : public adstest::AdsScreenTest
{
protected:
    AdNetworkTest() : AdsScreenTest({1024, 768}) {}
    void TearDown() override
    {
        lang::event::EventProcessor::updateDefault(7200.0f);
        lang::event::EventProcessor::updateDefault(0.0f);
        AdsScreenTest::TearDown();
    }
    // The adapter the network's factory builds for the type, with the recorder as its listener object.
    std::shared_ptr<hxn::ads::AdsSdkInterface> adapter(const char* className, int adType)
    {
        hxn::ads::AdsSdkFactory factory = hxn::ads::AdsSdkRegistry::find(className);
        EXPECT_NE(factory, nullptr) << className;
        auto made = factory ? factory(adType) : nullptr;
        if (made)
            made->setDelegate(&reports);
        return made;
    }
    // Platform seconds (the libraries' answers, animations) and event-processor seconds (timers).
    void pass(double seconds)
    {
        m_backend->AdvanceTime(seconds);
        m_backend->Turn();
        lang::event::EventProcessor::updateDefault(float(seconds));
        lang::event::EventProcessor::updateDefault(0.0f);
    }
    ak::ViewController* root() const { return m_root.get(); }

    Reports reports;
    ErrorLines errors;
};

} // namespace adnettest
