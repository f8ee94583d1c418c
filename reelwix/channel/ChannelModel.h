#pragma once
// The channel's persistent state as one JSON document: per group its last content document, the count
// and times of new videos and the watched videos, plus every watched video across groups; and, in memory
// only, the countdown of videos to the next video advertisement. Main thread only.
#include "Vortel/modules/lang/Object.h"
#include "Vortel/modules/util/Json.h"
#include "reelwix/channel/VideoInfo.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace reelwix
{

// Reads a video entry into a record. promotionsEnabled is read at each promotion cue point. Raises the
// JSON type errors of a "length" that is not a Number, a last "categories" entry that is not a String,
// and cue points or metadata members of the wrong type.
VideoInfo parseVideoInfo(const std::string& groupId, const util::JSON& entry, const bool& promotionsEnabled,
                         int referenceWidth, int referenceHeight);

class ChannelModel : public lang::Object
{
public:
    using WatchedVideo = std::pair<std::string, util::JSON>;

    // Text that is not JSON, or JSON that is not an object, gives an empty document.
    explicit ChannelModel(const std::string& savedText);
    ~ChannelModel() override;

    std::string toString() const;

    // Stores the parsed text as the group's content, stamped; false (nothing stored, one "Reelwix" ERROR
    // line) when the text does not parse, its "content" is not an array or the group id is refused.
    bool setGroupContent(const std::string& groupId, const std::string& contentText, const std::string& timestamp);
    util::JSON getGroupContent(const std::string& groupId) const;
    std::vector<util::JSON> getVideos(const std::string& groupId) const;
    std::vector<util::JSON> getCategories(const std::string& groupId) const;
    util::JSON findVideo(const std::string& groupId, const std::string& videoId) const;
    util::JSON findCategory(const std::string& groupId, const std::string& categoryId) const;
    std::string getLastContentUpdateTimestamp(const std::string& groupId) const;

    void setNewVideosCount(const std::string& groupId, int32_t count, bool stamp);
    int32_t getNewVideosCount(const std::string& groupId) const;
    bool hasNewVideosEntry(const std::string& groupId) const;
    void setLastOpenedTimestamp(const std::string& groupId, const std::string& timestamp);
    std::string getLastOpenedTimestamp(const std::string& groupId) const;

    // Marks the video watched now; firstToday tells whether no video was marked earlier this local day.
    void markVideoWatched(const std::string& groupId, const std::string& videoId, bool& firstToday);
    void markVideoWatched(const std::string& groupId, const std::string& videoId, bool& firstToday, int64_t now);
    bool isVideoWatched(const std::string& groupId, const VideoInfo& video) const;
    std::vector<WatchedVideo> getWatchedVideos(const std::string& groupId) const;
    bool hasWatchedVideos(const std::string& groupId) const;
    // (video id, group id) pairs; for an empty group id every group's, raising the JSON error of an entry
    // without a String "groupId".
    std::vector<std::pair<std::string, std::string>> getWatchedVideoList(const std::string& groupId) const;

    void setAdsRatio(int32_t ratio);
    int32_t getAdsCountdown() const { return m_adsCountdown; }
    void countDownAds();

    // Group ids the model can hold: not empty and not one of the document's own members.
    static bool isUsableGroupId(const std::string& groupId);

private:
    const util::JSON* group(const std::string& groupId) const;
    util::JSON& ensureGroupMember(const std::string& groupId, const char* member);

    util::JSON m_document;
    int32_t m_adsCountdown = 1;
    int32_t m_adsRatio = 1;
};

} // namespace reelwix
