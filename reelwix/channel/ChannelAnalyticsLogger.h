#pragma once
// Turns the channel's happenings into analytics events with fixed names ("Reelwix_" + name) and fixed
// parameter names, handed to lang::analytics::logEvent. Stateless; main thread only.
#include "Vortel/modules/lang/Object.h"

#include <cstdint>
#include <map>
#include <string>

namespace reelwix
{

class ChannelAnalyticsLogger : public lang::Object
{
public:
    using Parameters = std::map<std::string, std::string>;

    ChannelAnalyticsLogger();
    ~ChannelAnalyticsLogger() override;

    void logPageVisited(const std::string& entryPoint, const std::string& groupId);
    void logPageCancel(const std::string& groupId);
    void logVideoFirstTimeStarted(const std::string& videoName, const std::string& groupId);
    void logVideoFirstTimeCompleted(const std::string& videoName, const std::string& groupId);
    void logVideoViewedDaily(const std::string& videoName, const std::string& groupId);
    // The numbers are written in the shortest general form ("%g", six significant digits).
    void logVideoViewed(const std::string& videoName, int32_t watchedSeconds, const std::string& groupId,
                        float watchedFraction);
    void logAllEpisodesViewed(const std::string& groupId);
    void logAllVideosViewed(const std::string& groupId);
    void logVideoAdSkipped(const std::string& groupId, const std::string& channelId, const std::string& videoName,
                           const std::string& reason);
    // The front end's own events, as they come; an empty name sends nothing.
    void logEvent(const std::string& name, const Parameters& parameters);
    void logPlayingVideoFromDeepLinking(const std::string& videoId, const std::string& videoName,
                                        bool channelViewOpened, const std::string& groupId);
    void logChannelLoadingTime(const std::string& loadingTime, const std::string& channelId,
                               const std::string& groupId);
    void logVideoPlayStartTime(const std::string& startTime, const std::string& videoId,
                               const std::string& videoName, const std::string& groupId);
    void logTargetChannelChange(const std::string& channelId, const std::string& groupId);
};

} // namespace reelwix
