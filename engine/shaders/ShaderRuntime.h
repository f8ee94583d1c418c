#pragma once
// The runtime form of a parsed shader: RuntimeShader holds sub-shaders, each sub-shader holds shared,
// reference-counted passes, and each normal pass holds per-stage Programs whose SubPrograms are the
// compiled keyword variants. A pass picks the variant of each stage for the keywords of a draw (cached
// per requested set, creating GPU programs on first use), builds and caches its device state objects and
// binds both on the device (Pass::ApplyPass).
#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/utilities/ThreadSharedObject.h"
#include "engine/shaders/GpuProgramParameters.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderPropertySheet.h"
#include "engine/shaders/ShaderTags.h"

class GfxDevice;
class GpuProgram;
struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceRasterState;
struct DeviceStencilState;

namespace Tintwork
{
class RuntimeShader;
class Pass;
class PreparedGrabMap;

// Shader stages: 0 none, 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain.
enum ShaderStage : int32_t
{
    kStageNone = 0,
    kStageVertex = 1,
    kStageFragment = 2,
    kStageGeometry = 3,
    kStageHull = 4,
    kStageDomain = 5,
    kStageCount = 6
};
// The device's slot of a stage (the device numbers vertex 0, fragment 1, hull 2, domain 3, geometry 4);
// -1 for stage 0.
int32_t DeviceSlotOfStage(int32_t stage);

// Keywords 5, 6 and 7 (SHADOWS_DEPTH, SHADOWS_SCREEN, SHADOWS_CUBE).
constexpr uint64_t kShadowKeywordMask = 0xE0;
constexpr int32_t kMaxVariantRetries = 10;
constexpr int32_t kChannelTargetCount = 28;

// popcount(V & R) - 16 * popcount(V & ~R).
int32_t ScoreVariant(const ShaderKeywordSet& variant, const ShaderKeywordSet& requested);

// A 64-bit reader-writer spin lock: 0 free, n > 0 readers, -15 a writer.
class SpinRWLock
{
public:
    void LockRead();
    void UnlockRead() { m_Value.fetch_sub(1, std::memory_order_release); }
    void LockWrite();
    void UnlockWrite() { m_Value.store(0, std::memory_order_release); }
    int64_t Value() const { return m_Value.load(std::memory_order_relaxed); }

private:
    std::atomic<int64_t> m_Value{0};
};

// The vertex inputs of a program: a source channel per target slot (-1 unbound), and the masks.
struct ChannelAssignment
{
    uint32_t targetMask = 0;
    uint32_t sourceMask = 0;
    int8_t sourceOfTarget[kChannelTargetCount];
    ChannelAssignment();
    // Binds unless the pair is out of range (source -1..7, target -1..27): such a pair is dropped and
    // false answered. The source bit is source & 31 (-1 sets bit 31).
    bool Bind(int32_t source, int32_t target);
};

// The open-addressing map from a requested keyword set to the chosen sub-program (null is an answer).
// Hashes the first word only; the empty key is {all ones, 0}; at least 32 buckets, grown above half full.
// Lookups take no lock: a bucket is published by a release store of its state once its key and value are
// written, and never changes afterwards; a grown table replaces the old one, which stays allocated until
// Reset or destruction. Insert and Reset are called under the owner's writer lock, Reset only while no
// lookup runs.
class SubProgram;
class VariantCache
{
public:
    VariantCache();
    ~VariantCache();
    VariantCache(const VariantCache&) = delete;
    VariantCache& operator=(const VariantCache&) = delete;
    // Inline: a cache hit is the common answer of every draw's variant choice.
    bool Find(const ShaderKeywordSet& key, SubProgram*& out) const
    {
        if (IsEmptyKey(key))
        {
            if (m_EmptyKeyState.load(std::memory_order_acquire) == 0)
                return false;
            out = m_EmptyKeyValue;
            return true;
        }
        const Table& t = *m_Table.load(std::memory_order_acquire);
        const size_t mask = t.size - 1;
        size_t i = (size_t)Hash(key.bits[0]) & mask;
        for (size_t step = 1; step <= t.size; ++step)
        {
            const Bucket& b = t.buckets[i];
            if (b.state.load(std::memory_order_acquire) == 0)
                return false;
            if (b.key == key)
            {
                out = b.value;
                return true;
            }
            i = (i + step) & mask;
        }
        return false;
    }
    // An existing key keeps its first answer.
    void Insert(const ShaderKeywordSet& key, SubProgram* value);
    void Reset();
    size_t Size() const { return m_Count; }
    size_t BucketCount() const;
    static uint64_t Hash(uint64_t firstWord)
    {
        uint64_t h = firstWord * 4097u + 0x7ED55D16u;
        h = h ^ (h >> 19) ^ 0xC761C23Cu;
        h = h * 33u + 0x165667B1u;
        return h;
    }

private:
    struct Bucket
    {
        std::atomic<uint32_t> state{0};
        ShaderKeywordSet key;
        SubProgram* value = nullptr;
    };
    struct Table
    {
        size_t size;
        Bucket* buckets;
    };
    static bool IsEmptyKey(const ShaderKeywordSet& k) { return k.bits[0] == ~(uint64_t)0 && k.bits[1] == 0; }
    static Table* NewTable(size_t size);
    static void FreeTable(Table* table);
    static void InsertInto(Table& table, const ShaderKeywordSet& key, SubProgram* value);
    std::atomic<Table*> m_Table{nullptr};
    std::vector<Table*> m_Retired;
    size_t m_Count = 0;
    // The empty key itself, as a real key, is kept aside.
    std::atomic<uint32_t> m_EmptyKeyState{0};
    SubProgram* m_EmptyKeyValue = nullptr;
};

// Marks the program unsupported when its texture parameters outnumber the device's texture units.
void MarkUnsupportedWhenOverTextureUnits(GpuProgram& program, const GpuProgramParameters& parameters);

// One compiled variant of one stage.
class SubProgram
{
public:
    SubProgram(int32_t programType, std::vector<uint8_t> data, const ShaderKeywordSet& keywords,
               std::set<int32_t>* usedProperties, const std::string& name);
    ~SubProgram();
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;

    // Creates the GPU program when missing. Safe against concurrent callers: each creates its own, the
    // first to install it wins, the others release theirs through the device.
    void EnsureGpuProgram(GfxDevice& device);
    GpuProgram* GetGpuProgram() const { return m_GpuProgram.load(std::memory_order_acquire); }
    // True when a GPU program exists and reports itself supported.
    bool HasSupportedGpuProgram() const;
    const ShaderKeywordSet& GetKeywords() const { return m_Keywords; }
    int32_t GetProgramType() const { return m_ProgramType; }
    // Valid once the GPU program exists (its registered parameters before).
    GpuProgramParameters& GetParameters() { return m_Parameters; }
    const GpuProgramParameters& GetParameters() const { return m_Parameters; }
    ChannelAssignment& GetChannels() { return m_Channels; }
    const ChannelAssignment& GetChannels() const { return m_Channels; }
    // The program data (freed once the GPU program exists); for tests.
    size_t GetProgramDataSize() const { return m_ProgramData.size(); }
    void DestroyGpuProgram(GfxDevice& device);

private:
    GpuProgramParameters m_Parameters;
    ChannelAssignment m_Channels;
    std::atomic<GpuProgram*> m_GpuProgram{nullptr};
    ShaderKeywordSet m_Keywords;
    int32_t m_ProgramType;
    std::vector<uint8_t> m_ProgramData;
    std::string m_Name;
    std::set<int32_t>* m_UsedProperties;
    // Creators read the data under the read side; the winner frees it under the write side.
    SpinRWLock m_DataLock;
};

// All variants of one stage of a pass.
class Program : public ThreadSharedObject
{
public:
    // Programs live in shader memory and are released with ReleaseReference.
    static Program* Create(int32_t expectedVariants, int32_t stage);
    Program(int32_t expectedVariants, int32_t stage);
    ~Program() override;

    void AddSubProgram(SubProgram* subProgram, GfxDevice& device);
    // The variant for `requested` (null when none); `outMatched` gets its keywords, `outStatus` 2 when the
    // chosen variant cannot run (it is then excluded and not cached).
    SubProgram* FindSubProgram(const ShaderKeywordSet& requested, ShaderKeywordSet& outMatched,
                               int32_t& outStatus, GfxDevice& device)
    {
        // A cached answer, read without a lock (see VariantCache); the choice and inserts are out of line.
        SubProgram* cached = nullptr;
        if (m_Cache.Find(requested, cached))
        {
            outStatus = 0;
            outMatched = cached != nullptr ? cached->GetKeywords() : requested;
            return cached;
        }
        return FindUncachedSubProgram(requested, outMatched, outStatus, device);
    }
    // Adds a set to the unsupported list (writer lock); with `unique`, only when absent.
    void AddUnsupportedKeywordSet(const ShaderKeywordSet& set, bool unique = true);
    bool HasVariantIn(const std::vector<ShaderKeywordSet>& sets);
    void RemoveVariantsIn(const std::vector<ShaderKeywordSet>& sets, GfxDevice& device);
    // Copies the unsupported sets under the reader lock.
    void CopyUnsupported(std::vector<ShaderKeywordSet>& out);

    bool IsUsable() const { return m_Usable && !m_SubPrograms.empty(); }
    int32_t GetSubProgramCount() const { return (int32_t)m_SubPrograms.size(); }
    SubProgram* GetSubProgram(int32_t i) const { return m_SubPrograms[(size_t)i]; }
    bool HasShadowVariants() const { return m_HasShadowVariants; }
    void ComputeHasShadowVariants();
    int32_t GetStage() const { return m_Stage; }
    int32_t GetGpuProgramID() const { return m_GpuProgramID; }
    void SetGpuProgramID(int32_t id) { m_GpuProgramID = id; }
    size_t GetCachedVariantCount() const { return m_Cache.Size(); }
    void ReleaseReference(); // Release with the shader label

private:
    SubProgram* FindUncachedSubProgram(const ShaderKeywordSet& requested, ShaderKeywordSet& outMatched,
                                       int32_t& outStatus, GfxDevice& device);
    int32_t BestVariantLocked(const ShaderKeywordSet& requested) const;

    std::vector<SubProgram*> m_SubPrograms;
    std::vector<ShaderKeywordSet> m_KeywordSets;
    VariantCache m_Cache;
    std::vector<ShaderKeywordSet> m_Unsupported;
    mutable SpinRWLock m_Lock;
    int32_t m_GpuProgramID = -1;
    int32_t m_Stage;
    bool m_Usable = false;
    bool m_HasShadowVariants = false;
};

// A render-state value: a literal, or the float property named by `property` (-1: literal).
struct StateValue
{
    float value = 0.0f;
    int32_t property = -1;
    StateValue() = default;
    StateValue(float v, int32_t p = -1) : value(v), property(p) {}
    float Resolve(const ShaderPropertySheet* first, const ShaderPropertySheet* second) const;
};

struct StateEntry
{
    uint32_t key = 0;
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceStencilState* stencil = nullptr;
};

// What a draw hands Pass::ApplyPass.
struct DrawContext
{
    ShaderKeywordSet keywords;
    ShaderPropertySheet* globals = nullptr;
    bool applyStencil = false;
    bool jobified = false;
};

// The device descriptions a pass's state values make (clamped as the device codes require).
struct ResolvedPassStates
{
    uint8_t blend[12];
    uint8_t depth[2];
    int32_t cull;
    int32_t depthBias;
    float slopeDepthBias;
    uint8_t stencil[12];
};

class PassState
{
public:
    enum BlendValue
    {
        kSrcBlend,
        kDstBlend,
        kSrcBlendAlpha,
        kDstBlendAlpha,
        kBlendOp,
        kBlendOpAlpha,
        kColorMask,
        kAlphaToMask,
        kBlendValueCount
    };
    enum StencilValue
    {
        kReadMask,
        kWriteMask,
        // three groups of four: both faces, front, back; each comparison, pass, fail, depth-fail
        kStencilGroups,
        kStencilValueCount = 14
    };

    PassState();
    ~PassState();
    PassState(const PassState&) = delete;
    PassState& operator=(const PassState&) = delete;

    void SetProgram(int32_t stage, Program* program);
    Program* GetProgram(int32_t stage) const { return m_Programs[stage]; }
    // Picks the variant of every stage for the context's keywords; falls back to the error shader.
    void SelectPrograms(int32_t shaderID, SubProgram* out[kStageCount], const DrawContext& context,
                        GfxDevice& device);
    void GatherUnsupported(Program& program);
    bool HasUnsupportedVariants();
    void RemoveUnsupportedVariants(GfxDevice& device);

    bool EnsureStateEntry(uint32_t key, const ShaderPropertySheet* material,
                          const ShaderPropertySheet* globals, GfxDevice& device);
    void BuildStates(GfxDevice& device, const ShaderPropertySheet* material,
                     const ShaderPropertySheet* globals, StateEntry& out) const;
    void ResolveStates(const ShaderPropertySheet* material, const ShaderPropertySheet* globals,
                       ResolvedPassStates& out) const;
    void CollectStateProperties(const ShaderPropertySheet* defaults, std::vector<int32_t>& shaderList);
    const StateEntry* FindStateEntry(uint32_t key) const;
    size_t GetStateEntryCount() const { return m_StateCache.size(); }

    bool IsInvalid() const { return m_Invalid; }
    void SetInvalid() { m_Invalid = true; }
    bool ReadsUndeclaredProperties() const { return m_ReadsUndeclared; }
    const std::vector<int32_t>& GetStatePropertyNames() const { return m_StatePropertyNames; }

    StateValue blend[kBlendValueCount];
    StateValue depthWrite{1.0f};
    StateValue depthTest{4.0f};
    StateValue cull{2.0f};
    StateValue depthBias{0.0f};
    StateValue slopeDepthBias{0.0f};
    StateValue stencil[kStencilValueCount];
    StateValue stencilRef{0.0f};
    int32_t lightMode = 0;
    int32_t gpuProgramID = -1;

private:
    std::vector<StateEntry> m_StateCache;
    Program* m_Programs[kStageCount] = {};
    std::vector<int32_t> m_StatePropertyNames;
    std::vector<ShaderKeywordSet> m_Unsupported;
    SpinRWLock m_Lock;
    bool m_Invalid = false;
    bool m_ReadsUndeclared = false;
};

enum PassKind : int32_t
{
    kPassNormal = 0,
    kPassGrab = 2
};
enum PassFlags : uint32_t
{
    kPassFlagSoftVegetation = 1,
    kPassFlagOnlyDirectional = 2
};

class Pass
{
public:
    explicit Pass(int32_t kind);
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    void AddRef() { m_RefCount.fetch_add(1); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(); }

    void ComputeLightModeAndFlags();
    bool IsSupported() const;
    bool HasTag(int32_t tag) const { return m_Tags.count(tag) != 0; }
    int32_t GetTag(int32_t tag) const;

    // Applies the pass for one draw; answers the vertex variant's channel assignment, or null.
    static const ChannelAssignment* ApplyPass(Pass& pass, uint32_t stateKey,
                                              const ShaderPropertySheet* material, const DrawContext& context,
                                              int32_t shaderID, PreparedGrabMap* preparedGrabs,
                                              SubProgram* outSubPrograms[kStageCount], GfxDevice& device);

    PassState state;
    std::string name;
    int32_t kind;
    uint32_t flags = 0;
    ShaderTagMap m_Tags;
    int32_t grabTextureName = -1;
    std::set<int32_t> usedProperties;

private:
    ~Pass() = default;
    std::atomic<int32_t> m_RefCount{1};
};

class SubShader
{
public:
    SubShader() = default;
    // A copy for a fallback: shares the passes, recomputes the tag data later.
    explicit SubShader(const SubShader& other);
    ~SubShader();
    SubShader& operator=(const SubShader&) = delete;

    // Appends the pass with one reference of its own (the caller keeps its reference).
    void AddPass(Pass* pass);
    void RemovePassAt(int32_t index);
    int32_t GetPassCount() const { return m_PassCount; }
    Pass* GetPass(int32_t i) const { return m_Passes[(size_t)i]; }

    void ComputeTagData();
    int32_t FindShadowCasterPass() const;
    // False when the sub-shader cannot run on the device.
    bool RemoveUnsupportedPasses();
    // Appends the passes of `source` named exactly `name` to `target`, with a reference each.
    static void CollectPassesByName(const SubShader& source, const std::string& name,
                                    std::vector<Pass*>& target);

    ShaderTagMap tags;
    int32_t lod = 0;
    uint32_t renderPathMask = 0;
    bool hasForwardAdd = false;
    bool forwardBaseOnlyDirectional = false;
    bool forwardAddHasShadows = false;
    bool hasLitPasses = false;
    bool castsShadows = true;
    int32_t shadowCasterPass = -1;
    int32_t queue = -1;

private:
    std::vector<Pass*> m_Passes;
    int32_t m_PassCount = 0;
};

class RuntimeShader
{
public:
    RuntimeShader() = default;
    ~RuntimeShader();
    RuntimeShader(const RuntimeShader&) = delete;
    RuntimeShader& operator=(const RuntimeShader&) = delete;

    void PostLoad();
    int32_t GetTag(int32_t tag, bool activeOnly) const;
    int32_t GetSubShaderQueue(int32_t index) const;
    ShaderPropertySheet* CreatePropertySheet() const;

    void RemoveUnsupportedSubShaders();
    // The build-time form: also destroys the removed sub-shaders at once.
    void RemoveUnsupportedSubShadersAtLoad();
    // Appends copies of the fallback's sub-shaders (console lines when it is missing).
    void ResolveFallback(std::vector<int32_t>& dependencies, bool useDependencyList);
    void ResolveDependencies(std::vector<int32_t>& dependencies, bool useDependencyList);
    void EnsureStateEntries(uint32_t key, const ShaderPropertySheet* material,
                            const ShaderPropertySheet* globals, GfxDevice& device);

    int32_t GetSubShaderCount() const { return (int32_t)subShaders.size(); }
    SubShader& GetSubShader(int32_t i) const { return *subShaders[(size_t)i]; }
    SubShader& GetActiveSubShader() const { return *subShaders[(size_t)activeSubShader]; }

    std::vector<SubShader*> subShaders;
    std::vector<SubShader*> removedSubShaders;
    int32_t renderPathSubShader[kRenderPathCount] = {-1, -1, -1, -1, -1, -1};
    int32_t activeSubShader = 0;
    int32_t queue = 2000;
    int32_t maximumLOD = -1;
    bool ignoreProjector = false;
    int32_t disableBatching = 0;
    bool hasLitPasses = false;
    std::vector<int32_t> statePropertyNames;
    ShaderPropertySheet* defaultProperties = nullptr;
    std::string customEditorName;
    std::string fallbackName;
    std::vector<std::pair<std::string, std::string>> dependencies;
};

// The render-state key of a material: MurmurHash2A (initial value 0x9747B28C) over the 32-bit floats of
// the shader's state properties; 0 for an empty list.
uint32_t ComputeStateKey(const std::vector<int32_t>& statePropertyNames, const ShaderPropertySheet* material,
                         const ShaderPropertySheet* globals);
// The shadow-caster batching hash of a material for one pass.
uint32_t ComputeShadowCasterHash(Pass& pass, const ShaderKeywordSet& keywords,
                                 const ShaderPropertySheet* material, const ShaderPropertySheet* globals,
                                 GfxDevice& device);
} // namespace Tintwork
