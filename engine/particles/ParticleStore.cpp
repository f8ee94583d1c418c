/*
 * Keeps the per-particle arrays of a store as slices of one allocated block. ForEachPresentArray
 * decides from the switches which arrays exist, and layout, resizing, copying, swapping and
 * gathering all go through it. An Enable method sets its switch, has LayOut build a new block that
 * includes the added arrays, then fills them. Trigger bits live in a separate allocation that
 * grows along with the capacity. Pointers into the arrays do not survive a call that lays the
 * block out again.
 */
#include "engine/particles/ParticleStore.h"

#include "engine/core/memory/MemoryManager.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <vector>

namespace
{
// Where successive arrays start in the block, modulo 4 KiB: 896 bytes (7 of 32 slots of 128 bytes) apart,
// so that up to 32 arrays all start apart and the arrays one loop uses together (neighbours in declaration
// order) are at least 384 bytes apart.
constexpr size_t kPageBytes = 4096;
constexpr size_t kStreamOffsetStep = 896;
// Strides are multiples of 128 bytes, so aligning the block to 64 aligns the start of every array
// in it as well.
constexpr size_t kBlockAlignment = 64;
} // namespace

// Rounds an array's size up until the next array starts 896 bytes further on modulo 4096. For a
// capacity of 1000, the 4000 bytes get 992 more, and the stride is 4992 = 4096 + 896.
size_t ParticleStore::StreamStride(size_t capacity)
{
    // Every per-particle value is 4 bytes wide (floats, colours, seeds).
    const size_t bytes = capacity * 4;
    return bytes + (kStreamOffsetStep + kPageBytes - bytes % kPageBytes) % kPageBytes;
}

// Must list each array that ForEachPresentArray can skip. The constructor labels them from this
// list, and LayOut uses it to find arrays that still point into the block it is about to free.
std::array<ParticleStore::FloatArray*, 15> ParticleStore::OptionalArrays()
{
    return {&emitterVelocityAtBirthX, &emitterVelocityAtBirthY, &emitterVelocityAtBirthZ, &axisOfRotationX,
            &axisOfRotationY, &axisOfRotationZ, &rotationX, &rotationY, &angularVelocityX, &angularVelocityY,
            &angularVelocityZ, &sizeY, &sizeZ, &subEmitterAccumulators[0], &subEmitterAccumulators[1]};
}

ParticleStore::ParticleStore()
{
    const MemoryLabel label = kMemParticles;
    ForEachPresentArray([label](auto& array) { array.set_label(label); });
    for (FloatArray* array : OptionalArrays())
        array->set_label(label);
    collisionEvents.set_label(label);
    for (auto& list : triggerEvents)
        list.set_label(label);
}

ParticleStore::~ParticleStore()
{
    // The bit set goes first, with its own label; then the block the arrays borrow (the arrays, members in
    // reverse declaration order, free nothing of it).
    FreeTriggerBits();
    if (m_Block != nullptr)
        LabeledFree(m_Block, kMemParticles);
}

// The call order is also the order of the arrays in the block. A new per-particle array has to be
// added here, or it gets no memory and is left behind when particles move.
template <typename F> void ParticleStore::ForEachPresentArray(F&& f)
{
    f(positionX);
    f(positionY);
    f(positionZ);
    f(velocityX);
    f(velocityY);
    f(velocityZ);
    f(animatedVelocityX);
    f(animatedVelocityY);
    f(animatedVelocityZ);
    if (usesEmitterVelocity)
    {
        f(emitterVelocityAtBirthX);
        f(emitterVelocityAtBirthY);
        f(emitterVelocityAtBirthZ);
    }
    if (usesAxisOfRotation)
    {
        f(axisOfRotationX);
        f(axisOfRotationY);
        f(axisOfRotationZ);
    }
    if (uses3DRotation)
    {
        f(rotationX);
        f(rotationY);
    }
    f(rotationZ);
    if (usesAngularVelocity)
    {
        // The X and Y parts need both switches, so whichever of the two is turned on second brings
        // them in.
        if (uses3DRotation)
        {
            f(angularVelocityX);
            f(angularVelocityY);
        }
        f(angularVelocityZ);
    }
    f(sizeX);
    if (uses3DSize)
    {
        f(sizeY);
        f(sizeZ);
    }
    f(color);
    f(randomSeed);
    f(agePercent);
    f(invStartLifetime);
    for (int32_t i = 0; i < subEmitterAccumulatorCount; ++i)
        f(subEmitterAccumulators[i]);
}

// Moves the present arrays into a new block with room for the given capacity, keeping the particle
// count. The capacity must not be below that count. The old block is freed last, because the
// copies read from it.
void ParticleStore::LayOut(size_t capacity)
{
    const size_t count = array_size();
    size_t arrays = 0;
    ForEachPresentArray([&arrays](auto&) { ++arrays; });
    const size_t stride = StreamStride(capacity);
    const uint64_t bytes = uint64_t(arrays) * stride;
    auto* block = static_cast<char*>(
        LabeledAllocate(bytes, int32_t(kBlockAlignment), kMemParticles, 0, __FILE__, __LINE__));
    if (block == nullptr)
        DynamicArrayOutOfMemory(bytes, kMemParticles);
    char* next = block;
    ForEachPresentArray(
        [&](auto& array)
        {
            using T = std::remove_reference_t<decltype(array[0])>;
            T* fresh = reinterpret_cast<T*>(next);
            next += stride;
            // An array that was just switched on is empty, so nothing is copied for it; its
            // elements hold garbage until the caller fills them.
            const size_t kept = std::min(array.size(), count);
            if (kept != 0)
                std::memcpy(static_cast<void*>(fresh), array.data(), kept * sizeof(T));
            array.assign_external(fresh, fresh + capacity);
            array.resize_uninitialized(count);
        });
    // An array switched off may still point into the old block: it becomes empty before the block goes.
    if (m_Block != nullptr)
    {
        const char* oldBegin = static_cast<const char*>(m_Block);
        const char* oldEnd = oldBegin + m_BlockBytes;
        for (FloatArray* array : OptionalArrays())
        {
            const char* data = reinterpret_cast<const char*>(array->data());
            // Only a borrowed pointer inside the old block would dangle; arrays already moved to
            // the new block or owning their memory are left alone.
            if (!array->owns_data() && data >= oldBegin && data < oldEnd)
                *array = FloatArray(kMemParticles);
        }
        LabeledFree(m_Block, kMemParticles);
    }
    m_Block = block;
    m_BlockBytes = size_t(bytes);
}

// Only ever grows: a request at or below the present capacity leaves the block as it is.
void ParticleStore::Reserve(size_t capacity)
{
    capacity = RoundParticleCapacity(capacity);
    if (capacity > array_capacity())
        LayOut(capacity);
    if (usesTriggerBits && triggerBits.bitCount < capacity)
        GrowTriggerBits(capacity);
}

// Changes the count without setting values, so the caller must write every particle added.
// Shrinking keeps the block for later growth.
void ParticleStore::Resize(size_t count)
{
    if (count == array_size())
        return;
    if (count > array_capacity())
        Reserve(count);
    ForEachPresentArray([count](auto& array) { array.resize_uninitialized(count); });
    // Grows to the whole capacity rather than the count, so adding particles one by one does not
    // reallocate the bits each time.
    if (usesTriggerBits && triggerBits.bitCount < count)
        GrowTriggerBits(array_capacity());
}

void ParticleStore::CopyParticle(size_t dst, size_t src)
{
    ForEachPresentArray([dst, src](auto& array) { array[dst] = array[src]; });
}

void ParticleStore::SwapParticles(size_t i, size_t j)
{
    ForEachPresentArray([i, j](auto& array) { std::swap(array[i], array[j]); });
    if (usesTriggerBits && triggerBits.words != nullptr)
    {
        const bool a = triggerBits.Get(i);
        triggerBits.Set(i, triggerBits.Get(j));
        triggerBits.Set(j, a);
    }
}

// Reorders the first count particles so that slot i receives the one from slot order[i]. With
// order 2, 0, 1 the values a, b, c become c, a, b. Each array passes through scratch memory,
// because writing in place would overwrite values still to be read.
void ParticleStore::GatherParticles(const uint32_t* order, size_t count)
{
    if (count == 0)
        return;
    // Every per-particle value is 4 bytes wide (floats, colours, seeds).
    void* scratch = TORVO_MALLOC(kMemTempAlloc, count * 4);
    ForEachPresentArray(
        [&](auto& array)
        {
            using T = std::remove_reference_t<decltype(array[0])>;
            static_assert(sizeof(T) == 4, "the gather's scratch holds 4-byte values");
            T* gathered = static_cast<T*>(scratch);
            const T* from = array.data();
            for (size_t i = 0; i < count; ++i)
                gathered[i] = from[order[i]];
            std::memcpy(static_cast<void*>(array.data()), gathered, count * sizeof(T));
        });
    TORVO_FREE(kMemTempAlloc, scratch);
    if (usesTriggerBits && triggerBits.words != nullptr)
    {
        // The bits are read out in full first for the same reason: a bit set early could be the
        // source of a later one.
        std::vector<bool> bits(count);
        for (size_t i = 0; i < count; ++i)
            bits[i] = triggerBits.Get(order[i]);
        for (size_t i = 0; i < count; ++i)
            triggerBits.Set(i, bits[i]);
    }
}

// Fills the gap with the last live particle, so removal takes constant time but does not keep the
// order. Killing index 1 of 5 copies slot 4 to slot 1 and leaves a count of 4; killing the last
// one copies nothing. The array sizes stay as they are until the caller resizes the store.
void ParticleStore::KillParticle(size_t index, size_t& count)
{
    // The death sub-emitters of the particle are requested before its slot is reused, by the caller
    // that owns the system's run state.
    if (index + 1 < count)
        CopyParticle(index, count - 1);
    --count;
}

void ParticleStore::AddSwitchedOnArrays()
{
    // A store without capacity has nothing to lay out: the arrays join the next reservation, empty.
    if (array_capacity() != 0)
        LayOut(array_capacity());
}

void ParticleStore::EnableAxisOfRotation()
{
    if (usesAxisOfRotation)
        return;
    // The switch has to be on before the layout, which gives memory only to arrays that are
    // present. The same order holds in the other Enable methods.
    usesAxisOfRotation = true;
    AddSwitchedOnArrays();
    // Particles already alive get the Y axis, (0, 1, 0).
    std::fill(axisOfRotationX.begin(), axisOfRotationX.end(), 0.0f);
    std::fill(axisOfRotationY.begin(), axisOfRotationY.end(), 1.0f);
    std::fill(axisOfRotationZ.begin(), axisOfRotationZ.end(), 0.0f);
}

void ParticleStore::EnableAngularVelocity()
{
    if (usesAngularVelocity)
        return;
    usesAngularVelocity = true;
    AddSwitchedOnArrays();
    std::fill(angularVelocityZ.begin(), angularVelocityZ.end(), 0.0f);
    if (uses3DRotation)
        for (FloatArray* array : {&angularVelocityX, &angularVelocityY})
            std::fill(array->begin(), array->end(), 0.0f);
}

void ParticleStore::Enable3DRotation()
{
    if (uses3DRotation)
        return;
    uses3DRotation = true;
    AddSwitchedOnArrays();
    for (FloatArray* array : {&rotationX, &rotationY})
        std::fill(array->begin(), array->end(), 0.0f);
    // With angular velocity already on, this switch also brings in its X and Y arrays, which need
    // a start value too.
    if (usesAngularVelocity)
        for (FloatArray* array : {&angularVelocityX, &angularVelocityY})
            std::fill(array->begin(), array->end(), 0.0f);
}

void ParticleStore::Disable3DRotation()
{
    if (!uses3DRotation)
        return;
    // The block is not laid out again; the arrays just let go of their part of it. Being empty,
    // they carry no old values over if the switch is turned on again.
    uses3DRotation = false;
    for (FloatArray* array : {&rotationX, &rotationY, &angularVelocityX, &angularVelocityY})
        *array = FloatArray(kMemParticles);
}

void ParticleStore::Disable3DSize()
{
    if (!uses3DSize)
        return;
    uses3DSize = false;
    for (FloatArray* array : {&sizeY, &sizeZ})
        *array = FloatArray(kMemParticles);
}

void ParticleStore::Enable3DSize()
{
    if (uses3DSize)
        return;
    uses3DSize = true;
    AddSwitchedOnArrays();
    // Existing particles keep their look: a size of 2 becomes (2, 2, 2). The layout above has
    // already given both targets the length of sizeX.
    std::copy(sizeX.begin(), sizeX.end(), sizeY.begin());
    std::copy(sizeX.begin(), sizeX.end(), sizeZ.begin());
}

void ParticleStore::EnableEmitterVelocity()
{
    if (usesEmitterVelocity)
        return;
    usesEmitterVelocity = true;
    AddSwitchedOnArrays();
    for (FloatArray* array : {&emitterVelocityAtBirthX, &emitterVelocityAtBirthY, &emitterVelocityAtBirthZ})
        std::fill(array->begin(), array->end(), 0.0f);
}

void ParticleStore::SetKeepsCollisionEvents(bool keep)
{
    keepsCollisionEvents = keep;
    if (!keep)
        collisionEvents.clear();
}

void ParticleStore::SetUsesTriggerBits(bool use)
{
    if (use == usesTriggerBits)
        return;
    usesTriggerBits = use;
    if (!use)
    {
        FreeTriggerBits();
        return;
    }
    // A store without particles allocates nothing yet; Resize or Reserve creates the bits when
    // they are needed.
    if (array_size() > 0)
        GrowTriggerBits(array_size());
}

// Switches accumulators on or off from the end of the list. Going from 1 to 2 clears only the
// second and keeps what the first has gathered.
void ParticleStore::SetSubEmitterAccumulatorCount(int32_t count)
{
    count = std::clamp(count, int32_t(0), int32_t(2));
    const int32_t before = subEmitterAccumulatorCount;
    if (count <= before)
    {
        // The arrays switched off may still point into the block; the next layout empties them
        // before it frees that block.
        subEmitterAccumulatorCount = count;
        return;
    }
    // The arrays switched on start empty, whatever they held while off.
    for (int32_t i = before; i < count; ++i)
        subEmitterAccumulators[i] = FloatArray(kMemParticles);
    subEmitterAccumulatorCount = count;
    AddSwitchedOnArrays();
    for (int32_t i = before; i < count; ++i)
        std::fill(subEmitterAccumulators[i].begin(), subEmitterAccumulators[i].end(), 0.0f);
}

void ParticleStore::ClearTriggerEvents()
{
    for (auto& list : triggerEvents)
        list.clear();
}

// Replaces the bit set with a larger one, keeping the old bits and clearing the new. The new count
// must not be below the old, since all old words are copied.
void ParticleStore::GrowTriggerBits(size_t bitCount)
{
    const size_t wordCount = BitSetWordCount(bitCount);
    auto* words = static_cast<uint32_t*>(LabeledAllocate(
        uint64_t(wordCount) * sizeof(uint32_t), alignof(uint32_t), kMemParticles, 0, __FILE__, __LINE__));
    if (words == nullptr)
        DynamicArrayOutOfMemory(uint64_t(wordCount) * sizeof(uint32_t), kMemParticles);
    std::memset(words, 0, wordCount * sizeof(uint32_t));
    if (triggerBits.words != nullptr)
    {
        std::memcpy(words, triggerBits.words, triggerBits.wordCount * sizeof(uint32_t));
        // Bits past the old count in its last word start clear, like every new bit.
        if ((triggerBits.bitCount & 31) != 0)
            words[triggerBits.wordCount - 1] &= (1u << (triggerBits.bitCount & 31)) - 1u;
    }
    // A multiple of 32 skips the mask, which would come out as 0 and wipe a full last word. For 70
    // bits, 70 & 31 is 6 and the mask 63 keeps the six low bits.
    if ((bitCount & 31) != 0)
        words[wordCount - 1] &= (1u << (bitCount & 31)) - 1u;
    FreeTriggerBits();
    triggerBits.words = words;
    triggerBits.bitCount = bitCount;
    triggerBits.wordCount = wordCount;
}

void ParticleStore::FreeTriggerBits()
{
    if (triggerBits.words != nullptr)
        LabeledFree(triggerBits.words, kMemParticles);
    // Resetting the members makes a second call do nothing, and tells the null checks elsewhere
    // that there are no bits.
    triggerBits = ParticleTriggerBits();
}
