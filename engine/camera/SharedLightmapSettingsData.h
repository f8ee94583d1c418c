#pragma once
// What render jobs read of the lightmap settings (the lightmaps mode and the texture IDs of the baked and
// realtime lightmaps), kept in a reference-counted record so that a render loop can hold it while the
// main thread changes the settings: the settings copy the record before a change whenever anybody else
// holds it. The settings own one reference in their shared-data field. Main thread only, except the
// reference count.
#include <cstdint>

#include "engine/core/utilities/ThreadSharedObject.h"

class SharedLightmapSettingsData : public ThreadSharedObject
{
public:
    // Baked lightmap: the lightmap and its indirect companion.
    struct LightmapTextures
    {
        uint32_t lightmap;
        uint32_t indirectLightmap;
    };
    // Realtime lightmap: the three outputs of the realtime global illumination.
    struct RealtimeLightmapTextures
    {
        uint32_t textures[3];
    };

    SharedLightmapSettingsData() = default;

    // The last holder's release destroys and frees the record.
    void Release() { ThreadSharedObject::Release(kMemRenderer); }

    int32_t GetState() const { return m_State; }
    void SetState(int32_t state) { m_State = state; }
    int32_t GetLightmapsMode() const { return m_LightmapsMode; }
    void SetLightmapsMode(int32_t mode) { m_LightmapsMode = mode; }

    const LightmapTextures* GetLightmaps() const { return m_Lightmaps; }
    int32_t GetLightmapCount() const { return m_LightmapCount; }
    const RealtimeLightmapTextures* GetRealtimeLightmaps() const { return m_RealtimeLightmaps; }
    int32_t GetRealtimeLightmapCount() const { return m_RealtimeLightmapCount; }
    // Replace the lists with copies of `count` entries (a negative count or a null source empties).
    void SetLightmaps(const LightmapTextures* lightmaps, int32_t count);
    void SetRealtimeLightmaps(const RealtimeLightmapTextures* lightmaps, int32_t count);

protected:
    ~SharedLightmapSettingsData() override;

private:
    int32_t m_State = 1;
    int32_t m_LightmapsMode = 1;
    LightmapTextures* m_Lightmaps = nullptr;
    int32_t m_LightmapCount = 0;
    RealtimeLightmapTextures* m_RealtimeLightmaps = nullptr;
    int32_t m_RealtimeLightmapCount = 0;
};

// The record in `field` (the settings' shared-data field), made on first need with its creation values
// and stored there; no reference is added for the caller, the settings' own one is it.
// The lightmap settings (class 157) hold that field and make theirs through it.
SharedLightmapSettingsData* GetOrCreateSharedLightmapData(SharedLightmapSettingsData*& field);
