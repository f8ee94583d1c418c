#pragma once
// A channel view listener that hears nothing, for tests and fuzzing that need only a few of its callbacks.
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "reelwix/channel/ChannelUtils.h"
#include "reelwix/channel/ChannelView.h"

namespace channeltest
{

struct SilentViewListener : reelwix::ChannelViewListener
{
    void onViewOpened(bool) override {}
    void onShowCredits() override {}
    void onViewClosed() override {}
    void onViewData(const util::JSON&) override {}
    void onCurrentChannelChanged(const std::string&) override {}
    void onVideoRequested(const reelwix::VideoInfo&) override {}
    void onVideoStarted(const reelwix::VideoInfo&) override {}
    void onVideoFinished(const reelwix::VideoInfo&, bool, bool, float, float) override {}
    void onQuartileReached(const reelwix::VideoInfo&, const pf::VideoPlayerListener::CuePoint&) override {}
    void onAllVideosWatched() override {}
    void onAllEpisodesWatched() override {}
    void onLogEvent(const std::string&, const std::map<std::string, std::string>&) override {}
    void onPromotionCuePoint(const pf::VideoPlayerListener::CuePoint&,
                             const std::map<std::string, PromoViewParams>&, const std::string&,
                             const std::string&, const std::string&) override
    {
    }
};

// A scratch application-data folder and a session whose server cannot be reached. The channel core sets
// the process-wide sharing base per group; it is put back, since later tests expect the first one.
class UnreachableSessionTest : public roadtest::ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        session = roadtest::makeSession("https://127.0.0.1:9", "token");
        savedSharingBase = reelwix::getSharingBaseUrl();
    }
    void TearDown() override
    {
        session.reset();
        reelwix::setSharingBaseUrl(savedSharingBase);
        ScratchTest::TearDown();
    }

    std::shared_ptr<hxn::Session> session;
    std::string savedSharingBase;
};

} // namespace channeltest
