#pragma once
// The texts every channel source file shares: cue-point types, log tag, content paths, link markers,
// playback event names, the brand key segments and the addresses of the maker's services. One header, so
// that the configuration, the requests, the model and the link handler agree on each value.
#include <string_view>

namespace reelwix
{

inline constexpr std::string_view kCuePointQuartile = "quartile";
inline constexpr std::string_view kCuePointPromotion = "promotion";
inline constexpr std::string_view kCuePointMidroll = "midroll";
inline constexpr std::string_view kCuePointMainView = "mainView";
// Reported to the web front end as "platformVersion".
inline constexpr std::string_view kPlatformVersion = "3.1";
// The time stamp the model gives for one it does not have: 2015-01-01 00:00:00 UTC.
inline constexpr std::string_view kDefaultTimestamp = "1420070400";
inline constexpr std::string_view kEntryPointParameter = "entry_point";
inline constexpr const char* kLogTag = "Reelwix";

inline constexpr std::string_view kContentPath = "content/videos";
inline constexpr std::string_view kGroupContentSuffix = "/videos";
inline constexpr std::string_view kSecondBrandContentPath = "gaming/videos";
inline constexpr std::string_view kNewContentPath = "content/videos/new";
inline constexpr std::string_view kNewGroupContentSuffix = "/videos/new";

inline constexpr std::string_view kChannelLinkMarker = "//reelwix/group/";
inline constexpr std::string_view kChannelLinkChannelPiece = "/channel/";
inline constexpr std::string_view kAdsLinkPrefix = "OpenReelwix";

inline constexpr std::string_view kEventStart = "START";
inline constexpr std::string_view kEventQ25 = "Q25";
inline constexpr std::string_view kEventQ50 = "Q50";
inline constexpr std::string_view kEventQ75 = "Q75";
inline constexpr std::string_view kEventEnd = "END";

// The main brand's group id: the default of "channel.default.groupId" and "channel.reelwix.groupId".
inline constexpr std::string_view kMainGroupId = "reelwix";

// Brand key segments: keys of the second and third brand read "channel." + segment + "." + suffix.
inline constexpr std::string_view kSecondBrandSegment = "gaming";
inline constexpr std::string_view kThirdBrandSegment = "family";

// The maker's cloud services (ends with "/") and the channel's web site (no trailing "/").
inline constexpr std::string_view kCloudServicesBaseUrl = "https://cloud.tazel.net/";
inline constexpr std::string_view kChannelWebsiteUrl = "https://channel.tazel.net";
// The hosts of the two addresses above, for the video-link forms that carry them.
inline constexpr std::string_view kCloudServicesHost = "cloud.tazel.net";
inline constexpr std::string_view kChannelWebsiteHost = "channel.tazel.net";
// "." + the domain of the cloud services + "/": what precedes the service name in a playback address.
inline constexpr std::string_view kServiceDomainMarker = ".tazel.net/";

// The sharing base address before the configuration gives one (note "1.2.1", where the configured
// default of "channel.sharing_url" has "1.2").
inline constexpr std::string_view kInitialSharingPath = "channel/1.2.1/social/metadata/";
inline constexpr std::string_view kSharingPath = "channel/1.2/social/metadata/";
inline constexpr std::string_view kFrontPath = "channelfront/1.2/cinemaPanel";

} // namespace reelwix
