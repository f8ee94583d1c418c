#include "engine/particles/rendering/ParticleSorting.h"

#include "engine/core/memory/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace
{
// The largest scratch kept on the stack.
constexpr size_t kStackEntries = 2000 / sizeof(ParticleSortEntry);
// The key of every particle at or behind the camera plane.
constexpr float kNearestDistanceKey = -1.1920929e-7f;

uint32_t KeyBits(float key)
{
    uint32_t bits;
    std::memcpy(&bits, &key, sizeof(bits));
    return bits;
}

void SetTarget(ParticleSortEntry& entry, uint32_t target)
{
    std::memcpy(&entry.key, &target, sizeof(target));
}

uint32_t GetTarget(const ParticleSortEntry& entry)
{
    return KeyBits(entry.key);
}
// The entries in the order of their key bits, largest first, equal keys in their order: four counting
// passes over the bytes of the inverted bits (a byte all entries share is skipped), through one scratch
// array of the same length.
void RadixSortByKeyBitsDescending(ParticleSortEntry* entries, size_t count)
{
    std::unique_ptr<ParticleSortEntry, void (*)(ParticleSortEntry*)> scratch(
        static_cast<ParticleSortEntry*>(TORVO_MALLOC(kMemTempAlloc, count * sizeof(ParticleSortEntry))),
        [](ParticleSortEntry* p) { TORVO_FREE(kMemTempAlloc, p); });
    ParticleSortEntry* from = entries;
    ParticleSortEntry* to = scratch.get();
    uint32_t counts[4][256] = {};
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t inverted = ~KeyBits(entries[i].key);
        for (int b = 0; b < 4; ++b)
            ++counts[b][(inverted >> (8 * b)) & 0xFFu];
    }
    for (int b = 0; b < 4; ++b)
    {
        uint32_t* bucket = counts[b];
        if (bucket[(~KeyBits(from[0].key) >> (8 * b)) & 0xFFu] == count)
            continue;
        uint32_t start = 0;
        for (int k = 0; k < 256; ++k)
        {
            const uint32_t n = bucket[k];
            bucket[k] = start;
            start += n;
        }
        for (size_t i = 0; i < count; ++i)
        {
            const uint32_t inverted = ~KeyBits(from[i].key);
            to[bucket[(inverted >> (8 * b)) & 0xFFu]++] = from[i];
        }
        std::swap(from, to);
    }
    if (from != entries)
        std::memcpy(static_cast<void*>(entries), from, count * sizeof(ParticleSortEntry));
}
} // namespace

void BuildParticleSortKeys(ParticleSortEntry* entries, const ParticleSortPlane& plane, const ParticleStore& store,
                           uint16_t sortMode)
{
    const size_t count = store.array_size();
    for (size_t i = 0; i < count; ++i)
    {
        float key = 0.0f;
        if (sortMode == kParticleSortDistance)
        {
            const Vector3f p(store.positionX[i], store.positionY[i], store.positionZ[i]);
            key = std::min(Dot(plane.normal, p) + plane.offset, kNearestDistanceKey);
        }
        else if (sortMode == kParticleSortOldestInFront)
            key = 100.0f - store.agePercent[i];
        else
            key = store.agePercent[i];
        entries[i] = ParticleSortEntry{uint32_t(i), key};
    }
}

void SortParticles(const Matrix4x4f& particleToView, const Matrix4x4f& viewToParticle, ParticleStore& store,
                   uint16_t sortMode)
{
    if (sortMode < kParticleSortDistance || sortMode > kParticleSortYoungestInFront)
        return;
    const size_t count = store.array_size();
    if (count < 2)
        return;

    ParticleSortPlane plane;
    const Vector3f axis(particleToView.Get(2, 0), particleToView.Get(2, 1), particleToView.Get(2, 2));
    plane.normal = axis / Magnitude(axis);
    plane.offset = -Dot(plane.normal, viewToParticle.GetPosition());

    ParticleSortEntry onStack[kStackEntries];
    std::unique_ptr<ParticleSortEntry, void (*)(ParticleSortEntry*)> onHeap(
        nullptr, [](ParticleSortEntry* p) { TORVO_FREE(kMemTempAlloc, p); });
    ParticleSortEntry* entries = onStack;
    if (count > kStackEntries)
    {
        onHeap.reset(static_cast<ParticleSortEntry*>(TORVO_MALLOC(kMemTempAlloc, count * sizeof(ParticleSortEntry))));
        entries = onHeap.get();
    }
    BuildParticleSortKeys(entries, plane, store, sortMode);
    if (count <= kStackEntries)
        std::sort(entries, entries + count,
                  [](const ParticleSortEntry& a, const ParticleSortEntry& b) { return KeyBits(a.key) > KeyBits(b.key); });
    else
        RadixSortByKeyBitsDescending(entries, count);

    // Small stores (sorted in place by comparison) walk the cycles of the permutation with one store swap
    // per step: entry o's key becomes the sorted position of the particle now at o. Larger ones (sorted by
    // their key bytes, equal keys kept in store order) gather each array into the sorted order through one
    // scratch array (reads scattered, writes in order, one array at a time), which spares the swaps'
    // scattered visits of every array at once.
    if (count <= kStackEntries)
    {
        for (size_t i = 0; i < count; ++i)
            SetTarget(entries[entries[i].index], uint32_t(i));
        for (size_t i = 0; i < count; ++i)
            for (uint32_t t = GetTarget(entries[i]); t != i; t = GetTarget(entries[i]))
            {
                std::swap(entries[i], entries[t]);
                store.SwapParticles(i, t);
            }
        return;
    }
    std::unique_ptr<uint32_t, void (*)(uint32_t*)> order(
        static_cast<uint32_t*>(TORVO_MALLOC(kMemTempAlloc, count * sizeof(uint32_t))),
        [](uint32_t* p) { TORVO_FREE(kMemTempAlloc, p); });
    for (size_t i = 0; i < count; ++i)
        order.get()[i] = entries[i].index;
    onHeap.reset();
    store.GatherParticles(order.get(), count);
}
