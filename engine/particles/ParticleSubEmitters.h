#pragma once
// Sub-emitters: the frame's snapshot of each child system a parent's particles make emit, the spawn
// requests the parent's job writes for them, and the operations that write requests (at a particle's
// birth, collision and death). The parent's job never touches a child: it reads the snapshot and writes
// its own request buffer; the parent's main-thread finish hands the requests to the children.
#include "engine/core/utilities/DynamicArray.h"
#include "engine/particles/modules/EmissionModule.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class ParticleSystem;
class ParticleStore;
struct ParticleSystemRunState;
struct ParticleSystemSettings;

enum class SubEmitterType : int32_t
{
    Birth = 0,
    Collision = 1,
    Death = 2,
};

// The end time of a birth sub-emitter that loops: it never stops receiving requests.
constexpr float kSubEmitterEndless = 3.4028235e38f;

// One spawn request of a parent particle for one child.
struct SubEmitterRequest
{
    float interval = 0.0f;  // spacing of the rate particles as a fraction of dt
    float fraction = 0.0f;  // emission remainder carried into the batch
    float position[3] = {}; // world position of the parent particle
    float velocity[3] = {}; // world velocity of the parent particle (velocity + animated velocity)
    int32_t kind = 0;       // SubEmitterType
    int32_t index = 0;      // entry in the parent's list of that kind
    int32_t count = 0;
    int32_t spreadCount = 0; // how many of count are rate particles spread over dt
    float dt = 0.0f;
    float time = 0.0f; // emission time in the child's loop
    float age = 0.0f;  // time waited since the request was made
};

// One child of a parent, as the parent's job reads it this frame.
struct SubEmitterEmissionState
{
    float lengthInSec = 1.0f;
    // A copy of the child's emission settings. Its generator is not used directly: the requests draw from
    // the parent's copy of the child's generator (generator below), written back in the parent's finish.
    EmissionModule emission;
    ParticleSystem* system = nullptr;
    int32_t systemInstanceID = 0;
    float startLifetime = 0.0f;
    float startDelay = 0.0f;
    float endTime = 0.0f;
    // Index into the run state's subEmitterGenerators: entries naming one child share one generator.
    int32_t generator = 0;
};

// The requests of one parent and frame, with a capacity fixed before the job runs; a request that finds
// the buffer full is dropped.
class SubEmitterRequestBuffer
{
public:
    SubEmitterRequestBuffer() : m_Requests(kMemTempJobAlloc) {}

    void Allocate(size_t capacity)
    {
        Release();
        m_Requests.reserve(capacity);
        m_Capacity = capacity;
    }
    void Release()
    {
        dynamic_array<SubEmitterRequest> none(kMemTempJobAlloc);
        m_Requests.swap(none);
        m_Capacity = 0;
    }
    bool Push(const SubEmitterRequest& request)
    {
        if (m_Requests.size() >= m_Capacity)
            return false;
        m_Requests.push_back(request);
        return true;
    }
    // Every pending request waits another step.
    void Age(float dt)
    {
        for (SubEmitterRequest& request : m_Requests)
            request.age += dt;
    }
    void ClearUsed() { m_Requests.resize_uninitialized(0); }
    size_t Used() const { return m_Requests.size(); }
    size_t Capacity() const { return m_Capacity; }
    const SubEmitterRequest& operator[](size_t i) const { return m_Requests[i]; }

private:
    dynamic_array<SubEmitterRequest> m_Requests;
    size_t m_Capacity = 0;
};

// The parent particle's position and velocity (velocity + animated velocity) in world space.
void GetParticleWorldState(const ParticleSystemSettings& settings, const ParticleSystemRunState& runState,
                           const ParticleStore& store, size_t particle, float position[3], float velocity[3]);

// Appends the request of one event of particle for the entry (of table kind, at entryIndex): a birth entry
// counts with its emission settings from time - dt to time over a loop of duration (advancing
// accumulator); collision and death entries spawn their first burst. Nothing for a count of 0 or a full
// buffer.
void RequestSubEmission(EmissionAccumulator& accumulator, SubEmitterEmissionState& entry,
                        const ParticleSystemSettings& settings, ParticleSystemRunState& runState,
                        const ParticleStore& store, SubEmitterType kind, int32_t entryIndex, size_t particle,
                        float time, float dt, float duration);

// Removes particle index, first requesting its death sub-emitters: the last particle moves into its slot
// and count drops by one. The caller resizes the store to count after its pass and examines index again.
void KillParticle(const ParticleSystemSettings& settings, ParticleSystemRunState& runState, ParticleStore& store,
                  size_t index, size_t& count);
