/*
 * Turns the scene's wind zones into a direction and strength for each tree wind object and moves
 * those objects on in time. One manager, held in a file-level pointer, is built by Initialize and
 * destroyed by Shutdown, both run from the static callback list. UpdateHook hands the frame time
 * to Update, which takes the global wind and drives the registered objects, then the local-wind
 * trees. Only entries flagged dirty receive a new wind; the rest just have their time set. Wind
 * objects are borrowed, while the local records belong to the pool.
 */
#include "engine/meshes/TreeWindManager.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/core/utilities/MemoryPool.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/meshes/WindZone.h"
#include "engine/shaders/FastPropertyName.h"

namespace
{
TreeWindManager* s_Manager = nullptr;
} // namespace

// The manager lives from the engine's static start-up to its shut-down.
const int s_TreeWindStaticsRegistered = GetStaticCallbackList().Register(
    0, [](void*) { TreeWindManager::Initialize(); }, [](void*) { TreeWindManager::Shutdown(); }, 0, nullptr);

Vector3f SumWindZones(int32_t mode, const Vector3f& point, float size)
{
    Vector3f sum(0, 0, 0);
    for (const WindZone* zone : GetWindZoneList())
    {
        if (zone->GetMode() != mode)
            continue;
        Vector3f direction;
        float strength = 0.0f;
        if (GetWindZoneContribution(*zone, point, size, direction, strength))
            sum += direction * strength;
    }
    return sum;
}

// Builds the pool in labelled memory with placement new, so the destructor has to run ~MemoryPool
// by hand and free the block under the same label.
TreeWindManager::TreeWindManager()
{
    void* block =
        LabeledAllocate(sizeof(MemoryPool), alignof(MemoryPool), kMemDefault, 0, __FILE__, __LINE__);
    m_Pool = new (block)
        MemoryPool("SpeedTreeLocalWind", sizeof(LocalWindTree), static_cast<int>(sizeof(LocalWindTree) * 20));
}

TreeWindManager::~TreeWindManager()
{
    // Records go back before the pool that holds them is destroyed; the wind objects they point to
    // are not deleted.
    for (LocalWindTree* tree : m_LocalWind)
        m_Pool->Deallocate(tree);
    m_LocalWind.clear();
    m_Pool->~MemoryPool();
    LabeledFree(m_Pool, kMemDefault);
}

void TreeWindManager::Initialize()
{
    if (s_Manager != nullptr)
        return;
    for (const char* name : treewind::kWindVectorNames)
        ShaderLab::GetPropertyIndex(name);
    ShaderLab::GetPropertyIndex(treewind::kWindEnabledName);
    void* block = LabeledAllocate(sizeof(TreeWindManager), alignof(TreeWindManager), kMemDefault, 0, __FILE__,
                                  __LINE__);
    s_Manager = new (block) TreeWindManager();
}

void TreeWindManager::Shutdown()
{
    if (s_Manager == nullptr)
        return;
    s_Manager->~TreeWindManager();
    LabeledFree(s_Manager, kMemDefault);
    s_Manager = nullptr;
}

TreeWindManager* TreeWindManager::Get()
{
    return s_Manager;
}

void TreeWindManager::UpdateHook(double time)
{
    if (s_Manager != nullptr)
        s_Manager->Update(time);
}

Vector3f TreeWindManager::GetGlobalWind(double time)
{
    // The flag covers the first call, when no wind has been summed yet. Zones changed after that
    // are not seen until a different time is passed.
    if (!m_HasGlobalWind || time != m_GlobalWindTime)
    {
        m_GlobalWind = SumWindZones(WindZone::kDirectional, Vector3f(0, 0, 0), 0.0f);
        m_GlobalWindTime = time;
        m_HasGlobalWind = true;
        ++m_GlobalWindComputations;
    }
    return m_GlobalWind;
}

// Splits v into a unit direction and a length: (3, 0, 4) becomes direction (0.6, 0, 0.8) with
// strength 5.
void TreeWindManager::Drive(treewind::TreeWindObject& wind, const Vector3f& v, double time)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Guards the division below, and lets a tree keep its heading when the wind dies down.
    if (length <= 0.000001f)
        wind.SetDirectionAndStrength(wind.GetDirection(), 0.0f);
    else
    {
        const float direction[3] = {v.x / length, v.y / length, v.z / length};
        wind.SetDirectionAndStrength(direction, length);
    }
    wind.Advance(time, true);
}

void TreeWindManager::Update(double time)
{
    const Vector3f w = GetGlobalWind(time);
    for (Registered& entry : m_WindObjects)
    {
        if (entry.dirty)
        {
            Drive(*entry.wind, w, time);
            entry.dirty = false;
        }
        else
            entry.wind->SetTime(time);
    }
    for (LocalWindTree* tree : m_LocalWind)
    {
        // The dirty flag stays set here, so a wind object assigned later gets its wind on the next
        // update.
        if (tree->wind == nullptr)
            continue;
        if (tree->dirty)
        {
            const Vector3f v = w + SumWindZones(WindZone::kSpherical, tree->position, tree->size);
            Drive(*tree->wind, v, time);
            tree->dirty = false;
        }
        else
            tree->wind->SetTime(time);
    }
    m_LastUpdateTime = time;
}

void TreeWindManager::RegisterWindObject(treewind::TreeWindObject* wind)
{
    if (wind == nullptr)
        return;
    // Registering the same object twice keeps one entry and only marks it dirty, so a single
    // unregister is enough to remove it.
    for (Registered& entry : m_WindObjects)
        if (entry.wind == wind)
        {
            entry.dirty = true;
            return;
        }
    m_WindObjects.push_back(Registered{wind, true});
}

// Must be called before the wind object is destroyed, because Update dereferences the stored
// pointer.
void TreeWindManager::UnregisterWindObject(treewind::TreeWindObject* wind)
{
    for (size_t i = 0; i < m_WindObjects.size(); ++i)
        if (m_WindObjects[i].wind == wind)
        {
            m_WindObjects.erase(m_WindObjects.begin() + i);
            return;
        }
}

void TreeWindManager::SetWindObjectDirty(treewind::TreeWindObject* wind)
{
    for (Registered& entry : m_WindObjects)
        if (entry.wind == wind)
            entry.dirty = true;
}

// The returned record stays owned by the manager and is valid until RemoveLocalWindTree or
// Shutdown; null means the pool gave no block.
TreeWindManager::LocalWindTree* TreeWindManager::AddLocalWindTree(const Vector3f& position, float size,
                                                                  treewind::TreeWindObject* wind)
{
    void* block = m_Pool->Allocate();
    if (block == nullptr)
        return nullptr;
    LocalWindTree* tree = new (block) LocalWindTree();
    tree->position = position;
    tree->size = size;
    tree->wind = wind;
    m_LocalWind.push_back(tree);
    return tree;
}

void TreeWindManager::RemoveLocalWindTree(LocalWindTree* tree)
{
    // A pointer that is not in the list is ignored, so it never reaches the pool's Deallocate.
    auto it = std::find(m_LocalWind.begin(), m_LocalWind.end(), tree);
    if (it == m_LocalWind.end())
        return;
    m_LocalWind.erase(it);
    m_Pool->Deallocate(tree);
}
