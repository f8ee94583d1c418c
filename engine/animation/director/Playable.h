#pragma once
// The playable graph: nodes of time-driven producers with weighted input ports and output ports, their
// pooled port storage, the handles that script code holds, the connection rules, the weighted walk with
// its topology hash and the deferred destruction of subtrees.
#include "engine/core/threads/LockFreeNode.h"
#include "engine/scripting/ScriptingTypes.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class AnimationPlayable;
class Playable;
namespace kinemor
{
class StateMachinePlayable;
}

struct InputPort
{
    float weight;
    Playable* source;
};

struct OutputPort
{
    int32_t unused;
    Playable* target;
};

// The ports of one side of a playable: storage handed in by the pool (inside the connection record's own
// block) until they outgrow it, then storage of their own.
template <class T> class PortArray
{
public:
    PortArray() = default;
    PortArray(const PortArray&) = delete;
    PortArray& operator=(const PortArray&) = delete;
    ~PortArray()
    {
        if (OwnsStorage())
            ::operator delete(m_Data);
    }

    // Storage the array does not own, for `capacity` ports; the ports are dropped.
    void AdoptStorage(T* storage, uint32_t capacity)
    {
        m_Data = storage;
        m_Size = 0;
        m_Capacity = capacity;
    }

    size_t size() const { return m_Size; }
    size_t capacity() const { return m_Capacity & ~kOwnBit; }
    bool empty() const { return m_Size == 0; }
    T& operator[](size_t index) { return m_Data[index]; }
    const T& operator[](size_t index) const { return m_Data[index]; }
    T* data() { return m_Data; }
    const T* data() const { return m_Data; }

    void clear() { m_Size = 0; }
    void push_back(const T& value)
    {
        if (m_Size == capacity())
            reserve(capacity() == 0 ? 4 : capacity() * 2);
        m_Data[m_Size++] = value;
    }
    // Moves the ports into storage of their own when it holds fewer than `count`.
    void reserve(size_t count)
    {
        if (count <= capacity())
            return;
        T* grown = static_cast<T*>(::operator new(count * sizeof(T)));
        for (uint32_t i = 0; i < m_Size; ++i)
            grown[i] = m_Data[i];
        if (OwnsStorage())
            ::operator delete(m_Data);
        m_Data = grown;
        m_Capacity = static_cast<uint32_t>(count) | kOwnBit;
    }
    // The other array's ports, in storage that can hold them.
    void CopyFrom(const PortArray& other)
    {
        reserve(other.m_Size);
        for (uint32_t i = 0; i < other.m_Size; ++i)
            m_Data[i] = other.m_Data[i];
        m_Size = other.m_Size;
    }

private:
    static constexpr uint32_t kOwnBit = 0x80000000u;
    bool OwnsStorage() const { return (m_Capacity & kOwnBit) != 0; }

    T* m_Data = nullptr;
    uint32_t m_Size = 0;
    uint32_t m_Capacity = 0;
};

// The ports of one playable. The first word is the pool's free-stack link. A record and its class's port
// storage (inputs, then outputs) are one 64-byte aligned block, so the record and its first input share a
// cache line.
struct PlayableConnections : LockFreeNode
{
    PortArray<InputPort> inputs;
    PortArray<OutputPort> outputs;
    int32_t sizeClass = 0;
};
static_assert(sizeof(PlayableConnections) + sizeof(InputPort) <= 64,
              "a record and its first input share a line");

constexpr int kPlayableSizeClassCount = 5;

// Records per size class, refilled once a frame so port storage does not allocate on the common path.
class PlayableConnectionPool
{
public:
    static PlayableConnectionPool& Get();

    PlayableConnections* Take(int sizeClass);
    void Release(PlayableConnections* record);
    // Moves the ports into a record of the next class (or doubles class 4 in place).
    PlayableConnections* Grow(PlayableConnections* record);
    void Refill();

    int32_t GetCreated(int sizeClass) const;
    int32_t GetInUse(int sizeClass) const;
    bool IsRefillRequested() const;

private:
    PlayableConnectionPool();

    float m_RefillFactor = 1.0f;
    int32_t m_RefillRequested = 0;
    int32_t m_Created[kPlayableSizeClassCount] = {};
    int32_t m_InUse[kPlayableSizeClassCount] = {};
    struct FreeStack;
    FreeStack* m_Free;
};

struct PlayableHandleNode : LockFreeNode
{
    int32_t version;
    Playable* playable;
};

struct PlayableHandle
{
    PlayableHandleNode* node = nullptr;
    int32_t version = 0;
};

constexpr int32_t kPlayableSupplyVersion = 11;
constexpr int32_t kPlayableNewNodeVersion = 10;
constexpr int kPlayableSupplyNodeCount = 128;

// The handle of an empty port.
inline PlayableHandle AbsentPlayableHandle()
{
    return {nullptr, kPlayableNewNodeVersion};
}
bool IsValid(const PlayableHandle& handle);

struct FrameData
{
    uint32_t frameCounter = 0;
    double time = 0.0;
    double previousTime = 0.0;
    float timeScale = 1.0f;
    uint8_t allNative = 0;
    uint32_t flags = 0;
    void* playerData = nullptr;
};

// The value handed by address to script callbacks.
struct ScriptFrameData
{
    uint32_t frameCounter;
    uint32_t unused0;
    double time;
    double previousTime;
    float timeScale;
    uint32_t unused1;
};
static_assert(sizeof(ScriptFrameData) == 32, "ScriptFrameData is a boundary format of 32 bytes");

// The five script callbacks a playable's script class may declare, in the order of a callback record.
enum PlayableCallbackKind : int
{
    kPlayablePrepareFrame = 0,
    kPlayableProcessFrame = 1,
    kPlayableOnSetTime = 2,
    kPlayableOnSetPlayState = 3,
    kPlayableOnDestroy = 4,
    kPlayableCallbackKindCount = 5,
};

// One script class's callbacks: a null method where the class declares none. The flag byte is 1 when
// the method's parameters take what the engine passes (fewer parameters are fine, the rest is dropped); a
// method whose parameters do not fit is kept in the record but never called, so the runtime never reads
// an argument the engine did not give or reads a value as a reference.
struct PlayableCallbackRecord
{
    ScriptingMethodPair methods[kPlayableCallbackKindCount];
};
static_assert(sizeof(PlayableCallbackRecord) == 80, "a callback record holds five method and flag pairs");

// The script classes of script playables and their callback records; held by the director manager and
// used on the main thread only (construction with a script object and the process walk look it up).
class PlayableCallbackCache
{
public:
    // The record index of the class: n >= 1, or -1 when it declares none of the five callbacks.
    int16_t Lookup(ScriptingClassPtr klass);
    // The record of an index from Lookup; null for an index below 1 or past the records.
    const PlayableCallbackRecord* GetRecord(int16_t index) const;
    size_t GetRecordCount() const { return m_Records.size(); }
    size_t GetClassCount() const { return m_Classes.size(); }
    // Forgets every class and frees the records (at exit, and when the script classes are dropped).
    void Clear();

private:
    std::unordered_map<ScriptingClassPtr, int16_t> m_Classes;
    std::vector<PlayableCallbackRecord> m_Records;
};

// The director manager's callback cache.
PlayableCallbackCache& GetPlayableCallbackCache();

// The script class of script playables' frame data: laid out as ScriptFrameData.
ScriptingClassPtr GetScriptFrameDataClass();

enum PlayableLockFlags : uint32_t
{
    kPlayableLockInputs = 1u << 0,
    kPlayableLockWeights = 1u << 1,
    kPlayableLockDestroy = 1u << 2,
};

enum PlayableWalkFlags : uint16_t
{
    kPlayableVisited = 1u << 0,
    kPlayableDestroyWhenDisconnected = 1u << 1,
};

class Playable
{
public:
    explicit Playable(int32_t kind = 0);
    // A script playable: adopts the script object (a handle keeps it alive until Destroy) and looks its
    // callbacks up at once.
    Playable(int32_t kind, ScriptingObjectPtr scriptObject);
    // A script playable of a new script object of the class (constructed), adopted as above.
    Playable(int32_t kind, ScriptingClassPtr scriptClass);
    virtual ~Playable();
    Playable(const Playable&) = delete;
    Playable& operator=(const Playable&) = delete;

    virtual bool HasNoScriptCallbacks() const { return m_CallbackIndex == -1; }
    // The walks' check without a virtual call: a playable that decides itself is asked, every other one
    // answers from its callback index.
    bool HasNoScriptCallbacksInline() const
    {
        return m_DecidesNativeItself ? HasNoScriptCallbacks() : m_CallbackIndex == -1;
    }
    virtual void PrepareFrame(const FrameData& frame);
    virtual void SetDuration(double duration) { m_Duration = duration; }
    virtual double GetDuration() const { return m_Duration; }
    virtual void SetTime(double time);
    virtual double GetTime() const { return 0.0; }
    virtual void SetPlayState(int32_t state);
    virtual int32_t GetPlayState() const { return m_PlayState; }
    virtual void ForwardToInputs(void* a, void* b);
    virtual void ProcessFrame(int32_t port, const FrameData& frame, void* player, void* extra);
    // The script object's class, or the script class "Playable" when there is no script object.
    virtual ScriptingClassPtr GetScriptClass() const;
    virtual bool IsScriptClassCompatible(ScriptingClassPtr klass) const { return klass == GetScriptClass(); }
    // Calls the script "OnDestroy", then lets the script object go.
    virtual void Destroy();
    virtual bool SetInput(Playable* source, int32_t index);
    virtual bool SetOutput(Playable* target, int32_t index);
    // The playable as one of the animation family, or null: the walks ask this of every input they meet,
    // where a dynamic cast would compare type names.
    virtual AnimationPlayable* AsAnimationPlayable() { return nullptr; }
    virtual kinemor::StateMachinePlayable* AsStateMachinePlayable() { return nullptr; }

    PlayableHandle GetHandle();
    PlayableHandleNode* GetHandleNode() const { return m_HandleNode; }

    // A new script object of the class standing for this playable: null when the class is not
    // compatible (the script layer reports "Invalid cast between unrelated Playable types"). The object
    // is made without its constructor, given the handle (a value type in its first two fields, any other
    // class through its one-argument "SetHandle"), then constructed.
    ScriptingObjectPtr CreateScriptObject(ScriptingClassPtr klass);
    ScriptingObjectPtr GetScriptObject() const { return m_ScriptObject; }
    uint32_t GetScriptObjectHandle() const { return m_ScriptObjectHandle; }

    int32_t GetInputCount() const { return m_InputCount; }
    int32_t GetOutputCount() const { return static_cast<int32_t>(m_Connections->outputs.size()); }
    Playable* GetInput(int32_t index) const
    {
        return index < 0 || index >= GetInputCount() ? nullptr : m_Connections->inputs[size_t(index)].source;
    }
    Playable* GetOutput(int32_t index) const;
    int32_t GetSizeClass() const { return m_Connections->sizeClass; }
    size_t GetInputCapacity() const { return m_Connections->inputs.capacity(); }
    bool IsPlaying() const { return GetPlayState() == 1; }
    int32_t GetKind() const { return m_Kind; }
    int16_t GetCallbackIndex() const { return m_CallbackIndex; }
    void SetCallbackIndex(int16_t index) { m_CallbackIndex = index; }
    uint32_t GetLockFlags() const { return m_LockFlags; }
    void SetLockFlags(uint32_t flags) { m_LockFlags = flags; }
    uint16_t GetWalkFlags() const { return m_WalkFlags; }
    // Sets the play state without passing it to the inputs.
    void StorePlayState(int32_t state) { m_PlayState = state; }
    void SetWalkFlags(uint16_t flags) { m_WalkFlags = flags; }

    // Empties an existing output port; false for a port that does not exist.
    bool ClearOutput(int32_t index);

    PlayableConnections* GetConnections() const { return m_Connections; }

protected:
    // For a class whose HasNoScriptCallbacks answers from more than the callback index.
    void DecideNativeItself() { m_DecidesNativeItself = true; }

private:
    friend float GetInputWeight(const Playable* playable, int32_t index);
    friend void SetInputWeight(Playable* playable, int32_t index, float weight);
    friend bool Disconnect(Playable* target, int32_t index);

    void AdoptScriptObject(ScriptingObjectPtr object);
    // The script method of the callback when it may be called, else an empty pair.
    ScriptingMethodPair CallbackMethod(PlayableCallbackKind kind) const;

    ScriptingObjectPtr m_ScriptObject = nullptr;
    PlayableConnections* m_Connections = nullptr;
    // The record's input count, kept beside the playable's other fields: the walks ask it of every
    // playable they reach, most of which have no inputs, without reading the record.
    int32_t m_InputCount = 0;
    int32_t m_PlayState = 1;
    int32_t m_Kind;
    PlayableHandleNode* m_HandleNode = nullptr;
    int16_t m_CallbackIndex = 0;
    uint32_t m_ScriptObjectHandle = 0;
    double m_Duration = 0.0;
    uint32_t m_LockFlags = 0;
    uint16_t m_WalkFlags = 0;
    bool m_DecidesNativeItself = false;
};

// The reserved target that the binding of a root to a player passes: not a playable.
Playable* PlayerMarker();

bool Connect(Playable* source, Playable* target, int32_t sourcePort, int32_t targetPort);
// False when nothing was disconnected (null target or a bad index).
bool Disconnect(Playable* target, int32_t index);
void SetInputWeight(Playable* playable, int32_t index, float weight);
float GetInputWeight(const Playable* playable, int32_t index);

// Disconnects the subtree from its target, then queues every playable in it for destruction.
void DestroySubtree(Playable* playable);
// Destroys what DestroySubtree queued: "OnDestroy", then the destructor; root first. Returns the count.
int DrainDeferredPlayableDestroys();
// Destroys a playable on behalf of script code: bumps its handle's version, then destroys its subtree.
void DestroyPlayableFromScript(Playable* playable);

struct PlayableVisitor
{
    // Runs for every playable reached with a positive weight.
    void (*callback)(void* context, const FrameData& frame, Playable* playable, Playable* parent, void* player,
                     int32_t port, void* extra) = nullptr;
    void* context = nullptr;
    uint8_t allNative = 1;
    uint64_t topologyHash = 0;
    uint8_t prepareMode = 0;
};

// The weighted walk from a root. Loops by port index and re-reads each record, so callbacks may connect
// or grow records while it runs; it keeps an explicit stack, so deep trees do not exhaust the call stack.
void Walk(PlayableVisitor& visitor, const FrameData& frame, Playable* playable, Playable* parent, void* player,
          int32_t port, void* extra, float weight);

// Which playables a prepare walk calls PrepareFrame on (those it reaches with a positive weight).
enum class PrepareWalkKind : uint8_t
{
    kEvery,
    // Native playables only: a script playable met is left alone and noted in `metScript`, so a walk on
    // a worker can be finished on the main thread.
    kNativeOnly,
    // Script playables only: that finish.
    kScriptOnly,
};

struct PrepareWalkResult
{
    uint64_t topologyHash = 0;
    // Set by kEvery walks that note it: 0 once a reached playable has script callbacks.
    uint8_t allNative = 1;
    uint8_t metScript = 0;
};

// The director's prepare walk from a root: the weighted walk in prepare mode calling PrepareFrame itself.
// A kEvery walk that notes it also finds whether every playable it reaches is native.
PrepareWalkResult WalkPrepare(const FrameData& frame, Playable* root, PrepareWalkKind kind,
                              bool noteNative = false);
// The director's process walk from a root: the weighted walk calling ProcessFrame(port, frame, player,
// null) of every playable it reaches with a positive weight.
void WalkProcess(const FrameData& frame, Playable* root, void* player, int32_t port);

constexpr uint64_t kTopologyHashMultiplier = 0x106689D45497FDB5ull;
// The log mode of the graph's and the director's errors.
constexpr uint32_t kPlayableErrorMode = 1;
