#pragma once
// One video of the channel as read from a content entry.
#include "Vortel/modules/pf/VideoPlayer.h"
#include "reelwix/channel/PromoViewParams.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace reelwix
{

struct VideoInfo
{
    std::string id;
    std::string contentUrl;
    std::string playbackStartUrl;
    std::string playbackProgressUrl;
    std::string category;
    std::string groupId; // the group in which the video was read
    bool started = false; // set once its playback has really started
    bool noAds = false;
    bool shareable = false;
    std::string title;
    std::string marketingName;
    std::string thumbnailUrl;
    std::string sharingDescription;
    std::string sharingUrl;
    std::string ageRating;
    std::vector<pf::VideoPlayerListener::CuePoint> cuePoints; // in document order
    std::map<std::string, PromoViewParams> cuePointMetadata;  // by metadata name
    int32_t length = 0;                                       // milliseconds
};

} // namespace reelwix
