#pragma once
// The engine's side of the GI kit's update manager: HLRTManager makes AtlasedSystem objects for the
// systems, and an AtlasedSystem ties its system to the atlas texture record its output is copied into, so
// that the kit's output step marks the atlas textures for upload. The runtime manager makes one
// HLRTManager with one HLRTThreadGroup.
#include <atomic>

#include "engine/gi/AtlasTextureRecord.h"
#include "platform/gikit/UpdateManager.h"

namespace gi
{
class AtlasedSystem final : public Enlighten::CpuSystem
{
public:
    explicit AtlasedSystem(const Geo::GeoGuid& guid) : Enlighten::CpuSystem(guid) {}
    // Takes the two references the system holds on its record (one per output texture) off it.
    ~AtlasedSystem() override;

    // Writes finished output into the atlas images and marks textures 0 and 1 changed.
    void UpdateOutput() override;

    // Set while the system's output targets are made (null when the mapping does not know the system).
    void SetAtlasTextureRecord(AtlasTextureRecord* record) { m_Record.store(record, std::memory_order_release); }
    AtlasTextureRecord* GetAtlasTextureRecord() const { return m_Record.load(std::memory_order_acquire); }

private:
    std::atomic<AtlasTextureRecord*> m_Record{nullptr};
};

class HLRTManager final : public Enlighten::MultithreadCpuUpdateManager
{
public:
    explicit HLRTManager(const Enlighten::UpdateManagerProperties& properties)
        : Enlighten::MultithreadCpuUpdateManager(properties, nullptr)
    {
    }
    // Runs the destructor and frees the manager through the kit's allocator.
    void Release() override;
    void Update() override { Enlighten::MultithreadCpuUpdateManager::Update(); }
    Enlighten::CpuSystem* CreateSystem(const Geo::GeoGuid& guid) override;

private:
    ~HLRTManager() override = default;
    friend void Geo::GeoDelete<HLRTManager>(HLRTManager*);
};

// The properties the runtime manager hands the kit: output through the texture updaters, formats 6 and
// 6, byte order 1, solve type 1, 4, 0, the thread group, no affinity, precision hint 0, no whole-probe-set
// solver.
Enlighten::UpdateManagerProperties MakeUpdateManagerProperties(Enlighten::IThreadGroup* threadGroup);

// The manager in kit memory; it owns the properties' thread group from here on (and releases it when it
// is destroyed). Null when the allocation fails.
HLRTManager* CreateHLRTManager(const Enlighten::UpdateManagerProperties& properties);
} // namespace gi
