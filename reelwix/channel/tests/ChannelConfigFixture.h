#pragma once
// Channel settings over a session configuration that holds given values (none at first), for the tests
// that need a ChannelConfig.
#include "Nimbrel/source/core/Configuration.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/util/Json.h"
#include "reelwix/channel/ChannelConfig.h"

#include <memory>
#include <string>

namespace channeltest
{

class ChannelConfigFixture : public roadtest::ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        session = roadtest::makeSession("https://127.0.0.1:9", "token");
        configuration = std::make_unique<hxn::Configuration>(session);
        use("{}");
        config = std::make_unique<reelwix::ChannelConfig>(configuration.get(), nullptr, nullptr);
    }
    void TearDown() override
    {
        config.reset();
        configuration.reset();
        session.reset();
        ScratchTest::TearDown();
    }
    void use(const std::string& values) { configuration->setConfiguration(util::JSON::parse(values)); }

    std::shared_ptr<hxn::Session> session;
    std::unique_ptr<hxn::Configuration> configuration;
    std::unique_ptr<reelwix::ChannelConfig> config;
};

} // namespace channeltest
