/*
 * Turns each happening in the channel into one analytics event, built from a fixed name and a map
 * of text parameters and sent through sendChannelEvent. The front end's own events take a separate
 * way through logEvent, with the name and parameters they came with. Nothing is remembered between
 * calls, so when and how often an event is sent is up to the caller.
 */
#include "reelwix/channel/ChannelAnalyticsLogger.h"

#include "Vortel/modules/lang/Analytics.h"
#include "Vortel/modules/lang/Format.h"
#include "reelwix/channel/ChannelConstants.h"

namespace reelwix
{

namespace
{

// These keys are sent exactly as spelled, capital letter included; a change here renames the
// parameter in every event that uses it.
constexpr const char* kGroupParameter = "group_Id";
constexpr const char* kVideoNameParameter = "video_name";
constexpr const char* kChannelParameter = "channel_id";

// Parameters are text only, so numbers are converted here: 90 becomes "90" and 0.5 becomes "0.5".
// Beyond six significant digits the value is rounded, so 1234567 loses its last digit.
std::string analyticsNumber(double value)
{
    return lang::format(lang::Format("{0}", value));
}

// The order of the pairs in the callers' lists has no effect, because std::map sorts them by key.
void sendChannelEvent(const char* name, const ChannelAnalyticsLogger::Parameters& parameters)
{
    lang::analytics::logEvent(name, parameters);
}

} // namespace

ChannelAnalyticsLogger::ChannelAnalyticsLogger() = default;
ChannelAnalyticsLogger::~ChannelAnalyticsLogger() = default;

void ChannelAnalyticsLogger::logPageVisited(const std::string& entryPoint, const std::string& groupId)
{
    sendChannelEvent("Reelwix_page_visited", {{std::string(kEntryPointParameter), entryPoint}, {kGroupParameter, groupId}});
}

void ChannelAnalyticsLogger::logPageCancel(const std::string& groupId)
{
    sendChannelEvent("Reelwix_page_cancel", {{kGroupParameter, groupId}});
}

// Whether this is the first start is not checked here: two calls send two events. The same holds
// for the completed, daily and all-viewed events below.
void ChannelAnalyticsLogger::logVideoFirstTimeStarted(const std::string& videoName, const std::string& groupId)
{
    sendChannelEvent("Reelwix_video_first_time_started", {{kGroupParameter, groupId}, {kVideoNameParameter, videoName}});
}

void ChannelAnalyticsLogger::logVideoFirstTimeCompleted(const std::string& videoName, const std::string& groupId)
{
    sendChannelEvent("Reelwix_video_first_time_completed",
                     {{kGroupParameter, groupId}, {kVideoNameParameter, videoName}});
}

void ChannelAnalyticsLogger::logVideoViewedDaily(const std::string& videoName, const std::string& groupId)
{
    sendChannelEvent("Reelwix_video_viewed_daily", {{kGroupParameter, groupId}, {kVideoNameParameter, videoName}});
}

// Neither number is scaled or limited: a fraction of 0.75 goes out as "0.75", and 90 seconds as
// "90".
void ChannelAnalyticsLogger::logVideoViewed(const std::string& videoName, int32_t watchedSeconds,
                                            const std::string& groupId, float watchedFraction)
{
    sendChannelEvent("Reelwix_video_viewed", {{kGroupParameter, groupId},
                                              {kVideoNameParameter, videoName},
                                              {"watched_length_%", analyticsNumber(double(watchedFraction))},
                                              {"watched_length_sec", analyticsNumber(double(watchedSeconds))}});
}

void ChannelAnalyticsLogger::logAllEpisodesViewed(const std::string& groupId)
{
    sendChannelEvent("Reelwix_all_episodes_viewed", {{kGroupParameter, groupId}});
}

void ChannelAnalyticsLogger::logAllVideosViewed(const std::string& groupId)
{
    sendChannelEvent("Reelwix_all_videos_viewed", {{kGroupParameter, groupId}});
}

// Takes the group before the channel, while logChannelLoadingTime and logTargetChannelChange take
// the channel first. All are strings, so the compiler does not notice a swap. The reason is one of
// the kSkipReason texts that ChannelAdsPolicy sets.
void ChannelAnalyticsLogger::logVideoAdSkipped(const std::string& groupId, const std::string& channelId,
                                               const std::string& videoName, const std::string& reason)
{
    sendChannelEvent("Reelwix_video_ad_skipped", {{kChannelParameter, channelId},
                                                  {kGroupParameter, groupId},
                                                  {"reason", reason},
                                                  {kVideoNameParameter, videoName}});
}

// The name is sent without the "Reelwix_" prefix being added, so such an event carries it only if
// the front end wrote it.
void ChannelAnalyticsLogger::logEvent(const std::string& name, const Parameters& parameters)
{
    if (!name.empty())
        lang::analytics::logEvent(name, parameters);
}

// The flag is written as the word "true" or "false", since the map holds only strings. The id
// comes before the name in the arguments.
void ChannelAnalyticsLogger::logPlayingVideoFromDeepLinking(const std::string& videoId, const std::string& videoName,
                                                            bool channelViewOpened, const std::string& groupId)
{
    sendChannelEvent("Reelwix_playing_video_from_deep_linking",
                     {{kGroupParameter, groupId},
                      {"is_channel_view_opened", channelViewOpened ? "true" : "false"},
                      {"video_id", videoId},
                      {kVideoNameParameter, videoName}});
}

// The time arrives as finished text, so its unit and format are the caller's choice. Its key has a
// space where other keys have an underscore, and must stay that way to match events already sent.
void ChannelAnalyticsLogger::logChannelLoadingTime(const std::string& loadingTime, const std::string& channelId,
                                                   const std::string& groupId)
{
    sendChannelEvent("Reelwix_channel_loading_time",
                     {{kChannelParameter, channelId}, {kGroupParameter, groupId}, {"loading time", loadingTime}});
}

// As with the loading time, the text is passed on unchanged under a key with a space.
void ChannelAnalyticsLogger::logVideoPlayStartTime(const std::string& startTime, const std::string& videoId,
                                                   const std::string& videoName, const std::string& groupId)
{
    sendChannelEvent("Reelwix_video_play_start_time", {{kGroupParameter, groupId},
                                                       {"start time", startTime},
                                                       {"video_id", videoId},
                                                       {kVideoNameParameter, videoName}});
}

void ChannelAnalyticsLogger::logTargetChannelChange(const std::string& channelId, const std::string& groupId)
{
    sendChannelEvent("Reelwix_target_channel_change", {{kChannelParameter, channelId}, {kGroupParameter, groupId}});
}

} // namespace reelwix
