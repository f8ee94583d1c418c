#pragma once
// The reordering of a particle store before its geometry is written: back to front along the camera's
// viewing axis, or by age. The store itself is permuted in place and keeps the order afterwards, so the
// next frame of unchanged particles needs no swaps.
#include "engine/core/math/Matrix4x4.h"
#include "engine/particles/ParticleStore.h"

#include <cstdint>

// The renderer's sort modes (m_SortMode).
enum ParticleSortMode : uint16_t
{
    kParticleSortNone = 0,
    kParticleSortDistance = 1,
    kParticleSortOldestInFront = 2,
    kParticleSortYoungestInFront = 3,
};

// One particle's place in the sort: its index, then its key.
struct ParticleSortEntry
{
    uint32_t index;
    float key;
};
static_assert(sizeof(ParticleSortEntry) == 8);

// The plane the distance keys are measured from, in the store's space.
struct ParticleSortPlane
{
    Vector3f normal;
    float offset;
};

// The keys of every particle: the signed distance along the viewing axis (at most -1.1920929e-7, so
// particles behind the camera share the nearest key), 100 - age or the age in percent.
void BuildParticleSortKeys(ParticleSortEntry* entries, const ParticleSortPlane& plane, const ParticleStore& store,
                           uint16_t sortMode);

// Sorts the store for drawing, first particle drawn first: entries whose key bits read as an unsigned
// integer are greater come first, which puts the farthest (most negative) distance, the youngest or the oldest
// first (past 250 particles equal keys keep their store order). A mode without a key rule (0, or above 3)
// leaves the order as it is.
void SortParticles(const Matrix4x4f& particleToView, const Matrix4x4f& viewToParticle, ParticleStore& store,
                   uint16_t sortMode);
