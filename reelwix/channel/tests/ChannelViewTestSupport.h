#pragma once
// A channel view listener that hears nothing, for tests and fuzzing that need only a few of its callbacks.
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

} // namespace channeltest
