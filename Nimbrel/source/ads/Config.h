#pragma once
// What the requests of one ads service have in common: the base parameters describing the device and the
// SDK, the custom and per-placement targeting parameters sent as "cs", the session timing ("sd") and the
// direct-ad counter ("si"). It owns the install tracker until the tracker's fresh list has arrived.
#include "Nimbrel/source/core/Types.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace hxn
{
class IdentitySessionBase;
}

namespace hxn::ads
{

class InstallTracker;

using StringMap = std::map<std::string, std::string>;

class Config
{
public:
    static constexpr const char* kSdkVersion = "3.5.2";

    // Raises hxn::Exception "Identity cannot be null when creating Ads manager" for a null session.
    explicit Config(std::shared_ptr<IdentitySessionBase> session);
    ~Config();
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    static std::string getSdkVersion() { return kSdkVersion; }
    std::shared_ptr<IdentitySessionBase> getSession() const { return m_session; }
    int32_t getScreenWidth() const { return m_screenWidth; }
    int32_t getScreenHeight() const { return m_screenHeight; }

    void setCustomParameters(const StringMap& parameters);
    void setTargetingParameters(const std::string& placement, const StringMap& parameters);
    // The process-wide device values ("advertisingId", "advertisingTracking", "bundleId", "ppi"), built
    // on first use.
    static StringMap getDeviceParameters();
    // Forgets the device values so that the next use reads the platform again (tests).
    static void resetDeviceParametersForTests();
    void mergeDeviceParameters();
    StringPairs getRequestParameters(const std::string& placement);
    void countDirectAd();
    void startSession();
    bool isSessionStarted();
    // Whether the install tracker is still held (inspection).
    bool hasInstallTracker();

private:
    void setCs(const StringMap& map);
    // The "cs" text of one placement's targeting entries over the custom ones.
    std::string targetingCs(const StringMap& targeting) const;
    // Writes every placement's targeting "cs" again after the custom entries changed.
    void refreshTargetingCs();

    std::shared_ptr<IdentitySessionBase> m_session;
    int32_t m_screenWidth = 0;
    int32_t m_screenHeight = 0;
    int64_t m_sessionStart = -1;
    int32_t m_directAdCount = 1;
    StringPairs m_baseParameters;
    StringMap m_customParameters;
    std::map<std::string, StringMap> m_targetingParameters;
    // The "cs" text of each placement with targeting entries, written when the entries change rather
    // than for every request.
    std::map<std::string, std::string> m_targetingCs;
    bool m_deviceMerged = false;
    std::recursive_mutex m_lock;
    std::unique_ptr<InstallTracker> m_installTracker;
};

// The compact JSON text of a string map, members in key order.
std::string mapToJsonText(const StringMap& map);
// The same for the union of two maps, the first one's entry winning on equal keys.
std::string mapToJsonText(const StringMap& first, const StringMap& second);

} // namespace hxn::ads
