#pragma once
// The page-to-native half of the channel's script bridge: the page's messages ("Tazel.Platform.Channel."
// names found as plain substrings, first name of the table wins) and how their arguments are read out of
// the message text. Nothing is unescaped; a missing argument reads as an empty text.
#include "Vortel/modules/util/Json.h"
#include "reelwix/channel/VideoInfo.h"

#include <array>
#include <map>
#include <string>
#include <string_view>

namespace reelwix
{

enum class BridgeMessage
{
    None,
    Ready,
    PlaySound,
    SetViewData,
    OpenVideo,
    LogEvent,
    LogDebug,
    Close,
    AllVideosWatched,
    AllEpisodesWatched,
    SetCurrentChannel,
    OpenVideoV2,
    Share,
    LaunchUrl,
    ShowCredits
};

struct BridgeMessageName
{
    BridgeMessage message;
    std::string_view name;
};

// In matching order: "Tazel.Platform.Channel.openVideo" is not inside "...Channel.v2.openVideo", and
// earlier names win when a message holds several.
inline constexpr std::array<BridgeMessageName, 14> kBridgeMessageNames = {{
    {BridgeMessage::Ready, "Tazel.Platform.Channel.ready"},
    {BridgeMessage::PlaySound, "Tazel.Platform.Channel.playSound"},
    {BridgeMessage::SetViewData, "Tazel.Platform.Channel.setViewData"},
    {BridgeMessage::OpenVideo, "Tazel.Platform.Channel.openVideo"},
    {BridgeMessage::LogEvent, "Tazel.Platform.Channel.logEvent"},
    {BridgeMessage::LogDebug, "Tazel.Platform.Channel.v2.logDebug"},
    {BridgeMessage::Close, "Tazel.Platform.Channel.close"},
    {BridgeMessage::AllVideosWatched, "Tazel.Platform.Channel.allVideosWatched"},
    {BridgeMessage::AllEpisodesWatched, "Tazel.Platform.Channel.allEpisodesWatched"},
    {BridgeMessage::SetCurrentChannel, "Tazel.Platform.Channel.v2.setCurrentChannel"},
    {BridgeMessage::OpenVideoV2, "Tazel.Platform.Channel.v2.openVideo"},
    {BridgeMessage::Share, "Tazel.Platform.Channel.v2.share"},
    {BridgeMessage::LaunchUrl, "Tazel.Platform.Channel.v2.launchURL"},
    {BridgeMessage::ShowCredits, "Tazel.Platform.Channel.showCredits"},
}};

// The first name of the table that occurs in the message; None when none does.
BridgeMessage matchBridgeMessage(std::string_view message);
std::string_view bridgeMessageName(BridgeMessage message);

// name + "(\"" ... last "\"": a text argument, as it stands.
std::string bridgeTextArgument(const std::string& message, BridgeMessage name);
// name + "(" ... last ")": a JSON argument's text.
std::string bridgeJsonArgument(const std::string& message, BridgeMessage name);

// "openVideo": the whole address is the stream address; its query's "id" and "name" give the id and the
// title, and a "noAds" key with any value marks the video as without advertisements.
VideoInfo readBridgeVideoAddress(const std::string& address);
// "logEvent": the String "name" and the String members of the Object "params"; false (and nothing read)
// for a text that does not parse.
bool readBridgeLogEvent(const std::string& argument, std::string& name, std::map<std::string, std::string>& params);
// "v2.setCurrentChannel": the last "/"-separated piece ("channels" is the channel list itself).
std::string lastPathPiece(const std::string& path);

} // namespace reelwix
