// The game's channel object over a session whose server cannot be reached: the results of the last open's
// callback, links opened before any open, the watch history kept in "channel.data" (saved when the
// application is paused and on the way out, read back by the next channel, unreadable or damaged files),
// and a channel the game destroys inside its own result callback.
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/Services.h"
#include "Nimbrel/source/session/LocalStorage.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/io/FileSystem.h"
#include "Vortel/modules/io/StorageRoots.h"
#include "Vortel/modules/lang/Log.h"
#include "reelwix/channel/Channel.h"
#include "reelwix/channel/ChannelConstants.h"
#include "reelwix/channel/ChannelModel.h"
#include "reelwix/channel/tests/ChannelViewTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

using hxn::Channel;

class ChannelFacadeTest : public channeltest::UnreachableSessionTest
{
protected:
    void TearDown() override
    {
        channel.reset();
        UnreachableSessionTest::TearDown();
    }
    Channel::LoadCallback recordInto(std::vector<int>& into)
    {
        return [&into](const Channel::LoadResult& result) { into.push_back(result); };
    }
    static std::string stored()
    {
        return hxn::LocalStorage("channel.data").getData();
    }
    static void store(const std::string& text)
    {
        hxn::LocalStorage storage("channel.data");
        storage.setData(text);
        storage.save();
    }
    // Pauses the application on each pump until the channel has read its saved data and written it back.
    bool pauseUntilSaved()
    {
        return roadtest::pumpUntil(
            [&]
            {
                hxn::Services::dispatchBackgroundEvent();
                return io::AppDataFileSystem::exists("channel.data") && !stored().empty();
            });
    }

    std::unique_ptr<Channel> channel;
};

TEST_F(ChannelFacadeTest, ANullSessionIsRefusedAndLeavesNothingBehind)
{
    try
    {
        Channel refused(nullptr, "client");
        FAIL() << "constructed without a session";
    }
    catch (const hxn::Exception& e)
    {
        EXPECT_STREQ("ChannelCore: Identity is null.", e.what());
    }
    // No subscription of the refused channel is left to hear the application's events.
    hxn::Services::dispatchBackgroundEvent();
    hxn::Services::dispatchGlobalEvent();
    hxn::Services::pumpUntil([] { return false; }, 50);
}

TEST_F(ChannelFacadeTest, ResultsGoToTheCallbackOfTheLastOpen)
{
    channel = std::make_unique<Channel>(session, "client");
    std::vector<int> first;
    std::vector<int> second;
    channel->open(Channel::Params(), recordInto(first));
    channel->open(Channel::Params(), recordInto(second));
    EXPECT_TRUE(second.empty()); // not inside the call
    ASSERT_TRUE(roadtest::pumpUntil([&] { return second.size() >= 2; }));
    EXPECT_EQ((std::vector<int>{Channel::FAILED, Channel::FAILED}), second);
    EXPECT_TRUE(first.empty());
    EXPECT_FALSE(channel->isOpen());
    EXPECT_FALSE(channel->close()); // not loading: nothing to cancel
}

TEST_F(ChannelFacadeTest, ALinkBeforeAnyOpenReportsNothing)
{
    channel = std::make_unique<Channel>(session);
    channel->setClientId("client");
    channel->setAudioCallback([](const Channel::AudioAction&, const std::string&, const std::string&) {});
    channel->openLink("myapp://reelwix/video/clip1/group/reelwix", 640, 480);
    channel->onBackPressed();
    lang::advanceUptime(1000);
    hxn::Services::pumpUntil([] { return false; }, 300);
    EXPECT_FALSE(channel->isOpen());
    // A later open hears its own result only.
    std::vector<int> results;
    channel->open(Channel::Params(), recordInto(results));
    ASSERT_TRUE(roadtest::pumpUntil([&] { return !results.empty(); }));
    EXPECT_EQ(std::vector<int>{Channel::FAILED}, results);
}

TEST_F(ChannelFacadeTest, TheSavedDataIsReadBackAndSavedWhenPausedAndOnTheWayOut)
{
    // The model keeps the saved document and writes it compactly: a spaced text comes back without spaces
    // only when it was read.
    store(R"({ "reelwix" : { "watched" : { "clip1" : 1 } } })");
    channel = std::make_unique<Channel>(session, "client");
    ASSERT_TRUE(roadtest::pumpUntil(
        [&]
        {
            hxn::Services::dispatchBackgroundEvent();
            return stored() == R"({"reelwix":{"watched":{"clip1":1}}})";
        }));
    // Resumed, then let go: the history is written once more and a new channel starts from it.
    hxn::Services::dispatchGlobalEvent();
    store("");
    channel.reset();
    EXPECT_EQ(R"({"reelwix":{"watched":{"clip1":1}}})", stored());
    channel = std::make_unique<Channel>(session, "client");
    ASSERT_TRUE(pauseUntilSaved());
    EXPECT_EQ(R"({"reelwix":{"watched":{"clip1":1}}})", stored());
    // A channel that is gone hears no more of the application's events.
    channel.reset();
    hxn::Services::dispatchBackgroundEvent();
    hxn::Services::dispatchGlobalEvent();
}

TEST_F(ChannelFacadeTest, DamagedOrUnreadableSavedDataStartsEmptyWithOneLogLine)
{
    struct Case
    {
        const char* name;
        bool unreadable; // a folder in place of the file: it cannot be read, and nothing is saved over it
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"not JSON", false, "{\"reelwix\": ", "ChannelModel: the saved data is damaged; starting empty."},
        {"not an object", false, "[1, 2]", "ChannelModel: the saved data is damaged; starting empty."},
        {"unreadable", true, "", "Channel: the saved data could not be read; starting empty."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = io::getAppDataRoot() + "/channel.data";
        std::filesystem::remove_all(path);
        if (c.unreadable)
            ASSERT_EQ(0, ::mkdir(path.c_str(), 0777));
        else
            store(c.text);
        roadtest::LogRecorder log;
        channel = std::make_unique<Channel>(session, "client");
        // The saved data is read when the channel has initialised, on a later pump.
        ASSERT_TRUE(roadtest::pumpUntil([&] { return log.has(reelwix::kLogTag, c.message); }));
        std::vector<int> results;
        channel->open(Channel::Params(), recordInto(results));
        ASSERT_TRUE(roadtest::pumpUntil([&] { return !results.empty(); }));
        // The channel works as with no saved data.
        EXPECT_EQ(std::vector<int>{Channel::FAILED}, results);
        hxn::Services::dispatchBackgroundEvent();
        channel.reset();
        int lines = 0;
        for (const roadtest::LogRecorder::Entry& e : log.entries())
            lines += e.tag == reelwix::kLogTag && e.message.find("saved data") != std::string::npos;
        EXPECT_EQ(1, lines);
        struct stat info = {};
        ASSERT_EQ(0, ::stat(path.c_str(), &info));
        if (c.unreadable)
            EXPECT_TRUE(S_ISDIR(info.st_mode)); // left as it was
        else
            EXPECT_EQ(reelwix::ChannelModel("").toString(), stored()); // the empty model replaced the damaged text
    }
}

TEST_F(ChannelFacadeTest, AGameThatDestroysTheChannelInsideItsCallback)
{
    channel = std::make_unique<Channel>(session, "client");
    ASSERT_TRUE(pauseUntilSaved()); // initialised
    store("");
    std::vector<int> results;
    channel->open(Channel::Params(),
                  [&](const Channel::LoadResult& result)
                  {
                      // The callback itself belongs to the channel being destroyed, and still uses its
                      // captures afterwards.
                      channel.reset();
                      results.push_back(result);
                  });
    ASSERT_TRUE(roadtest::pumpUntil([&] { return !results.empty(); }));
    EXPECT_EQ(std::vector<int>{Channel::FAILED}, results);
    EXPECT_EQ(nullptr, channel.get());
    lang::advanceUptime(1000);
    hxn::Services::pumpUntil([] { return false; }, 100);
    EXPECT_EQ(1u, results.size());
    EXPECT_EQ(reelwix::ChannelModel("").toString(), stored()); // saved on the way out
}

} // namespace
