#pragma once
// The system location manager, headless: tests script fixes, errors and region entries and exits; whether
// location services are enabled is a setting.
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ak
{

constexpr double kLocationAccuracyBest = -1.0;
constexpr double kLocationAccuracyHundredMeters = 100.0;
constexpr double kLocationAccuracyKilometer = 1000.0;
constexpr double kDistanceFilterNone = -1.0;
// Error codes of the location domain.
constexpr int kLocationErrorLocationUnknown = 0;
constexpr int kLocationErrorDenied = 1;

struct LocationCoordinate
{
    double latitude = 0;
    double longitude = 0;
};

struct CircularRegion
{
    LocationCoordinate center;
    double radius = 0;
    std::string identifier;
};

class LocationManager;

class LocationManagerDelegate
{
public:
    virtual ~LocationManagerDelegate() = default;
    virtual void DidUpdateToLocation(LocationManager&, const LocationCoordinate& to,
                                     const LocationCoordinate* from) = 0;
    virtual void DidFailWithError(LocationManager&, int code, const std::string& description) = 0;
    virtual void DidStartMonitoringForRegion(LocationManager&, const CircularRegion&) {}
    virtual void DidEnterRegion(LocationManager&, const CircularRegion&) = 0;
    virtual void DidExitRegion(LocationManager&, const CircularRegion&) = 0;
    virtual void MonitoringDidFailForRegion(LocationManager&, const CircularRegion&,
                                            const std::string& error) = 0;
};

class LocationManager
{
public:
    LocationManager();
    ~LocationManager();
    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

    static bool LocationServicesEnabled();
    static void SetLocationServicesEnabled(bool enabled);

    // Not owned.
    LocationManagerDelegate* delegate = nullptr;
    double desiredAccuracy = kLocationAccuracyBest;
    double distanceFilter = kDistanceFilterNone;

    void StartUpdatingLocation() { m_Updating = true; }
    void StopUpdatingLocation() { m_Updating = false; }
    bool IsUpdating() const { return m_Updating; }
    // The system's last known location (shared by every manager), or null.
    const LocationCoordinate* Location() const;

    void StartMonitoringForRegion(const CircularRegion& region);
    void StopMonitoringForRegion(const CircularRegion& region);
    const std::vector<CircularRegion>& MonitoredRegions() const { return m_Regions; }

    // Test hooks: the managers alive, newest last; a fix (delivered while updating); an error; the device
    // enters or leaves a monitored region (by identifier); monitoring fails; forget the last location.
    static std::vector<LocationManager*> Managers();
    void ScriptFix(LocationCoordinate fix);
    void ScriptError(int code, const std::string& description);
    bool ScriptEnterRegion(const std::string& identifier);
    bool ScriptExitRegion(const std::string& identifier);
    bool ScriptMonitoringFailure(const std::string& identifier, const std::string& error);
    static void ResetForTests();

private:
    const CircularRegion* Find(const std::string& identifier) const;
    bool m_Updating = false;
    std::vector<CircularRegion> m_Regions;
};

} // namespace ak
