// Stage programs and their keyword variants, pass render state and the per-draw application of a pass.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

#include "engine/core/utilities/Hash.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfx/programs/GpuProgram.h"
#include "engine/shaders/GrabPass.h"
#include "engine/shaders/ShaderHost.h"
#include "engine/shaders/ShaderPropertyLookup.h"
#include "engine/shaders/ShaderRuntime.h"

namespace Tintwork
{
namespace
{
// Pass used-property sets may be shared by variants created on several threads at once.
std::mutex& UsedPropertiesMutex()
{
    static std::mutex mutex;
    return mutex;
}

void SpinPause(uint32_t& spins)
{
    if (++spins > 64)
    {
        std::this_thread::yield();
        spins = 0;
    }
}

// Truncation toward zero that never overflows: NaN reads as 0, large values saturate.
int32_t TruncToInt(float v)
{
    // NaN is the one value that differs from itself. A plain cast of NaN, or of a value outside
    // the int32 range, is undefined behaviour, hence the tests before it.
    if (!(v == v))
        return 0;
    // 2147483520 is the largest float below 2^31; floats there lie 128 apart, so the next one,
    // 2147483648, no longer fits.
    if (v >= 2147483520.0f)
        return 2147483647;
    if (v <= -2147483648.0f)
        return (-2147483647 - 1);
    return (int32_t)v;
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

bool SetContains(const std::vector<ShaderKeywordSet>& list, const ShaderKeywordSet& set)
{
    return std::find(list.begin(), list.end(), set) != list.end();
}
} // namespace

int32_t DeviceSlotOfStage(int32_t stage)
{
    switch (stage)
    {
    case kStageVertex:
        return kShaderStageVertex;
    case kStageFragment:
        return kShaderStageFragment;
    case kStageGeometry:
        return kShaderStageGeometry;
    case kStageHull:
        return kShaderStageHull;
    case kStageDomain:
        return kShaderStageDomain;
    default:
        return -1;
    }
}

// Counts the variant's keywords that were requested and takes off 16 for each one that was not.
// Requested keywords the variant lacks cost nothing. For a request of POINT and SHADOWS_CUBE, a
// variant with POINT scores 1, one with both scores 2, and one with both plus FOG_EXP scores 2 -
// 16 = -14. The variant without keywords scores 0, so it beats the one with the unwanted keyword.
int32_t ScoreVariant(const ShaderKeywordSet& v, const ShaderKeywordSet& r)
{
    const int32_t matched = std::popcount(v.bits[0] & r.bits[0]) + std::popcount(v.bits[1] & r.bits[1]);
    const int32_t extra = std::popcount(v.bits[0] & ~r.bits[0]) + std::popcount(v.bits[1] & ~r.bits[1]);
    return matched - 16 * extra;
}

// ---- lock ----

void SpinRWLock::LockRead()
{
    // From any reader count v >= 0 to v + 1 in one step, so the writer's 0 -> -15 swap can never be
    // overtaken between a test and an increment.
    uint32_t spins = 0;
    int64_t v = m_Value.load(std::memory_order_relaxed);
    for (;;)
    {
        // A failed swap reloads v, so a reader that lost to another reader tries again at once
        // with the fresh count. Only a negative count, a writer inside, leads to a pause.
        if (v >= 0 &&
            m_Value.compare_exchange_weak(v, v + 1, std::memory_order_acquire, std::memory_order_relaxed))
            return;
        if (v < 0)
        {
            SpinPause(spins);
            v = m_Value.load(std::memory_order_relaxed);
        }
    }
}

void SpinRWLock::LockWrite()
{
    uint32_t spins = 0;
    for (;;)
    {
        // Set anew on each turn because a failed swap overwrites it with the value found;
        // otherwise the next try could take the lock while readers hold it. The writer waits for a
        // count of exactly 0, so a steady stream of readers can hold it off.
        int64_t expected = 0;
        if (m_Value.compare_exchange_weak(expected, -15, std::memory_order_acquire,
                                          std::memory_order_relaxed))
            return;
        SpinPause(spins);
    }
}

// ---- channel assignment ----

ChannelAssignment::ChannelAssignment()
{
    std::memset(sourceOfTarget, -1, sizeof(sourceOfTarget));
}

bool ChannelAssignment::Bind(int32_t source, int32_t target)
{
    if (target < -1 || target >= kChannelTargetCount || source < -1 || source > 7)
        return false;
    // A target of -1 records the source as used without tying it to a target.
    if (target != -1)
    {
        sourceOfTarget[target] = (int8_t)source;
        targetMask |= 1u << target;
    }
    // Source -1 becomes bit 31 through the mask: 0xFFFFFFFF & 31 is 31. Sources 0 to 7 take bits 0
    // to 7, so the two never meet.
    sourceMask |= 1u << ((uint32_t)source & 31u);
    return true;
}

// ---- variant cache ----

VariantCache::VariantCache()
{
    // Sizes start at 32 and only double, so they stay powers of two, which the index masks rely
    // on.
    m_Table.store(NewTable(32), std::memory_order_release);
}

VariantCache::~VariantCache()
{
    FreeTable(m_Table.load(std::memory_order_relaxed));
    for (Table* t : m_Retired)
        FreeTable(t);
}

VariantCache::Table* VariantCache::NewTable(size_t size)
{
    return new Table{size, new Bucket[size]};
}

void VariantCache::FreeTable(Table* table)
{
    if (table == nullptr)
        return;
    delete[] table->buckets;
    delete table;
}

size_t VariantCache::BucketCount() const
{
    return m_Table.load(std::memory_order_acquire)->size;
}

void VariantCache::Reset()
{
    // Frees the old table and the retired ones at once, so no lookup may be under way in them. The
    // new table is in place before the old one goes.
    FreeTable(m_Table.exchange(NewTable(32), std::memory_order_acq_rel));
    for (Table* t : m_Retired)
        FreeTable(t);
    m_Retired.clear();
    m_Count = 0;
    m_EmptyKeyState.store(0, std::memory_order_relaxed);
    m_EmptyKeyValue = nullptr;
}

// Probes with steps that grow by one: from home bucket 5 it tries 5, 6, 8, 11 and so on. In a
// table whose size is a power of two this walk reaches every bucket, and as Insert keeps at least
// half of them free, the loop ends. Only the first keyword word is hashed, so keys that differ
// only in the second start at the same bucket.
void VariantCache::InsertInto(Table& t, const ShaderKeywordSet& key, SubProgram* value)
{
    const size_t mask = t.size - 1;
    size_t i = (size_t)Hash(key.bits[0]) & mask;
    for (size_t step = 1;; ++step)
    {
        Bucket& b = t.buckets[i];
        if (b.state.load(std::memory_order_relaxed) == 0)
        {
            b.key = key;
            b.value = value;
            // Written last with release order: a thread that reads 1 with acquire order is then
            // sure to see the key and the value.
            b.state.store(1, std::memory_order_release);
            return;
        }
        i = (i + step) & mask;
    }
}

void VariantCache::Insert(const ShaderKeywordSet& key, SubProgram* value)
{
    // The empty key lives beside the table in a slot of its own and does not count toward m_Count.
    if (IsEmptyKey(key))
    {
        if (m_EmptyKeyState.load(std::memory_order_relaxed) == 0)
        {
            m_EmptyKeyValue = value;
            m_EmptyKeyState.store(1, std::memory_order_release);
        }
        return;
    }
    // Keys are unique: a second insert for one key, as when two threads searched for the same
    // request, keeps the first value.
    SubProgram* existing = nullptr;
    if (Find(key, existing))
        return;
    Table* t = m_Table.load(std::memory_order_relaxed);
    // Keeps the table at most half full. With 32 buckets the sixteenth key gives 16 * 2 = 32 and
    // goes in; the seventeenth gives 34 and doubles the table to 64 first.
    if ((m_Count + 1) * 2 > t->size)
    {
        // Grown into a new table that replaces the old one at once; lookups still in the old one finish
        // there.
        Table* grown = NewTable(t->size * 2);
        for (size_t b = 0; b < t->size; ++b)
        {
            if (t->buckets[b].state.load(std::memory_order_relaxed) != 0)
                InsertInto(*grown, t->buckets[b].key, t->buckets[b].value);
        }
        // Published only after every entry is copied. The old table waits in m_Retired until Reset
        // or the destructor frees it.
        m_Table.store(grown, std::memory_order_release);
        m_Retired.push_back(t);
        t = grown;
    }
    InsertInto(*t, key, value);
    ++m_Count;
}

// ---- sub-program ----

SubProgram::SubProgram(int32_t programType, std::vector<uint8_t> data, const ShaderKeywordSet& keywords,
                       std::set<int32_t>* usedProperties, const std::string& name)
    : m_Keywords(keywords), m_ProgramType(programType), m_ProgramData(std::move(data)), m_Name(name),
      m_UsedProperties(usedProperties)
{
}

SubProgram::~SubProgram() = default;

bool SubProgram::HasSupportedGpuProgram() const
{
    GpuProgram* p = GetGpuProgram();
    return p != nullptr && p->IsSupported();
}

void SubProgram::DestroyGpuProgram(GfxDevice& device)
{
    GpuProgram* p = m_GpuProgram.exchange(nullptr);
    if (p != nullptr)
        device.DestroyGpuProgramVariant(p);
}

// A count equal to the limit passes: with 16 units, 16 textures are accepted and 17 are not.
void MarkUnsupportedWhenOverTextureUnits(GpuProgram& program, const GpuProgramParameters& parameters)
{
    // A program sampling more textures than the device has units cannot draw; the pass's support check and
    // the variant choice then treat it like a program that failed to build.
    if ((int64_t)parameters.GetTextureParams().size() > (int64_t)GetGraphicsCaps().maxTextureUnits)
        program.MarkNotSupported();
}

// Builds the GPU program at first use. The source is copied under the read lock, the program is
// created without any lock held, and the result is installed under the write lock. Several threads
// may therefore create the same variant at once, and all but one give their result back.
void SubProgram::EnsureGpuProgram(GfxDevice& device)
{
    if (GetGpuProgram() != nullptr)
        return;
    std::string source, name;
    m_DataLock.LockRead();
    // Checked again under the lock because an installer frees m_ProgramData: without this, a
    // thread that lost the race would copy an empty source.
    if (GetGpuProgram() != nullptr)
    {
        m_DataLock.UnlockRead();
        return;
    }
    source.assign(m_ProgramData.begin(), m_ProgramData.end());
    name = m_Name;
    m_DataLock.UnlockRead();

    GpuProgramParameters created;
    GpuProgram* program = device.CreateGpuProgram(m_ProgramType, source, created);
    // Nothing was installed and the source is still held, so a later call tries again.
    if (program == nullptr)
        return;
    if (program->IsSupported())
        device.SetGpuProgramName(program, name.c_str());

    // Install: the first creator wins; a later one releases its own program through the device.
    m_DataLock.LockWrite();
    GpuProgram* expected = nullptr;
    if (m_GpuProgram.load(std::memory_order_acquire) != nullptr)
    {
        m_DataLock.UnlockWrite();
        device.DestroyGpuProgramVariant(program);
        return;
    }
    // A device that reflects the program's parameters gives them; otherwise the registered ones stay.
    if (!created.GetValueParams().empty() || !created.GetTextureParams().empty() ||
        !created.GetBufferParams().empty() || !created.GetConstantBuffers().empty())
        m_Parameters = created;
    // Everything from here to the final exchange happens before the pointer is published, so a
    // thread that finds a program also finds its parameters ready.
    if (!m_Parameters.IsReady())
        m_Parameters.MakeReady();
    MarkUnsupportedWhenOverTextureUnits(*program, m_Parameters);
    if (m_UsedProperties != nullptr)
    {
        // m_DataLock covers only this variant, while other variants may write to the same set,
        // hence a second lock.
        std::lock_guard<std::mutex> lock(UsedPropertiesMutex());
        for (const auto& p : m_Parameters.GetValueParams())
            if (!p.name.IsBuiltin() && p.name.index != -1)
                m_UsedProperties->insert(p.name.index);
        for (const auto& p : m_Parameters.GetTextureParams())
            if (!p.name.IsBuiltin() && p.name.index != -1)
                m_UsedProperties->insert(p.name.index);
        for (const auto& p : m_Parameters.GetBufferParams())
            if (!p.name.IsBuiltin() && p.name.index != -1)
                m_UsedProperties->insert(p.name.index);
    }
    // Swapping with a fresh vector gives the memory back, which clear() would not promise. From
    // here on the source is gone, so this object cannot build its program a second time.
    std::vector<uint8_t>().swap(m_ProgramData);
    std::string().swap(m_Name);
    m_GpuProgram.compare_exchange_strong(expected, program, std::memory_order_acq_rel);
    m_DataLock.UnlockWrite();
}

// ---- program ----

Program* Program::Create(int32_t expectedVariants, int32_t stage)
{
    // Constructed in memory taken under kMemShader because ReleaseReference hands the same label
    // to Release; a plain new would not match it.
    void* memory = TORVO_MALLOC(kMemShader, sizeof(Program));
    return new (memory) Program(expectedVariants, stage);
}

Program::Program(int32_t expectedVariants, int32_t stage) : m_Stage(stage)
{
    if (expectedVariants > 0)
    {
        m_SubPrograms.reserve((size_t)expectedVariants);
        m_KeywordSets.reserve((size_t)expectedVariants);
    }
}

Program::~Program()
{
    GfxDevice* device = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    // GPU programs are released through the device, so without one only the sub-program objects
    // are deleted.
    for (SubProgram* sp : m_SubPrograms)
    {
        if (device != nullptr)
        {
            sp->DestroyGpuProgram(*device);
        }
        delete sp;
    }
}

void Program::ReleaseReference()
{
    Release(kMemShader);
}

void Program::ComputeHasShadowVariants()
{
    m_HasShadowVariants = false;
    for (const ShaderKeywordSet& k : m_KeywordSets)
        m_HasShadowVariants |= (k.bits[0] & kShadowKeywordMask) != 0;
}

// Takes ownership of subProgram, which may be deleted before the call returns. A variant with no
// GPU program yet is kept and judged at its first use; one already known to be unsupported leaves
// only its keyword set behind, so that searches avoid it. The null renderer keeps them all.
void Program::AddSubProgram(SubProgram* subProgram, GfxDevice& device)
{
    m_Usable = true;
    GpuProgram* gpu = subProgram->GetGpuProgram();
    if (gpu == nullptr || gpu->IsSupported() || device.GetRenderer() == kGfxRendererNull)
    {
        // m_SubPrograms and m_KeywordSets run in parallel: entry i of one describes entry i of the
        // other.
        m_SubPrograms.push_back(subProgram);
        m_KeywordSets.push_back(subProgram->GetKeywords());
        if ((subProgram->GetKeywords().bits[0] & kShadowKeywordMask) != 0)
            m_HasShadowVariants = true;
        return;
    }
    m_Lock.LockWrite();
    m_Unsupported.push_back(subProgram->GetKeywords());
    m_Lock.UnlockWrite();
    subProgram->DestroyGpuProgram(device);
    delete subProgram;
}

// The caller holds m_Lock. Takes the highest score among variants not marked unsupported; on a tie
// the earlier entry wins because the comparison is strict. Answers -1 when there are no variants
// or all are marked. The start value is the lowest int32, so even a variant with a strongly
// negative score is taken when nothing better exists.
int32_t Program::BestVariantLocked(const ShaderKeywordSet& requested) const
{
    int32_t bestScore = -2147483647 - 1;
    int32_t result = -1;
    for (size_t i = 0; i < m_KeywordSets.size(); ++i)
    {
        const int32_t score = ScoreVariant(m_KeywordSets[i], requested);
        if (score > bestScore && !SetContains(m_Unsupported, m_KeywordSets[i]))
        {
            bestScore = score;
            result = (int32_t)i;
        }
    }
    return result;
}

// Picks the best variant, has its GPU program built and remembers the choice for this exact
// request. Status 0 means the answer stands, even a null one; status 2 means the chosen variant
// cannot run on this device. A failed choice is marked and not cached, so the next search passes
// over it.
SubProgram* Program::FindUncachedSubProgram(const ShaderKeywordSet& requested, ShaderKeywordSet& outMatched,
                                            int32_t& outStatus, GfxDevice& device)
{
    outStatus = 0;
    outMatched = requested;
    if (m_SubPrograms.empty() && m_GpuProgramID == -1)
        return nullptr;
    SubProgram* result = nullptr;
    m_Lock.LockRead();
    const int32_t best = BestVariantLocked(requested);
    result = best >= 0 ? m_SubPrograms[(size_t)best] : nullptr;
    // The read lock has to end here: AddUnsupportedKeywordSet and the cache insert below take the
    // write side, which would wait forever for this thread's own read hold.
    m_Lock.UnlockRead();
    if (result != nullptr)
    {
        outMatched = result->GetKeywords();
        result->EnsureGpuProgram(device);
        if (!result->HasSupportedGpuProgram() && device.GetRenderer() != kGfxRendererNull)
        {
            AddUnsupportedKeywordSet(requested);
            AddUnsupportedKeywordSet(outMatched);
            outStatus = 2;
            return result;
        }
    }
    // The cache is shared by every thread choosing variants: inserts take the writer lock.
    m_Lock.LockWrite();
    // result may be null here, when every variant is marked unsupported; caching that saves
    // repeating the search for the same request.
    m_Cache.Insert(requested, result);
    m_Lock.UnlockWrite();
    return result;
}

void Program::AddUnsupportedKeywordSet(const ShaderKeywordSet& set, bool unique)
{
    m_Lock.LockWrite();
    if (!unique || !SetContains(m_Unsupported, set))
        m_Unsupported.push_back(set);
    m_Lock.UnlockWrite();
}

void Program::CopyUnsupported(std::vector<ShaderKeywordSet>& out)
{
    m_Lock.LockRead();
    for (const ShaderKeywordSet& s : m_Unsupported)
        out.push_back(s);
    m_Lock.UnlockRead();
}

bool Program::HasVariantIn(const std::vector<ShaderKeywordSet>& sets)
{
    m_Lock.LockRead();
    bool found = false;
    for (const ShaderKeywordSet& k : m_KeywordSets)
    {
        if (SetContains(sets, k))
        {
            found = true;
            break;
        }
    }
    m_Lock.UnlockRead();
    return found;
}

void Program::RemoveVariantsIn(const std::vector<ShaderKeywordSet>& sets, GfxDevice& device)
{
    m_Lock.LockWrite();
    // The cache holds bare pointers to the sub-programs deleted below and could hand them out
    // afterwards, so it is emptied first.
    m_Cache.Reset();
    for (const ShaderKeywordSet& set : sets)
    {
        for (size_t i = 0; i < m_KeywordSets.size();)
        {
            if (m_KeywordSets[i] == set)
            {
                SubProgram* sp = m_SubPrograms[i];
                sp->DestroyGpuProgram(device);
                delete sp;
                // The last entry fills the gap, in both lists alike, and i stays put so that the
                // moved entry is tested too. Order is not kept, so a later tie between variants
                // can go to a different one.
                m_SubPrograms[i] = m_SubPrograms.back();
                m_KeywordSets[i] = m_KeywordSets.back();
                m_SubPrograms.pop_back();
                m_KeywordSets.pop_back();
            }
            else
            {
                ++i;
            }
        }
    }
    m_Lock.UnlockWrite();
}

// ---- state values ----

float StateValue::Resolve(const ShaderPropertySheet* first, const ShaderPropertySheet* second) const
{
    // -1 marks a constant. Otherwise the property's value counts and the stored constant is
    // ignored.
    if (property == -1)
        return value;
    return ReadFloatProperty(first, second, property);
}

// ---- pass state ----

PassState::PassState()
{
    blend[kSrcBlend] = StateValue(1.0f);
    blend[kDstBlend] = StateValue(0.0f);
    blend[kSrcBlendAlpha] = StateValue(1.0f);
    blend[kDstBlendAlpha] = StateValue(0.0f);
    blend[kBlendOp] = StateValue(0.0f);
    blend[kBlendOpAlpha] = StateValue(0.0f);
    blend[kColorMask] = StateValue(15.0f);
    blend[kAlphaToMask] = StateValue(0.0f);
    stencil[kReadMask] = StateValue(255.0f);
    stencil[kWriteMask] = StateValue(255.0f);
    // Three groups of four values: group 0 is the shared one, group 1 belongs to the front face
    // and group 2 to the back. Each holds the comparison function, then the operations for pass,
    // fail and depth fail. Group 2 thus starts 8 entries after kStencilGroups.
    for (int32_t g = 0; g < 3; ++g)
    {
        stencil[kStencilGroups + 4 * g] = StateValue(8.0f);
        for (int32_t o = 1; o < 4; ++o)
            stencil[kStencilGroups + 4 * g + o] = StateValue(0.0f);
    }
}

PassState::~PassState()
{
    for (Program*& p : m_Programs)
    {
        if (p != nullptr)
            p->ReleaseReference();
        p = nullptr;
    }
}

void PassState::SetProgram(int32_t stage, Program* program)
{
    if (program == nullptr || stage < 0 || stage >= kStageCount)
        return;
    // An unusable program marks the whole pass invalid and is not stored, so no reference to it is
    // taken.
    if (!program->IsUsable())
    {
        m_Invalid = true;
        return;
    }
    GatherUnsupported(*program);
    if (m_Programs[stage] != nullptr)
        m_Programs[stage]->ReleaseReference();
    m_Programs[stage] = program;
    // The pass holds a reference of its own, given back in the destructor or when another program
    // takes the stage; the caller's reference is untouched.
    program->AddRef();
    program->ComputeHasShadowVariants();
}

void PassState::GatherUnsupported(Program& program)
{
    // Takes the program's lock while holding the pass's, the same order as in
    // HasUnsupportedVariants. Code that needs both must keep this order, or two threads could wait
    // for each other.
    m_Lock.LockWrite();
    program.CopyUnsupported(m_Unsupported);
    m_Lock.UnlockWrite();
}

bool PassState::HasUnsupportedVariants()
{
    m_Lock.LockRead();
    bool result = false;
    if (!m_Unsupported.empty())
    {
        for (Program* p : m_Programs)
        {
            if (p != nullptr && p->HasVariantIn(m_Unsupported))
            {
                result = true;
                break;
            }
        }
    }
    m_Lock.UnlockRead();
    return result;
}

void PassState::RemoveUnsupportedVariants(GfxDevice& device)
{
    if (!HasUnsupportedVariants())
        return;
    std::vector<ShaderKeywordSet> sets;
    // Copied so that the pass lock is free again while the programs remove variants under their
    // own locks.
    m_Lock.LockRead();
    sets = m_Unsupported;
    m_Lock.UnlockRead();
    for (Program* p : m_Programs)
    {
        if (p == nullptr)
            continue;
        p->RemoveVariantsIn(sets, device);
        if (!p->IsUsable())
            m_Invalid = true;
    }
}

// Fills `out` with a sub-program or null for each stage. The stages stand or fall together: a
// failure in one clears them all and starts the selection over, until kMaxVariantRetries failures
// are reached. The error shader steps in at that point, when the pass proves invalid after a
// retry, or for a fragment program of type 6 that has no vertex program beside it.
void PassState::SelectPrograms(int32_t shaderID, SubProgram* out[kStageCount], const DrawContext& context,
                               GfxDevice& device)
{
    int32_t retries = 0;
    bool retried = false, gaveUp = false;
    for (int32_t i = 0; i < kStageCount; ++i)
    {
        Program* program = m_Programs[i];
        if (program == nullptr)
        {
            out[i] = nullptr;
            continue;
        }
        ShaderKeywordSet matched;
        int32_t status = 0;
        out[i] = program->FindSubProgram(context.keywords, matched, status, device);
        if (status != 2)
            continue;
        for (int32_t j = 0; j < kStageCount; ++j)
        {
            if (m_Programs[j] != nullptr)
            {
                // Both sets are marked in the program of each stage present, so a new search in
                // any of them passes over variants with exactly these keywords.
                m_Programs[j]->AddUnsupportedKeywordSet(context.keywords);
                m_Programs[j]->AddUnsupportedKeywordSet(matched);
            }
            out[j] = nullptr;
        }
        ++retries;
        retried = true;
        // The loop's own increment turns -1 into 0. At the limit the loop runs on through the
        // remaining stages, whose choices are wiped further down.
        if (retries < kMaxVariantRetries)
            i = -1;
        else
            gaveUp = true;
    }

    bool useErrorShader = false;
    if (retried)
    {
        for (Program* p : m_Programs)
        {
            if (p != nullptr)
                GatherUnsupported(*p);
        }
        if (HasUnsupportedVariants())
        {
            // Removal deletes sub-programs, which other threads may still be using during jobified
            // rendering, so there they stay in place and are only marked.
            if (context.jobified)
                TORVO_WARNING("ShaderProgram is unsupported, but because jobified rendering is enabled the "
                              "ShaderProgram can not be removed.");
            else
                RemoveUnsupportedVariants(device);
        }
        useErrorShader = gaveUp || m_Invalid;
    }
    if (!useErrorShader && out[kStageVertex] == nullptr && out[kStageFragment] != nullptr)
    {
        GpuProgram* fragment = out[kStageFragment]->GetGpuProgram();
        useErrorShader = fragment != nullptr && fragment->GetProgramType() == 6;
    }
    // A selection that recovered through retries ends here, without a report to the host.
    if (!useErrorShader)
        return;

    // Cleared first, so stages the error shader lacks stay null, and without an error shader none
    // of the failed choices is returned.
    for (int32_t i = 0; i < kStageCount; ++i)
        out[i] = nullptr;
    ShaderHost* host = GetShaderHost();
    RuntimeShader* error = host != nullptr ? host->GetErrorShader() : nullptr;
    if (error != nullptr && error->GetSubShaderCount() > 0 && error->GetActiveSubShader().GetPassCount() > 0)
    {
        Pass* first = error->GetActiveSubShader().GetPass(0);
        for (int32_t i = 0; i < kStageCount; ++i)
        {
            Program* p = first->state.GetProgram(i);
            if (p == nullptr || p->GetSubProgramCount() == 0)
                continue;
            // Sub-program 0 is taken whatever the draw's keywords are.
            out[i] = p->GetSubProgram(0);
            out[i]->EnsureGpuProgram(device);
        }
    }
    if (host != nullptr)
    {
        if (retried)
            host->ReportShaderWithUnsupportedPrograms(shaderID);
        else
            host->ReportShaderNeedingErrorShader(shaderID);
    }
}

void PassState::ResolveStates(const ShaderPropertySheet* m, const ShaderPropertySheet* g,
                              ResolvedPassStates& out) const
{
    // Bytes not written below stay 0. The stencil part counts on it: the operations at 5 to 7 and
    // 9 to 11 remain 0, which is keep, unless a group sets them.
    std::memset(&out, 0, sizeof(out));
    const auto value = [&](const StateValue& v) { return TruncToInt(v.Resolve(m, g)); };
    // Property values can be any float. Truncation and clamping bring them into range: 2.9 gives
    // 2, a blend factor of 12 gives 10, and NaN gives 0.
    const uint32_t mask = (uint32_t)Clamp(value(blend[kColorMask]), 0, 15);
    std::memcpy(out.blend, &mask, 4);
    out.blend[4] = (uint8_t)Clamp(value(blend[kSrcBlend]), 0, 10);
    out.blend[5] = (uint8_t)Clamp(value(blend[kDstBlend]), 0, 10);
    out.blend[6] = (uint8_t)Clamp(value(blend[kSrcBlendAlpha]), 0, 10);
    out.blend[7] = (uint8_t)Clamp(value(blend[kDstBlendAlpha]), 0, 10);
    out.blend[8] = (uint8_t)Clamp(value(blend[kBlendOp]), 0, 35);
    out.blend[9] = (uint8_t)Clamp(value(blend[kBlendOpAlpha]), 0, 35);
    // Switches are tested as floats, so 0.5 counts as on where truncation would make it 0.
    out.blend[10] = blend[kAlphaToMask].Resolve(m, g) != 0.0f ? 1 : 0;
    out.depth[0] = depthWrite.Resolve(m, g) != 0.0f ? 1 : 0;
    out.depth[1] = (uint8_t)Clamp(value(depthTest), 0, 8);
    out.cull = Clamp(value(cull), 0, 2);
    out.depthBias = value(depthBias);
    out.slopeDepthBias = slopeDepthBias.Resolve(m, g);

    // Stencil: disabled, both faces always/keep, until a face's chosen group says otherwise.
    uint8_t* s = out.stencil;
    // Masks wrap instead of clamping: -1 gives 255 and 300 gives 44.
    s[1] = (uint8_t)(value(stencil[kReadMask]) & 0xFF);
    s[2] = (uint8_t)(value(stencil[kWriteMask]) & 0xFF);
    s[4] = 8;
    s[8] = 8;
    // A group counts as default only when all four values are constants with the starting numbers.
    // One driven by a property counts as set even if it resolves to the same numbers.
    const auto isDefault = [&](int32_t group)
    {
        const StateValue* v = &stencil[kStencilGroups + 4 * group];
        return v[0].property == -1 && v[0].value == 8.0f && v[1].property == -1 && v[1].value == 0.0f &&
               v[2].property == -1 && v[2].value == 0.0f && v[3].property == -1 && v[3].value == 0.0f;
    };
    int32_t frontGroup = 1, backGroup = 2;
    // Once group 0 is set, the cull mode decides which faces use it: both for 0, the back for 1,
    // the front for 2. A face left out keeps its own group, and with cull 0 groups 1 and 2 are
    // ignored.
    if (!isDefault(0))
    {
        switch (out.cull)
        {
        case 0:
            frontGroup = backGroup = 0;
            break;
        case 1:
            frontGroup = 1;
            backGroup = 0;
            break;
        default:
            frontGroup = 0;
            backGroup = 2;
            break;
        }
    }
    const auto apply = [&](int32_t group, uint8_t* face)
    {
        if (isDefault(group))
            return;
        const StateValue* v = &stencil[kStencilGroups + 4 * group];
        face[0] = (uint8_t)Clamp(value(v[0]), 0, 8);
        face[1] = (uint8_t)Clamp(value(v[1]), 0, 7);
        face[2] = (uint8_t)Clamp(value(v[2]), 0, 7);
        face[3] = (uint8_t)Clamp(value(v[3]), 0, 7);
        // Reached only when a chosen group is not default, so a pass that sets no stencil leaves
        // the test off.
        s[0] = 1;
    };
    apply(frontGroup, s + 4);
    apply(backGroup, s + 8);
}

// Unpacks the resolved bytes into the device's descriptions and asks it for the four state
// objects. The entry's key is left for the caller to set, and the stencil reference is not part of
// the entry: ApplyPass sends that with each draw.
void PassState::BuildStates(GfxDevice& device, const ShaderPropertySheet* m, const ShaderPropertySheet* g,
                            StateEntry& out) const
{
    ResolvedPassStates r;
    ResolveStates(m, g, r);
    GfxBlendState b;
    uint32_t mask;
    std::memcpy(&mask, r.blend, 4);
    b.renderTargetWriteMask = (uint8_t)mask;
    b.srcBlend = r.blend[4];
    b.dstBlend = r.blend[5];
    b.srcBlendAlpha = r.blend[6];
    b.dstBlendAlpha = r.blend[7];
    b.blendOp = r.blend[8];
    b.blendOpAlpha = r.blend[9];
    b.alphaToMask = r.blend[10];
    GfxDepthState d;
    d.depthWrite = r.depth[0];
    d.depthFunc = r.depth[1];
    GfxRasterState ra;
    ra.cullMode = r.cull;
    ra.depthBias = r.depthBias;
    ra.slopeScaledDepthBias = r.slopeDepthBias;
    GfxStencilState st;
    st.stencilEnable = r.stencil[0];
    st.readMask = r.stencil[1];
    st.writeMask = r.stencil[2];
    st.stencilFuncFront = r.stencil[4];
    st.stencilPassOpFront = r.stencil[5];
    st.stencilFailOpFront = r.stencil[6];
    st.stencilZFailOpFront = r.stencil[7];
    st.stencilFuncBack = r.stencil[8];
    st.stencilPassOpBack = r.stencil[9];
    st.stencilFailOpBack = r.stencil[10];
    st.stencilZFailOpBack = r.stencil[11];
    out.blend = device.CreateBlendState(b);
    out.depth = device.CreateDepthState(d);
    out.raster = device.CreateRasterState(ra);
    out.stencil = device.CreateStencilState(st);
}

const StateEntry* PassState::FindStateEntry(uint32_t key) const
{
    for (const StateEntry& e : m_StateCache)
    {
        if (e.key == key)
            return &e;
    }
    return nullptr;
}

// Answers true only when it built an entry; a key already present keeps its states, whatever the
// sheets now hold.
bool PassState::EnsureStateEntry(uint32_t key, const ShaderPropertySheet* material,
                                 const ShaderPropertySheet* globals, GfxDevice& device)
{
    if (FindStateEntry(key) != nullptr)
        return false;
    StateEntry entry;
    BuildStates(device, material, globals, entry);
    entry.key = key;
    m_StateCache.push_back(entry);
    return true;
}

// Lists the properties that can change this pass's cached states, once each and in the order first
// met, then adds the new ones to the shader's list. The order matters because ComputeStateKey
// hashes values in list order.
void PassState::CollectStateProperties(const ShaderPropertySheet* defaults, std::vector<int32_t>& shaderList)
{
    m_StatePropertyNames.clear();
    m_ReadsUndeclared = false;
    const StateValue* order[] = {&blend[kSrcBlend],
                                 &blend[kDstBlend],
                                 &blend[kSrcBlendAlpha],
                                 &blend[kDstBlendAlpha],
                                 &blend[kColorMask],
                                 &blend[kAlphaToMask],
                                 &blend[kBlendOp],
                                 &blend[kBlendOpAlpha],
                                 &depthWrite,
                                 &depthTest,
                                 &cull,
                                 &depthBias,
                                 &slopeDepthBias};
    std::vector<const StateValue*> values(std::begin(order), std::end(order));
    for (const StateValue& v : stencil)
        values.push_back(&v);
    for (const StateValue* v : values)
    {
        // Constants cannot change, and names with kind bits set are passed over: neither enters
        // the list or counts as undeclared.
        if (v->property == -1 || ((uint32_t)v->property & kShaderPropKindMask) != 0)
            continue;
        if (std::find(m_StatePropertyNames.begin(), m_StatePropertyNames.end(), v->property) ==
            m_StatePropertyNames.end())
            m_StatePropertyNames.push_back(v->property);
        FastPropertyName name;
        name.index = v->property;
        bool declared = false;
        if (defaults != nullptr)
        {
            for (uint32_t kind = 0; kind < kShaderPropKindCount && !declared; ++kind)
                declared = defaults->FindProperty(kind, name) >= 0;
        }
        // One undeclared property is enough to bypass the state cache in ApplyPass, which then
        // builds the states for each draw. With null defaults every property that gets this far
        // counts as undeclared.
        if (!declared)
            m_ReadsUndeclared = true;
    }
    for (int32_t id : m_StatePropertyNames)
    {
        if (std::find(shaderList.begin(), shaderList.end(), id) == shaderList.end())
            shaderList.push_back(id);
    }
}

// ---- hashes ----

uint32_t ComputeStateKey(const std::vector<int32_t>& names, const ShaderPropertySheet* material,
                         const ShaderPropertySheet* globals)
{
    // With no properties to read, the sheets cannot change the key, and 0 serves for all of them.
    if (names.empty())
        return 0;
    std::vector<uint32_t> words(names.size());
    for (size_t i = 0; i < names.size(); ++i)
    {
        const float v = ReadFloatProperty(material, globals, names[i]);
        // The bits are hashed, not the number, so 0.0 and -0.0 give different words although they
        // compare equal.
        std::memcpy(&words[i], &v, 4);
    }
    return MurmurHash2A(words.data(), words.size() * 4, 0x9747B28Cu);
}

// Hashes the pass's address, the requested keywords and the parameter values of each stage. The
// address makes the number meaningful only within one run and while the pass lives. Stages without
// a GPU program or with parameters that are not ready add nothing. Choosing a variant here can
// build its GPU program, hence the device.
uint32_t ComputeShadowCasterHash(Pass& pass, const ShaderKeywordSet& keywords,
                                 const ShaderPropertySheet* material, const ShaderPropertySheet* globals,
                                 GfxDevice& device)
{
    std::vector<uint8_t> buffer(sizeof(Pass*) + sizeof(ShaderKeywordSet));
    Pass* self = &pass;
    std::memcpy(buffer.data(), &self, sizeof(Pass*));
    std::memcpy(buffer.data() + sizeof(Pass*), &keywords, sizeof(ShaderKeywordSet));
    SheetValueSource source(material, globals, device);
    for (int32_t stage = 0; stage < kStageCount; ++stage)
    {
        Program* program = pass.state.GetProgram(stage);
        if (program == nullptr)
            continue;
        ShaderKeywordSet matched;
        int32_t status = 0;
        SubProgram* sp = program->FindSubProgram(keywords, matched, status, device);
        if (sp == nullptr || sp->GetGpuProgram() == nullptr || !sp->GetParameters().IsReady())
            continue;
        const size_t at = buffer.size();
        buffer.resize(at + sp->GetParameters().GetStreamSize() + 4);
        const size_t written =
            sp->GetParameters().WriteValueStream(source, buffer.data() + at, buffer.size() - at);
        // Cut back to the bytes written, so the unused tail does not enter the hash.
        buffer.resize(at + written);
    }
    return MurmurHash2A(buffer.data(), buffer.size(), 0x9747B28Cu);
}

// ---- applying a pass ----

const ChannelAssignment* Pass::ApplyPass(Pass& pass, uint32_t stateKey, const ShaderPropertySheet* material,
                                         const DrawContext& context, int32_t shaderID,
                                         PreparedGrabMap* preparedGrabs,
                                         SubProgram* outSubPrograms[kStageCount], GfxDevice& device)
{
    device.AddBatchingStats();
    if (pass.kind == kPassGrab)
    {
        if (preparedGrabs != nullptr)
            ApplyPreparedGrabPass(pass.grabTextureName, context, *preparedGrabs, device);
        else
            ApplyGrabPass(pass.grabTextureName, context, device);
        if (outSubPrograms != nullptr)
            for (int32_t i = 0; i < kStageCount; ++i)
                outSubPrograms[i] = nullptr;
        return nullptr;
    }

    SubProgram* selected[kStageCount];
    pass.state.SelectPrograms(shaderID, selected, context, device);
    if (outSubPrograms != nullptr)
        for (int32_t i = 0; i < kStageCount; ++i)
            outSubPrograms[i] = selected[i];

    GpuProgram* programs[kShaderStageCount] = {};
    const GpuProgramParameters* params[kShaderStageCount] = {};
    for (int32_t stage = 1; stage < kStageCount; ++stage)
    {
        const int32_t slot = DeviceSlotOfStage(stage);
        if (selected[stage] == nullptr || selected[stage]->GetGpuProgram() == nullptr)
            continue;
        programs[slot] = selected[stage]->GetGpuProgram();
        params[slot] = &selected[stage]->GetParameters();
    }
    // The vertex program's parameter values from the material and the globals, for devices that take them
    // (behind a recording client they travel with the programs to the render thread).
    std::vector<uint32_t> stream;
    size_t streamBytes = 0;
    const GpuProgramParameters* vertexParams = params[kShaderStageVertex];
    if (vertexParams != nullptr && vertexParams->IsReady() && device.TakesProgramValues())
    {
        SheetValueSource source(material, context.globals, device);
        // Whole words keep the buffer aligned, and the four extra ones cover the remainder of the
        // division: a 10-byte stream gets 2 + 4 = 6 words, or 24 bytes.
        stream.resize(vertexParams->GetStreamSize() / 4 + 4);
        streamBytes =
            vertexParams->WriteValueStream(source, reinterpret_cast<uint8_t*>(stream.data()), stream.size() * 4);
    }
    // The pointer refers to the local stream and dies with this call, so the device has to take
    // the values before it returns.
    const uint8_t* values = streamBytes != 0 ? reinterpret_cast<const uint8_t*>(stream.data()) : nullptr;
    if (auto* threadable = dynamic_cast<GfxThreadableDevice*>(&device))
    {
        threadable->SetShadersThreadable(programs, params);
        if (values != nullptr)
            threadable->SetProgramValues(values);
    }
    else
    {
        device.SetShadersAndValuesMainThread(programs, params, values, static_cast<uint32_t>(streamBytes));
    }

    StateEntry fresh;
    const StateEntry* entry = nullptr;
    if (pass.state.ReadsUndeclaredProperties())
    {
        pass.state.BuildStates(device, material, context.globals, fresh);
        entry = &fresh;
    }
    else
    {
        // Without an entry for the key, the one with key 0 is tried, and failing that the states
        // are built on the spot. None of this adds to the cache, so drawing leaves it unchanged.
        entry = pass.state.FindStateEntry(stateKey);
        if (entry == nullptr && pass.state.GetStateEntryCount() > 0)
            entry = pass.state.FindStateEntry(0);
        if (entry == nullptr)
        {
            pass.state.BuildStates(device, material, context.globals, fresh);
            entry = &fresh;
        }
    }
    device.SetBlendState(entry->blend);
    device.SetDepthState(entry->depth);
    device.SetRasterState(entry->raster);
    // Without applyStencil only the reference is sent and no stencil state is set for this pass.
    const int32_t ref = TruncToInt(pass.state.stencilRef.Resolve(material, context.globals));
    if (context.applyStencil)
        device.SetStencilState(entry->stencil, ref);
    else
        device.SetStencilRefBits(ref);
    // After a fallback this is the error shader's vertex program, so the channels match what was
    // really bound.
    return selected[kStageVertex] != nullptr ? &selected[kStageVertex]->GetChannels() : nullptr;
}
} // namespace Tintwork
