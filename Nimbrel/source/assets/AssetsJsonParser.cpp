/*
 * Turns the text of a metadata answer into asset records or a list of failed names, and maps a
 * backend value to an API version. Both readers walk the JSON inside a try block, so malformed
 * text or a missing key ends as one exception with a fixed message, while the detail goes to the
 * log. The refusals thrown while records are read are no JSON exceptions and reach the caller with
 * their own text. One bad record discards the whole answer, and no state is kept between calls.
 */
#include "Nimbrel/source/assets/AssetsJsonParser.h"

#include "Nimbrel/source/core/Exception.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/util/Json.h"

namespace hxn::assets
{

namespace
{
constexpr const char* kSource = "assets/AssetsJsonParser";
} // namespace

std::string backendToApiVersion(int32_t backend)
{
    switch (backend)
    {
    case Assets::SEGMENT_BACKEND_NONE:
        return "1";
    case Assets::SEGMENT_BACKEND_NIGHTJAR:
        return "2";
    case Assets::SEGMENT_BACKEND_KESTREL:
        lang::log::print("Assets", kSource, "backendToApiVersion", __LINE__, lang::log::WARNING,
                         "SEGMENT_BACKEND_KESTREL has been deprecated. Use SEGMENT_BACKEND_NIGHTJAR instead!");
        return "2";
    default:
        lang::log::print("Assets", kSource, "backendToApiVersion", __LINE__, lang::log::ERROR,
                         "Unsupported segment backend: %d", int(backend));
        throw Exception("Unsupported segment backend.");
    }
}

bool isSafeAssetName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The cast matters where char is signed: the byte 0xC3 of a UTF-8 name would be -61 there,
    // compare below 0x20 and be refused as a control byte.
    for (const char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

Assets::InfoMap toAssetInfo(const std::string& body)
{
    try
    {
        const util::JSON answer = util::JSON::parse(body);
        Assets::InfoMap assets;
        for (const util::JSON& element : answer.at("assets").getArray())
        {
            Assets::Info info;
            info.name = element.at("name").getString();
            if (info.name.empty())
                throw Exception("Received empty asset id from server");
            // The name becomes a path in the cache folder: one that could leave it is refused whole.
            if (!isSafeAssetName(info.name))
                throw Exception("Received unsafe asset name from server");
            // A "cdnURL" that is absent or no string, such as the number 1, falls back to "url",
            // which must then be present.
            if (const util::JSON* cdn = element.tryGetString("cdnURL"))
                info.url = cdn->getString();
            else
                info.url = element.at("url").getString();
            if (info.url.empty())
                throw Exception("Received empty asset URL from server");
            info.hash = element.at("hash").getString();
            if (info.hash.empty())
                throw Exception("Received empty hash from server");
            const util::JSON& size = element.at("size");
            size.checkType(util::JSON::Type::Number);
            info.size = size.getInt();
            // The key is copied before the record is moved from, since a pair builds its first
            // member before its second. For a name already in the map emplace changes nothing, so
            // the earlier record stays.
            assets.emplace(info.name, std::move(info));
        }
        return assets;
    }
    catch (const util::JSON::JSONException& e)
    {
        lang::log::print("Assets", kSource, "toAssetInfo", __LINE__, lang::log::INFO,
                         "Caught lang exception while retrieving asset information: %s", e.what());
        throw Exception("Could not parse Asset info response from server");
    }
}

Assets::Names toFailedAssets(const std::string& body)
{
    try
    {
        const util::JSON answer = util::JSON::parse(body);
        Assets::Names failed;
        for (const util::JSON& name : answer.at("failedAssets").getArray())
            failed.push_back(name.getString());
        return failed;
    }
    catch (const util::JSON::JSONException& e)
    {
        lang::log::print("Assets", kSource, "toFailedAssets", __LINE__, lang::log::INFO,
                         "Caught lang exception while retrieving asset information: %s", e.what());
        throw Exception("Could not parse failed Asset info response from server");
    }
}

} // namespace hxn::assets
