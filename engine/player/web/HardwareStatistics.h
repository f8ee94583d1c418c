#pragma once
// The pieces of the once-per-installation hardware-statistics report that are plain text work: the
// escaping of query values, the graphics version without its driver text, the report digest and the
// cloud user identifier kept in the analytics folders.
#include <string>

namespace HardwareStatistics
{
// The 28-character text mixed into the digest; the receiving service knows it too.
inline constexpr const char* kReportDigestText = "TorvoHWStats-7c2e9a41-5b08d3";
static_assert(std::char_traits<char>::length(kReportDigestText) == 28);

// A query value for application/x-www-form-urlencoded: a space becomes "+"; control bytes, bytes above
// 0x7E and the sixteen characters @ & ; : < > = ? " ' / \ ! # % + become "%" and two lowercase hex digits.
std::string EscapeQueryValue(const std::string& text);
// The version text without the driver text and the one character before it, when the driver text is not
// empty, not longer than the version and first occurs at position 2 or later; otherwise the version.
std::string RemoveDriverFromVersion(const std::string& version, const std::string& driver);
// MD5 over the digest text and the six values concatenated unescaped, as 32 lowercase hex digits.
std::string ReportDigest(const std::string& vendorId, const std::string& os, const std::string& cpu,
                         const std::string& gfxName, const std::string& gfxVendor,
                         const std::string& gfxVersion);
} // namespace HardwareStatistics

namespace Analytics
{
// The identifier after the first "\"userid\":\"" up to the next double quote; empty without either.
std::string ParseUserIdFromValues(const std::string& text);
// The identifier in the "values" file of "<base>/Torvo/<project>/Analytics", else of
// "<base>/Torvo/<project>/Cloud/Analytics"; empty when neither can be read or holds one.
std::string ReadUserIdFromDataFolder(const std::string& base, const std::string& project);
} // namespace Analytics
