// Runtime shader objects: tags and queues, the sub-shader choice per render path, support trimming,
// fallbacks, used passes and the builder's rules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderRuntime.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/shaders/ShaderTags.h"
#include "engine/shaders/tests/ShaderRuntimeTestSupport.h"

using namespace Tintwork;
using shader_test::CapturedLog;
using shader_test::MakeProgramRecord;
using shader_test::MakeSubProgramBlob;

namespace
{
// A pass with a vertex and a fragment program (blob records 0 and 1) and the given extra commands.
std::string RunnablePass(const std::string& extra)
{
    // The extra text goes in front of the programs, so it can carry a Name, Tags or render state.
    // Both indices refer to the blob given to the host along with the text, which therefore needs
    // at least two records.
    return "Pass { " + extra +
           " Program \"vp\" { SubProgram \"gles3 \" { GpuProgramIndex 0 } }"
           " Program \"fp\" { SubProgram \"gles3 \" { GpuProgramIndex 1 } } }";
}

std::vector<uint8_t> TwoStageBlob()
{
    // List order fixes the record numbers: the vertex record must stay first and the fragment
    // record second to match the indices in RunnablePass.
    return MakeSubProgramBlob({MakeProgramRecord(4, {}, "vertex"), MakeProgramRecord(4, {}, "fragment")});
}

// Adds a build step to the shared fixture that supplies compiled programs, which a pass needs in
// order to survive the support trimming.
class Runtime : public shader_test::RuntimeTest
{
protected:
    // Unlike Build, a refusal here only returns null and reports nothing, so each caller has to
    // check the result itself.
    RuntimeShader* BuildWithPrograms(const std::string& name, const std::string& text)
    {
        host->Add(name, text, TwoStageBlob());
        return host->Load(name);
    }
};

TEST(ShaderTags, RenderQueues)
{
    struct Case
    {
        const char* value;
        bool ok;
        int32_t queue;
    };
    // A queue is a named base plus an optional offset: 3000 + 1 gives 3001, 2000 - 10 gives 1990,
    // and "AlphaTest 5" gives 2450 + 5 without a sign. A bare number or trailing letters are
    // refused. For the wrapping rows, 4000 + 2147483647 becomes -2147479649, and the longer number
    // is held at INT64_MAX first, whose sum with 4000 has 3999 in its low 32 bits.
    const Case cases[] = {
        {"Transparent+1", true, 3001},
        {"geometry-10", true, 1990},
        {"Overlay", true, 4000},
        {"AlphaTest 5", true, 2455},
        {"Background", true, 1000},
        {"Geometryx", false, 7},
        {"2500", false, 7},
        {"", false, 7},
        // The sum wraps to 32 bits instead of overflowing.
        {"Overlay+2147483647", true, (int32_t)(4000u + 2147483647u)},
        {"Overlay+99999999999999999999", true, (int32_t)(uint32_t)(4000u + (uint64_t)INT64_MAX)},
    };
    for (const Case& c : cases)
    {
        // The 7 is a marker: the refused rows expect it back, which shows that a failed parse
        // leaves the output untouched.
        int32_t queue = 7;
        EXPECT_EQ(c.ok, ParseRenderQueue(c.value, queue)) << c.value;
        EXPECT_EQ(c.queue, queue) << c.value;
    }
}

TEST(ShaderTags, FixedIDsAndCaseBlindNames)
{
    RegisterBuiltinShaderTags();
    const char* builtins[] = {
        "LIGHTMODE",       "SHADOWCASTER",  "SHADOWCOLLECTOR", "Vertex",         "VertexLM",
        "VertexLMRGBM",    "true",          "QUEUE",           "REQUIREOPTIONS", "FORCENOSHADOWCASTING",
        "IGNOREPROJECTOR", "SHADOWSUPPORT", "PASSFLAGS"};
    // The array position is the expected ID, so the order of the names above is part of the test.
    for (int32_t i = 0; i < 13; ++i)
        EXPECT_EQ(i, GetShaderTagID(builtins[i])) << builtins[i];
    EXPECT_EQ(0, GetShaderTagID("LightMode"));
    EXPECT_EQ(0, GetShaderTagID("lightmode"));
    EXPECT_EQ(6, GetShaderTagID("True"));
    const int32_t custom = GetShaderTagID("RenderTypeForTest");
    EXPECT_EQ(custom, GetShaderTagID("RENDERTYPEFORTEST"));
    // Lookups ignore case, but the name that comes back keeps the spelling it was first registered
    // with.
    EXPECT_STREQ("RenderTypeForTest", GetShaderTagName(custom));
    // An ID far beyond the registered ones gets a placeholder text rather than a null pointer or a
    // read out of range.
    EXPECT_STREQ("<unknown tag>", GetShaderTagName(1 << 20));
    EXPECT_EQ(4, FindLightMode("forwardbase"));
    EXPECT_EQ(-1, FindLightMode("ForwardBaseX"));
}

TEST(ShaderKeywordsBuiltins, RuntimeCleanupForgetsUserKeywordsAndKeepsTheBuiltins)
{
    const int32_t user = GetShaderKeywordIndex("KEYWORD_BEFORE_CLEANUP");
    // The keyword must lie past the built-ins; otherwise the clean-up would rightly keep it and
    // the checks below would prove nothing.
    ASSERT_GE(user, kBuiltinShaderKeywordCount);
    Tintwork::CleanupShaderRuntime();
    Tintwork::InitializeShaderRuntime();
    EXPECT_EQ(kBuiltinShaderKeywordCount, ShaderKeywords::GetKeywordCount());
    EXPECT_EQ(-1, ShaderKeywords::FindKeywordIndex("KEYWORD_BEFORE_CLEANUP"));
    // This has to run before the next keyword is registered, because that one may take over the
    // very position held in user.
    EXPECT_EQ("", GetShaderKeywordName(user));
    EXPECT_EQ(18, ShaderKeywords::FindKeywordIndex("FOG_EXP"));
    // The first keyword of the new run takes the first free position again.
    EXPECT_EQ(kBuiltinShaderKeywordCount, GetShaderKeywordIndex("KEYWORD_AFTER_CLEANUP"));
}

TEST(ShaderKeywordsBuiltins, EveryBuiltinHasItsFixedPosition)
{
    // The position in this list is the expected index, for example SPOT at 0 and FOG_EXP at 18.
    // Inserting or reordering a name shifts the indices of those after it.
    const char* names[kBuiltinShaderKeywordCount] = {
        "SPOT",           "DIRECTIONAL",           "DIRECTIONAL_COOKIE",     "POINT",
        "POINT_COOKIE",   "SHADOWS_DEPTH",         "SHADOWS_SCREEN",         "SHADOWS_CUBE",
        "SHADOWS_SOFT",   "SHADOWS_SPLIT_SPHERES", "SHADOWS_SINGLE_CASCADE", "LIGHTMAP_OFF",
        "LIGHTMAP_ON",    "DIRLIGHTMAP_COMBINED",  "DIRLIGHTMAP_SEPARATE",   "DYNAMICLIGHTMAP_OFF",
        "DYNAMICLIGHTMAP_ON", "FOG_LINEAR",        "FOG_EXP",                "FOG_EXP2",
        "_EMISSION",      "VERTEXLIGHT_ON",        "SOFTPARTICLES_ON",       "TORVO_HDR_ON",
        "LOD_FADE_PERCENTAGE", "LOD_FADE_CROSSFADE", "INSTANCING_ON",        "TORVO_SINGLE_PASS_STEREO",
        "ETC1_EXTERNAL_ALPHA"};
    // Names before lookups: a name lookup alone makes the registry with the built-ins in it.
    for (int32_t i = 0; i < kBuiltinShaderKeywordCount; ++i)
        EXPECT_EQ(names[i], GetShaderKeywordName(i)) << i;
    for (int32_t i = 0; i < kBuiltinShaderKeywordCount; ++i)
        EXPECT_EQ(i, GetShaderKeywordIndex(names[i])) << names[i];
    // The first index past the end and a negative one both give an empty name.
    EXPECT_EQ("", GetShaderKeywordName(kMaxShaderKeywords));
    EXPECT_EQ("", GetShaderKeywordName(-1));
}

TEST(ShaderKeywordSets, ParseNamesAndText)
{
    // Case matters: a lower-case spelling is a keyword of its own.
    const int32_t lower = GetShaderKeywordIndex("fog_exp");
    // The upper-case built-in and the lower-case name must have different indices, so keyword
    // lookup does not fold case as tag lookup does.
    EXPECT_NE(GetShaderKeywordIndex("FOG_EXP"), lower);
    EXPECT_EQ(lower, GetShaderKeywordIndex("fog_exp")); // a present name is not registered twice

    struct Case
    {
        const char* text;
        int32_t count;
        const char* joined;
    };
    // Repeated names count once, and the joined text is sorted by name, not by index. The last row
    // tells the two orders apart: SPOT has index 0 yet is printed after the newly registered
    // KW_TAB name.
    const Case cases[] = {
        {"", 0, ""},
        {"   ", 0, ""},
        {"  FOG_EXP   DIRECTIONAL  ", 2, "DIRECTIONAL FOG_EXP"},
        {"FOG_EXP DIRECTIONAL FOG_EXP", 2, "DIRECTIONAL FOG_EXP"},
        {"FOG_EXP2 FOG_EXP _EMISSION", 3, "FOG_EXP FOG_EXP2 _EMISSION"}, // a prefix sorts first, '_' after 'F'
        {"KW_TAB\tX SPOT", 2, "KW_TAB\tX SPOT"},                         // only 0x20 separates
    };
    for (const Case& c : cases)
    {
        const std::string text = c.text, joined = c.joined;
        ShaderKeywordSet set;
        set.Enable(3); // cleared by the parse
        ParseShaderKeywordSet(text, set);
        EXPECT_EQ(c.count, set.Count()) << c.text;
        // The old content must be replaced, not appended to, and the rows with no keywords must
        // still clear it. The names vector below starts with a stale entry for the same reason.
        std::string out = "stale";
        set.ToString(out);
        EXPECT_EQ(joined, out) << c.text;
        EXPECT_EQ(joined, ShaderKeywords::ToString(set)) << c.text;
        std::vector<std::string> names = {"stale"};
        set.GetNames(names);
        EXPECT_EQ((size_t)c.count, names.size()) << c.text;
    }
}

TEST(ShaderKeywordSets, NamesPastTheLimitAreRefusedAndReportedOnce)
{
    // Filling the registry is for good in a process: this runs in a child of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Checks made in the child do not reach the parent's test result, so they are folded into ok
    // and passed on as the exit code. Three refused lookups give two reports, because OVER_A is
    // asked for twice but reported once. OVER_C must leave no bit set, not even the last one, so
    // the parsed set holds SPOT alone.
    EXPECT_EXIT(
        {
            bool ok = true;
            for (int32_t n = ShaderKeywords::GetKeywordCount(); n < kMaxShaderKeywords; ++n)
                ok &= GetShaderKeywordIndex("FILL_" + std::to_string(n)) == n;
            {
                CapturedLog log;
                ok &= GetShaderKeywordIndex("SPOT") == 0; // present names still answer
                ok &= GetShaderKeywordIndex("OVER_A") == -1;
                ok &= GetShaderKeywordIndex("OVER_A") == -1;
                ok &= GetShaderKeywordIndex("OVER_B") == -1;
                ok &= log.Count("Maximum number (128) of shader keywords exceeded") == 2;
                ok &= log.Contains("keyword OVER_A will be ignored.\nYou will have to delete some shaders or make "
                                   "them use less keywords.\nKeywords used in project now: DIRECTIONAL ");
                ShaderKeywordSet set;
                ParseShaderKeywordSet("OVER_C SPOT", set);
                ok &= set.Count() == 1 && set.IsEnabled(0) && !set.IsEnabled(kMaxShaderKeywords - 1);
            }
            ok &= ShaderKeywords::GetKeywordCount() == kMaxShaderKeywords;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Runtime, RenderPathSlotsActiveSubShaderAndTagData)
{
    CapturedLog log;
    struct Case
    {
        const char* why;
        std::string subShaders;
        int32_t maximumLOD;
        int32_t active;
        int32_t slots[6];
        int32_t queue;
    };
    // The slots array holds the sub-shader index chosen for each render path, or -1 for none. In
    // the first row LOD 300 exceeds the limit of 200, so no path is served, yet the active index
    // still falls back to 0. In the second row the earlier forward sub-shader fills slot 2, and
    // the later deferred one leaves its path empty. The third row's untagged pass fills slots 0
    // and 2, and its queue is 3000 + 1.
    const Case cases[] = {
        {"LOD above the limit",
         "SubShader { LOD 300 " + RunnablePass("") + " }",
         200,
         0,
         {-1, -1, -1, -1, -1, -1},
         2000},
        {"forward before deferred",
         "SubShader { " + RunnablePass("Tags { \"LightMode\"=\"ForwardBase\" }") + " } SubShader { " +
             RunnablePass("Tags { \"LightMode\"=\"Deferred\" }") + " }",
         -1,
         0,
         {-1, -1, 0, -1, -1, -1},
         2000},
        {"only ALWAYS passes give vertex-lit and forward",
         "SubShader { Tags { \"Queue\"=\"Transparent+1\" } " + RunnablePass("") + " }",
         -1,
         0,
         {0, -1, 0, -1, -1, -1},
         3001},
        {"a shadow caster serves no path",
         "SubShader { " + RunnablePass("Tags { \"LightMode\"=\"ShadowCaster\" }") + " }",
         -1,
         0,
         {-1, -1, -1, -1, -1, -1},
         2000},
    };
    for (const Case& c : cases)
    {
        // The description doubles as the host name, which gives each row a shader of its own
        // although they all declare the name X.
        RuntimeShader* s = BuildWithPrograms(c.why, "Shader \"X\" { " + c.subShaders + " }");
        ASSERT_NE(nullptr, s) << c.why;
        s->maximumLOD = c.maximumLOD;
        // The limit is written before this call because the sub-shader choice checked below
        // depends on it.
        s->PostLoad();
        EXPECT_EQ(c.active, s->activeSubShader) << c.why;
        for (int32_t j = 0; j < 6; ++j)
            EXPECT_EQ(c.slots[j], s->renderPathSubShader[j]) << c.why << " slot " << j;
        EXPECT_EQ(c.queue, s->queue) << c.why;
    }
}

TEST_F(Runtime, FlagsFromTags)
{
    CapturedLog log;
    // The text mixes valid and invalid tags: "True" and "true" both count as set, while the
    // misspelt queue and light mode must be reported without refusing the shader.
    RuntimeShader* s = BuildWithPrograms(
        "flags",
        "Shader \"F\" { SubShader { Tags { \"ForceNoShadowCasting\"=\"True\" \"DisableBatching\"=\"True\" "
        "\"IgnoreProjector\"=\"true\" \"Queue\"=\"Geometryx\" } " +
            RunnablePass("Tags { \"LightMode\"=\"ForwardBaseX\" }") + " } }");
    ASSERT_NE(nullptr, s);
    EXPECT_FALSE(s->GetSubShader(0).castsShadows);
    EXPECT_EQ(1, s->disableBatching);
    EXPECT_TRUE(s->ignoreProjector);
    // The misspelt queue leaves the sub-shader at -1, meaning no queue of its own, and the shader
    // then uses 2000, the same value as without a Queue tag.
    EXPECT_EQ(2000, s->queue);
    EXPECT_EQ(-1, s->GetSubShader(0).queue);
    // The pass with the unknown light mode is kept and has light mode 0.
    EXPECT_EQ(0, s->GetSubShader(0).GetPass(0)->state.lightMode);
    EXPECT_TRUE(log.Contains("Invalid lightMode: ForwardBaseX"));
    // Once from the sub-shader step and once more because it is the active one.
    EXPECT_EQ(2u, log.Count("Undefined Queue: 'Geometryx'"));
}

TEST_F(Runtime, TrimmingKeepsTheUsableSubShadersAndListsTheRemovedLastFirst)
{
    CapturedLog log;
    const std::string text =
        "Shader \"Trim\" { SubShader { Tags { \"Id\"=\"zero\" } Pass { } } SubShader { " + RunnablePass("") +
        " } SubShader { Tags { \"Id\"=\"two\" } Pass { } } }";
    // Built without the load-time trim, to see the run-time step's removed list.
    RuntimeShader* s = BuildWithPrograms("trim", text);
    ASSERT_NE(nullptr, s);
    // The first and third sub-shaders hold an empty pass and are dropped; the middle one, with
    // both programs, remains.
    EXPECT_EQ(1, s->GetSubShaderCount()) << "the build trims at load";
    EXPECT_TRUE(log.Contains("Unsupported: 'Trim' - Pass '' has no vertex shader"));

    // Assembled by hand so that three untrimmed sub-shaders reach RemoveUnsupportedSubShaders.
    // Only the one at index 1 gets programs, and lod records each one's starting index so that it
    // can be recognised after the lists change.
    RuntimeShader manual;
    for (int i = 0; i < 3; ++i)
    {
        auto* sub = new SubShader();
        auto* pass = new Pass(kPassNormal);
        if (i == 1)
        {
            Program* vp = Program::Create(1, 1);
            Program* fp = Program::Create(1, 2);
            vp->AddSubProgram(new SubProgram(4, {}, ShaderKeywordSet(), nullptr, "m"), *device);
            fp->AddSubProgram(new SubProgram(4, {}, ShaderKeywordSet(), nullptr, "m"), *device);
            pass->state.SetProgram(1, vp);
            pass->state.SetProgram(2, fp);
            // The local references end once the pass state has the programs, just as the pass is
            // released after AddPass. From here on the containers have to keep these objects
            // alive.
            vp->ReleaseReference();
            fp->ReleaseReference();
        }
        sub->lod = i;
        sub->AddPass(pass);
        pass->Release();
        manual.subShaders.push_back(sub);
    }
    manual.RemoveUnsupportedSubShaders();
    ASSERT_EQ(1, manual.GetSubShaderCount());
    EXPECT_EQ(1, manual.GetSubShader(0).lod);
    ASSERT_EQ(2u, manual.removedSubShaders.size());
    // Removal is recorded from the back: index 2 comes first, then index 0.
    EXPECT_EQ(2, manual.removedSubShaders[0]->lod);
    EXPECT_EQ(0, manual.removedSubShaders[1]->lod);
}

TEST_F(Runtime, AMissingForwardBaseRemovesTheForwardAddPasses)
{
    CapturedLog log;
    // The forward-base pass has a vertex program only, so it is removed and takes the runnable
    // forward-add pass with it, while the Always pass stays. The second sub-shader loses its
    // single pass and is dropped as a whole.
    const std::string text =
        "Shader \"Fwd\" { SubShader { Pass { Name \"base\" Tags { \"LightMode\"=\"ForwardBase\" } "
        "Program \"vp\" { SubProgram { GpuProgramIndex 0 } } } " +
        RunnablePass("Tags { \"LightMode\"=\"ForwardAdd\" }") + " " +
        RunnablePass("Tags { \"LightMode\"=\"Always\" }") +
        " } SubShader { Pass { Name \"lonely\" Tags { \"LightMode\"=\"ForwardBase\" } } } }";
    RuntimeShader* s = BuildWithPrograms("fwd", text);
    ASSERT_NE(nullptr, s);
    ASSERT_EQ(1, s->GetSubShaderCount());
    ASSERT_EQ(1, s->GetSubShader(0).GetPassCount()) << "the forward-add pass shares the removed path";
    EXPECT_EQ(kLightModeAlways, s->GetSubShader(0).GetPass(0)->state.lightMode);
    // The source calls the pass "base"; the report shows the upper-case form in which pass names
    // are stored.
    EXPECT_TRUE(log.Contains("Unsupported: 'Fwd' - Pass 'BASE' has no fragment shader"));
    EXPECT_TRUE(log.Contains("Unsupported: 'Fwd' - All passes removed"));
}

TEST_F(Runtime, BlendAbilitiesDecideSupport)
{
    CapturedLog log;
    struct Case
    {
        const char* blend;
        bool separateAlpha, extended, logical;
        bool supported;
    };
    // The columns after the blend text are separate alpha, extended factors, logic operations and
    // the expected result. SrcColor as a source factor needs the extended factors, and differing
    // colour and alpha factors need separate alpha. A logic operation on colour needs the third
    // ability, but one on alpha alone does not, so the last row passes with that ability off.
    const Case cases[] = {
        {"Blend SrcColor Zero", true, false, true, false},
        {"Blend SrcColor Zero", true, true, true, true},
        {"Blend One Zero, Zero One", false, true, true, false},
        {"BlendOp LogicalXor", true, true, false, false},
        {"BlendOp Add, LogicalXor", true, true, false, true},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // Starting from the full caps of renderer 4 means that a refusal can only come from the
        // three abilities changed here.
        ShaderSupportCaps caps = MakeShaderSupportCaps(4);
        caps.separateAlphaBlend = c.separateAlpha;
        caps.extendedBlendFactors = c.extended;
        caps.blendLogicOps = c.logical;
        // The caps must be in place before Load, since the build decides support from them.
        SetShaderSupportCaps(caps);
        const std::string name = "blend" + std::to_string(n++);
        // The counter keeps the names apart, as two rows share the same blend text. With the
        // fallback off, no other shader can make up for a refused sub-shader.
        host->Add(name, "Shader \"B\" { SubShader { " + RunnablePass(c.blend) + " } Fallback Off }",
                  TwoStageBlob());
        EXPECT_EQ(c.supported, host->Load(name) != nullptr) << c.blend;
    }
}

TEST_F(Runtime, FallbacksAppendTheFallbacksTrimmedList)
{
    CapturedLog log;
    // On this device A2 and B1 cannot run (no vertex program, no LightMode: the sub-shader goes).
    host->Add(
        "B",
        "Shader \"B\" { SubShader { Tags { \"Id\"=\"B1\" } Pass { } } SubShader { Tags { \"Id\"=\"B2\" } " +
            RunnablePass("") + " } }",
        TwoStageBlob());
    host->Add("A",
              "Shader \"A\" { SubShader { Tags { \"Id\"=\"A1\" } " + RunnablePass("") +
                  " } SubShader { Tags { \"Id\"=\"A2\" } Pass { } } Fallback \"B\" }",
              TwoStageBlob());
    // Only A is asked for; its build has to find B through the host. The result is A1 followed by
    // B2, because each shader's unusable sub-shader is left out.
    RuntimeShader* a = host->Load("A");
    ASSERT_NE(nullptr, a);
    ASSERT_EQ(2, a->GetSubShaderCount());
    const int32_t id = GetShaderTagID("Id");
    // Tag names and tag values are both numbers from the same registry, so the value is compared
    // by looking up its ID.
    EXPECT_EQ(GetShaderTagID("A1"), a->GetSubShader(0).tags.at(id));
    EXPECT_EQ(GetShaderTagID("B2"), a->GetSubShader(1).tags.at(id));
    // Comparing the pointers shows that the fallback's pass object itself is reused, not a copy
    // with equal content.
    EXPECT_EQ(a->GetSubShader(1).GetPass(0), host->Load("B")->GetSubShader(0).GetPass(0))
        << "passes are shared";

    // A missing fallback or dependency is only reported. The shader still loads, because its own
    // sub-shader can run.
    host->Add("Lost",
              "Shader \"Lost\" { SubShader { " + RunnablePass("") +
                  " } Fallback \"Nowhere\" Dependency \"Role\" = \"Missing\" }",
              TwoStageBlob());
    ASSERT_NE(nullptr, host->Load("Lost"));
    EXPECT_EQ(1u, log.Count("Shader 'Lost': fallback shader 'Nowhere' not found"));
    EXPECT_TRUE(log.Contains("Shader 'Lost': dependency 'Role' shader 'Missing' not found"));

    host->Add("Self", "Shader \"Self\" { SubShader { " + RunnablePass("") + " } Fallback \"Self\" }",
              TwoStageBlob());
    ASSERT_NE(nullptr, host->Load("Self"));
    bool warned = false;
    // Naming itself as the fallback gives a warning in the shader's own error list, and the load
    // still succeeds.
    for (const auto& e : host->Errors("Self").GetErrors())
        warned |= e.warning && e.message == "can't fallback to the same shader name 'Self'";
    EXPECT_TRUE(warned);
}

TEST_F(Runtime, UsePassSharesPassesByTheirUpperCaseName)
{
    CapturedLog log;
    host->Add("Lib", "Shader \"Lib\" { SubShader { " + RunnablePass("Name \"Base\"") + " } }",
              TwoStageBlob());
    // No blob is given here: the sub-shader has no programs of its own and relies on those of the
    // borrowed pass.
    host->Add("User", "Shader \"User\" { SubShader { UsePass \"Lib/BASE\" } }");
    RuntimeShader* user = host->Load("User");
    ASSERT_NE(nullptr, user);
    Pass* shared = user->GetSubShader(0).GetPass(0);
    EXPECT_EQ(shared, host->Load("Lib")->GetSubShader(0).GetPass(0));
    EXPECT_EQ(2, shared->GetRefCount()) << "one reference per sub-shader holding it";

    // Pass names are stored in upper case, but the name in UsePass is compared as written, so
    // "base" does not find "BASE". The sub-shader is left without a pass, and the shader is
    // refused for having nothing usable.
    host->Add("Lower", "Shader \"Lower\" { SubShader { UsePass \"Lib/base\" } }");
    EXPECT_EQ(nullptr, host->Load("Lower"));
    bool notSupported = false;
    for (const auto& e : host->Errors("Lower").GetErrors())
        notSupported |=
            e.message == "Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)";
    EXPECT_TRUE(notSupported);

    // With nothing before the slash there is no shader name to look up. This counts as an error,
    // not a warning, and the text is quoted in full.
    host->Add("Slash", "Shader \"Slash\" { SubShader { UsePass \"/BASE\" } }");
    EXPECT_EQ(nullptr, host->Load("Slash"));
    bool separation = false;
    for (const auto& e : host->Errors("Slash").GetErrors())
        separation |=
            !e.warning && e.message == "UsePass: unable to separate shader/passname part in '/BASE'";
    EXPECT_TRUE(separation);
}

TEST_F(Runtime, BuilderRulesForPasses)
{
    CapturedLog log;
    // The four passes each exercise one rule: a lit pass without a light mode, a shadow caster
    // with offset 1, 1, another with offset 1, 2, and a deferred pass that has to disappear.
    RuntimeShader* s = BuildWithPrograms(
        "rules", "Shader \"R\" { SubShader { " + RunnablePass("Lighting On") + " " +
                     RunnablePass("Tags { \"LightMode\"=\"ShadowCaster\" } Offset 1, 1") + " " +
                     RunnablePass("Tags { \"LightMode\"=\"ShadowCaster\" } Offset 1, 2") + " " +
                     RunnablePass("Tags { \"LightMode\"=\"Deferred\" }") + " } }");
    ASSERT_NE(nullptr, s);
    SubShader& sub = s->GetSubShader(0);
    ASSERT_EQ(3, sub.GetPassCount()) << "the deferred pass is dropped";
    // Turning lighting on in a pass without a LightMode tag makes the builder give it the Vertex
    // value.
    EXPECT_EQ(kTagValueVertex, sub.GetPass(0)->GetTag(kTagLightMode));
    // On a shadow caster the exact pair 1, 1 is replaced by zero for both values. The next caster
    // differs only in its second number and keeps its depth bias of 2, so the rule must not be
    // widened to other offsets.
    EXPECT_EQ(0.0f, sub.GetPass(1)->state.depthBias.value);
    EXPECT_EQ(0.0f, sub.GetPass(1)->state.slopeDepthBias.value);
    EXPECT_EQ(2.0f, sub.GetPass(2)->state.depthBias.value);
    // Of the two shadow casters, at positions 1 and 2, the first is the one recorded.
    EXPECT_EQ(1, sub.shadowCasterPass);
}

// Tags outside the built-in thirteen are renumbered by a runtime clean-up and restart; shaders built after
// it still read their DisableBatching and Deferred tags.
TEST_F(Runtime, TagsOutsideTheBuiltinsAreReadAfterARuntimeRestart)
{
    CapturedLog log;
    const std::string text = "Shader \"B\" { SubShader { Tags { \"DisableBatching\"=\"LodFading\" } " +
                             RunnablePass("") + " " + RunnablePass("Tags { \"LightMode\"=\"Deferred\" }") +
                             " } }";
    RuntimeShader* before = BuildWithPrograms("batching-before", text);
    ASSERT_NE(nullptr, before);
    // "LodFading" is stored as 2, where "True" gives 1.
    EXPECT_EQ(2, before->disableBatching);
    // The count is copied now and used as the reference later, so the check compares two builds
    // instead of relying on a fixed number.
    const int32_t passesBefore = before->GetSubShader(0).GetPassCount();
    const int32_t used = GetShaderTagCount();
    Tintwork::CleanupShaderRuntime();
    Tintwork::InitializeShaderRuntime();
    // Take every ID the strings had before, so each gets a new one.
    for (int32_t i = kBuiltinShaderTagCount; i < used; ++i)
        GetShaderTagID("TagFillerForRestart" + std::to_string(i));
    // The same text under a new host name gives a fresh build, whose tags are looked up under the
    // new numbering.
    RuntimeShader* after = BuildWithPrograms("batching-after", text);
    ASSERT_NE(nullptr, after);
    EXPECT_EQ(2, after->disableBatching);
    EXPECT_EQ(passesBefore, after->GetSubShader(0).GetPassCount()) << "the deferred pass is still recognised";
}

// Defaults marked Gamma are held like colours: converted to linear while the colour space is linear, read
// back in gamma; unmarked numbers and vectors are stored as written.
TEST_F(Runtime, GammaMarkedDefaultsAreConvertedLikeColours)
{
    // This must be set before the build, because the defaults are converted when they are stored.
    host->linear = true;
    RuntimeShader* s = BuildWithPrograms(
        "gamma", "Shader \"G\" { Properties { [Gamma] _GF (\"a\", Float) = 0.5 _PF (\"b\", Float) = 0.5 "
                 "[Gamma] _GR (\"c\", Range(0, 1)) = 0.5 [Gamma] _GV (\"d\", Vector) = (0.5, 0.5, 0.5, 0.5) "
                 "_PV (\"e\", Vector) = (0.5, 0.5, 0.5, 0.5) } SubShader { " +
                     RunnablePass("") + " } }");
    ASSERT_NE(nullptr, s);
    const ShaderPropertySheet& d = *s->defaultProperties;
    const float linearHalf = GammaToLinearSpace(0.5f);
    // Reads the stored number directly, without the conversion back to gamma that GetFloat
    // applies. A missing property fails the test and yields -1, so GetValue is never called with a
    // negative index.
    const auto stored = [&](uint32_t kind, const char* name, int component)
    {
        const int32_t i = d.FindProperty(kind, FastPropertyName(name));
        EXPECT_GE(i, 0) << name;
        return i >= 0 ? static_cast<const float*>(d.GetValue(i))[component] : -1.0f;
    };
    EXPECT_FLOAT_EQ(linearHalf, stored(kShaderPropFloat, "_GF", 0));
    EXPECT_FLOAT_EQ(linearHalf, stored(kShaderPropFloat, "_GR", 0));
    EXPECT_FLOAT_EQ(0.5f, stored(kShaderPropFloat, "_PF", 0));
    EXPECT_FLOAT_EQ(linearHalf, stored(kShaderPropVector, "_GV", 0));
    // Only the colour part of a marked vector is converted: component 0 becomes linear, while
    // component 3, the alpha, stays 0.5.
    EXPECT_FLOAT_EQ(0.5f, stored(kShaderPropVector, "_GV", 3));
    EXPECT_FLOAT_EQ(0.5f, stored(kShaderPropVector, "_PV", 0));
    float back = 0.0f;
    // Reading through GetFloat turns the value back to gamma, and the round trip through two
    // conversions is why a small tolerance is allowed.
    ASSERT_TRUE(d.GetFloat(FastPropertyName("_GF"), back));
    EXPECT_NEAR(0.5f, back, 1e-5f);
}
} // namespace

// A pass with an ES 2 and an ES 3 variant of the same keywords: an ES 3 device builds only the ES 3
// program, whichever comes first in the source; an ES 2 device the ES 2 one. A variant only one platform
// has is kept.
TEST_F(Runtime, AnEs3DeviceBuildsTheEs3VariantOfAPassWithoutKeywords)
{
    // The ES 2 variant comes first in both programs, so simply taking the first match would give
    // an ES 3 device the wrong one. The FOG_ON variant exists for ES 2 only.
    const std::string text = R"(Shader "Both" { SubShader { Pass {
  Program "vp" { SubProgram "gles " { GpuProgramIndex 2 } SubProgram "gles3 " { GpuProgramIndex 0 }
                 SubProgram "gles " { Keywords { "FOG_ON" } GpuProgramIndex 4 } }
  Program "fp" { SubProgram "gles " { GpuProgramIndex 3 } SubProgram "gles3 " { GpuProgramIndex 1 } } } } })";
    // Records 0 and 1 are the ES 3 pair with program type 4, 2 and 3 the ES 2 pair with type 5,
    // and 4 the fog vertex variant. The indices in the text above depend on this order.
    const std::vector<uint8_t> blob = MakeSubProgramBlob(
        {MakeProgramRecord(4, {}, "vertex es3"), MakeProgramRecord(4, {}, "fragment es3"),
         MakeProgramRecord(5, {}, "vertex es2"), MakeProgramRecord(5, {}, "fragment es2"),
         MakeProgramRecord(5, {"FOG_ON"}, "vertex es2 fog")});
    // Both devices end up with two vertex variants: the plain one of their own type plus the ES 2
    // fog variant. For renderer 11 these are records 0 and 4, for renderer 8 records 2 and 4.
    const struct
    {
        int32_t renderer;
        int32_t programType;
        int32_t vertexVariants;
    } cases[] = {{11, 4, 2}, {8, 5, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.renderer);
        // The support caps and the host's renderer have to name the same device, and both must be
        // set before Load picks the variants.
        SetShaderSupportCaps(MakeShaderSupportCaps(c.renderer));
        host->rendererKind = c.renderer;
        const std::string name = "Both" + std::to_string(c.renderer);
        host->Add(name, text, blob);
        RuntimeShader* s = host->Load(name);
        ASSERT_NE(nullptr, s);
        Program* vertex = s->GetSubShader(0).GetPass(0)->state.GetProgram(kStageVertex);
        Program* fragment = s->GetSubShader(0).GetPass(0)->state.GetProgram(kStageFragment);
        ASSERT_NE(nullptr, vertex);
        ASSERT_NE(nullptr, fragment);
        ASSERT_EQ(vertex->GetSubProgramCount(), c.vertexVariants);
        // The fragment program has no fog variant, so once the other platform's duplicate is
        // dropped a single one is left.
        ASSERT_EQ(fragment->GetSubProgramCount(), 1);
        EXPECT_EQ(fragment->GetSubProgram(0)->GetProgramType(), c.programType);
        ShaderKeywordSet none, matched;
        int32_t status = 0;
        // With no keywords enabled the plain variant has to win over the fog one. On renderer 11
        // the type check also proves this, since the fog variant there has type 5 and not 4.
        SubProgram* chosen = vertex->FindSubProgram(none, matched, status, *device);
        ASSERT_NE(nullptr, chosen);
        EXPECT_EQ(chosen->GetProgramType(), c.programType) << "a pass without keywords";
    }
}
