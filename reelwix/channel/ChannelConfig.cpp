/*
 * Reads the channel's settings as text from the session's configuration service and turns them
 * into strings, flags and clamped numbers. The accessors funnel into getValueFor, so a setting is
 * fetched afresh on each call; what stays in the object is the settings record, behind its mutex,
 * and the default group id. Questions about a group first map its id to a brand with brandOf, then
 * build that brand's key with brandSettingKey and read it. The constructor starts the one
 * asynchronous read made here, and until that is answered getDefaultGroupId gives an empty text.
 */
#include "reelwix/channel/ChannelConfig.h"

#include "Nimbrel/source/core/Configuration.h"
#include "Nimbrel/source/core/Utils.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/pf/Device.h"
#include "reelwix/channel/ChannelConstants.h"
#include "reelwix/channel/ChannelUtils.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>

namespace reelwix
{

namespace
{

constexpr const char* kFetchFailed = "Failed to fetch configuration information for key %s, using default value %s";

// The caller passes its own name because __LINE__ here is this helper's line: the function text is
// what tells the failing paths apart in the log.
void logFetchFailed(const char* function, const std::string& key, const std::string& defaultValue)
{
    lang::log::print(kLogTag, __FILE__, function, __LINE__, lang::log::ERROR, kFetchFailed, key.c_str(),
                     defaultValue.c_str());
}

// Joins without adding a separator: the base address ends with "/", so a path given here must not
// begin with one.
std::string cloudAddress(std::string_view path)
{
    return std::string(kCloudServicesBaseUrl) + std::string(path);
}

} // namespace

// For example brandKey("gaming", "enabled") gives "channel.gaming.enabled".
std::string ChannelConfig::brandKey(std::string_view segment, std::string_view suffix)
{
    return "channel." + std::string(segment) + "." + std::string(suffix);
}

// The int behind m_life is never read; only its lifetime counts, since pending answers hold a weak
// pointer to it. If either callable is missing, the default group id is not read and stays empty.
ChannelConfig::ChannelConfig(hxn::Configuration* configuration, ReadyCallback onReady, ErrorCallback onError)
    : m_configuration(configuration), m_life(std::make_shared<int>(0))
{
    if (onReady && onError)
        getValueAsync("channel.default.groupId", std::string(kMainGroupId), m_defaultGroupId, std::move(onReady),
                      std::move(onError));
}

ChannelConfig::~ChannelConfig() = default;

// A missing service is thrown into the same catch as a failed fetch, so both are logged and give
// the default. A value that is merely empty also gives the default, but without a log line.
std::string ChannelConfig::getValueFor(const std::string& key, const std::string& defaultValue) const
{
    try
    {
        if (m_configuration == nullptr)
            throw std::runtime_error("no configuration service");
        std::string value = m_configuration->fetch(key);
        return value.empty() ? defaultValue : value;
    }
    catch (const std::exception&)
    {
        logFetchFailed("getValueFor", key, defaultValue);
        return defaultValue;
    }
}

void ChannelConfig::getValueAsync(const std::string& key, const std::string& defaultValue, std::string& out,
                                  ReadyCallback onSuccess, ErrorCallback onError)
{
    // The answer runs later on the game thread: once this object is gone it neither writes out (which
    // may be one of its members) nor calls anything.
    std::weak_ptr<void> life = m_life;
    // The lambdas copy what they capture, so capturing out itself would fill a private copy of the
    // string; the pointer lets the later answer reach the caller's variable.
    std::string* target = &out;
    try
    {
        if (m_configuration == nullptr)
            throw std::runtime_error("no configuration service");
        m_configuration->fetch(
            key,
            [life, target, onSuccess](const std::string&, const std::string& value)
            {
                // Tested before target is used, because target may point at a member such as
                // m_defaultGroupId that went away with this object.
                if (life.expired())
                    return;
                *target = value;
                if (onSuccess)
                    onSuccess();
            },
            [life, target, key, defaultValue, onError](const std::string& message)
            {
                if (life.expired())
                    return;
                *target = defaultValue;
                // The target already holds the default when this runs, so the callback can read a
                // usable value just as after a success.
                if (onError)
                    onError(message);
                logFetchFailed("operator()", key, defaultValue);
            });
    }
    catch (const std::exception&)
    {
        // Reached when the fetch call itself throws: the default is stored at once, before this
        // method returns.
        out = defaultValue;
        logFetchFailed("getValueAsync", key, defaultValue);
    }
}

ChannelSettings ChannelConfig::getSettings() const
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    return m_settings;
}

void ChannelConfig::setSettings(const ChannelSettings& settings)
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    m_settings = settings;
}

std::string ChannelConfig::getDefaultGroupId() const
{
    return m_defaultGroupId;
}

// Only the exact text "1" is true; "true", "yes" or "01" all read as false. Defaults therefore
// have to be written as "1" or "0".
bool ChannelConfig::getBool(const std::string& key, const char* defaultValue) const
{
    return getValueFor(key, defaultValue) == "1";
}

int32_t ChannelConfig::getInt(const std::string& key, const char* defaultValue) const
{
    // Parsed in 64 bits first, so that the range tests see the real number: 3000000000 ends as
    // 2147483647, where a plain narrowing would give a negative width or ratio.
    const int64_t value = parseLong(getValueFor(key, defaultValue));
    // Values outside 32 bits are clamped to the nearest end.
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

std::string ChannelConfig::getEnvironmentUrl() const
{
    return getValueFor("channel.env_url", std::string(kCloudServicesBaseUrl));
}

std::string ChannelConfig::getServiceName() const
{
    return getValueFor("channel.base_url.service", "channel");
}

std::string ChannelConfig::getServiceVersion() const
{
    return getValueFor("channel.base_url.version", "1.2.1");
}

std::string ChannelConfig::getFrontUrl() const
{
    return getValueFor("channel.front_url", cloudAddress(kFrontPath));
}

std::string ChannelConfig::getSecondBrandGroupId() const
{
    return getValueFor(brandKey(kSecondBrandSegment, "groupId"), "");
}

std::string ChannelConfig::getThirdBrandGroupId() const
{
    return getValueFor(brandKey(kThirdBrandSegment, "groupId"), "");
}

std::string ChannelConfig::getPrerollPlacement() const
{
    return getValueFor("channel.placements.preroll", "ChannelInterstitial");
}

std::string ChannelConfig::getMidrollPlacement() const
{
    return getValueFor("channel.placements.midroll", "ChannelMidroll");
}

int32_t ChannelConfig::getVideoAdsRatio() const
{
    return getInt("channel.videoAdsRatio", "1");
}

int32_t ChannelConfig::getPromoReferenceWidth() const
{
    return getInt("channel.promo.ref.width", "2048");
}

int32_t ChannelConfig::getPromoReferenceHeight() const
{
    return getInt("channel.promo.ref.height", "1536");
}

bool ChannelConfig::isAgeRatingEnabled() const
{
    return getBool("channel.videoAgeRating", "0");
}

bool ChannelConfig::isSecondBrandEnabled() const
{
    return getBool(brandKey(kSecondBrandSegment, "enabled"), "0");
}

bool ChannelConfig::isPromoIosEnabled() const
{
    return getBool("channel.promo.ios_enabled", "0");
}

bool ChannelConfig::isPromoAndroidEnabled() const
{
    return getBool("channel.promo.android_enabled", "0");
}

// The tests run in the order main, second, third, so if two brands are configured with the same
// group id the earlier one wins and its keys are used.
ChannelConfig::Brand ChannelConfig::brandOf(const std::string& groupId) const
{
    // Each group id is read afresh, and only as far as the comparison needs.
    if (groupId == getValueFor("channel.reelwix.groupId", std::string(kMainGroupId)))
        return Brand::Main;
    if (groupId == getSecondBrandGroupId())
        return Brand::Second;
    if (groupId == getThirdBrandGroupId())
        return Brand::Third;
    return Brand::None;
}

// The suffix "redirect_url" becomes "channel.redirect_url" for the main brand and
// "channel.family.redirect_url" for the third.
std::string ChannelConfig::brandSettingKey(Brand brand, std::string_view suffix)
{
    switch (brand)
    {
    case Brand::Main:
        return "channel." + std::string(suffix);
    case Brand::Second:
        return brandKey(kSecondBrandSegment, suffix);
    case Brand::Third:
        return brandKey(kThirdBrandSegment, suffix);
    case Brand::None:
        break;
    }
    return {};
}

bool ChannelConfig::isChannelEnabled(const std::string& groupId) const
{
    // Has to come before brandOf: an unset second or third brand also has an empty group id, so an
    // empty groupId would match it and read that brand's flag.
    if (groupId.empty())
        return false;
    const Brand brand = brandOf(groupId);
    // The main brand is on unless configured otherwise, while the other two must be switched on. A
    // group of no brand is off without its flag being read.
    return brand != Brand::None && getBool(brandSettingKey(brand, "enabled"), brand == Brand::Main ? "1" : "0");
}

bool ChannelConfig::isRedirectEnabled(const std::string& groupId) const
{
    // No test for an empty group here: it matches an unset second or third brand group.
    const Brand brand = brandOf(groupId);
    return brand != Brand::None && getBool(brandSettingKey(brand, "redirect_enabled"), "0");
}

std::string ChannelConfig::getRedirectUrl(const std::string& groupId) const
{
    // A group of no brand reads the empty key, so it gets the web site address.
    return getValueFor(brandSettingKey(brandOf(groupId), "redirect_url"), std::string(kChannelWebsiteUrl));
}

std::string ChannelConfig::getSharingUrl(const std::string& groupId) const
{
    // The second brand has no sharing key of its own; every group of no brand reads the third's.
    const bool mainKey = groupId == getValueFor("channel.reelwix.groupId", std::string(kMainGroupId)) ||
                         groupId == getSecondBrandGroupId();
    // Both keys share one default, so the choice of key matters only once a sharing address is
    // configured.
    return getValueFor(mainKey ? std::string("channel.sharing_url") : brandKey(kThirdBrandSegment, "sharing_url"),
                       cloudAddress(kSharingPath));
}

std::string ChannelConfig::deviceQuery(const std::string& osVersion, const std::string& deviceModel,
                                       int32_t width, int32_t height)
{
    // The template "&sw={0}&sh={1}" of lang::format, written piece by piece into one string with room for
    // the longest encoding (every byte escaped), then cut to what was written.
    static constexpr std::string_view kStart = "on=iOS&ov=", kModel = "&dm=", kWidth = "&sw=",
                                      kHeight = "&sh=";
    // Sixteen characters hold any int32_t, the longest being "-2147483648" with eleven. The
    // buffers and spill strings are declared ahead of the views, which may refer to them until the
    // last copy below.
    char widthDigits[16], heightDigits[16];
    std::string widthSpill, heightSpill;
    const std::string_view widthText = formatNumber(width, widthDigits, widthSpill);
    const std::string_view heightText = formatNumber(height, heightDigits, heightSpill);
    // The string is given its full length, not just reserved capacity, because the pieces are
    // written through data(). An OS version "16.4" gets 12 bytes; if it needs only 4, the other 8
    // are cut off at the end.
    std::string query(kStart.size() + 3 * osVersion.size() + kModel.size() + 3 * deviceModel.size() +
                          kWidth.size() + widthText.size() + kHeight.size() + heightText.size(),
                      '\0');
    char* out = std::copy(kStart.begin(), kStart.end(), query.data());
    out = hxn::Utils::writeUrlEncoded(out, osVersion);
    out = std::copy(kModel.begin(), kModel.end(), out);
    out = hxn::Utils::writeUrlEncoded(out, deviceModel);
    out = std::copy(kWidth.begin(), kWidth.end(), out);
    out = std::copy(widthText.begin(), widthText.end(), out);
    out = std::copy(kHeight.begin(), kHeight.end(), out);
    out = std::copy(heightText.begin(), heightText.end(), out);
    // out stands one past the last byte written, so its distance from the start is the used
    // length; without this cut the query would end in zero bytes.
    query.resize(size_t(out - query.data()));
    return query;
}

std::string ChannelConfig::getDeviceQuery() const
{
    pf::DeviceInfo device;
    // One copy of the record is taken, so width and height come from the same setSettings call
    // even if another thread stores a new record meanwhile.
    const ChannelSettings settings = getSettings();
    return deviceQuery(device.getOSVersion(), device.getDeviceModel(), settings.width, settings.height);
}

} // namespace reelwix
