#pragma once
// Script-field serialization: the serialized fields of a script class become, once per class and
// transfer kind, a flat list of steps (a plan) that every transfer of an object of that class runs.
//
// Script components enter through TransferScriptingObject of MonoBehaviourFieldTransfer.h (the
// class's MonoScriptCache keeps the plan set); the forms here take a FieldTransferPlanCache of the
// caller's own, or none.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/scripting/ScriptingTypes.h"

class StreamedBinaryWriter;
template <bool kSwapBytes> class StreamedBinaryReaderT;
typedef StreamedBinaryReaderT<false> StreamedBinaryReader;
typedef StreamedBinaryReaderT<true> StreamedBinaryReaderSwapped;
class SafeBinaryReader;
class TypeTreeWriter;
class PPtrRemapper;

// Low byte: the kind number; high byte: the references-only flag.
typedef uint16_t FieldTransferPlanKey;
enum : FieldTransferPlanKey
{
    kPlanKeyStreamedRead = 0x0001,
    kPlanKeyStreamedReadSwapped = 0x0002,
    kPlanKeyStreamedWrite = 0x0003,
    kPlanKeySafeRead = 0x0005,
    kPlanKeyTypeTree = 0x0006,
    kPlanKeyRemap = 0x0107,
};

// Meta flags the plans attach to script fields.
enum : uint32_t
{
    kScriptFieldMetaFlag = 0x800,
    kScriptBoolMetaFlag = 0x100,
    kScriptCharMetaFlag = 0x2000000,
    kScriptVectorMetaFlag = 0x200000,
    kScriptBitFieldMetaFlag = 0x400001,
};

// The value rows of the step selection; an enum over int uses SInt32, an enum over byte UInt8.
enum class FieldValueKind : uint8_t
{
    None,
    Bool,
    Char,
    SInt8,
    UInt8,
    SInt16,
    UInt16,
    SInt32,
    UInt32,
    SInt64,
    UInt64,
    Float,
    Double,
    String,
    Vector3,
    Vector2,
    Vector4,
    Rect,
    Quaternion,
    Matrix4x4,
    Bounds,
    Color,
    Color32,
    LayerMask,
    AnimationCurve,
    Gradient,
    RectOffset,
    GUIStyle,
    Reference,
    Count
};
inline constexpr int kFieldValueKindCount = (int)FieldValueKind::Count;

struct ScriptFieldDescriptor
{
    ScriptingFieldPtr field = nullptr;
    const char* name = nullptr;     // owned by the runtime
    const char* typeName = nullptr; // name of the field type's class
    ScriptingClassPtr klass = nullptr;
    int32_t typeCode = 0;
    int32_t offset = 0; // from the start of a managed object, header included
    uint32_t metaFlags = 0;
};

struct ManagedArrayRef
{
    ScriptingArrayPtr array = nullptr;
    int32_t count = -1; // -1: no array
};

struct ScriptDataRef
{
    bool isObject = true; // false: unboxed value data, field offsets are taken less 16
    void* address = nullptr;
    ScriptingClassPtr klass = nullptr;
};

struct FieldTransferStep;
struct StepCursor
{
    const FieldTransferStep* begin = nullptr;
    const FieldTransferStep* current = nullptr;
    const FieldTransferStep* end = nullptr;
    size_t left = 0;
};

struct StepRunContext
{
    ScriptDataRef data;
    StepCursor* cursor = nullptr;
    void* transfer = nullptr; // the kind's transfer object
};

struct FieldStepPayload;
typedef void (*FieldStepFn)(const FieldStepPayload& payload, StepRunContext& context);
// A whole-array function: the field's array (or a list's item array and count); it may replace both.
typedef void (*ArrayElementsFn)(const FieldStepPayload& payload, StepRunContext& context,
                                ManagedArrayRef& array);

enum class FieldStepType : uint8_t
{
    Value,
    Array,
    Nested,
    Callback
};

struct FieldStepPayload
{
    ScriptFieldDescriptor descriptor;
    FieldStepType stepType = FieldStepType::Value;
    FieldValueKind valueKind = FieldValueKind::None; // of the value, or of the array elements
    // Array steps.
    ScriptingClassPtr elementClass = nullptr;
    const char* elementClassName = nullptr;
    int32_t elementTypeCode = 0;
    ArrayElementsFn arrayElements = nullptr;
    // Nested-class steps and arrays of serializable classes: the steps that follow.
    int32_t childCount = 0;
    // Callback steps.
    ScriptingMethodPtr callback = nullptr;
    uint8_t beforeSerialize = 0;
    uint8_t afterDeserialize = 0;
    // Streamed reads: a value step at the head of a run of value steps that follow it at the same level,
    // whose fields lie end to end (runBytes of them) and whose stored bytes do too. A run of fixed-size
    // values is read at once when its bytes all lie in the reader's current block, and its runFollowing
    // later steps are passed over; otherwise runFirst reads the head's own value and the later steps
    // read theirs. A run of bools is read value by value, each with its padding, by the head alone.
    int32_t runFollowing = 0;
    int32_t runBytes = 0;
    FieldStepFn runFirst = nullptr;
};

struct FieldTransferStep
{
    FieldStepFn function = nullptr;
    FieldStepPayload payload;
};

struct FieldTransferPlan
{
    FieldTransferPlan();
    dynamic_array<FieldTransferStep> m_Steps;
    bool m_DepthWarningReported = false;
};

struct FieldTransferPlanSet
{
    static constexpr int kCapacity = 9;
    struct Entry
    {
        FieldTransferPlanKey key;
        FieldTransferPlan plan;
    };
    int32_t m_Count = 0;
    Entry m_Entries[kCapacity];
};

// Where a script cache keeps the plan set of its class: built on first use, published with one
// compare-and-swap, never rebuilt, destroyed with the cache.
struct FieldTransferPlanCache
{
    FieldTransferPlanCache() = default;
    ~FieldTransferPlanCache();
    FieldTransferPlanCache(const FieldTransferPlanCache&) = delete;
    FieldTransferPlanCache& operator=(const FieldTransferPlanCache&) = delete;
    std::atomic<FieldTransferPlanSet*> m_PlanSet{nullptr};
};

// The managed classes the plans recognise. Filled by name from the engine's script-side library
// (FillFieldSerializationClassesByName) or set directly; a null entry never matches.
struct FieldSerializationClasses
{
    ScriptingClassPtr vector3 = nullptr, vector2 = nullptr, vector4 = nullptr, rect = nullptr;
    ScriptingClassPtr quaternion = nullptr, matrix4x4 = nullptr, bounds = nullptr, color = nullptr;
    ScriptingClassPtr color32 = nullptr, layerMask = nullptr;
    ScriptingClassPtr animationCurve = nullptr, gradient = nullptr, rectOffset = nullptr;
    ScriptingClassPtr guiStyle = nullptr; // only with the immediate-mode GUI module
    ScriptingClassPtr engineObject = nullptr, monoBehaviour = nullptr, scriptableObject = nullptr;
    ScriptingClassPtr serializationCallbackReceiver = nullptr;
    ScriptingClassPtr serializeField = nullptr, serializePrivateVariables = nullptr;
    ScriptingClassPtr multicastDelegate = nullptr; // from the core library when left null
    // Whether an image is one of the script assemblies the script manager loaded; null: every
    // image but the core library.
    bool (*isScriptImage)(ScriptingImagePtr image) = nullptr;
    // The instance ID of the script asset of a class, for the depth message (main thread only).
    int32_t (*scriptInstanceIdForClass)(ScriptingClassPtr klass) = nullptr;
};
void SetFieldSerializationClasses(const FieldSerializationClasses& classes);
const FieldSerializationClasses& GetFieldSerializationClasses();
// Looks the classes up in the namespace "TorvoEngine" of every loaded image.
void FillFieldSerializationClassesByName(FieldSerializationClasses& classes);

// The managed object of an instance ID read from a stored reference; the script component module
// installs its lookup (null: the object registry plus the scripting bridge's wrapper).
typedef ScriptingObjectPtr (*ScriptFieldReferenceResolver)(int32_t instanceID, uint32_t transferFlags);
void SetScriptFieldReferenceResolver(ScriptFieldReferenceResolver resolver);

// The entry points, one per transfer kind: run the class's plan over the managed instance (null for
// the type-tree kind describes the class alone). `cache` may be null: a temporary plan is built.
void TransferScriptFields(StreamedBinaryReader& transfer, ScriptingObjectPtr instance,
                          ScriptingClassPtr klass, FieldTransferPlanCache* cache);
void TransferScriptFields(StreamedBinaryReaderSwapped& transfer, ScriptingObjectPtr instance,
                          ScriptingClassPtr klass, FieldTransferPlanCache* cache);
void TransferScriptFields(StreamedBinaryWriter& transfer, ScriptingObjectPtr instance,
                          ScriptingClassPtr klass, FieldTransferPlanCache* cache);
void TransferScriptFields(SafeBinaryReader& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          FieldTransferPlanCache* cache);
void TransferScriptFields(TypeTreeWriter& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          FieldTransferPlanCache* cache);
void TransferScriptFields(PPtrRemapper& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          FieldTransferPlanCache* cache);

// The plan for a key, building and publishing the class's set first when the cache has none; null
// without a cache or for a key the set does not hold.
const FieldTransferPlan* GetFieldTransferPlan(FieldTransferPlanCache* cache, ScriptingClassPtr klass,
                                              FieldTransferPlanKey key, bool* reported = nullptr);
FieldTransferPlanSet* BuildFieldTransferPlanSet(ScriptingClassPtr klass, bool* reported = nullptr);
void DestroyFieldTransferPlanSet(FieldTransferPlanSet* set);
// A plan of one kind for the class, built now (the caller frees it with DestroyFieldTransferPlan).
FieldTransferPlan* BuildFieldTransferPlan(ScriptingClassPtr klass, FieldTransferPlanKey key,
                                          bool* reported = nullptr);
void DestroyFieldTransferPlan(FieldTransferPlan* plan);

// Builders run after the five built-in plans of a set (none is registered by the engine).
typedef void (*ExtraFieldTransferPlanBuilder)(ScriptingClassPtr klass, FieldTransferPlanSet& set,
                                              bool& reported);
void RegisterExtraFieldTransferPlanBuilder(ExtraFieldTransferPlanBuilder builder);
void UnregisterExtraFieldTransferPlanBuilder(ExtraFieldTransferPlanBuilder builder);

// Runs a plan's steps in order over the data; the transfer object is the plan's kind's.
void RunFieldTransferPlan(const FieldTransferPlan& plan, void* transfer, const ScriptDataRef& data);
// Runs steps until the cursor reaches its end (the step functions of nested classes call it).
void RunNestedSteps(StepCursor& cursor, void* transfer, const ScriptDataRef& data);

// Test hook: how many plan sets lost the publication race and were destroyed.
int32_t GetDiscardedPlanSetCount();
