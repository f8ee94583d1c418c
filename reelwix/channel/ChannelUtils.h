#pragma once
// The channel's small shared functions: time stamps as text, number parsing, the calendar-day test, the
// default sharing address of a video, and address and text operations.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace reelwix
{

struct VideoInfo;

// Decimal seconds since 1970.
std::string formatTimestamp(int64_t seconds);
// The leading decimal integer (blanks, an optional sign, digits); 0 without one.
int64_t parseLong(const std::string& text);
int32_t parseInt(const std::string& text);
// The number as lang::format's "{0}" writes it (C "%g"): plain digits below a million, so the common
// screen sizes skip the template renderer.
std::string formatNumber(int32_t value);
// The same text, written in digits when it fits there (below a million), else held by spill.
std::string_view formatNumber(int32_t value, char (&digits)[16], std::string& spill);
// Both times fall on one calendar day of the local time zone.
bool isSameDay(int64_t first, int64_t second);

// The process-wide base of built sharing addresses; the core replaces it per group.
std::string getSharingBaseUrl();
void setSharingBaseUrl(const std::string& url);
// sharingBaseUrl + "reelwix/video/" + video id + "/group/" + group id.
std::string buildSharingUrl(const std::string& groupId, const std::string& videoId);
std::string buildSharingUrl(const std::string& groupId, const VideoInfo& video);
// Adds "?" + query to the stream address, or "&" + query when it already has a "?".
void appendContentUrlQuery(VideoInfo& video, const std::string& query);
// The key=value pairs of the one query of an address with exactly one "?", as they stand.
void parseQueryParameters(const std::string& address, std::map<std::string, std::string>& parameters);
// The text between the first prefix and the last end character; empty when they do not enclose one.
std::string textBetween(const std::string& text, const std::string& prefix, char end);
// Replaces every occurrence, never searching a replacement again; an empty search changes nothing.
std::string& replaceAll(std::string& text, std::string_view search, std::string_view replacement);

} // namespace reelwix
