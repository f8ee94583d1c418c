// The grammar: what each construct of shader text puts into the parse tree, inheritance through the
// state stack, and the texts that do not parse.
#include <gtest/gtest.h>

#include <memory>

#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/ShaderErrors.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/shaders/ShaderTags.h"
#include "engine/shaders/parser/ParseShader.h"
#include "engine/shaders/parser/ParserTree.h"
#include "engine/shaders/tests/ShaderRuntimeTestSupport.h"

using namespace Tintwork;
using shader_test::RuntimeTest;

namespace
{
// Parses short shader texts and compares the resulting tree and messages with values written out
// by hand. Parse is the common entry: it resets the errors and the support caps, so no parse
// depends on the one before it, and hands the tree to the caller. FirstPass and HasMessage then
// read the tree and the message set. Some texts are meant to be refused, while others report
// errors and still give a tree, so the tests check the two results separately. The last test keeps
// a set of texts as a starting corpus.
class Grammar : public RuntimeTest
{
protected:
    // Returns null when the text is refused. The errors describe the latest call only, so messages
    // must be checked before parsing again. The unique_ptr takes over the raw tree that
    // ParseShader returns.
    std::unique_ptr<ParserShader> Parse(const std::string& text)
    {
        errors.Clear();
        // The caps are made for platform 11, the same number given to ParseShader. Both have to
        // change together.
        SetShaderSupportCaps(MakeShaderSupportCaps(11));
        return std::unique_ptr<ParserShader>(ParseShader(text.data(), text.size(), 11, errors));
    }
    // Any pass can be asked for, the first is only the default. The cast is unchecked, so the
    // entry must be an ordinary pass and not a grab or used pass. A wrong index throws from at().
    const ParserPass& FirstPass(const ParserShader& s, size_t sub = 0, size_t pass = 0)
    {
        return static_cast<const ParserPass&>(*s.subShaders.at(sub)->passes.at(pass));
    }
    bool HasMessage(const std::string& m, bool warning) const
    {
        // Both the whole message and its severity must match, so an error that turns into a
        // warning is noticed.
        for (const auto& e : errors.GetErrors())
            if (e.message == m && e.warning == warning)
                return true;
        return false;
    }
    ShaderErrors errors;
};

TEST_F(Grammar, ByteOrderMarkAndTrailingTextAndEmptySubShader)
{
    const std::string text = "Shader \"A\" { SubShader { Pass { } } }";
    auto plain = Parse(text);
    ASSERT_TRUE(plain);
    EXPECT_EQ("A", plain->name);
    // Parsing also sets the process-wide current shader name.
    EXPECT_EQ("A", GetCurrentShaderName());
    auto marked = Parse("\xEF\xBB\xBF" + text);
    ASSERT_TRUE(marked);
    EXPECT_EQ(1u, marked->subShaders.size());

    struct Case
    {
        const char* text;
        const char* why;
    };
    const Case failing[] = {
        {"Shader \"A\" { SubShader { } }", "a sub-shader needs a pass"},
        {"Shader \"A\" { SubShader { Pass { } } } x", "text after the shader"},
        {"Shader \"A\" { SubShader { Pass { ZWrite ; } } }", "an unused character"},
        {"Shader \"A\" { SubShader { Pass { \xC3 } } }", "a byte of 0x80 or above ends the input"},
        {"Shader \"A\" { /* open", "an unclosed comment"},
        // Values already taken by the shader's mid-rule actions are not released again when the parse stops.
        {"Shader \"A\" { Properties { _C (\"C\", Color) = (1,1,1,1) } SubShader { } }", "after properties"},
    };
    // Either message will do here, since the unclosed comment ends differently from the others.
    for (const Case& c : failing)
    {
        EXPECT_FALSE(Parse(c.text)) << c.why;
        EXPECT_TRUE(HasMessage("Parse error: syntax error", false) ||
                    HasMessage("Parse error: Block comment not closed (EOF in comment)", false))
            << c.why;
    }
    // Parsed once more on its own to pin down the exact message, which the either-or check in the
    // loop cannot do.
    EXPECT_FALSE(Parse("Shader \"A\" { /* open"));
    EXPECT_TRUE(HasMessage("Parse error: Block comment not closed (EOF in comment)", false));
}

TEST_F(Grammar, StatesAreInheritedFromTheSubShaderButNotAcrossPasses)
{
    auto s = Parse(R"(Shader "S" {
        SubShader {
            Tags { "Queue"="Geometry" }
            ZWrite Off
            Pass { Name "first" ZWrite On Tags { "Queue"="Overlay" "LightMode"="ForwardBase" } }
            Pass { Cull Off Blend Off ZTest Off }
            Pass { ZTest On AlphaTest On 0.5 Color (1, 0.5, 0.25) BlendOp Min, Max Offset 1, [_Units] }
        }
        Fallback "Other", 3
    })");
    ASSERT_TRUE(s);
    const ParserPass& a = FirstPass(*s, 0, 0);
    const ParserPass& b = FirstPass(*s, 0, 1);
    const ParserPass& c = FirstPass(*s, 0, 2);
    // Pass names are stored in upper case, which is what lets a UsePass refer to them regardless
    // of their spelling here.
    EXPECT_EQ("FIRST", a.name);
    EXPECT_EQ(1.0f, a.states.zWrite.value);
    EXPECT_EQ(0.0f, b.states.zWrite.value) << "inherited from the sub-shader";
    // The sub-shader's queue wins over the pass's own.
    EXPECT_EQ(GetShaderTagID("Geometry"), a.tags.at(kTagQueue));
    // Only the queue is overridden. The pass's other tags stay its own.
    EXPECT_EQ(GetShaderTagID("ForwardBase"), a.tags.at(kTagLightMode));
    // The second pass has Cull Off and the first keeps the default of 2, so a state set in one
    // pass stays out of its neighbours.
    EXPECT_EQ(0.0f, b.states.cull.value);
    // Blend Off has no flag here and is stored as the factors 1 and 0: source * 1 + destination *
    // 0 gives the plain source.
    EXPECT_EQ(1.0f, b.states.srcBlend.value);
    EXPECT_EQ(0.0f, b.states.dstBlend.value);
    EXPECT_EQ(0.0f, b.states.zTest.value);
    EXPECT_EQ(2.0f, a.states.cull.value) << "default cull back";
    EXPECT_EQ(1.1f, a.states.color.a.value) << "the colour's default alpha";
    // ZTest On means comparison 4, the value AlphaTest On gives as well, while Off is stored as 0.
    EXPECT_EQ(4.0f, c.states.zTest.value);
    EXPECT_EQ(4, c.states.alphaTestFunc);
    EXPECT_EQ(0.5f, c.states.alphaTestRef.value);
    // A colour written with three numbers gets alpha 1. It does not keep the 1.1 of a pass that
    // sets no colour.
    EXPECT_EQ(1.0f, c.states.color.a.value);
    EXPECT_EQ(0.25f, c.states.color.b.value);
    // The part after the comma goes to alpha only: Min is 3 for the colour and Max is 4 for alpha.
    EXPECT_EQ(3.0f, c.states.blendOp.value);
    EXPECT_EQ(4.0f, c.states.blendOpAlpha.value);
    // A name in brackets is stored as a property index instead of a number, so the value can be
    // looked up later.
    EXPECT_EQ(FastPropertyName("_Units").index, c.states.offsetUnits.property);
    EXPECT_EQ("Other", s->fallback);
    EXPECT_EQ(GetShaderTagID("Geometry"), s->subShaders[0]->tags.at(kTagQueue));
}

TEST_F(Grammar, PropertiesWithTheirTypesDefaultsAndAttributes)
{
    auto s = Parse(R"(Shader "P" {
        Properties {
            _Color ("Colour", Color) = (1, 0, 0, 1)
            [HDR] [Custom] _Tint ("Tint", Vector) = (1, 2, 3)
            _Count ("Count", Int) = 4
            _Dir ("Dir", Float) = (0, 1, 0)
            [srgb] _Amount ("Amount", Range(0, 2)) = 0.5
            _MainTex ("Tex", 2D) = "white" { TexGen SphereMap }
            _Cube ("Cube", Cube) = "black" {}
        }
        SubShader { Pass { } }
        Fallback Off
    })");
    ASSERT_TRUE(s);
    ASSERT_EQ(7u, s->properties.size());
    const auto& p = s->properties;
    EXPECT_EQ(kPropColor, p[0].type);
    EXPECT_EQ(kPropVector, p[1].type);
    // Only three numbers were written, and the missing fourth becomes 1.
    EXPECT_EQ(1.0f, p[1].defaultValue[3]);
    // HDR turns into a flag and does not appear in the attribute list, where only the unknown name
    // Custom remains.
    EXPECT_EQ(16u, p[1].flags);
    EXPECT_EQ(std::vector<std::string>{"Custom"}, p[1].attributes);
    // Int has no type of its own and is kept as a float.
    EXPECT_EQ(kPropFloat, p[2].type);
    EXPECT_EQ(4.0f, p[2].defaultValue[0]);
    // Declared as Float, but the default in parentheses makes it a vector: the form of the default
    // decides.
    EXPECT_EQ(kPropVector, p[3].type);
    EXPECT_EQ(kPropRange, p[4].type);
    EXPECT_EQ(32u, p[4].flags);
    EXPECT_EQ(0.5f, p[4].defaultValue[0]);
    // A range keeps its limits beside the default: element 0 is the default 0.5 and element 2 the
    // upper limit 2.
    EXPECT_EQ(2.0f, p[4].defaultValue[2]);
    EXPECT_EQ(kPropTexture, p[5].type);
    EXPECT_EQ("white", p[5].defaultTexture);
    EXPECT_EQ(2, p[5].textureDimension);
    EXPECT_EQ(4, p[6].textureDimension);
    EXPECT_TRUE(HasMessage("Fixed function TexGen used; it doesn't do anything now", true));
    // Fallback Off is recorded in a field of its own, so it can be told apart from a shader that
    // names no fallback.
    EXPECT_EQ(1, s->fallbackOff);
    EXPECT_TRUE(s->fallback.empty());
}

TEST_F(Grammar, ProgramsSubProgramsAndTheirErrors)
{
    auto s = Parse(R"(Shader "G" {
        SubShader { Pass {
            Program "vp" { SubProgram "gles " { "old" } }
            Program "vp" {
                SubProgram "gles3 " { Keywords { "SPOT" "FOG_X" } Keywords { "POINT" } GpuProgramIndex 3
                    Bind "vertex" Vertex Bind "normal" Normal
                    Vector 0 [_A] Matrix 1 [_M] 3 ConstBuffer "CB" 64 Float 2 [_F] BindCB "CB" 1
                    SetBuffer 2 [_Buf] SetTexture 0 [_T] 2D 1 }
                SubProgram "d3d11 " { "skipped" }
                SubProgram { "kept" }
            }
            Program "xp" { }
        } }
    })");
    // Errors inside programs are reported but do not stop the parse, so a tree exists together
    // with the messages below.
    ASSERT_TRUE(s);
    const ParserPass& p = FirstPass(*s);
    EXPECT_TRUE(HasMessage("Shader program of type 'vp' already exists", false));
    EXPECT_TRUE(HasMessage("Shader program had errors", false));
    // Slot 1 holds the second "vp" block, as index 3 below shows. The repeated block is reported
    // and takes the place of the first.
    ASSERT_NE(nullptr, p.programs[1]);
    ASSERT_EQ(2u, p.programs[1]->subPrograms.size()) << "the d3d11 one is skipped";
    const ParserSubProgram& sp = *p.programs[1]->subPrograms[0];
    EXPECT_EQ(3, sp.gpuProgramIndex);
    ShaderKeywordSet point;
    point.Enable(3);
    EXPECT_EQ(point, sp.keywords) << "a later Keywords block replaces an earlier one";
    EXPECT_EQ(0, sp.bindings.sourceOfTarget[0]);
    // The array is indexed by target and holds the source: normal is source 1 and target 2.
    EXPECT_EQ(1, sp.bindings.sourceOfTarget[2]);
    ASSERT_EQ(1u, sp.valueParams.size());
    // The two counts have different origins: a Vector has 4 components by itself, while the matrix
    // count is the 3 written after its name.
    EXPECT_EQ(4, sp.valueParams[0].count);
    ASSERT_EQ(1u, sp.matrixParams.size());
    EXPECT_EQ(3, sp.matrixParams[0].count);
    ASSERT_EQ(1u, sp.constantBuffers.size());
    // After ConstBuffer, value lines belong to that buffer. _F therefore lands here, and the
    // top-level list still has just _A.
    EXPECT_EQ(1u, sp.constantBuffers[0].valueParams.size()) << "inside the constant buffer";
    EXPECT_EQ(1, sp.constantBufferBindings[0].index);
    EXPECT_EQ(2, sp.bufferParams[0].index);
    ASSERT_EQ(1u, sp.textureParams.size());
    // The number after the dimension is the sampler, which may differ from the texture's own index
    // 0.
    EXPECT_EQ(1, sp.textureParams[0].sampler);
    EXPECT_EQ(2, sp.textureParams[0].dimension);
    // The program text is stored as bytes, hence the conversion. A SubProgram without a platform
    // name is kept.
    EXPECT_EQ(std::string("kept"), std::string(p.programs[1]->subPrograms[1]->text.begin(),
                                               p.programs[1]->subPrograms[1]->text.end()));
}

TEST_F(Grammar, StencilBlocksUsePassGrabPassAndTextureStages)
{
    auto s = Parse(R"(Shader "T" {
        Category {
            Stencil { Ref [_Ref] Comp Equal Pass Replace CompBack Less ZFailFront IncrWrap }
            SubShader {
                GrabPass { Name "grab" "_Behind" Tags { "A"="B" } }
                UsePass "Other/BASE"
                Pass { SetTexture [_MainTex] { Combine Texture * Primary Double, Texture } }
            }
        }
        Dependency "Role" = "Helper"
        CustomEditor "Ed"
    })");
    ASSERT_TRUE(s);
    const auto& passes = s->subShaders.at(0)->passes;
    // The list keeps the three kinds in the order of the text, and the casts below rely on that
    // order.
    ASSERT_EQ(3u, passes.size());
    const auto& grab = static_cast<const ParserGrabPass&>(*passes[0]);
    EXPECT_EQ(kParserPassGrab, grab.kind);
    EXPECT_EQ("GRAB", grab.name);
    // The bare string is the texture to fill, while the string after Name is the pass's own name.
    EXPECT_EQ("_Behind", grab.textureName);
    EXPECT_EQ("Other/BASE", static_cast<const ParserUsePass&>(*passes[1]).passName);
    const auto& pass = static_cast<const ParserPass&>(*passes[2]);
    // The stencil block stands in the Category, two levels outside the pass, and still reaches the
    // pass's states.
    EXPECT_EQ(FastPropertyName("_Ref").index, pass.states.stencilRef.property);
    EXPECT_EQ(3.0f, pass.states.stencilComp.value);
    EXPECT_EQ(2.0f, pass.states.stencilPass.value);
    EXPECT_EQ(2.0f, pass.states.stencilCompBack.value);
    EXPECT_EQ(6.0f, pass.states.stencilZFailFront.value);
    EXPECT_EQ(8.0f, pass.states.stencilCompFront.value) << "the plain Comp sets only the both-faces field";
    ASSERT_EQ(1u, pass.textureStages.size());
    // The comma splits the combiner: the part before it, with Double, is the colour's and the part
    // after it is alpha's.
    EXPECT_EQ(0x02010103u, pass.textureStages[0].colorCombine);
    EXPECT_EQ(0x01050004u, pass.textureStages[0].alphaCombine);
    ASSERT_EQ(1u, s->dependencies.size());
    EXPECT_EQ("Helper", s->dependencies[0].second);
    EXPECT_EQ("Ed", s->customEditor);
}

TEST_F(Grammar, DeepNestingEndsWithMemoryExhausted)
{
    std::string text = "Shader \"D\" { ";
    // No block is closed, and none has to be: each level stays on the parser's stack, which runs
    // full before the text ends. If the stack could hold 6000 levels, the missing braces would
    // give a syntax error instead.
    for (int i = 0; i < 6000; ++i)
        text += "Category { ";
    auto s = Parse(text);
    EXPECT_FALSE(s);
    EXPECT_TRUE(HasMessage("Parse error: memory exhausted", false));
}

TEST_F(Grammar, BindChannelsChecksItsPairs)
{
    auto s = Parse(R"(Shader "B" { SubShader { Pass {
        BindChannels { Bind "Vertex", vertex Bind "texcoord1", texcoord5 Bind "tangent", attr3 Bind "Normal", color }
    } } })");
    ASSERT_TRUE(s);
    const ChannelBindings& b = FirstPass(*s).states.bindings;
    EXPECT_EQ(0, b.sourceOfTarget[0]);
    // texcoord1 is source 4 and texcoord5 is target 9. The numbering differs between the two
    // sides, so they cannot be swapped.
    EXPECT_EQ(4, b.sourceOfTarget[9]);
    EXPECT_EQ(7, b.sourceOfTarget[15]);
    // Binding the normal to the colour is refused, and the target keeps -1 for "no source". Only
    // this pair is dropped, the rest of the block and the parse go on.
    EXPECT_EQ(-1, b.sourceOfTarget[1]);
    EXPECT_TRUE(HasMessage("Invalid channel binding (1 to 1)", false));
}
} // namespace

#include "platform/testsupport/KeptCorpus.h"

namespace
{
// The starting corpus of fuzz_tintwork: the error shader and texts that reach every block kind.
TEST(TintworkCorpus, KeptCorpusIsWhatTheTestsParse)
{
    // The first entry follows kErrorShaderText, so a change to that text means writing the kept
    // corpus again. The last one covers what the lexer handles before the grammar sees it: line
    // directives, warnings and nested comments.
    const std::vector<std::pair<const char*, std::string>> texts = {
        {"error_shader", shader_test::kErrorShaderText},
        {"states", R"(Shader "S" { Properties { _C ("C", Color) = (1,1,1,1) [HDR] _T ("T", 2D) = "white" {} }
Category { ZWrite Off SubShader { Tags { "Queue"="Transparent+1" } LOD 200
  Pass { Name "P" Blend SrcAlpha OneMinusSrcAlpha, One Zero BlendOp Add ColorMask RGB Cull [_Cull]
    Stencil { Ref 1 Comp Equal Pass Replace } Fog { Mode Exp2 Color (1,1,1,1) }
    Material { Diffuse [_C] } BindChannels { Bind "Vertex", vertex }
    Program "vp" { SubProgram "gles3 " { Keywords { "SPOT" } GpuProgramIndex 0 Vector 0 [_C] } }
    SetTexture [_T] { Combine Texture * Primary Double, Texture } }
  GrabPass { "_G" } UsePass "Other/P" } }
Fallback "Other" Dependency "A" = "B" CustomEditor "E" })"},
        {"directives",
         "#line 20\n/* a /* b */ */ // c\n#warning w\nShader \"D\" { SubShader { Pass { ZTest Less } } }"},
    };
    // The bytes are taken from the string's range, so no terminating zero gets into an entry.
    for (const auto& [name, text] : texts)
        KeepCorpusEntry("TORVO_WRITE_TINTWORK_CORPUS", KeptCorpusFolder(__FILE__, 3, "tintwork"), name,
                        std::vector<uint8_t>(text.begin(), text.end()));
}
} // namespace
