#pragma once
// Deep links of the channel: video links ("reelwix/video/V[.../group/G]" and the channel hosts' forms),
// channel links ("//reelwix/group/G/.../channel/C", "%2F" decoded) and ads links ("OpenReelwix/G/C/V"),
// looked up in the content model; and the one video link that waits for the channel service.
// Ids taken from a link reach service paths, so only ids of [A-Za-z0-9._-] other than ".." are handled.
#include "Vortel/modules/lang/Object.h"
#include "reelwix/channel/VideoInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace util
{
class JSON;
}

namespace reelwix
{

class ChannelModel;

struct PendingDeepLink
{
    PendingDeepLink() = default;
    PendingDeepLink(std::string link, int32_t width, int32_t height)
        : link(std::move(link)), width(width), height(height)
    {
    }
    std::string link;
    int32_t width = 0;
    int32_t height = 0;
};

struct ChannelLinkInfo
{
    std::string id;
    std::string groupId;
    std::string title;
    std::string marketingName;
    std::vector<std::string> content;
};

// The pieces of an ads link: piece 1 the group, 2 the channel, 3 the video (missing pieces empty).
struct AdsLink
{
    std::string groupId;
    std::string channelId;
    std::string videoId;
};

class ChannelDeepLinkHandler : public lang::Object
{
public:
    explicit ChannelDeepLinkHandler(ChannelModel* model);
    ~ChannelDeepLinkHandler() override;

    // The model's video of the link, a record of id and group id when the model lacks it, or an empty
    // record for a link of no form, without a group, or with an id that is not handled (that one logs one
    // "Reelwix" ERROR line).
    VideoInfo getVideoInfoFromLink(const std::string& link, bool& promoIosEnabled, bool& promoAndroidEnabled,
                                   int referenceWidth, int referenceHeight) const;
    // A single-video answer read into a record; an empty record (and one "Reelwix" ERROR line) for text
    // that does not parse or read.
    VideoInfo videoInfoFromText(const std::string& groupId, const std::string& text, bool& promoIosEnabled,
                                bool& promoAndroidEnabled, int referenceWidth, int referenceHeight) const;
    ChannelLinkInfo getChannelInfoFromLink(const std::string& link) const;

    void setPendingLink(const PendingDeepLink& link) { m_pendingLink = link; }
    PendingDeepLink getPendingLink() const { return m_pendingLink; }
    bool hasPendingLink() const { return !m_pendingLink.link.empty(); }
    void clearPendingLink() { m_pendingLink = PendingDeepLink(); }

    static void parseVideoLink(const std::string& link, std::string& videoId, std::string& groupId);
    static std::string extractGroupId(const std::string& link);
    static std::string extractChannelId(const std::string& link);
    // Raises util::JSON::BadType for a "content" element that is not a String.
    static ChannelLinkInfo parseChannelInfo(const util::JSON& entry);
    // True for a link that begins with "OpenReelwix", with its pieces; ids that are not handled refuse it.
    static bool parseAdsLink(const std::string& link, AdsLink& out);
    // [A-Za-z0-9._-]+ other than "..".
    static bool isSafeLinkId(const std::string& id);

private:
    PendingDeepLink m_pendingLink;
    ChannelModel* m_model;
};

} // namespace reelwix
