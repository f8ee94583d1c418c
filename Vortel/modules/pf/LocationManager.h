#pragma once
// The location service's platform side: wraps the system location manager, keeps the last coordinate and a
// status, monitors circular regions and forwards updates, denials and region entries and exits to the
// listeners of its parent LocationImpl.
#include "platform/appkit/Location.h"

#include <cstdint>
#include <memory>
#include <vector>

struct GeoCoordinate
{
    double latitude = 0;
    double longitude = 0;
};

namespace pf
{

struct Region
{
    int64_t id = 0;
    GeoCoordinate center;
    int radius = 0;
};

class LocationListener
{
public:
    virtual ~LocationListener() = default;
    virtual void onLocationDenied() = 0;
    virtual void onLocationUpdated(const GeoCoordinate& coordinate) = 0;
    virtual void onRegionEntered(const Region& region) = 0;
    virtual void onRegionExited(const Region& region) = 0;
};

} // namespace pf

class LocationManager;

// The portable side's implementation object: its manager and the listeners (not owned).
class LocationImpl
{
public:
    std::shared_ptr<LocationManager> manager;
    std::vector<pf::LocationListener*> listeners;
};

class LocationManager : public ak::LocationManagerDelegate
{
public:
    static bool isSupported() { return ak::LocationManager::LocationServicesEnabled(); }
    static bool isGpsAvailable() { return true; }
    static int maxNumOfMonitoredRegions() { return 20; }
    static ak::CircularRegion toCLCircularRegion(const pf::Region& region);
    // The identifier is read as a 64-bit id (0 when it is not a decimal number).
    static pf::Region toRegion(const ak::CircularRegion& region);

    // init: medium accuracy, a 100 m distance filter, no parent.
    LocationManager() : LocationManager(100.0f, 1, nullptr) {}
    LocationManager(float distanceFilter, int accuracyLevel, LocationImpl* parent);
    ~LocationManager() override;

    void startUpdating() { m_locManager->StartUpdatingLocation(); }
    void stopUpdating();
    // 1 and above pass on; below 1 is no filter.
    void setDistanceFilter(float metres);
    // 0 low, 1 medium, 2 high; anything else medium.
    void setAccuracy(int level);
    void setParent(LocationImpl* parent) { m_parent = parent; }
    int getStatus() const { return m_status; }
    const GeoCoordinate* currentLocation() const { return &m_coordinate; }

    void startMonitoringForRegions(const std::vector<pf::Region>& regions);
    void stopMonitoringAllRegions();
    int numOfMonitoredRegions() const { return int(m_locManager->MonitoredRegions().size()); }

    ak::LocationManager& locManager() { return *m_locManager; }

    // ak::LocationManagerDelegate
    void DidUpdateToLocation(ak::LocationManager&, const ak::LocationCoordinate& to,
                             const ak::LocationCoordinate* from) override;
    void DidFailWithError(ak::LocationManager&, int code, const std::string& description) override;
    void DidEnterRegion(ak::LocationManager&, const ak::CircularRegion& region) override;
    void DidExitRegion(ak::LocationManager&, const ak::CircularRegion& region) override;
    void MonitoringDidFailForRegion(ak::LocationManager&, const ak::CircularRegion& region,
                                    const std::string& error) override;

private:
    std::unique_ptr<ak::LocationManager> m_locManager;
    int m_status = 0;
    GeoCoordinate m_coordinate{1000, 1000};
    LocationImpl* m_parent = nullptr;
};
