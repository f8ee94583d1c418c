#include "Vortel/modules/pf/LocationManager.h"
#include "Vortel/modules/lang/Log.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace
{
const char* const kTag = "LocationManager";
}

ak::CircularRegion LocationManager::toCLCircularRegion(const pf::Region& region)
{
    ak::CircularRegion r;
    r.center = ak::LocationCoordinate{region.center.latitude, region.center.longitude};
    r.radius = double(region.radius);
    r.identifier = std::to_string(static_cast<long long>(region.id));
    return r;
}

pf::Region LocationManager::toRegion(const ak::CircularRegion& region)
{
    pf::Region r;
    // The full 64-bit id: a 32-bit read would change every id outside that range.
    errno = 0;
    char* end = nullptr;
    const long long id = std::strtoll(region.identifier.c_str(), &end, 10);
    r.id = (errno == 0 && end && *end == '\0' && !region.identifier.empty()) ? int64_t(id) : 0;
    r.center = GeoCoordinate{region.center.latitude, region.center.longitude};
    r.radius = int(region.radius);
    return r;
}

LocationManager::LocationManager(float distanceFilter, int accuracyLevel, LocationImpl* parent)
    : m_locManager(new ak::LocationManager)
{
    setAccuracy(accuracyLevel);
    setDistanceFilter(distanceFilter);
    m_locManager->delegate = this;
    m_coordinate = GeoCoordinate{1000, 1000};
    if (const ak::LocationCoordinate* known = m_locManager->Location())
        m_coordinate = GeoCoordinate{known->latitude, known->longitude};
    m_parent = parent;
}

LocationManager::~LocationManager()
{
    m_locManager->delegate = nullptr;
}

void LocationManager::stopUpdating()
{
    m_locManager->StopUpdatingLocation();
    m_status = 0;
}

void LocationManager::setDistanceFilter(float metres)
{
    m_locManager->distanceFilter = metres >= 1.0f ? double(metres) : ak::kDistanceFilterNone;
}

void LocationManager::setAccuracy(int level)
{
    m_locManager->desiredAccuracy = level == 0   ? ak::kLocationAccuracyKilometer
                                    : level == 2 ? ak::kLocationAccuracyBest
                                                 : ak::kLocationAccuracyHundredMeters;
}

void LocationManager::startMonitoringForRegions(const std::vector<pf::Region>& regions)
{
    for (const pf::Region& r : regions)
        m_locManager->StartMonitoringForRegion(toCLCircularRegion(r));
    LANG_LOG(kTag, lang::log::INFO, "startMonitoringForRegions: number of regions to monitor: %zu",
             regions.size());
}

void LocationManager::stopMonitoringAllRegions()
{
    const std::vector<ak::CircularRegion> regions = m_locManager->MonitoredRegions();
    for (const ak::CircularRegion& r : regions)
        m_locManager->StopMonitoringForRegion(r);
    LANG_LOG(kTag, lang::log::INFO, "stopMonitoringAllRegions");
}

void LocationManager::DidUpdateToLocation(ak::LocationManager&, const ak::LocationCoordinate& to,
                                          const ak::LocationCoordinate*)
{
    m_coordinate = GeoCoordinate{to.latitude, to.longitude};
    m_status = 1;
    if (m_parent)
        for (pf::LocationListener* l : m_parent->listeners)
            l->onLocationUpdated(m_coordinate);
}

void LocationManager::DidFailWithError(ak::LocationManager&, int code, const std::string& description)
{
    m_status = 0;
    LANG_LOG(kTag, lang::log::ERROR, "Error: %s", description.c_str());
    if (code != ak::kLocationErrorDenied)
        return;
    stopUpdating();
    if (m_parent)
        for (pf::LocationListener* l : m_parent->listeners)
            l->onLocationDenied();
}

void LocationManager::DidEnterRegion(ak::LocationManager&, const ak::CircularRegion& region)
{
    if (!m_parent)
        return;
    const pf::Region r = toRegion(region);
    for (pf::LocationListener* l : m_parent->listeners)
        l->onRegionEntered(r);
}

void LocationManager::DidExitRegion(ak::LocationManager&, const ak::CircularRegion& region)
{
    if (!m_parent)
        return;
    const pf::Region r = toRegion(region);
    for (pf::LocationListener* l : m_parent->listeners)
        l->onRegionExited(r);
}

void LocationManager::MonitoringDidFailForRegion(ak::LocationManager&, const ak::CircularRegion& region,
                                                 const std::string&)
{
    LANG_LOG(kTag, lang::log::ERROR, "monitoringDidFailForRegion: %s", region.identifier.c_str());
}
