#pragma once
// Wind zones (class 182): a directional zone blows along its transform's forward axis everywhere, a
// spherical one outward from its position within its radius, each with the strength "wind main". Zones
// of active game objects sit in one process-wide list that the tree wind manager (and the particle
// systems' external forces) read.
#include <cstdint>
#include <vector>

#include "engine/core/math/Vector3.h"
#include "engine/objects/Component.h"

class WindZone : public Torvo::Component
{
    TORVO_DECLARE_CLASS(WindZone, Torvo::Component, 182)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    enum Mode : int32_t
    {
        kDirectional = 0,
        kSpherical = 1,
    };

    WindZone(MemoryLabel label, CreationRegistration mode);
    ~WindZone() override;

    void Reset() override;
    void AfterLoad(int32_t awakeMode) override;
    void Deactivate(int32_t deactivationMode) override;
    void CleanupBeforeDestroy() override;

    int32_t GetMode() const { return m_Mode; }
    void SetMode(int32_t mode) { m_Mode = mode == kSpherical ? kSpherical : kDirectional; }
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius) { m_Radius = radius; }
    float GetWindMain() const { return m_WindMain; }
    void SetWindMain(float windMain) { m_WindMain = windMain; }
    bool IsListed() const { return m_Listed; }
    // The strength's pulse over time (particle external forces): not stored yet, 0 (a steady wind) until
    // set.
    float GetWindPulseMagnitude() const { return m_WindPulseMagnitude; }
    void SetWindPulseMagnitude(float magnitude) { m_WindPulseMagnitude = magnitude; }
    float GetWindPulseFrequency() const { return m_WindPulseFrequency; }
    void SetWindPulseFrequency(float frequency) { m_WindPulseFrequency = frequency; }

private:
    void Link();
    void Unlink();

    int32_t m_Mode = kDirectional;
    float m_Radius = 20.0f;
    float m_WindMain = 1.0f;
    float m_WindPulseMagnitude = 0.0f;
    float m_WindPulseFrequency = 0.0f;
    bool m_Listed = false;
};

// The zones of active game objects, in the order they were added (created on first use).
std::vector<WindZone*>& GetWindZoneList();
// A zone's wind at a point of vertical size `size`: false when a spherical zone does not reach the point
// (also exactly on its radius). Directional zones blow along their forward axis everywhere.
bool GetWindZoneContribution(const WindZone& zone, const Vector3f& point, float size, Vector3f& direction,
                             float& strength);

void RegisterWindZoneClass();
