#include "engine/particles/ParticleStore.h"

#include "engine/core/memory/MemoryManager.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

namespace
{
// Sets an array created by a switch to the store's capacity and count, every element value.
template <typename Array, typename T> void CreateFilled(Array& array, size_t capacity, size_t count, T value)
{
    array.reserve(capacity);
    array.resize_uninitialized(count);
    std::fill(array.begin(), array.end(), value);
}
} // namespace

ParticleStore::ParticleStore()
{
    const MemoryLabel label = kMemParticles;
    ForEachPresentArray([label](auto& array) { array.set_label(label); });
    for (FloatArray* array :
         {&emitterVelocityAtBirthX, &emitterVelocityAtBirthY, &emitterVelocityAtBirthZ, &axisOfRotationX,
          &axisOfRotationY, &axisOfRotationZ, &rotationX, &rotationY, &angularVelocityX, &angularVelocityY,
          &angularVelocityZ, &sizeY, &sizeZ, &subEmitterAccumulators[0], &subEmitterAccumulators[1]})
        array->set_label(label);
    collisionEvents.set_label(label);
    for (auto& list : triggerEvents)
        list.set_label(label);
}

ParticleStore::~ParticleStore()
{
    // The bit set goes first, with its own label; the arrays follow in reverse declaration order as
    // members.
    FreeTriggerBits();
}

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

void ParticleStore::Reserve(size_t capacity)
{
    capacity = RoundParticleCapacity(capacity);
    if (capacity > array_capacity())
        ForEachPresentArray([capacity](auto& array) { array.reserve(capacity); });
    if (usesTriggerBits && triggerBits.bitCount < capacity)
        GrowTriggerBits(capacity);
}

void ParticleStore::Resize(size_t count)
{
    if (count == array_size())
        return;
    if (count > array_capacity())
        Reserve(count);
    ForEachPresentArray([count](auto& array) { array.resize_uninitialized(count); });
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
        std::vector<bool> bits(count);
        for (size_t i = 0; i < count; ++i)
            bits[i] = triggerBits.Get(order[i]);
        for (size_t i = 0; i < count; ++i)
            triggerBits.Set(i, bits[i]);
    }
}

void ParticleStore::KillParticle(size_t index, size_t& count)
{
    // The death sub-emitters of the particle are requested before its slot is reused, by the caller
    // that owns the system's run state.
    if (index + 1 < count)
        CopyParticle(index, count - 1);
    --count;
}

void ParticleStore::EnableAxisOfRotation()
{
    if (usesAxisOfRotation)
        return;
    usesAxisOfRotation = true;
    const size_t capacity = array_capacity();
    const size_t count = array_size();
    CreateFilled(axisOfRotationX, capacity, count, 0.0f);
    CreateFilled(axisOfRotationY, capacity, count, 1.0f);
    CreateFilled(axisOfRotationZ, capacity, count, 0.0f);
}

void ParticleStore::EnableAngularVelocity()
{
    if (usesAngularVelocity)
        return;
    usesAngularVelocity = true;
    const size_t capacity = array_capacity();
    const size_t count = array_size();
    CreateFilled(angularVelocityZ, capacity, count, 0.0f);
    if (uses3DRotation)
    {
        CreateFilled(angularVelocityX, capacity, count, 0.0f);
        CreateFilled(angularVelocityY, capacity, count, 0.0f);
    }
}

void ParticleStore::Enable3DRotation()
{
    if (uses3DRotation)
        return;
    uses3DRotation = true;
    const size_t capacity = array_capacity();
    const size_t count = array_size();
    CreateFilled(rotationX, capacity, count, 0.0f);
    CreateFilled(rotationY, capacity, count, 0.0f);
    if (usesAngularVelocity)
    {
        CreateFilled(angularVelocityX, capacity, count, 0.0f);
        CreateFilled(angularVelocityY, capacity, count, 0.0f);
    }
}

void ParticleStore::Disable3DRotation()
{
    if (!uses3DRotation)
        return;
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
    const size_t capacity = array_capacity();
    for (FloatArray* array : {&sizeY, &sizeZ})
    {
        array->reserve(capacity);
        array->assign(sizeX.begin(), sizeX.end());
    }
}

void ParticleStore::EnableEmitterVelocity()
{
    if (usesEmitterVelocity)
        return;
    usesEmitterVelocity = true;
    const size_t capacity = array_capacity();
    const size_t count = array_size();
    CreateFilled(emitterVelocityAtBirthX, capacity, count, 0.0f);
    CreateFilled(emitterVelocityAtBirthY, capacity, count, 0.0f);
    CreateFilled(emitterVelocityAtBirthZ, capacity, count, 0.0f);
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
    if (array_size() > 0)
        GrowTriggerBits(array_size());
}

void ParticleStore::SetSubEmitterAccumulatorCount(int32_t count)
{
    count = std::clamp(count, int32_t(0), int32_t(2));
    const size_t capacity = array_capacity();
    const size_t size = array_size();
    for (int32_t i = subEmitterAccumulatorCount; i < count; ++i)
        CreateFilled(subEmitterAccumulators[i], capacity, size, 0.0f);
    subEmitterAccumulatorCount = count;
}

void ParticleStore::ClearTriggerEvents()
{
    for (auto& list : triggerEvents)
        list.clear();
}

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
    triggerBits = ParticleTriggerBits();
}
