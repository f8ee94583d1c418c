/*
 * Plays the platform's location service from scripted calls: the Script methods feed fixes, errors
 * and region events to a manager's delegate. The last fix and the enabled flag are shared by all
 * managers, while regions belong to one manager. Only the flag is atomic, so callers must keep the
 * rest to one thread or synchronise it themselves.
 */
#include "platform/appkit/Location.h"

#include <algorithm>
#include <atomic>
#include <optional>

namespace ak
{

namespace
{
std::atomic<bool> g_LocationServicesEnabled{true};
std::optional<LocationCoordinate> g_LastLocation;
std::vector<LocationManager*>& LiveLocationManagers()
{
    static std::vector<LocationManager*> managers;
    return managers;
}
} // namespace

LocationManager::LocationManager()
{
    LiveLocationManagers().push_back(this);
}

LocationManager::~LocationManager()
{
    auto& live = LiveLocationManagers();
    // Without this, Managers would hand out a pointer to a destroyed object.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

bool LocationManager::LocationServicesEnabled()
{
    return g_LocationServicesEnabled.load();
}

void LocationManager::SetLocationServicesEnabled(bool enabled)
{
    g_LocationServicesEnabled = enabled;
}

const LocationCoordinate* LocationManager::Location() const
{
    // The pointer refers to the shared value, which a later ScriptFix on any manager overwrites.
    return g_LastLocation ? &*g_LastLocation : nullptr;
}

void LocationManager::StartMonitoringForRegion(const CircularRegion& region)
{
    // Monitoring a region of an identifier already monitored replaces it, as the platform does.
    m_Regions.erase(std::remove_if(m_Regions.begin(), m_Regions.end(),
                                   [&](const CircularRegion& r)
                                   { return r.identifier == region.identifier; }),
                    m_Regions.end());
    m_Regions.push_back(region);
    // The list is already updated here, so the delegate can act on the new region.
    if (delegate)
        delegate->DidStartMonitoringForRegion(*this, region);
}

void LocationManager::StopMonitoringForRegion(const CircularRegion& region)
{
    // Only the identifier is compared; an unknown one leaves the list unchanged.
    m_Regions.erase(std::remove_if(m_Regions.begin(), m_Regions.end(),
                                   [&](const CircularRegion& r)
                                   { return r.identifier == region.identifier; }),
                    m_Regions.end());
}

std::vector<LocationManager*> LocationManager::Managers()
{
    return LiveLocationManagers();
}

void LocationManager::ScriptFix(LocationCoordinate fix)
{
    // Copied before the overwrite, or the delegate would get the new fix as the old one too. The
    // first fix passes null.
    std::optional<LocationCoordinate> previous = g_LastLocation;
    // Stored even when this manager is not updating, so Location still sees it.
    g_LastLocation = fix;
    if (m_Updating && delegate)
        delegate->DidUpdateToLocation(*this, fix, previous ? &*previous : nullptr);
}

void LocationManager::ScriptError(int code, const std::string& description)
{
    if (delegate)
        delegate->DidFailWithError(*this, code, description);
}

// The result points into m_Regions and is valid only until that list changes.
const CircularRegion* LocationManager::Find(const std::string& identifier) const
{
    for (const CircularRegion& r : m_Regions)
        if (r.identifier == identifier)
            return &r;
    return nullptr;
}

bool LocationManager::ScriptEnterRegion(const std::string& identifier)
{
    const CircularRegion* r = Find(identifier);
    if (!r || !delegate)
        return false;
    // The delegate may stop monitoring this region inside the callback, which would erase the
    // element r points to; the copy outlives that.
    const CircularRegion copy = *r;
    delegate->DidEnterRegion(*this, copy);
    return true;
}

bool LocationManager::ScriptExitRegion(const std::string& identifier)
{
    const CircularRegion* r = Find(identifier);
    if (!r || !delegate)
        return false;
    const CircularRegion copy = *r;
    delegate->DidExitRegion(*this, copy);
    return true;
}

// The region stays in the list after the reported failure.
bool LocationManager::ScriptMonitoringFailure(const std::string& identifier, const std::string& error)
{
    const CircularRegion* r = Find(identifier);
    if (!r || !delegate)
        return false;
    const CircularRegion copy = *r;
    delegate->MonitoringDidFailForRegion(*this, copy, error);
    return true;
}

// Live managers keep their regions and delegates; only the shared values are reset.
void LocationManager::ResetForTests()
{
    g_LastLocation.reset();
    g_LocationServicesEnabled = true;
}

} // namespace ak
