/*
 * Keeps trees of playables: it joins them port to port, calls the callbacks of their script
 * objects, walks them by input weight and destroys them in two steps. An edge is stored twice, as
 * the source's output target and the target's input source, and Connect, Disconnect and
 * DestroySubtree change both sides. Port lists live in pooled records that change address when
 * they grow, so code that may add ports reads the record again afterwards. A walk visits a
 * playable before its inputs and gathers a hash of the topology on the way. Destroying only
 * unlinks and queues playables; DrainDeferredPlayableDestroys later runs their Destroy and deletes
 * them. Handles outlive their playable because each carries a version that is compared with its
 * node's.
 */
#include "engine/animation/director/Playable.h"

#include "engine/core/threads/AtomicOps.h"
#include "engine/core/threads/LockFreeStack.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingInvocation.h"

#include <bit>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>

namespace
{

void ReportPlayableError(const std::string& message, int32_t line)
{
    ReportLogEntry(message, line, kPlayableErrorMode);
}

// Each class doubles the one before: class 0 holds 4 ports, class 1 holds 8, class 3 holds 32. The
// figure applies to the inputs and the outputs separately.
size_t CapacityOfClass(int sizeClass)
{
    return size_t(4) << sizeClass;
}

// A record with its class's port storage behind it in one 64-byte aligned block. Records are never freed:
// the pool keeps them for the process's life.
PlayableConnections* NewRecord(int sizeClass)
{
    // The block is laid out as record, then inputs, then outputs, and its size is rounded up to a
    // multiple of 64: 200 bytes become 256, while 256 stay 256.
    const size_t capacity = CapacityOfClass(sizeClass);
    const size_t inputsAt = sizeof(PlayableConnections);
    const size_t outputsAt = inputsAt + capacity * sizeof(InputPort);
    const size_t size = (outputsAt + capacity * sizeof(OutputPort) + 63) & ~size_t(63);
    // The outputs start right behind the inputs at any capacity, so the size of an input port must
    // be a multiple of the alignment of an output port.
    static_assert(alignof(InputPort) <= alignof(PlayableConnections) &&
                      sizeof(InputPort) % alignof(OutputPort) == 0,
                  "the ports follow the record without padding");
    uint8_t* block = static_cast<uint8_t*>(::operator new(size, std::align_val_t(64)));
    PlayableConnections* record = new (block) PlayableConnections();
    // Release and Grow pick the free stack from this number, so it has to match the storage
    // adopted below.
    record->sizeClass = sizeClass;
    record->inputs.AdoptStorage(reinterpret_cast<InputPort*>(block + inputsAt), uint32_t(capacity));
    record->outputs.AdoptStorage(reinterpret_cast<OutputPort*>(block + outputsAt), uint32_t(capacity));
    return record;
}

// Handle nodes: 128 made up front at the supply version, more on demand at the new-node version. Nodes
// are never given back, so a stale handle always points at live memory.
struct HandleSupply
{
    // Free nodes. Take pops here without a lock; the mutex is held only when a new node is
    // recorded.
    LockFreeStack stack;
    // Every node ever made, so the nodes that left the supply stay owned for the process's life.
    std::mutex madeMutex;
    std::vector<PlayableHandleNode*> made;

    // Fills the supply before the first Take, so early requests need no allocation.
    HandleSupply()
    {
        for (int i = 0; i < kPlayableSupplyNodeCount; ++i)
            stack.Push(Make(kPlayableSupplyVersion));
    }

    PlayableHandleNode* Make(int32_t version)
    {
        PlayableHandleNode* node = new PlayableHandleNode();
        node->version = version;
        node->playable = nullptr;
        std::lock_guard<std::mutex> lock(madeMutex);
        made.push_back(node);
        return node;
    }

    // An empty supply is not an error: a node is made on the spot, and only its starting version
    // tells it from one made up front.
    PlayableHandleNode* Take()
    {
        if (LockFreeNode* node = stack.Pop())
            return static_cast<PlayableHandleNode*>(node);
        return Make(kPlayableNewNodeVersion);
    }
};

// Created on first use and never deleted, so playables destroyed late in process exit still find
// their nodes.
HandleSupply& GetHandleSupply()
{
    static HandleSupply* supply = new HandleSupply();
    return *supply;
}

// One entry of the destroy queue. DestroySubtree allocates it and DrainDeferredPlayableDestroys
// deletes it together with the playable it names.
struct DeferredDestroyNode : LockFreeNode
{
    Playable* playable;
};

LockFreeStack& GetDeferredDestroyStack()
{
    static LockFreeStack* stack = new LockFreeStack();
    return *stack;
}

// Only the address of this object matters; PlayerMarker hands it out as a pointer that no real
// playable can have.
struct PlayerMarkerTag
{
    char unused;
} g_PlayerMarker;

constexpr const char* kDirectorNamespace = "TorvoEngine.Experimental.Director";
// Indexed by PlayableCallbackKind, as is kCallbackSignatures, so both tables must keep the same
// order as that enum.
constexpr const char* kPlayableCallbackNames[kPlayableCallbackKindCount] = {
    "PrepareFrame", "ProcessFrame", "OnSetTime", "OnSetPlayState", "OnDestroy"};

// What the engine passes each callback, in order.
enum class CallbackArgument
{
    kFrameData, // the address of a ScriptFrameData
    kObject,    // the player data object
    kFloat,
    kInt,
};

struct CallbackSignature
{
    CallbackArgument arguments[2];
    // Number of leading entries of arguments that count. The rest are zero, which reads as
    // kFrameData, so nothing may look past this number.
    int count;
};

constexpr CallbackSignature kCallbackSignatures[kPlayableCallbackKindCount] = {
    {{CallbackArgument::kFrameData}, 1},
    {{CallbackArgument::kFrameData, CallbackArgument::kObject}, 2},
    {{CallbackArgument::kFloat}, 1},
    {{CallbackArgument::kInt}, 1},
    {{}, 0},
};

bool IsClass(ScriptingClassPtr klass, const char* nameSpace, const char* name)
{
    return klass != nullptr && std::string_view(Scripting::ClassGetNamespace(klass)) == nameSpace &&
           std::string_view(Scripting::ClassGetName(klass)) == name;
}

// Tells whether a declared parameter can receive what the engine passes at that position. An
// object argument fits any class that is not a value type, and an integer also fits the PlayState
// type; a missing type or class fits nothing.
bool ParameterTakes(ScriptingTypePtr type, CallbackArgument argument)
{
    ScriptingClassPtr klass = type != nullptr ? Scripting::ClassFromType(type) : nullptr;
    if (klass == nullptr)
        return false;
    switch (argument)
    {
    case CallbackArgument::kFrameData:
        return klass == GetScriptFrameDataClass();
    case CallbackArgument::kObject:
        return !Scripting::ClassIsValueType(klass);
    case CallbackArgument::kFloat:
        return IsClass(klass, "System", "Single");
    case CallbackArgument::kInt:
        return IsClass(klass, "System", "Int32") || IsClass(klass, kDirectorNamespace, "PlayState");
    }
    return false;
}

// True when the method's parameters take a leading part of what the engine passes the callback.
bool CallbackParametersFit(ScriptingMethodPtr method, PlayableCallbackKind kind)
{
    // Parameters are matched by position from the first. For ProcessFrame, no parameters,
    // FrameData alone, or FrameData and an object all fit; an object alone does not, because
    // position 0 carries the frame data.
    const CallbackSignature& signature = kCallbackSignatures[kind];
    const int count = Scripting::MethodGetParameterCount(method);
    if (count > signature.count)
        return false;
    for (int i = 0; i < count; ++i)
        if (!ParameterTakes(Scripting::MethodGetParameterType(method, i), signature.arguments[i]))
            return false;
    return true;
}

ScriptFrameData ToScriptFrameData(const FrameData& frame)
{
    ScriptFrameData data{};
    data.frameCounter = frame.frameCounter;
    data.time = frame.time;
    data.previousTime = frame.previousTime;
    data.timeScale = frame.timeScale;
    return data;
}

// A script exception of a callback is logged by the invocation; the walk goes on.
void InvokeCallback(ScriptingInvocation& call, ScriptingObjectPtr target)
{
    call.target = target;
    // Callers add the full argument list, but CallbackParametersFit also admits methods that
    // declare fewer parameters, so the list has to be adjusted before the call.
    call.AdjustArgumentsToMethod();
    call.InvokeIgnoringException();
}

// True when target is source or lies upstream of source (reachable through its inputs).
bool IsUpstream(Playable* source, Playable* target)
{
    // Depth-first search with its own stack. The seen list keeps an input shared by several
    // playables from being expanded twice; it is searched linearly, so the cost grows with the
    // square of the tree's size.
    std::vector<Playable*> pending{source};
    std::vector<Playable*> seen;
    while (!pending.empty())
    {
        Playable* p = pending.back();
        pending.pop_back();
        if (p == target)
            return true;
        bool already = false;
        for (Playable* s : seen)
            already = already || s == p;
        if (already)
            continue;
        seen.push_back(p);
        for (int32_t i = 0; i < p->GetInputCount(); ++i)
            if (Playable* input = p->GetInput(i))
                pending.push_back(input);
    }
    return false;
}
} // namespace

// --- Pool ----------------------------------------------------------------------------------------------

struct PlayableConnectionPool::FreeStack
{
    // One stack for each size class, so a popped record already has the port capacity that was
    // asked for.
    LockFreeStack stacks[kPlayableSizeClassCount];
};

PlayableConnectionPool::PlayableConnectionPool() : m_Free(new FreeStack()) {}

PlayableConnectionPool& PlayableConnectionPool::Get()
{
    static PlayableConnectionPool* pool = new PlayableConnectionPool();
    return *pool;
}

// Hands out an empty record of the class. A pop that finds nothing makes a new record and raises
// the refill request, so that Refill can stock the class ahead of the next demand.
PlayableConnections* PlayableConnectionPool::Take(int sizeClass)
{
    PlayableConnections* record = static_cast<PlayableConnections*>(m_Free->stacks[sizeClass].Pop());
    if (record != nullptr)
        AtomicIncrement(&m_InUse[sizeClass]);
    else
    {
        record = NewRecord(sizeClass);
        AtomicIncrement(&m_Created[sizeClass]);
        AtomicIncrement(&m_InUse[sizeClass]);
        // Repeats until the exchange succeeds, which leaves the request at 1 whether or not
        // another thread had set it already.
        while (!AtomicCompareExchange(&m_RefillRequested, AtomicLoad(&m_RefillRequested), int32_t(1)))
        {
        }
    }
    // Release leaves the old ports in place, so a reused record still lists its last owner's
    // connections until they are cleared here.
    record->inputs.clear();
    record->outputs.clear();
    return record;
}

// The caller gives up the record: once it is pushed, another thread may take it at once.
void PlayableConnectionPool::Release(PlayableConnections* record)
{
    AtomicDecrement(&m_InUse[record->sizeClass]);
    m_Free->stacks[record->sizeClass].Push(record);
}

// Moves the ports to a record of the next class, from 4 to 8 for class 0, and releases the old
// one. The caller must store the returned pointer and drop any reference into the old record.
PlayableConnections* PlayableConnectionPool::Grow(PlayableConnections* record)
{
    // The last class has nothing above it, so the same record is kept and its arrays double their
    // own capacity. Its sizeClass does not change, and it later returns to the same stack.
    if (record->sizeClass >= kPlayableSizeClassCount - 1)
    {
        record->inputs.reserve(record->inputs.capacity() * 2);
        record->outputs.reserve(record->outputs.capacity() * 2);
        return record;
    }
    PlayableConnections* grown = Take(record->sizeClass + 1);
    grown->inputs.CopyFrom(record->inputs);
    grown->outputs.CopyFrom(record->outputs);
    Release(record);
    return grown;
}

void PlayableConnectionPool::Refill()
{
    if (AtomicLoad(&m_RefillRequested) == 0)
        return;
    for (int c = 0; c < kPlayableSizeClassCount; ++c)
    {
        const int32_t created = AtomicLoad(&m_Created[c]);
        // Only classes that have been used and have run dry are refilled; one with a free record
        // left is skipped.
        if (created < 1 || !m_Free->stacks[c].IsEmpty())
            continue;
        // The fraction is cut off: with a factor of 0.5, 3 records created give 1 more, and 1
        // created gives none.
        const int32_t count = static_cast<int32_t>(static_cast<float>(created) * m_RefillFactor);
        // Every record is taken before any goes back: a record given back at once would be the next
        // take's, and the class would grow by one however many the refill asks for.
        std::vector<PlayableConnections*> fresh;
        fresh.reserve(size_t(count));
        for (int32_t i = 0; i < count; ++i)
            fresh.push_back(Take(c));
        for (PlayableConnections* record : fresh)
            Release(record);
    }
    // Cleared last because the takes above raise the request again whenever they make a record;
    // clearing it earlier would make each refill ask for another.
    AtomicExchange(&m_RefillRequested, int32_t(0));
}

int32_t PlayableConnectionPool::GetCreated(int sizeClass) const
{
    return AtomicLoad(&m_Created[sizeClass]);
}

int32_t PlayableConnectionPool::GetInUse(int sizeClass) const
{
    return AtomicLoad(&m_InUse[sizeClass]);
}

bool PlayableConnectionPool::IsRefillRequested() const
{
    return AtomicLoad(&m_RefillRequested) != 0;
}

// --- Handles -------------------------------------------------------------------------------------------

bool IsValid(const PlayableHandle& handle)
{
    // The node outlives its playable, so reading its version is possible even for a stale handle.
    // Destruction adds one to the version: a handle made at 5 stops matching once the node stands
    // at 6.
    return handle.node != nullptr && handle.node->version == handle.version;
}

// --- Script callbacks ----------------------------------------------------------------------------------

ScriptingClassPtr GetScriptFrameDataClass()
{
    return Scripting::ClassFromName(kDirectorNamespace, "FrameData");
}

// Returns the class's record number counted from 1, or -1 when it has no callbacks. It never
// returns 0, which ProcessFrame takes to mean that no lookup has been made yet.
int16_t PlayableCallbackCache::Lookup(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return -1;
    if (auto found = m_Classes.find(klass); found != m_Classes.end())
        return found->second;
    // Compiler-made closed forms share the record of the first class above them that is not one.
    ScriptingClassPtr topmost = klass;
    while (ScriptingClassPtr parent = Scripting::ClassGetParent(topmost))
        topmost = parent;
    // Results are stored under this key, not under klass. A class that maps to another key misses
    // the first search each time and is resolved again here.
    ScriptingClassPtr key = Scripting::SkipMarkedClasses(klass, topmost);
    if (auto found = m_Classes.find(key); found != m_Classes.end())
        return found->second;
    // Indices are 16-bit: past the last one a class is taken as declaring none.
    if (m_Records.size() >= size_t(INT16_MAX))
        return -1;

    PlayableCallbackRecord record{};
    bool any = false;
    for (int kind = 0; kind < kPlayableCallbackKindCount; ++kind)
    {
        ScriptingMethodPair method = Scripting::FindMethodBelow(kPlayableCallbackNames[kind], key, topmost);
        if (!method)
            continue;
        // A method with unsuitable parameters is still recorded, with flags 0, and the class still
        // gets a record. CallbackMethod checks the flag, so such a method is never invoked.
        method.flags = CallbackParametersFit(method.method, static_cast<PlayableCallbackKind>(kind)) ? 1 : 0;
        record.methods[kind] = method;
        any = true;
    }
    if (!any)
    {
        // The negative result is stored too, which spares the method search for the next playable
        // of this class.
        m_Classes[key] = -1;
        return -1;
    }
    m_Records.push_back(record);
    // Taken after the push, so the first record gets number 1 and GetRecord subtracts one to reach
    // element 0.
    const int16_t index = static_cast<int16_t>(m_Records.size());
    m_Classes[key] = index;
    return index;
}

// The pointer leads into a vector that a later Lookup may move, so it must not be kept across one.
// CallbackMethod copies the method pair out for that reason.
const PlayableCallbackRecord* PlayableCallbackCache::GetRecord(int16_t index) const
{
    if (index < 1 || size_t(index) > m_Records.size())
        return nullptr;
    return &m_Records[size_t(index) - 1];
}

// Numbers handed out before this lose their meaning: GetRecord returns null for them until new
// records take the same numbers.
void PlayableCallbackCache::Clear()
{
    m_Classes.clear();
    m_Records.clear();
    m_Records.shrink_to_fit();
}

// --- Playable ------------------------------------------------------------------------------------------

Playable::Playable(int32_t kind) : m_Kind(kind)
{
    // A playable starts with no inputs and one unconnected output, port 0. That is the port
    // SetOutput uses when given -1 and the one Disconnect empties.
    m_Connections = PlayableConnectionPool::Get().Take(0);
    m_Connections->outputs.push_back({0, nullptr});
}

Playable::Playable(int32_t kind, ScriptingObjectPtr scriptObject) : Playable(kind)
{
    AdoptScriptObject(scriptObject);
}

// The script constructor runs before the object is adopted. A null class, or an object that could
// not be made, leaves a playable without callbacks.
Playable::Playable(int32_t kind, ScriptingClassPtr scriptClass) : Playable(kind)
{
    ScriptingObjectPtr object = scriptClass != nullptr ? Scripting::ObjectNew(scriptClass) : nullptr;
    if (object != nullptr)
        Scripting::ObjectRunConstructorLogged(object);
    AdoptScriptObject(object);
}

void Playable::AdoptScriptObject(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return;
    m_ScriptObject = object;
    // The raw pointer alone does not keep the object alive; this handle does, until Destroy frees
    // it.
    m_ScriptObjectHandle = Scripting::GCHandleNew(object);
    m_CallbackIndex = GetPlayableCallbackCache().Lookup(Scripting::ObjectGetClass(object));
}

// The single gate for script calls. It yields an empty pair when no lookup was made, the class has
// no callbacks, the method does not fit, or Destroy has dropped the object, so callers need only
// test the result.
ScriptingMethodPair Playable::CallbackMethod(PlayableCallbackKind kind) const
{
    if (m_CallbackIndex < 1 || m_ScriptObject == nullptr)
        return {};
    const PlayableCallbackRecord* record = GetPlayableCallbackCache().GetRecord(m_CallbackIndex);
    if (record == nullptr || record->methods[kind].flags == 0)
        return {};
    return record->methods[kind];
}

ScriptingClassPtr Playable::GetScriptClass() const
{
    if (m_ScriptObject != nullptr)
        return Scripting::ObjectGetClass(m_ScriptObject);
    return Scripting::ClassFromName(kDirectorNamespace, "Playable");
}

// Makes a script object that refers to this playable through a handle. The object is only
// returned, not adopted, so m_ScriptObject and the callbacks stay as they were. The handle is
// taken after the class checks, so a refused class uses up no node.
ScriptingObjectPtr Playable::CreateScriptObject(ScriptingClassPtr klass)
{
    if (klass == nullptr || !IsScriptClassCompatible(klass))
        return nullptr;
    ScriptingObjectPtr object = Scripting::ObjectNew(klass);
    if (object == nullptr)
        return nullptr;
    const PlayableHandle handle = GetHandle();
    if (Scripting::ClassIsValueType(klass))
    {
        // The node and version go into the first two instance fields, where the handle type keeps them;
        // a type whose first field is itself a handle (the animation playable's) keeps them in that one.
        const auto instanceFields = [](ScriptingClassPtr c)
        {
            std::vector<ScriptingFieldPtr> fields;
            Scripting::ClassGetFields(c, fields);
            std::vector<ScriptingFieldPtr> instance;
            for (ScriptingFieldPtr field : fields)
                if ((Scripting::FieldGetFlags(field) & 0x10) == 0)
                    instance.push_back(field);
            return instance;
        };
        uint8_t* base = reinterpret_cast<uint8_t*>(object);
        const int32_t size = Scripting::ClassGetInstanceSize(klass);
        std::vector<ScriptingFieldPtr> instance = instanceFields(klass);
        // Stays at -1 when no suitable fields are found, and then nothing is written into the
        // object.
        int32_t nodeOffset = -1;
        int32_t versionOffset = -1;
        const ScriptingClassPtr handleClass = Scripting::ClassFromName(kDirectorNamespace, "Playable");
        if (!instance.empty() && handleClass != nullptr && handleClass != klass &&
            Scripting::ClassFromType(Scripting::FieldGetType(instance[0])) == handleClass)
        {
            // The nested handle's fields are at their offsets within the handle, past its boxed header.
            const std::vector<ScriptingFieldPtr> inner = instanceFields(handleClass);
            // Offsets inside the handle class count from its boxed header, which a nested value
            // does not have. With inner fields at 16 and 24 and the outer field at 32, the node
            // goes to 32 + 16 - 16 = 32 and the version to 32 + 24 - 16 = 40. Two instance fields
            // in the handle class are taken for granted.
            const int32_t header = Scripting::FieldGetOffset(inner[0]);
            nodeOffset =
                Scripting::FieldGetOffset(instance[0]) + Scripting::FieldGetOffset(inner[0]) - header;
            versionOffset =
                Scripting::FieldGetOffset(instance[0]) + Scripting::FieldGetOffset(inner[1]) - header;
        }
        else if (instance.size() >= 2)
        {
            nodeOffset = Scripting::FieldGetOffset(instance[0]);
            versionOffset = Scripting::FieldGetOffset(instance[1]);
        }
        // Keeps both writes inside the instance. The version offset needs no test of its own for
        // -1, since the two offsets are set together.
        if (nodeOffset >= 0 && nodeOffset + int32_t(sizeof(void*)) <= size &&
            versionOffset + int32_t(sizeof(int32_t)) <= size)
        {
            std::memcpy(base + nodeOffset, &handle.node, sizeof(void*));
            std::memcpy(base + versionOffset, &handle.version, sizeof(int32_t));
        }
    }
    else
    {
        // A reference type receives its handle through its own method. Without a one-parameter
        // SetHandle that takes the Playable type, the object is still made but carries no handle.
        ScriptingMethodPair setHandle = Scripting::ClassGetMethodFromName(klass, "SetHandle", 1);
        if (setHandle && Scripting::ClassFromType(Scripting::MethodGetParameterType(setHandle.method, 0)) ==
                             Scripting::ClassFromName(kDirectorNamespace, "Playable"))
        {
            // Has the node pointer followed by the version, as the script value type has them. The
            // call gets its address, so it must live until the invocation is done.
            struct
            {
                void* node;
                int32_t version;
            } value{handle.node, handle.version};
            ScriptingInvocation call(setHandle);
            call.AddPointer(&value);
            InvokeCallback(call, object);
        }
    }
    // Runs after the handle has been put in, so the script constructor can already use it.
    Scripting::ObjectRunConstructorLogged(object);
    return object;
}

Playable::~Playable()
{
    PlayableConnectionPool::Get().Release(m_Connections);
    m_Connections = nullptr;
    // Handles still held elsewhere must stop naming this memory.
    if (m_HandleNode != nullptr && m_HandleNode->playable == this)
    {
        // Not reached when DestroyPlayableFromScript has already emptied the node, so the version
        // moves from 5 to 6 once and not again here.
        ++m_HandleNode->version;
        m_HandleNode->playable = nullptr;
    }
}

// Calls this playable's script only; reaching the inputs is the walk's job. The script sees a
// copy, so nothing it writes goes back to frame.
void Playable::PrepareFrame(const FrameData& frame)
{
    const ScriptingMethodPair method = CallbackMethod(kPlayablePrepareFrame);
    if (!method)
        return;
    ScriptFrameData data = ToScriptFrameData(frame);
    ScriptingInvocation call(method);
    call.AddPointer(&data);
    InvokeCallback(call, m_ScriptObject);
}

// Unlike the walks, this goes down to every input whatever its weight, and an input shared by two
// playables is told once for each path. Scripts get the time narrowed to float, while the inputs
// receive the full double.
void Playable::SetTime(double time)
{
    if (const ScriptingMethodPair method = CallbackMethod(kPlayableOnSetTime))
    {
        ScriptingInvocation call(method);
        call.AddFloat(static_cast<float>(time));
        InvokeCallback(call, m_ScriptObject);
    }
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (Playable* input = GetInput(i))
            input->SetTime(time);
}

void Playable::SetPlayState(int32_t state)
{
    // Stored before the callback, so a script that asks for the state during the call gets the new
    // one.
    m_PlayState = state;
    if (const ScriptingMethodPair method = CallbackMethod(kPlayableOnSetPlayState))
    {
        ScriptingInvocation call(method);
        call.AddInt(state);
        InvokeCallback(call, m_ScriptObject);
    }
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (Playable* input = GetInput(i))
            input->SetPlayState(state);
}

// Does nothing at this level but pass both pointers on, so a call reaches overrides anywhere
// upstream.
void Playable::ForwardToInputs(void* a, void* b)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (Playable* input = GetInput(i))
            input->ForwardToInputs(a, b);
}

void Playable::ProcessFrame(int32_t, const FrameData& frame, void*, void*)
{
    // A number of 0 means the class was never looked up. The result, or -1 when there is no script
    // object, is stored so that later frames skip this step.
    if (m_CallbackIndex == 0)
        m_CallbackIndex = m_ScriptObject == nullptr
                              ? int16_t(-1)
                              : GetPlayableCallbackCache().Lookup(Scripting::ObjectGetClass(m_ScriptObject));
    const ScriptingMethodPair method = CallbackMethod(kPlayableProcessFrame);
    if (!method)
        return;
    ScriptFrameData data = ToScriptFrameData(frame);
    ScriptingInvocation call(method);
    call.AddPointer(&data);
    // The object comes from the frame data, not from the player argument, which this version
    // ignores.
    call.AddObject(static_cast<ScriptingObjectPtr>(frame.playerData));
    InvokeCallback(call, m_ScriptObject);
}

// The callback runs first, while the handle still holds the object. A second call does nothing,
// since both the object and the handle are cleared. The playable itself is not freed here.
void Playable::Destroy()
{
    if (const ScriptingMethodPair method = CallbackMethod(kPlayableOnDestroy))
    {
        ScriptingInvocation call(method);
        InvokeCallback(call, m_ScriptObject);
    }
    if (m_ScriptObjectHandle != 0)
        Scripting::GCHandleFree(m_ScriptObjectHandle);
    m_ScriptObjectHandle = 0;
    // Without its handle the object may be collected: nothing may call it any more.
    m_ScriptObject = nullptr;
}

// Null means either an index out of range or a port with no target; callers cannot tell the two
// apart.
Playable* Playable::GetOutput(int32_t index) const
{
    if (index < 0 || index >= GetOutputCount())
        return nullptr;
    return m_Connections->outputs[size_t(index)].target;
}

// Changes this side only: the target's input goes on naming this playable until the caller clears
// it as well.
bool Playable::ClearOutput(int32_t index)
{
    if (index < 0 || index >= GetOutputCount())
        return false;
    m_Connections->outputs[size_t(index)].target = nullptr;
    return true;
}

// Index -1 appends a port of weight 1; any other index must name an existing port. Only the input
// side is written, and Connect sets the source's output beforehand.
bool Playable::SetInput(Playable* source, int32_t index)
{
    PortArray<InputPort>& inputs = m_Connections->inputs;
    if (index == -1)
    {
        // Grows one port early: with a capacity of 4, the append that would make the list full
        // already moves to 8.
        if (inputs.size() + 1 >= inputs.capacity())
            m_Connections = PlayableConnectionPool::Get().Grow(m_Connections);
        // Goes through m_Connections again because after a grow the inputs reference leads into a
        // released record.
        m_Connections->inputs.push_back({1.0f, source});
        m_InputCount = static_cast<int32_t>(m_Connections->inputs.size());
        return true;
    }
    if (index < 0 || index >= GetInputCount())
        return false;
    InputPort& slot = inputs[size_t(index)];
    // The replaced source no longer feeds this playable: empty its output too, so no port names a target
    // that has let it go.
    if (slot.source != nullptr && slot.source != source)
        for (int32_t o = 0; o < slot.source->GetOutputCount(); ++o)
            if (slot.source->GetOutput(o) == this)
                slot.source->ClearOutput(o);
    // The port keeps the weight it had, so replacing a source does not reset the blend.
    slot.source = source;
    return true;
}

// Here -1 means port 0, not an append. A null target empties the port.
bool Playable::SetOutput(Playable* target, int32_t index)
{
    if (index == -1)
        index = 0;
    if (index < 0 || index >= GetOutputCount())
    {
        ReportPlayableError("attempting to explicitely set an output connection to a non-existing port", __LINE__);
        return false;
    }
    if (target == nullptr)
        return ClearOutput(index);
    OutputPort& slot = m_Connections->outputs[size_t(index)];
    // An occupied port is refused even for the same target, whereas SetInput replaces what it
    // finds. Overwriting would leave the old target with an input whose source no longer points
    // back.
    if (slot.target != nullptr)
    {
        ReportPlayableError(Format("Cannot connect output %d, it is already connected, the tree topology will be "
                                   "invalid. Disconnect it first",
                                   index),
                            __LINE__);
        return false;
    }
    slot.target = target;
    return true;
}

// The node is taken on first request and reused afterwards. Calls return equal handles until
// something raises the node's version.
PlayableHandle Playable::GetHandle()
{
    if (m_HandleNode == nullptr)
        m_HandleNode = GetHandleSupply().Take();
    m_HandleNode->playable = this;
    return {m_HandleNode, m_HandleNode->version};
}

// --- Connections ---------------------------------------------------------------------------------------

Playable* PlayerMarker()
{
    return reinterpret_cast<Playable*>(&g_PlayerMarker);
}

bool Connect(Playable* source, Playable* target, int32_t sourcePort, int32_t targetPort)
{
    // Counts as success without storing anything, neither the source's output nor an input.
    if (target == nullptr || target == PlayerMarker())
        return true;
    if (source != nullptr)
    {
        if (source == target)
        {
            ReportPlayableError("Cannot connect a playable to itself, the tree topology will be invalid", __LINE__);
            return false;
        }
        // Refuses a link that would feed a playable its own result. If A already feeds B,
        // connecting B into A finds A among B's inputs and fails. This runs before any port
        // changes, so a refusal leaves both sides as they were.
        if (IsUpstream(source, target))
        {
            ReportPlayableError("Cannot connect, the connection would create a cycle, the tree topology will be invalid",
                                __LINE__);
            return false;
        }
        if (!source->SetOutput(target, sourcePort))
            return false;
    }
    if (!target->SetInput(source, targetPort))
    {
        // The output was set just above, so a target port that does not exist must undo it, or the
        // source would name a target that does not list it. The -1 is mapped to 0 as in SetOutput.
        if (source != nullptr)
            source->ClearOutput(sourcePort == -1 ? 0 : sourcePort);
        return false;
    }
    return true;
}

// Empties the port but keeps it, so later inputs keep their indices and the weight stays. An
// already empty port also returns true.
bool Disconnect(Playable* target, int32_t index)
{
    if (target == nullptr)
        return false;
    if (index < 0 || index >= target->GetInputCount())
    {
        ReportPlayableError(Format("Attempt to disconnect invalid input (%d)", index), __LINE__);
        return false;
    }
    Playable* source = target->m_Connections->inputs[size_t(index)].source;
    if (source != nullptr)
    {
        if (source->GetOutputCount() > 0)
            source->ClearOutput(0);
        // A source with this flag does not outlive its connection: its whole subtree is queued
        // here, though nothing is deleted until the drain.
        if ((source->GetWalkFlags() & kPlayableDestroyWhenDisconnected) != 0)
            DestroySubtree(source);
        // The destroy walk may have grown or moved the target's record: read it again.
        target->m_Connections->inputs[size_t(index)].source = nullptr;
    }
    return true;
}

// Bad arguments and negative weights are ignored without a message. A weight of 0 keeps the
// connection but stops the process walk at this port.
void SetInputWeight(Playable* playable, int32_t index, float weight)
{
    if (playable == nullptr || weight < 0.0f || index < 0 || index >= playable->GetInputCount())
        return;
    playable->m_Connections->inputs[size_t(index)].weight = weight;
}

float GetInputWeight(const Playable* playable, int32_t index)
{
    // The -1 marks a missing playable or port; SetInputWeight never stores a negative, so it
    // cannot be mistaken for a weight set there.
    if (playable == nullptr || index < 0 || index >= playable->GetInputCount())
        return -1.0f;
    return playable->m_Connections->inputs[size_t(index)].weight;
}

// --- Destruction ---------------------------------------------------------------------------------------

void DestroySubtree(Playable* playable)
{
    // The visited flag is set once and never cleared here, so a playable reached by several paths
    // is queued, and later deleted, only once.
    if (playable == nullptr || (playable->GetWalkFlags() & kPlayableVisited) != 0)
        return;
    // The root leaves its target first, so the target's input does not name freed memory.
    for (int32_t o = 0; o < playable->GetOutputCount(); ++o)
    {
        Playable* target = playable->GetOutput(o);
        if (target == nullptr || target == PlayerMarker())
            continue;
        for (int32_t i = 0; i < target->GetInputCount(); ++i)
            if (target->GetInput(i) == playable)
                target->SetInput(nullptr, i);
        playable->ClearOutput(o);
    }

    struct Frame
    {
        Playable* playable;
        int32_t next;
    };
    // An explicit stack stands in for recursion down the tree. A playable is queued only when its
    // last input has been unlinked, so nothing in the queue still names a source.
    std::vector<Frame> stack;
    playable->SetWalkFlags(playable->GetWalkFlags() | kPlayableVisited);
    stack.push_back({playable, 0});
    while (!stack.empty())
    {
        Frame& top = stack.back();
        Playable* p = top.playable;
        if (top.next >= p->GetInputCount())
        {
            DeferredDestroyNode* node = new DeferredDestroyNode();
            node->playable = p;
            GetDeferredDestroyStack().Push(node);
            stack.pop_back();
            continue;
        }
        // The position moves on before the push below, which may reallocate the stack and leave
        // top dangling.
        const int32_t i = top.next++;
        Playable* source = p->GetInput(i);
        if (source == nullptr)
            continue;
        // Disconnect clears the source's output; a flagged source is queued by the nested call already.
        Disconnect(p, i);
        if ((source->GetWalkFlags() & kPlayableVisited) != 0)
            continue;
        source->SetWalkFlags(source->GetWalkFlags() | kPlayableVisited);
        stack.push_back({source, 0});
    }
}

// Takes the whole queue in one step and returns how many playables were deleted. Whatever the
// OnDestroy scripts queue meanwhile lands on the emptied stack and waits for the next drain.
int DrainDeferredPlayableDestroys()
{
    int count = 0;
    LockFreeNode* node = GetDeferredDestroyStack().PopAll();
    while (node != nullptr)
    {
        DeferredDestroyNode* deferred = static_cast<DeferredDestroyNode*>(node);
        // The link is read first because the node that holds it is deleted below.
        node = node->GetNext();
        deferred->playable->Destroy();
        delete deferred->playable;
        delete deferred;
        ++count;
    }
    return count;
}

void DestroyPlayableFromScript(Playable* playable)
{
    if (playable == nullptr)
        return;
    // Ends the script's handles to this playable at once instead of at the drain. Handles to its
    // inputs stay valid until those are deleted.
    if (PlayableHandleNode* node = playable->GetHandleNode())
    {
        ++node->version;
        node->playable = nullptr;
    }
    DestroySubtree(playable);
}

// --- Walk ----------------------------------------------------------------------------------------------

namespace
{
// The weighted walk from a root, with what it does at every playable reached with a positive weight
// inlined: `visit(playable, from)`. Loops by port index and re-reads each record, so visits may connect or
// grow records while it runs. With TrackNative the walk clears `allNative` at the first playable it reaches
// (by weight or, in prepare mode, by play state) that has script callbacks.
template <bool TrackNative, class Visit>
__attribute__((always_inline)) inline void WalkFrom(Playable* playable, Playable* parent, float weight,
                                                    bool prepare, uint64_t& hashInOut,
                                                    uint8_t& allNativeInOut, Visit&& visit)
{
    uint64_t hash = hashInOut;
    uint8_t allNative = allNativeInOut;

    struct Frame
    {
        Playable* playable;
        float weight;
        int32_t next;
    };
    // Trees of usual depth walk on a stack array; deeper ones move to the heap.
    constexpr size_t kInlineDepth = 32;
    Frame inlineFrames[kInlineDepth];
    std::vector<Frame> heapFrames;
    Frame* frames = inlineFrames;
    size_t depth = 0;
    size_t capacity = kInlineDepth;
    // A playable reached: noted for the native check, visited with a positive weight, then pushed when it
    // has inputs (counted after its visit, which may connect some); one without would only be popped next.
    // Inlined at both places it is used (the second is the step of every input).
    auto enter = [&](Playable* p, Playable* from, float w) __attribute__((always_inline))
    {
        // Tested before the weight, so a script playable entered with weight 0 still clears the
        // flag although it is not visited.
        if constexpr (TrackNative)
            if (allNative == 1 && !p->HasNoScriptCallbacksInline())
                allNative = 0;
        if (w > 0.0f)
            visit(p, from);
        if (p->GetInputCount() == 0)
            return;
        if (depth == capacity) [[unlikely]]
        {
            capacity *= 2;
            // The first overflow copies the 32 inline frames into a heap array of 64. The old heap
            // array is released only after the swap, and frames is pointed at the new one before
            // the next write.
            std::vector<Frame> grown(frames, frames + depth);
            grown.resize(capacity);
            heapFrames.swap(grown);
            frames = heapFrames.data();
        }
        frames[depth++] = {p, w, 0};
    };
    // A root weight of 0 skips the visit, but its inputs are still examined.
    enter(playable, parent, weight);
    while (depth > 0)
    {
        // The top playable's inputs from where it stopped, until one of them is pushed (its inputs come
        // first) or none is left. Visits may have connected ports or moved the record: both are read again
        // at every step.
        const size_t top = depth - 1;
        Playable* const p = frames[top].playable;
        // Copied out because enter may move the frame array while this loop is running.
        const float weightAbove = frames[top].weight;
        for (int32_t i = frames[top].next;; ++i)
        {
            const PortArray<InputPort>& inputs = p->GetConnections()->inputs;
            const int32_t count = static_cast<int32_t>(inputs.size());
            if (i >= count)
            {
                --depth;
                break;
            }
            const InputPort& input = inputs[size_t(i)];
            Playable* source = input.source;
            const float w = input.weight;
            // The rotation makes the port number count, so swapping two inputs changes the hash,
            // while an empty port contributes 0. The source is mixed in before the weight test: at
            // weight 0 it still counts, but the ports below it do so only if the walk goes on into
            // it.
            hash ^= std::rotl(reinterpret_cast<uint64_t>(source) * kTopologyHashMultiplier, i + 1);
            // A positive weight descends without asking the play state.
            const bool descend = w > 0.0f || (prepare && source != nullptr && source->IsPlaying());
            // In prepare mode a playing input of weight 0 is entered with a product of 0. Neither
            // it nor anything reached through it on this path is visited, yet those ports still
            // enter the hash and the script check.
            if (source == nullptr || !descend)
                continue;
            // The step is stored before the enter: a push may move the frames.
            frames[top].next = i + 1;
            const size_t before = depth;
            // Weights multiply along the path: an input of 0.5 under a playable reached with 0.5
            // is entered with 0.25.
            enter(source, p, w * weightAbove);
            if (depth != before)
                break;
        }
    }
    hashInOut = hash;
    allNativeInOut = allNative;
}
} // namespace

void Walk(PlayableVisitor& visitor, const FrameData& frame, Playable* playable, Playable* parent,
          void* player, int32_t port, void* extra, float weight)
{
    // A null playable leaves the visitor untouched, including the hash from an earlier walk.
    if (playable == nullptr)
        return;
    // The visitor's fields live in locals for the walk and are stored once at its end (callbacks get the
    // context, never the visitor).
    uint64_t hash = parent == nullptr ? 0 : visitor.topologyHash;
    // A null parent starts afresh. With a parent given, the walk adds to what the visitor already
    // holds, so several subtrees can share one result.
    uint8_t allNative = parent == nullptr ? 1 : visitor.allNative;
    const auto callback = visitor.callback;
    void* const context = visitor.context;
    const bool prepare = visitor.prepareMode != 0;
    // Without a callback the walk still works out the hash and the native flag.
    if (callback == nullptr)
        WalkFrom<true>(playable, parent, weight, prepare, hash, allNative, [](Playable*, Playable*) {});
    else
        WalkFrom<true>(playable, parent, weight, prepare, hash, allNative,
                       [&](Playable* p, Playable* from)
                       { callback(context, frame, p, from, player, port, extra); });
    visitor.topologyHash = hash;
    visitor.allNative = allNative;
}

PrepareWalkResult WalkPrepare(const FrameData& frame, Playable* root, PrepareWalkKind kind, bool noteNative)
{
    PrepareWalkResult result;
    if (root == nullptr)
        return result;
    switch (kind)
    {
    case PrepareWalkKind::kEvery:
        // The choice selects a template instance, so the script check costs nothing when it is not
        // wanted; allNative then keeps its initial value.
        if (noteNative)
            WalkFrom<true>(root, nullptr, 1.0f, true, result.topologyHash, result.allNative,
                           [&](Playable* p, Playable*) { p->PrepareFrame(frame); });
        else
            WalkFrom<false>(root, nullptr, 1.0f, true, result.topologyHash, result.allNative,
                            [&](Playable* p, Playable*) { p->PrepareFrame(frame); });
        break;
    case PrepareWalkKind::kNativeOnly:
        // Script playables are passed over but noted in metScript, which tells the caller whether
        // a kScriptOnly walk has anything left to do. On an unchanged tree the two kinds together
        // prepare what kEvery would.
        WalkFrom<false>(root, nullptr, 1.0f, true, result.topologyHash, result.allNative,
                        [&](Playable* p, Playable*)
                        {
                            if (p->HasNoScriptCallbacksInline())
                                p->PrepareFrame(frame);
                            else
                                result.metScript = 1;
                        });
        break;
    case PrepareWalkKind::kScriptOnly:
        WalkFrom<false>(root, nullptr, 1.0f, true, result.topologyHash, result.allNative,
                        [&](Playable* p, Playable*)
                        {
                            if (!p->HasNoScriptCallbacksInline())
                                p->PrepareFrame(frame);
                        });
        break;
    }
    return result;
}

// Runs outside prepare mode, so an input of weight 0 is left out with its whole subtree even while
// it is playing. The hash and the native flag are needed only to call WalkFrom and are thrown
// away.
void WalkProcess(const FrameData& frame, Playable* root, void* player, int32_t port)
{
    if (root == nullptr)
        return;
    uint64_t hash = 0;
    uint8_t allNative = 1;
    WalkFrom<false>(root, nullptr, 1.0f, false, hash, allNative,
                    [&](Playable* p, Playable*) { p->ProcessFrame(port, frame, player, nullptr); });
}
