// Keyword variants, the variant cache, the fallback from unsupported variants to the next best and to the
// error shader, render-state values and the state key.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/utilities/Hash.h"
#include "engine/gfx/GfxDeviceNull.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfx/programs/GpuProgram.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderRuntime.h"
#include "engine/shaders/parser/ParserTree.h"
#include "engine/shaders/parser/ShaderBuilder.h"
#include "engine/shaders/tests/ShaderRuntimeTestSupport.h"

using namespace Tintwork;
using shader_test::BlobWriter;
using shader_test::CapturedLog;
using shader_test::MakeProgramRecord;
using shader_test::MakeSubProgramBlob;

namespace
{
// Builds a set through the same name-to-index lookup that the tests use for variants, so the
// result can be compared directly with a sub-program's keywords. A name given twice enables the
// same index again.
ShaderKeywordSet Keys(std::initializer_list<const char*> names)
{
    ShaderKeywordSet set;
    for (const char* n : names)
        set.Enable(ShaderKeywords::GetKeywordIndex(n));
    return set;
}

// A program the test device makes: unsupported when its text says "bad".
class VariantTestProgram : public NullGpuProgram
{
public:
    // Support is settled at construction: ok is inverted into m_NotSupported, so a refused program
    // still exists as an object and only its flag tells the two apart.
    VariantTestProgram(int32_t type, bool ok) : NullGpuProgram(type) { m_NotSupported = !ok; }
};

// The null device under an OpenGL ES renderer code, so unsupported variants count.
class VariantTestDevice : public GfxDeviceNull
{
public:
    // Built on renderer 4 (every program type loads); Arm switches to an OpenGL ES code.
    void Arm() { SetRenderer(kGfxRendererOpenGLES3x); }
    // Only the source text decides support; the type is passed on unchecked. The parameters
    // argument is left untouched, so bindings a test finds on a sub-program do not come from here.
    GpuProgram* CreateGpuProgram(int32_t programType, const std::string& source,
                                 GpuProgramParameters&) override
    {
        ++created;
        return new VariantTestProgram(programType, source.find("bad") == std::string::npos);
    }
    // Counts every program made, refused ones included, and is not reset, so a test compares it
    // with a value read earlier.
    int32_t created = 0;
};

// Fixture for tests on shaders with several keyword variants. They run on the base fixture's
// device unless they call UseVariantDevice, which has to happen before any shader is built.
class Variants : public shader_test::RuntimeTest
{
protected:
    void UseVariantDevice()
    {
        // The global device is cleared before the old object is deleted, so it does not point at
        // freed memory while the replacement is constructed. The inherited device member is then
        // pointed at the new one, so the fixture goes on working with a live object.
        SetGfxDevice(nullptr);
        delete device;
        testDevice = new VariantTestDevice();
        device = testDevice;
        SetGfxDevice(device);
        SetShaderSupportCaps(MakeShaderSupportCaps(4));
    }
    // A pass whose vertex and fragment programs each have one variant per (keywords, text) entry.
    RuntimeShader*
    BuildVariants(const std::string& name,
                  const std::vector<std::pair<std::vector<std::string>, std::string>>& variants)
    {
        // Variant i takes two records, the vertex one at index 2i and the fragment one at 2i + 1.
        // With three variants the vertex programs name records 0, 2 and 4 and the fragment
        // programs 1, 3 and 5, both in the order of the list, which matters where equal scores are
        // settled by position.
        std::vector<std::vector<uint8_t>> records;
        std::string vp, fp;
        for (const auto& [keywords, text] : variants)
        {
            // The size is read before the push, so it is the index the next record is about to
            // get. Swapping these two lines would make each sub-program name the wrong record.
            vp += "SubProgram { GpuProgramIndex " + std::to_string(records.size()) + " } ";
            records.push_back(MakeProgramRecord(4, keywords, text));
            fp += "SubProgram { GpuProgramIndex " + std::to_string(records.size()) + " } ";
            // The fragment text is fixed and does not contain "bad", so a failing entry fails in
            // the vertex stage alone.
            records.push_back(MakeProgramRecord(4, keywords, "fragment"));
        }
        host->Add(name,
                  "Shader \"" + name + "\" { SubShader { Pass { Program \"vp\" { " + vp +
                      "} Program \"fp\" { " + fp + "} } } }",
                  MakeSubProgramBlob(records));
        return host->Load(name);
    }
    // The same object as device, under its own type so that tests can reach Arm and created. It is
    // null until UseVariantDevice runs and is not a second owner.
    VariantTestDevice* testDevice = nullptr;
};

// The expected scores follow from +1 for each variant keyword that was requested and -16 for each
// that was not. The third case has two hits and one extra: 2 - 16 = -14. Requested keywords the
// variant lacks cost nothing, so the empty variant scores 0 and beats any variant whose extras
// outweigh its hits.
TEST(VariantScore, TableOfScores)
{
    struct Case
    {
        std::vector<const char*> variant;
        std::vector<const char*> requested;
        int32_t score;
    };
    const Case cases[] = {
        {{}, {"SPOT", "SHADOWS_DEPTH"}, 0},
        {{"SPOT"}, {"SPOT", "SHADOWS_DEPTH"}, 1},
        {{"SPOT", "SHADOWS_DEPTH", "FOG_LINEAR"}, {"SPOT", "SHADOWS_DEPTH"}, -14},
        {{"A_KEY"}, {}, -16},
    };
    for (const Case& c : cases)
    {
        ShaderKeywordSet v, r;
        for (const char* k : c.variant)
            v.Enable(ShaderKeywords::GetKeywordIndex(k));
        for (const char* k : c.requested)
            r.Enable(ShaderKeywords::GetKeywordIndex(k));
        EXPECT_EQ(c.score, ScoreVariant(v, r));
    }
}

TEST(VariantCacheTable, HashAndGrowth)
{
    // Recomputes the hash step by step for a first word of 5. The sum on this line still fits in
    // 32 bits, but the multiplication by 33 below does not, so the comparison also fails if the
    // hash is cut down to 32 bits.
    uint64_t h = 5 * 4097u + 0x7ED55D16u;
    h = h ^ (h >> 19) ^ 0xC761C23Cu;
    h = h * 33u + 0x165667B1u;
    EXPECT_EQ(h, VariantCache::Hash(5));

    VariantCache cache;
    EXPECT_EQ(32u, cache.BucketCount());
    // A stand-alone non-null pointer value that is only compared here; no SubProgram lives at that
    // address, so it must not be dereferenced or deleted.
    SubProgram* marker = reinterpret_cast<SubProgram*>(uintptr_t(16));
    // Half of 32 buckets is 16, so the seventeenth distinct key is the one that pushes the table
    // past half full and doubles it to 64.
    for (uint64_t i = 0; i < 17; ++i)
    {
        ShaderKeywordSet k;
        k.bits[0] = i;
        k.bits[1] = i * 7;
        // Even keys store null on purpose: a null sub-program is a valid cached answer, and
        // presence is told by the return value of Find.
        cache.Insert(k, i % 2 ? marker : nullptr);
    }
    EXPECT_EQ(64u, cache.BucketCount()) << "grown above half full";
    // Keys differing only in the second word share a hash and still stay apart.
    ShaderKeywordSet a, b;
    a.bits[1] = 1;
    b.bits[1] = 2;
    cache.Insert(a, marker);
    SubProgram* found = marker;
    EXPECT_FALSE(cache.Find(b, found));
    EXPECT_TRUE(cache.Find(a, found));
    EXPECT_EQ(marker, found);
    ShaderKeywordSet empty;
    // This key has every bit of its first word set. It must read as absent until it is inserted
    // and as present afterwards, even though the value stored for it is null.
    empty.bits[0] = ~(uint64_t)0;
    EXPECT_FALSE(cache.Find(empty, found));
    cache.Insert(empty, nullptr);
    EXPECT_TRUE(cache.Find(empty, found)) << "the empty key is an answer of its own";
    EXPECT_EQ(nullptr, found);
}

TEST_F(Variants, BestVariantIsChosenAndCached)
{
    CapturedLog log;
    RuntimeShader* s = BuildVariants(
        "v", {{{}, "plain"}, {{"SPOT"}, "spot"}, {{"SPOT", "SHADOWS_DEPTH", "FOG_LINEAR"}, "fog"}});
    ASSERT_NE(nullptr, s);
    Program* vp = s->GetSubShader(0).GetPass(0)->state.GetProgram(kStageVertex);
    ShaderKeywordSet matched;
    int32_t status = -1;
    // Against this request the three variants score 0, 1 and 2 - 16 = -14, so the SPOT one wins
    // although the third shares more keywords. The matched set receives the winner's keywords, not
    // the requested ones.
    SubProgram* sp = vp->FindSubProgram(Keys({"SPOT", "SHADOWS_DEPTH"}), matched, status, *device);
    ASSERT_NE(nullptr, sp);
    EXPECT_EQ(Keys({"SPOT"}), matched);
    EXPECT_EQ(0, status);
    EXPECT_NE(nullptr, sp->GetGpuProgram());
    EXPECT_EQ(0u, sp->GetProgramDataSize()) << "the data goes once the program exists";
    // One request makes one cache entry, stored under the requested keywords; the repeated call
    // below has to return the same sub-program.
    EXPECT_EQ(1u, vp->GetCachedVariantCount());
    EXPECT_EQ(sp, vp->FindSubProgram(Keys({"SPOT", "SHADOWS_DEPTH"}), matched, status, *device));
    EXPECT_TRUE(vp->HasShadowVariants());
    // An equal score keeps the earlier variant.
    RuntimeShader* t = BuildVariants("w", {{{"A_KEY"}, "a"}, {{"B_KEY"}, "b"}});
    // With nothing requested, A_KEY and B_KEY both score -16, so position in the list decides.
    Program* tp = t->GetSubShader(0).GetPass(0)->state.GetProgram(kStageVertex);
    EXPECT_EQ(Keys({"A_KEY"}),
              tp->FindSubProgram(ShaderKeywordSet(), matched, status, *device)->GetKeywords());
}

// Follows a failing variant through ApplyPass twice: once where another variant can take over,
// once where every candidate left fails. Both shaders and the error shader are obtained before
// Arm, because loading relies on the renderer code that accepts every program type.
TEST_F(Variants, ShaderVariantFallback)
{
    UseVariantDevice();
    CapturedLog log;
    RuntimeShader* s = BuildVariants("fb", {{{}, "good"}, {{"SPOT"}, "bad spot"}});
    ASSERT_NE(nullptr, s);
    std::vector<std::pair<std::vector<std::string>, std::string>> bad;
    bad.push_back({{}, "fine at load"});
    // Eleven failing variants are one more than the ten failures in a row that lead to the error
    // shader, so the candidates do not run out before that limit is reached.
    for (int i = 0; i < 11; ++i)
        bad.push_back({{"BAD_" + std::to_string(i)}, "bad"});
    RuntimeShader* all = BuildVariants("allbad", bad);
    ASSERT_NE(nullptr, all);
    RuntimeShader* error = host->GetErrorShader();
    ASSERT_NE(nullptr, error);
    testDevice->Arm();
    Pass& pass = *s->GetSubShader(0).GetPass(0);
    DrawContext context;
    // The SPOT variant scores 1 and is tried first; its program is refused, and the draw moves on
    // to the keyword-free one at 0.
    context.keywords = Keys({"SPOT"});
    SubProgram* chosen[kStageCount];
    const int32_t id = host->IDOf("fb");
    Pass::ApplyPass(pass, 0, nullptr, context, id, nullptr, chosen, *device);
    ASSERT_NE(nullptr, chosen[kStageVertex]);
    EXPECT_EQ(ShaderKeywordSet(), chosen[kStageVertex]->GetKeywords()) << "the next best variant";
    EXPECT_TRUE(host->unsupportedReports.empty());
    EXPECT_EQ(1, pass.state.GetProgram(kStageVertex)->GetSubProgramCount())
        << "the failed variant is removed";

    // Ten failures in a row: the error shader draws and the shader is reported once.
    Pass& failing = *all->GetSubShader(0).GetPass(0);
    // The request matches no variant well: every candidate scores -16, the first fails at each step.
    context.keywords = Keys({"UNRELATED_KEY"});
    // Drop the one good variant so only failing ones remain.
    failing.state.GetProgram(kStageVertex)->AddUnsupportedKeywordSet(ShaderKeywordSet());
    Pass::ApplyPass(failing, 0, nullptr, context, host->IDOf("allbad"), nullptr, chosen, *device);
    Program* errorVertex = error->GetActiveSubShader().GetPass(0)->state.GetProgram(kStageVertex);
    EXPECT_EQ(errorVertex->GetSubProgram(0), chosen[kStageVertex]) << "the error shader's first pass";
    // The whole vector is compared, so a second report for the same shader would fail the test as
    // well.
    EXPECT_EQ(std::vector<int32_t>{host->IDOf("allbad")}, host->unsupportedReports);
    EXPECT_TRUE(host->errorShaderReports.empty());
}

// Uses the same variants and request as the fallback test, with jobified set. The draw still ends
// up with the keyword-free variant, but the failing one stays in the program's list and a message
// is logged instead.
TEST_F(Variants, JobifiedDrawsLeaveVariantsInPlace)
{
    UseVariantDevice();
    CapturedLog log;
    RuntimeShader* s = BuildVariants("job", {{{}, "good"}, {{"SPOT"}, "bad spot"}});
    ASSERT_NE(nullptr, s);
    testDevice->Arm();
    Pass& pass = *s->GetSubShader(0).GetPass(0);
    DrawContext context;
    context.keywords = Keys({"SPOT"});
    context.jobified = true;
    SubProgram* chosen[kStageCount];
    Pass::ApplyPass(pass, 0, nullptr, context, 0, nullptr, chosen, *device);
    EXPECT_EQ(ShaderKeywordSet(), chosen[kStageVertex]->GetKeywords());
    EXPECT_EQ(2, pass.state.GetProgram(kStageVertex)->GetSubProgramCount());
    EXPECT_TRUE(log.Contains("ShaderProgram is unsupported, but because jobified rendering is enabled the "
                             "ShaderProgram can not be removed."));
}

TEST_F(Variants, TheNullDeviceNeverMarksVariantsUnsupported)
{
    // The program factory gives the null device a program for every type; none reports unsupported, and
    // even a program that would is kept on renderer 4.
    Program* p = Program::Create(1, kStageVertex);
    auto* sp = new SubProgram(4, {}, Keys({"SPOT"}), nullptr, "n");
    p->AddSubProgram(sp, *device);
    ShaderKeywordSet matched;
    int32_t status = -1;
    EXPECT_EQ(sp, p->FindSubProgram(Keys({"SPOT"}), matched, status, *device));
    EXPECT_EQ(0, status);
    // Only the program is released; the sub-program was handed over by AddSubProgram and is not
    // deleted separately.
    p->ReleaseReference();
}

// A record of a program type with its code, keywords and the given number of 2D texture resources.
std::vector<uint8_t> RecordSampling(const std::string& code, int32_t textures,
                                    const std::vector<std::string>& keywords = {}, uint32_t type = 4)
{
    // Fields are written in a fixed order, and each list is preceded by its count. A count that
    // disagrees with the entries after it would shift everything that follows.
    BlobWriter w;
    w.U32(201510240u).U32(type).U32(0).U32(0).U32(0).U32((uint32_t)keywords.size());
    for (const std::string& k : keywords)
        w.Str(k);
    w.Str(code).U32(0).U32(0);
    w.U32(1).Str("").U32(0).U32(0);
    w.U32((uint32_t)textures);
    // Every texture gets its own name and index: three textures give _Tex0 to _Tex2 at 0 to 2,
    // which is what the tests below set against maxTextureUnits.
    for (int32_t i = 0; i < textures; ++i)
        w.Str("_Tex" + std::to_string(i)).U32(0).U32((uint32_t)i).U32(2);
    return w.bytes;
}

// Creates sub-programs one at a time from hand-made records on the variant device. The graphics
// caps are shared by the whole process, so the texture unit limit is saved in SetUp and put back
// in TearDown; otherwise a lowered limit would leak into later tests.
class SubProgramCreation : public Variants
{
protected:
    void SetUp() override
    {
        Variants::SetUp();
        UseVariantDevice();
        m_SavedUnits = GetGraphicsCaps().maxTextureUnits;
    }
    void TearDown() override
    {
        GetGraphicsCaps().maxTextureUnits = m_SavedUnits;
        Variants::TearDown();
    }
    // Sub-program from a one-record blob of a fresh shader.
    SubProgram* Create(const std::vector<uint8_t>& record)
    {
        // The counter gives each call a new name, hence its own id and blob, and the single record
        // is at index 0. The shader text stays empty because the parsed sub-program is filled in
        // by hand. The result may be null; otherwise the caller adds it to a program or destroys
        // it.
        const int32_t id = host->Add("sp" + std::to_string(++m_Count), "", MakeSubProgramBlob({record}));
        ParserSubProgram parsed;
        parsed.gpuProgramIndex = 0;
        return CreateSubProgram(parsed, &m_Used, id);
    }
    std::set<int32_t> m_Used;
    int32_t m_Count = 0;
    int32_t m_SavedUnits = 0;
};

TEST_F(SubProgramCreation, RendererKindAndTextureUnitsDecideTheSubProgram)
{
    // Separates two questions: whether the GPU program exists right after creation, and whether it
    // turns out to be supported.
    enum Made
    {
        kNone,       // no sub-program
        kLazy,       // sub-program, GPU program made on first use (supported then)
        kLazyRefused, // sub-program, GPU program made on first use and unsupported
        kSupported,  // sub-program with a supported GPU program made at once
        kUnsupported // sub-program with a GPU program marked unsupported
    };
    struct Case
    {
        int32_t renderer;
        const char* code;
        int32_t textures, units;
        Made made;
        bool registered; // bindings and parameters from the record
    };
    // Using exactly as many textures as there are units is accepted; one more is refused, but only
    // where the record's parameters are registered. On renderer 15 they are not, so three textures
    // on two units still give a supported program. Renderer 13 makes the program at once: refused
    // source leaves no sub-program, while too many textures leave one that is marked unsupported.
    const Case cases[] = {
        {kGfxRendererNull, "good", 2, 2, kLazy, true},
        {kGfxRendererNull, "good", 3, 2, kLazyRefused, true},
        {13, "good", 2, 8, kSupported, true},
        {13, "good", 2, 2, kSupported, true},
        {13, "good", 3, 2, kUnsupported, true},
        {13, "bad", 0, 8, kNone, false},
        {15, "good", 3, 2, kLazy, false},
        {15, "bad", 0, 8, kLazyRefused, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "renderer " << c.renderer << ", " << c.code << ", " << c.textures
                                        << " textures on " << c.units << " units");
        device->SetRenderer(c.renderer);
        GetGraphicsCaps().maxTextureUnits = c.units;
        const int32_t createdBefore = testDevice->created;
        // Type 0 passes the type check on every renderer; the test device makes its program.
        SubProgram* sp = Create(RecordSampling(c.code, c.textures, {}, 0));
        if (c.made == kNone)
        {
            EXPECT_EQ(nullptr, sp);
            EXPECT_EQ(createdBefore + 1, testDevice->created) << "the refused program was made once";
            continue;
        }
        ASSERT_NE(nullptr, sp);
        const bool lazy = c.made == kLazy || c.made == kLazyRefused;
        EXPECT_EQ(lazy, sp->GetGpuProgram() == nullptr);
        EXPECT_EQ(c.registered ? 1u : 0u, sp->GetChannels().targetMask);
        EXPECT_EQ(c.registered ? (size_t)c.textures : 0u, sp->GetParameters().GetTextureParams().size());
        // Must follow the null check above, since this call makes the program that check expects
        // to be missing. Support can only be judged after it.
        if (lazy)
            sp->EnsureGpuProgram(*device);
        EXPECT_EQ(c.made == kLazy || c.made == kSupported, sp->HasSupportedGpuProgram());
        // This sub-program belongs to no Program, so the test frees both parts itself: the GPU
        // program first, while the object holding it still exists.
        sp->DestroyGpuProgram(*device);
        delete sp;
    }
}

TEST_F(SubProgramCreation, AVariantOverTheTextureUnitsFallsBackToTheNextBest)
{
    CapturedLog log;
    GetGraphicsCaps().maxTextureUnits = 2;
    Program* program = Program::Create(2, kStageVertex);
    program->AddSubProgram(Create(RecordSampling("plain", 1)), *device);
    program->AddSubProgram(Create(RecordSampling("many", 3, {"SPOT"})), *device);
    ASSERT_EQ(2, program->GetSubProgramCount());
    testDevice->Arm();
    ShaderKeywordSet matched;
    int32_t status = -1;
    // A single call does not retry. The SPOT variant scores 1 and is returned although its program
    // is unsupported, with status 2 to say so; only the next call with the same keywords yields
    // the other variant. A caller therefore has to look at the status and not just at the pointer.
    SubProgram* chosen = program->FindSubProgram(Keys({"SPOT"}), matched, status, *device);
    ASSERT_NE(nullptr, chosen);
    EXPECT_EQ(2, status) << "the variant needing three units cannot run";
    EXPECT_FALSE(chosen->HasSupportedGpuProgram());
    chosen = program->FindSubProgram(Keys({"SPOT"}), matched, status, *device);
    ASSERT_NE(nullptr, chosen);
    EXPECT_EQ(0, status);
    EXPECT_EQ(ShaderKeywordSet(), chosen->GetKeywords()) << "the next best variant";
    EXPECT_TRUE(chosen->HasSupportedGpuProgram());
    program->ReleaseReference();
}

TEST_F(Variants, RenderStateValuesAreClampedAndBound)
{
    CapturedLog log;
    host->Add("st", R"(Shader "St" {
        Properties { _SrcBlend ("s", Float) = 1 }
        SubShader { Pass {
            Blend [_SrcBlend] Zero Cull Back ColorMask RGB
            Stencil { Ref 3 Comp Equal Pass Replace CompBack Less }
            Program "vp" { SubProgram { GpuProgramIndex 0 } } Program "fp" { SubProgram { GpuProgramIndex 1 } }
        } } })",
              MakeSubProgramBlob({MakeProgramRecord(4, {}, "v"), MakeProgramRecord(4, {}, "f")}));
    RuntimeShader* s = host->Load("st");
    ASSERT_NE(nullptr, s);
    PassState& state = s->GetSubShader(0).GetPass(0)->state;
    const FastPropertyName src("_SrcBlend");
    EXPECT_EQ(std::vector<int32_t>{src.index}, s->statePropertyNames);
    EXPECT_FALSE(state.ReadsUndeclaredProperties());

    struct Case
    {
        float value;
        uint8_t factor;
    };
    // Values above the range become 10 and negative ones 0. NaN needs care of its own: it compares
    // false with both bounds, and converting it to an integer is undefined in C++.
    for (const Case c : {Case{5, 5}, Case{12, 10}, Case{-3, 0}, Case{NAN, 0}})
    {
        ShaderPropertySheet material;
        material.SetFloat(src, c.value);
        ResolvedPassStates r;
        state.ResolveStates(&material, nullptr, r);
        EXPECT_EQ(c.factor, r.blend[4]) << c.value;
        // ColorMask RGB is 14, the full mask of 15 without the alpha bit of 1.
        EXPECT_EQ(14u, r.blend[0]);
    }
    ResolvedPassStates r;
    // The declared default of 1 does not show up here: values come from the sheets passed in, and
    // both are null.
    state.ResolveStates(nullptr, nullptr, r);
    EXPECT_EQ(0u, r.blend[4]) << "a property nobody sets reads 0";
    // Cull back with a non-default both-faces group: the front face uses it, the back face its own group.
    EXPECT_EQ(1, r.stencil[0]);
    EXPECT_EQ(3, r.stencil[4]);
    EXPECT_EQ(2, r.stencil[5]);
    EXPECT_EQ(2, r.stencil[8]);
    EXPECT_EQ(0, r.stencil[9]);

    // The state key hashes the 32-bit floats of the state properties.
    ShaderPropertySheet material;
    material.SetFloat(src, 5.0f);
    const float five = 5.0f;
    EXPECT_EQ(MurmurHash2A(&five, 4, 0x9747B28Cu),
              ComputeStateKey(s->statePropertyNames, &material, nullptr));
    // With no state properties the key is 0, whatever the material holds.
    EXPECT_EQ(0u, ComputeStateKey({}, &material, nullptr));
    const uint32_t key = ComputeStateKey(s->statePropertyNames, &material, nullptr);
    // The entry is filled from the sheets given here, so they must be the ones the key was
    // computed from; otherwise the key would lead to the wrong states.
    s->EnsureStateEntries(key, &material, nullptr, *device);
    ASSERT_NE(nullptr, state.FindStateEntry(key));
    EXPECT_EQ(5u, state.FindStateEntry(key)->blend->sourceState.srcBlend);
    // The entry under key 0 exists without this test asking for it, and it keeps the value
    // resolved with no material, so adding another entry must not alter it.
    EXPECT_EQ(0u, state.FindStateEntry(0)->blend->sourceState.srcBlend);
}

// Sources 0 to 7 and targets 0 to 27 are accepted, and so is -1 on either side. Source -1 is
// recorded in bit 31, clear of the bits for 0 to 7. A rejected pair must leave the source mask at
// 0.
TEST(ChannelAssignmentTable, PairsOutsideTheTablesAreDropped)
{
    struct Case
    {
        int32_t source, target;
        bool bound;
        uint32_t sourceBit;
    };
    const Case cases[] = {
        {0, 0, true, 1u},  {7, 27, true, 1u << 7}, {-1, 5, true, 1u << 31}, {3, -1, true, 1u << 3},
        {0, 28, false, 0}, {8, 0, false, 0},       {-2, 0, false, 0},       {0, -2, false, 0},
    };
    for (const Case& c : cases)
    {
        ChannelAssignment a;
        EXPECT_EQ(c.bound, a.Bind(c.source, c.target)) << c.source << " " << c.target;
        EXPECT_EQ(c.sourceBit, a.sourceMask);
        // Target -1 binds successfully but has no slot in sourceOfTarget, so it must not be used
        // as an index.
        if (c.bound && c.target >= 0)
        {
            EXPECT_EQ(c.source, a.sourceOfTarget[c.target]);
        }
    }
}
} // namespace

#include "engine/shaders/RuntimeShaderWarmup.h"

namespace
{
TEST_F(Variants, WarmupPreparesTheListedVariantsOfTheRuntimeShader)
{
    RuntimeShader* s = BuildVariants("warm", {{{}, "plain"}, {{"SPOT"}, "spot"}});
    ASSERT_NE(nullptr, s);
    ShaderPropertySheet globals;
    // The collection entry below keeps a plain pointer to this object, so it has to outlive the
    // warmup call.
    RuntimeShaderWarmup warmup(*s, host->IDOf("warm"), &globals);
    EXPECT_EQ(kLightModeAlways, warmup.GetPassType(0, 0));
    ShaderVariantCollection collection;
    ShaderVariantCollection::ShaderEntry entry;
    entry.shader = &warmup;
    // Each entry's pass type must be the one GetPassType reports for the pass, which is why it is
    // checked first.
    entry.variants.push_back({kLightModeAlways, Keys({"SPOT"})});
    entry.variants.push_back({kLightModeAlways, Keys({"POINT"})});
    collection.shaders.push_back(entry);
    ShaderVariantWarmupGfxDevice warmDevice(*device);
    WarmupShaderVariantCollection(collection, warmDevice, 1000);
    EXPECT_TRUE(collection.warmedUp);
    // Entries are counted per requested set. SPOT finds its own variant, while POINT has none and
    // settles for the keyword-free one, 0 against -16, yet it still gets an entry.
    EXPECT_EQ(2u, s->GetSubShader(0).GetPass(0)->state.GetProgram(kStageVertex)->GetCachedVariantCount());
}
} // namespace
