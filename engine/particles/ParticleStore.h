#pragma once
// ParticleStore: the live particles of one particle system as a structure of arrays, one array per
// scalar attribute, all of one count. Optional attributes are created on demand by the switches below,
// so a plain system pays only for position, velocity, rotation, size, colour, seed and age.
//
// Capacity is always reserved in multiples of 64, so loops in groups of 4 may run to the count rounded up
// to 4. Particles have no identity: killing one moves the last particle into its slot.
//
// The per-particle arrays borrow their storage from one block of the store, laid out so that no two of
// them start at the same address modulo 4 KiB: separate allocations of equal size land at the same offset
// in their pages, and a loop over a dozen such arrays then stalls on false store-to-load matches (4K
// aliasing) and on a dozen streams competing for the same L1 sets.
//
// The store is written by its system's simulation job, or by the main thread while no job of that system
// runs; the render job reads it afterwards. The component and the render job each hold a reference; the
// side that drops the last one deletes the store.
#include "engine/core/math/Color.h"
#include "engine/core/memory/MemoryLabels.h"
#include "engine/core/utilities/DynamicArray.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// One collision of a particle in the current frame.
struct ParticleCollisionEvent
{
    float intersection[3];
    float normal[3];
    float velocity[3];
    int32_t colliderInstanceID;
    int32_t componentInstanceID;
};

// The trigger module's per-particle bits (inside a trigger shape at the last test), with a label of its own.
struct ParticleTriggerBits
{
    uint32_t* words = nullptr;
    size_t bitCount = 0;
    size_t wordCount = 0;

    bool Get(size_t i) const { return (words[i >> 5] >> (i & 31)) & 1u; }
    void Set(size_t i, bool on)
    {
        const uint32_t mask = 1u << (i & 31);
        words[i >> 5] = on ? (words[i >> 5] | mask) : (words[i >> 5] & ~mask);
    }
};

// The rounding of every capacity the store reserves.
constexpr size_t kParticleCapacityGranule = 64;

constexpr size_t RoundParticleCapacity(size_t capacity)
{
    return (capacity + kParticleCapacityGranule - 1) / kParticleCapacityGranule * kParticleCapacityGranule;
}

class ParticleStore
{
public:
    using FloatArray = dynamic_array<float, 16>;

    ParticleStore();
    ~ParticleStore();
    ParticleStore(const ParticleStore&) = delete;
    ParticleStore& operator=(const ParticleStore&) = delete;

    size_t array_size() const { return positionX.size(); }
    size_t array_capacity() const { return positionX.capacity(); }

    // Reserves capacity (rounded up to a multiple of 64) in every present array; never shrinks.
    void Reserve(size_t capacity);
    // Sets every present array's count; new elements are not initialised.
    void Resize(size_t count);
    // Copies every present attribute of particle src to dst (not the trigger bits).
    void CopyParticle(size_t dst, size_t src);
    // Moves the last particle into index and decreases count. Callers keep the count in a local, call
    // Resize once after the kill pass, and do not advance past index after a kill.
    void KillParticle(size_t index, size_t& count);
    // Exchanges particles i and j in every present attribute array and their trigger bits (the event
    // lists stay as they are).
    void SwapParticles(size_t i, size_t j);

    void EnableAxisOfRotation();
    void EnableAngularVelocity();
    void Enable3DRotation();
    void Enable3DSize();
    // Free the y and z arrays again (the system's settings stopped asking for them).
    void Disable3DRotation();
    void Disable3DSize();
    void EnableEmitterVelocity();
    void SetKeepsCollisionEvents(bool keep);
    void SetUsesTriggerBits(bool use);
    void SetSubEmitterAccumulatorCount(int32_t count);
    void ClearTriggerEvents();

    int32_t AddReference() { return referenceCount.fetch_add(1, std::memory_order_seq_cst) + 1; }
    // Drops one reference; returns the count left (0: the caller deletes the store).
    int32_t RemoveReference() { return referenceCount.fetch_sub(1, std::memory_order_seq_cst) - 1; }

    FloatArray positionX, positionY, positionZ;
    FloatArray velocityX, velocityY, velocityZ;
    FloatArray animatedVelocityX, animatedVelocityY, animatedVelocityZ;
    FloatArray emitterVelocityAtBirthX, emitterVelocityAtBirthY, emitterVelocityAtBirthZ;
    FloatArray axisOfRotationX, axisOfRotationY, axisOfRotationZ;
    FloatArray rotationX, rotationY, rotationZ;
    FloatArray angularVelocityX, angularVelocityY, angularVelocityZ;
    FloatArray sizeX, sizeY, sizeZ;
    dynamic_array<ColorRGBA32, 16> color;
    dynamic_array<uint32_t, 16> randomSeed;
    FloatArray agePercent;
    FloatArray invStartLifetime;
    FloatArray subEmitterAccumulators[2];
    dynamic_array<ParticleCollisionEvent> collisionEvents;
    dynamic_array<uint32_t> triggerEvents[4];
    ParticleTriggerBits triggerBits;

    bool usesAxisOfRotation = false;
    bool usesAngularVelocity = false;
    bool uses3DRotation = false;
    bool uses3DSize = false;
    bool usesEmitterVelocity = false;
    bool keepsCollisionEvents = false;
    bool usesTriggerBits = false;
    int32_t subEmitterAccumulatorCount = 0;
    std::atomic<int32_t> referenceCount{1};

    // Puts the particle now at order[i] at i, for i below count (order a permutation of 0 .. count - 1),
    // every present array gathered through one scratch array.
    void GatherParticles(const uint32_t* order, size_t count);

    // Bytes from the start of one per-particle array to the next in the store's block, for a capacity.
    static size_t StreamStride(size_t capacity);

private:
    // Calls f on every present per-particle array.
    template <typename F> void ForEachPresentArray(F&& f);
    // Moves every present array into a new block of room for capacity particles each, keeping the count
    // and the values of the particles present (an array switched on since has the count, unset).
    void LayOut(size_t capacity);
    // Lays out again after a switch turned arrays on: they get the count, their values unset.
    void AddSwitchedOnArrays();
    // The arrays only some settings use.
    std::array<FloatArray*, 15> OptionalArrays();
    void GrowTriggerBits(size_t bitCount);
    void FreeTriggerBits();

    void* m_Block = nullptr;
    size_t m_BlockBytes = 0;
};
