#include "engine/player/web/HardwareStatistics.h"

#include <cstring>
#include <openssl/evp.h>

#include "engine/core/utilities/Format.h"
#include "engine/files/FileOperations.h"

namespace HardwareStatistics
{
std::string EscapeQueryValue(const std::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    static const char kReserved[] = "@&;:<>=?\"'/\\!#%+";
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte == ' ')
            out += '+';
        else if (byte < 0x20 || byte > 0x7E || std::strchr(kReserved, c) != nullptr)
        {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
        else
            out += c;
    }
    return out;
}

std::string RemoveDriverFromVersion(const std::string& version, const std::string& driver)
{
    if (driver.empty() || driver.size() > version.size())
        return version;
    const size_t at = version.find(driver);
    if (at == std::string::npos || at < 2)
        return version;
    std::string out = version;
    out.erase(at - 1, driver.size() + 1);
    return out;
}

std::string ReportDigest(const std::string& vendorId, const std::string& os, const std::string& cpu,
                         const std::string& gfxName, const std::string& gfxVendor,
                         const std::string& gfxVersion)
{
    const std::string text =
        std::string(kReportDigestText) + vendorId + os + cpu + gfxName + gfxVendor + gfxVersion;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1)
        return std::string();
    return BytesToHex(digest, length);
}
} // namespace HardwareStatistics

namespace Analytics
{
std::string ParseUserIdFromValues(const std::string& text)
{
    static const char kMarker[] = "\"userid\":\"";
    const size_t marker = text.find(kMarker);
    if (marker == std::string::npos)
        return std::string();
    const size_t begin = marker + sizeof kMarker - 1;
    const size_t end = text.find('"', begin);
    if (end == std::string::npos)
        return std::string();
    return text.substr(begin, end - begin);
}

std::string ReadUserIdFromDataFolder(const std::string& base, const std::string& project)
{
    const std::string folders[] = {base + "/Torvo/" + project + "/Analytics",
                                   base + "/Torvo/" + project + "/Cloud/Analytics"};
    for (const std::string& folder : folders)
    {
        std::string text;
        if (ReadWholeFile(text, (folder + "/values").c_str()))
            return ParseUserIdFromValues(text);
    }
    return std::string();
}
} // namespace Analytics
