#include "Nimbrel/source/ads/Config.h"

#include "Nimbrel/source/ads/AdsDevice.h"
#include "Nimbrel/source/ads/InstallTracker.h"
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/MainThreadHook.h"
#include "Nimbrel/source/core/RequestParameters.h"
#include "Nimbrel/source/core/Utils.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/lang/Uptime.h"
#include "Vortel/modules/pf/Device.h"
#include "Vortel/modules/util/Json.h"
#include "Vortel/modules/util/JsonWriter.h"

namespace hxn::ads
{

namespace
{

constexpr const char* kConfigTag = "Ads/Config";
constexpr const char* kNullSession = "Identity cannot be null when creating Ads manager";

std::recursive_mutex& deviceLock()
{
    static std::recursive_mutex lock;
    return lock;
}

StringMap& deviceValues()
{
    static StringMap values;
    return values;
}

} // namespace

namespace
{

void appendMember(std::string& out, const std::string& key, const std::string& value)
{
    out += out.size() == 1 ? "\"" : ",\"";
    util::JSONWriter::appendEscaped(out, key);
    out += "\":\"";
    util::JSONWriter::appendEscaped(out, value);
    out += '"';
}

} // namespace

std::string mapToJsonText(const StringMap& map)
{
    return mapToJsonText(map, StringMap());
}

std::string mapToJsonText(const StringMap& first, const StringMap& second)
{
    // Both maps are in key order: one merging walk writes the members in order.
    std::string out = "{";
    auto a = first.begin();
    auto b = second.begin();
    while (a != first.end() || b != second.end())
    {
        if (b == second.end() || (a != first.end() && a->first <= b->first))
        {
            if (b != second.end() && a->first == b->first)
                ++b;
            appendMember(out, a->first, a->second);
            ++a;
        }
        else
        {
            appendMember(out, b->first, b->second);
            ++b;
        }
    }
    out += '}';
    return out;
}

Config::Config(std::shared_ptr<IdentitySessionBase> session) : m_session(std::move(session))
{
    if (!m_session)
    {
        LANG_LOG(kConfigTag, lang::log::ERROR, "%s", kNullSession);
        throw Exception(kNullSession);
    }
    m_screenWidth = getScreenWidthPixels();
    m_screenHeight = getScreenHeightPixels();
    m_baseParameters.emplace_back("did", Utils::getDeviceId());
    m_baseParameters.emplace_back("mn", pf::DeviceInfo().getManufacturer());
    m_baseParameters.emplace_back("sw", std::to_string(m_screenWidth));
    m_baseParameters.emplace_back("sh", std::to_string(m_screenHeight));
    const std::string networkType = getNetworkType();
    if (!networkType.empty())
        m_baseParameters.emplace_back("nt", networkType);
    m_baseParameters.emplace_back("sdk", kSdkVersion);
    m_installTracker = std::make_unique<InstallTracker>(m_session);
    m_baseParameters.emplace_back("ia", m_installTracker->getInstalledApps());
    std::weak_ptr<IdentitySessionBase> weakSession = m_session;
    m_installTracker->refreshInstalledAppsList(
        [this, weakSession](const std::string& list)
        {
            if (!weakSession.lock())
                return;
            {
                std::lock_guard<std::recursive_mutex> lock(m_lock);
                setPairValue(m_baseParameters, "ia", list);
            }
            // Not inside the tracker's own callback: the tracker goes at a later pump.
            core::installHook(this,
                              [this, weakSession]
                              {
                                  if (weakSession.lock())
                                  {
                                      // Destroyed outside the lock: its teardown takes the hook tokens'
                                      // locks, which a running tracker callback holds while it takes
                                      // this lock (a lock-order inversion).
                                      std::unique_ptr<InstallTracker> tracker;
                                      {
                                          std::lock_guard<std::recursive_mutex> lock(m_lock);
                                          tracker = std::move(m_installTracker);
                                      }
                                  }
                              });
        });
}

Config::~Config()
{
    core::uninstallHooks(this);
    m_installTracker.reset();
}

bool Config::hasInstallTracker()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_installTracker != nullptr;
}

StringMap Config::getDeviceParameters()
{
    std::lock_guard<std::recursive_mutex> lock(deviceLock());
    StringMap& values = deviceValues();
    if (values.empty())
    {
        const std::string advertisingId = getAdvertisingIdentifier();
        if (!advertisingId.empty())
        {
            values["advertisingId"] = advertisingId;
            values["advertisingTracking"] = isAdvertisingTrackingEnabled() ? "true" : "false";
        }
        const std::string bundleId = getBundleIdentifier();
        if (!bundleId.empty())
            values["bundleId"] = bundleId;
        values["ppi"] = std::to_string(getScreenPpi());
    }
    return values;
}

void Config::resetDeviceParametersForTests()
{
    std::lock_guard<std::recursive_mutex> lock(deviceLock());
    deviceValues().clear();
}

void Config::setCs(const StringMap& map)
{
    setPairValue(m_baseParameters, "cs", mapToJsonText(map));
    refreshTargetingCs();
}

std::string Config::targetingCs(const StringMap& targeting) const
{
    return mapToJsonText(targeting, m_customParameters); // targeting entries win
}

void Config::refreshTargetingCs()
{
    for (const auto& [placement, targeting] : m_targetingParameters)
        m_targetingCs[placement] = targetingCs(targeting);
}

void Config::mergeDeviceParameters()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_deviceMerged)
        return;
    StringMap merged = getDeviceParameters();
    merged.insert(m_customParameters.begin(), m_customParameters.end()); // device values win
    m_customParameters = std::move(merged);
    setCs(m_customParameters);
    m_deviceMerged = true;
}

void Config::setCustomParameters(const StringMap& parameters)
{
    if (parameters.empty())
        return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_deviceMerged)
        m_customParameters = getDeviceParameters();
    m_customParameters.insert(parameters.begin(), parameters.end());
    setCs(m_customParameters);
}

void Config::setTargetingParameters(const std::string& placement, const StringMap& parameters)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (parameters.empty())
    {
        m_targetingParameters.erase(placement);
        m_targetingCs.erase(placement);
    }
    else
    {
        m_targetingParameters[placement] = parameters;
        m_targetingCs[placement] = targetingCs(parameters);
    }
}

StringPairs Config::getRequestParameters(const std::string& placement)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto targeting = m_targetingCs.find(placement);
    const std::string* cs = targeting == m_targetingCs.end() ? nullptr : &targeting->second;
    StringPairs parameters;
    parameters.reserve(m_baseParameters.size() + 8); // room for "sd", "si" and the fetch's fields
    for (const StringPair& pair : m_baseParameters)
        parameters.emplace_back(pair.first, cs && pair.first == "cs" ? *cs : pair.second);
    if (m_sessionStart != -1)
        parameters.emplace_back("sd", std::to_string((lang::uptimeMillis() - m_sessionStart) / 1000));
    parameters.emplace_back("si", std::to_string(m_directAdCount));
    return parameters;
}

void Config::countDirectAd()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    ++m_directAdCount;
}

void Config::startSession()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_sessionStart = lang::uptimeMillis();
}

bool Config::isSessionStarted()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_sessionStart != -1;
}

} // namespace hxn::ads
