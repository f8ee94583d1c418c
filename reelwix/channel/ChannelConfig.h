#pragma once
// The channel's window on the session's remote configuration: one typed accessor per channel setting,
// each falling back to its built-in default, the rules that map a group id to one of three brands, the
// settings record of the channel being shown, and the device query of the front page and video addresses.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace hxn
{
class Configuration;
}

namespace reelwix
{

struct ChannelSettings
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;  // device pixels, sent as "sw"
    int32_t height = 0; // sent as "sh"
    int64_t loadingTimeoutSeconds = 0;
    std::string locale; // empty: the device's preferred locale
    std::string imagesPath;
    std::string entryPoint;
    std::string opening;
};

class ChannelConfig
{
public:
    using ReadyCallback = std::function<void()>;
    using ErrorCallback = std::function<void(const std::string& message)>;

    // Borrows the configuration service. With both callables set, reads "channel.default.groupId"
    // asynchronously; its answer (or error) runs one of them on the game thread.
    ChannelConfig(hxn::Configuration* configuration, ReadyCallback onReady, ErrorCallback onError);
    ~ChannelConfig();
    ChannelConfig(const ChannelConfig&) = delete;
    ChannelConfig& operator=(const ChannelConfig&) = delete;

    // The configured value, or the default when it is absent, empty or cannot be read.
    std::string getValueFor(const std::string& key, const std::string& defaultValue) const;
    // Stores the answer (as it arrives, absent as empty) or, on an error, the default into out, which
    // must outlive the read or this object; an answer after this object is gone does nothing.
    void getValueAsync(const std::string& key, const std::string& defaultValue, std::string& out,
                       ReadyCallback onSuccess, ErrorCallback onError);

    // Copies in and out whole, under a lock: the requests take a copy on the calling thread.
    ChannelSettings getSettings() const;
    void setSettings(const ChannelSettings& settings);
    std::string getDefaultGroupId() const;

    std::string getEnvironmentUrl() const;
    std::string getServiceName() const;
    std::string getServiceVersion() const;
    std::string getFrontUrl() const;
    std::string getSecondBrandGroupId() const;
    std::string getThirdBrandGroupId() const;
    std::string getPrerollPlacement() const;
    std::string getMidrollPlacement() const;
    int32_t getVideoAdsRatio() const;
    int32_t getPromoReferenceWidth() const;
    int32_t getPromoReferenceHeight() const;
    bool isAgeRatingEnabled() const;
    bool isSecondBrandEnabled() const;
    bool isPromoIosEnabled() const;
    bool isPromoAndroidEnabled() const;

    bool isChannelEnabled(const std::string& groupId) const;
    bool isRedirectEnabled(const std::string& groupId) const;
    std::string getRedirectUrl(const std::string& groupId) const;
    std::string getSharingUrl(const std::string& groupId) const;

    // "on=iOS&ov=..&dm=..&sw=W&sh=H", the three texts percent-encoded.
    std::string getDeviceQuery() const;
    // The same from given values, for a caller that snapshots them.
    static std::string deviceQuery(const std::string& osVersion, const std::string& deviceModel, int32_t width,
                                   int32_t height);

    // "channel." + segment + "." + suffix, the key form of the second and third brand.
    static std::string brandKey(std::string_view segment, std::string_view suffix);

private:
    enum class Brand
    {
        None,
        Main,
        Second,
        Third
    };
    Brand brandOf(const std::string& groupId) const;
    // "channel." + suffix for the main brand, the brand key form for the others, empty for none.
    static std::string brandSettingKey(Brand brand, std::string_view suffix);
    bool getBool(const std::string& key, const char* defaultValue) const;
    int32_t getInt(const std::string& key, const char* defaultValue) const;

    hxn::Configuration* m_configuration;
    mutable std::mutex m_settingsMutex;
    ChannelSettings m_settings;
    std::string m_defaultGroupId;
    // Expires with this object, for answers that arrive later.
    std::shared_ptr<void> m_life;
};

} // namespace reelwix
