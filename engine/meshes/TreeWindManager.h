#pragma once
// Feeds the tree wind objects once per frame from the scene's wind zones: the global wind of the
// directional zones for every registered wind object, plus the spherical zones around each tree with local
// wind. It registers the shader names tree shaders take the wind through and owns the pool of per-tree
// local-wind records.
#include <cstdint>
#include <vector>

#include "engine/core/math/Vector3.h"
#include "engine/core/utilities/DynamicArray.h"
#include "platform/treewind/TreeWind.h"

class MemoryPool;

// The player-loop slot of the tree wind update: after the mouse events, before the script updates.
constexpr int32_t kTreeWindPlayerLoopSlot = 21;

class TreeWindManager
{
public:
    // A tree with wind of its own: its position, its vertical size and its wind object.
    struct LocalWindTree
    {
        Vector3f position{0, 0, 0};
        float size = 0.0f;
        treewind::TreeWindObject* wind = nullptr;
        bool dirty = true;
    };

    // The start-up and shut-down pair: the pool, the manager and the shader names.
    static void Initialize();
    static void Shutdown();
    static TreeWindManager* Get(); // null outside Initialize .. Shutdown
    // The frame's update (the player loop hook): `time` is the time manager's current time.
    static void UpdateHook(double time);

    void Update(double time);
    // The sum of the directional zones; computed once per distinct time.
    Vector3f GetGlobalWind(double time);
    uint32_t GetGlobalWindComputations() const { return m_GlobalWindComputations; }

    // Wind objects (dirty when registered: the next update gives them the wind and advances them).
    void RegisterWindObject(treewind::TreeWindObject* wind);
    void UnregisterWindObject(treewind::TreeWindObject* wind);
    void SetWindObjectDirty(treewind::TreeWindObject* wind);
    LocalWindTree* AddLocalWindTree(const Vector3f& position, float size, treewind::TreeWindObject* wind);
    void RemoveLocalWindTree(LocalWindTree* tree);
    double GetLastUpdateTime() const { return m_LastUpdateTime; }

private:
    TreeWindManager();
    ~TreeWindManager();
    // Gives a wind object the wind v (its own direction with strength 0 when v is about zero) and
    // advances it to the time.
    static void Drive(treewind::TreeWindObject& wind, const Vector3f& v, double time);

    struct Registered
    {
        treewind::TreeWindObject* wind;
        bool dirty;
    };
    dynamic_array<Registered> m_WindObjects = dynamic_array<Registered>(kMemDynamicArray);
    std::vector<LocalWindTree*> m_LocalWind;
    MemoryPool* m_Pool = nullptr;
    Vector3f m_GlobalWind{0, 0, 0};
    double m_GlobalWindTime = -1.0;
    bool m_HasGlobalWind = false;
    uint32_t m_GlobalWindComputations = 0;
    double m_LastUpdateTime = 0.0;
};

// The sum of direction x strength of the zones of one mode that reach the point.
Vector3f SumWindZones(int32_t mode, const Vector3f& point, float size);
