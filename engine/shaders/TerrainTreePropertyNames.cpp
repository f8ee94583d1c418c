/*
 * Provides a fixed table of shader property names, both as FastPropertyName objects and as plain
 * texts, with the same index in each. Beside it, two pairs of callbacks on the static callback
 * list create and destroy a memory pool for QuadTreeNodeRenderer records and a table of 16 small
 * heap entries. The names are set up during static initialisation, the pool and the table when the
 * list runs its callbacks.
 */
#include "engine/shaders/TerrainTreePropertyNames.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/MemoryPool.h"
#include "engine/core/utilities/RegisteredStatic.h"

#include <new>

namespace
{
// The names of the six initialisers, in order: the main texture; grass waving; terrain splat maps; tree
// wind; the wind quality again; tree lighting and billboards.
constexpr const char* kNames[] = {
    "_MainTex",
    "_Cutoff",
    "_MainTex",
    "_maxDistanceSqr",
    "_CameraPosition",
    "_WaveAndDistance",
    "_WavingTint",
    "_CameraRight",
    "_CameraUp",
    "_Control",
    "_SpecColor",
    "_Shininess",
    "_Smoothness",
    "_SpecularTex",
    "_MetallicTex",
    "_Splat0",
    "_Splat1",
    "_Splat2",
    "_Splat3",
    "_Normal0",
    "_Normal1",
    "_Normal2",
    "_Normal3",
    "_Specular0",
    "_Specular1",
    "_Specular2",
    "_Specular3",
    "_Metallic0",
    "_Metallic1",
    "_Metallic2",
    "_Metallic3",
    "_Smoothness0",
    "_Smoothness1",
    "_Smoothness2",
    "_Smoothness3",
    "_MainTex",
    "_Wind",
    "_WindQuality",
    "_WindEnabled",
    "_WindQuality",
    "_TerrainTreeLightDirections",
    "_TerrainTreeLightColors",
    "_TreeBillboardCameraRight",
    "_TreeBillboardCameraUp",
    "_TreeBillboardCameraFront",
    "_TreeBillboardCameraPos",
    "_TreeBillboardDistances",
};
// Counts slots, 47 in all, not distinct names: "_MainTex" stands at 0, 2 and 35 and "_WindQuality"
// at 37 and 39. Dropping a repeat would shift the index of each name after it.
constexpr int32_t kNameCount = static_cast<int32_t>(sizeof(kNames) / sizeof(kNames[0]));

// Each name in its own FastPropertyName, -1 until registered (queued until the registry starts).
struct Names
{
    FastPropertyName names[kNameCount];
    Names()
    {
        for (int32_t i = 0; i < kNameCount; ++i)
            names[i].Init(kNames[i]);
    }
};
// The constructor may read kNames at any point of static initialisation, since a constexpr array
// is ready before dynamic initialisation starts.
Names s_Names;

// The quad-tree node renderer record the pool hands out, one per block.
struct QuadTreeNodeRenderer
{
    void* node;
    void* mesh;
    int32_t lod;
    int32_t flags;
};
MemoryPool* s_QuadTreeNodePool = nullptr;

struct EmptyTableEntry
{
    int32_t count;
    void* data;
};
constexpr int kTableEntries = 16;
EmptyTableEntry* s_Table[kTableEntries] = {};

// Three empty containers of three words and the sign table kept beside the tree names.
struct ThreeWords
{
    void* begin;
    void* end;
    void* capacity;
};
ThreeWords s_EmptyContainers[3] = {};
constexpr float kTreeSigns[25] = {-1, -1, -1, -1, -1, 0,  0, 0, 0,  0, 1, 1, 1,
                                  1,  1,  -1, 0,  1,  -1, 0, 1, -1, 0, 1, 0};

void CreatePool(void*)
{
    void* block =
        LabeledAllocate(sizeof(MemoryPool), alignof(MemoryPool), kMemDefault, 0, __FILE__, __LINE__);
    // Placement new builds the pool in labelled memory, so DestroyPool has to run the destructor
    // itself and free the block under the same label; a plain delete would not match.
    s_QuadTreeNodePool = new (block) MemoryPool("QuadTreeNodeRenderer", sizeof(QuadTreeNodeRenderer), 3600);
}

void DestroyPool(void*)
{
    // Covers clean-up without a prior CreatePool; the reset to null below makes a second call
    // harmless as well.
    if (s_QuadTreeNodePool == nullptr)
        return;
    s_QuadTreeNodePool->~MemoryPool();
    LabeledFree(s_QuadTreeNodePool, kMemDefault);
    s_QuadTreeNodePool = nullptr;
}

void CreateTable(void*)
{
    for (EmptyTableEntry*& entry : s_Table)
        entry = new (LabeledAllocate(sizeof(EmptyTableEntry), alignof(EmptyTableEntry), kMemDefault, 0,
                                     __FILE__, __LINE__)) EmptyTableEntry{0, nullptr};
}

void DestroyTable(void*)
{
    for (EmptyTableEntry*& entry : s_Table)
    {
        if (entry == nullptr)
            continue;
        // The data block goes first, as its pointer lives in the entry. It is freed under
        // kMemDefault, so whatever is stored there must be allocated with that label. The entry
        // itself is trivially destructible and needs no destructor call.
        if (entry->data != nullptr)
            LabeledFree(entry->data, kMemDefault);
        LabeledFree(entry, kMemDefault);
        entry = nullptr;
    }
}

// Initialising these two constants is what performs the registration, before any code reads them.
const int s_PoolRegistered = GetStaticCallbackList().Register(0, &CreatePool, &DestroyPool, 0, nullptr);
const int s_TableRegistered = GetStaticCallbackList().Register(0, &CreateTable, &DestroyTable, 0, nullptr);
} // namespace

// A call from elsewhere makes the linker keep this object file when it sits in a static library,
// and with it the registrations above. The casts only mark the constants as used.
void LinkTerrainTreePropertyNames()
{
    static_cast<void>(s_PoolRegistered + s_TableRegistered);
    static_cast<void>(s_EmptyContainers);
    static_cast<void>(kTreeSigns);
}

// The array is static and stays owned here; valid indices run from 0 to count - 1 and also fit
// TerrainTreePropertyNameTexts, which returns no count of its own.
const FastPropertyName* TerrainTreePropertyNames(int32_t& count)
{
    count = kNameCount;
    return s_Names.names;
}

const char* const* TerrainTreePropertyNameTexts()
{
    return kNames;
}
