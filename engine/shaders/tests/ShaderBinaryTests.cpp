// Binary sub-program records and their registration, sub-program platform and tier choice, grab passes
// and the built-in time and colour-space values.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/shaders/BuiltinTimeValues.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/GrabPass.h"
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
// Fixture that turns raw record bytes into sub-programs through the same CreateSubProgram path a
// registered shader takes. The host and device come from the base fixture, and the caller deletes
// the sub-program it gets back.
class BinaryRecords : public shader_test::RuntimeTest
{
protected:
    // A sub-program made from blob record 0 of a registered shader.
    SubProgram* FromRecord(const std::vector<uint8_t>& record)
    {
        // The counter goes up before use, so the first record in a test is registered as "rec1",
        // the name the log checks expect. New numbers keep later records from sharing a name.
        const int32_t id = host->Add("rec" + std::to_string(++m_Count), "", MakeSubProgramBlob({record}));
        ParserSubProgram parsed;
        parsed.gpuProgramIndex = 0;
        return CreateSubProgram(parsed, &used, id);
    }
    // Collects the name indexes of the properties that loaded programs refer to. It is not cleared
    // between FromRecord calls, so it adds up over a test.
    std::set<int32_t> used;
    int m_Count = 0;
};

// A record with the given bindings, blocks and resources after the common head.
BlobWriter RecordHead(uint32_t type = 4)
{
    // The head is the version tag, the program type, four zero words and the program text. Callers
    // append the channel source mask and pairs, then the parameter blocks, then the resources, in
    // that order.
    BlobWriter w;
    w.U32(201510240u).U32(type).U32(0).U32(0).U32(0).U32(0).Str("code");
    return w;
}

// Covers two separate failures: a record that is found but cannot be read, and an index with no
// record behind it. They log different messages.
TEST_F(BinaryRecords, UnreadableRecordsFallBackToTheParsedOne)
{
    CapturedLog log;
    EXPECT_EQ(0u, PeekBinaryProgramType(nullptr, 0));
    BlobWriter wrongTag;
    // The tag is one higher than the accepted one, so the type 99 after it must not be reported; 0
    // stands for unreadable.
    wrongTag.U32(201510241u).U32(99);
    EXPECT_EQ(0u, PeekBinaryProgramType(wrongTag.bytes.data(), wrongTag.bytes.size()));
    BlobWriter eight;
    // Tag and type alone make 8 bytes, enough to peek the type 4 but too short for a full load.
    // The same bytes therefore pass the peek and then fail in FromRecord.
    eight.U32(201510240u).U32(4);
    EXPECT_EQ(4u, PeekBinaryProgramType(eight.bytes.data(), eight.bytes.size()));
    SubProgram* sp = FromRecord(eight.bytes);
    ASSERT_NE(nullptr, sp) << "the parsed record is used";
    EXPECT_TRUE(log.Contains("Failed to load GpuProgram from binary shader data in 'rec1'."));
    delete sp;

    ParserSubProgram missing;
    // The blob of "rec1" holds a single record at index 0, so index 5 finds nothing. This relies
    // on FromRecord having registered "rec1" above.
    missing.gpuProgramIndex = 5;
    SubProgram* none = CreateSubProgram(missing, &used, host->IDOf("rec1"));
    EXPECT_TRUE(log.Contains("Failed to find expected binary shader data in 'rec1'."));
    delete none;
}

TEST_F(BinaryRecords, StringsArePaddedFromTheirOwnStart)
{
    BlobWriter w;
    w.Str("abcde");
    // Four bytes of length, five of text and three of padding make 12: the text is filled up to a
    // multiple of four.
    EXPECT_EQ(12u, w.bytes.size());
    // The keywords differ in padding: "SPOT" needs none, while the nine letters of "KW_LONGER"
    // need three bytes. A reader that skipped the wrong amount would lose its place before the
    // program text. The size of 5 below shows that padding is not counted as program data.
    SubProgram* sp = FromRecord(MakeProgramRecord(4, {"SPOT", "KW_LONGER"}, "abcde"));
    ASSERT_NE(nullptr, sp);
    EXPECT_EQ(5u, sp->GetProgramDataSize());
    EXPECT_TRUE(sp->GetKeywords().IsEnabled(0));
    // No bindings: vertex position to target 0.
    EXPECT_EQ(1u, sp->GetChannels().targetMask);
    EXPECT_EQ(0, sp->GetChannels().sourceOfTarget[0]);
    delete sp;
}

TEST_F(BinaryRecords, BindingsBuffersAndResources)
{
    CapturedLog log;
    // The first pair sends source 2 to target 5. In the second the target, 40, is out of range,
    // and in the third the source, 9.
    BlobWriter w = RecordHead();
    // Source mask, then pairs: one good, two out of range (dropped, not written past the table).
    w.U32(0x100).U32(3).U32(2).U32(5).U32(1).U32(40).U32(9).U32(1);
    // Blocks: 0 (own parameters) and two constant buffers.
    w.U32(3);
    // The first block's name and size are ignored, but its parameter still counts: "_Own" has to
    // turn up in the used set.
    w.Str("anything").U32(999).U32(1).Str("_Own").U32(0).U32(1).U32(4).U32(0).U32(0).U32(3);
    // Sizes are rounded up to a multiple of 16, so 1080 becomes 1088 here and 20 becomes 32 for
    // the next buffer.
    w.Str("TorvoStereoGlobals").U32(1080).U32(0);
    w.Str("TorvoDrawCallInfo").U32(20).U32(1).Str("_InCB").U32(0).U32(4).U32(4).U32(1).U32(0).U32(0);
    // Resources: textures, a binding, a buffer, an unknown kind.
    w.U32(5);
    // The last word packs two values: the low byte is the dimension and the upper 24 bits are a
    // signed sampler index. 0xFFFFFF07 gives dimension 7 and sampler -1, and 0x00000302 gives
    // dimension 2 and sampler 3.
    w.Str("_Tex").U32(0).U32(1).U32(0xFFFFFF07u);
    w.Str("_Tex2").U32(0).U32(2).U32(0x00000302u);
    w.Str("TorvoDrawCallInfo").U32(1).U32(6).U32(0);
    w.Str("_Buf").U32(2).U32(3).U32(0);
    w.Str("_Odd").U32(9).U32(0).U32(0);
    SubProgram* sp = FromRecord(w.bytes);
    ASSERT_NE(nullptr, sp);
    const ChannelAssignment& c = sp->GetChannels();
    EXPECT_EQ(2, c.sourceOfTarget[5]);
    EXPECT_EQ(1u << 5, c.targetMask);
    // The mask stored in the record is kept and the accepted source's bit is added: 0x100 | 4 =
    // 0x104. Source 1 belongs to a dropped pair, so its bit stays clear.
    EXPECT_EQ((1u << 2) | 0x100u, c.sourceMask);

    const GpuProgramParameters& p = sp->GetParameters();
    ASSERT_EQ(2u, p.GetConstantBuffers().size()) << "block 0 is not a buffer";
    EXPECT_EQ(1088, p.GetConstantBuffers()[0].size);
    EXPECT_TRUE(p.GetConstantBuffers()[0].isBuiltin);
    // No resource entry names this buffer, so it stays unbound at -1. TorvoDrawCallInfo has an
    // entry and ends up at 0, not at the 6 stored there.
    EXPECT_EQ(-1, p.GetConstantBuffers()[0].bindPoint);
    EXPECT_EQ(32, p.GetConstantBuffers()[1].size);
    // A known name is not enough: the rounded size must match too. At 32 bytes instead of 16 the
    // buffer is treated as an ordinary one and the mismatch is logged.
    EXPECT_FALSE(p.GetConstantBuffers()[1].isBuiltin);
    EXPECT_EQ(0, p.GetConstantBuffers()[1].bindPoint);
    EXPECT_TRUE(
        log.Contains("Expected size of TorvoDrawCallInfo constant buffer is 16, but found 32 in shader"));
    ASSERT_EQ(2u, p.GetTextureParams().size());
    EXPECT_EQ(-1, p.GetTextureParams()[0].samplerIndex);
    EXPECT_EQ(7, p.GetTextureParams()[0].dimension);
    EXPECT_EQ(3, p.GetTextureParams()[1].samplerIndex);
    EXPECT_EQ(2, p.GetTextureParams()[1].dimension);
    ASSERT_EQ(1u, p.GetBufferParams().size());
    EXPECT_EQ(3, p.GetBufferParams()[0].index);
    EXPECT_EQ(1u, used.count(FastPropertyName("_Own").index));
    EXPECT_EQ(1u, used.count(FastPropertyName("_InCB").index));
    delete sp;

    BlobWriter big = RecordHead();
    // 1096 rounds up to 1104, one step of 16 past the expected 1088, so the stereo buffer now
    // fails the same size check it passed above.
    big.U32(0).U32(0).U32(2).Str("").U32(0).U32(0).Str("TorvoStereoGlobals").U32(1096).U32(0).U32(0);
    delete FromRecord(big.bytes);
    EXPECT_TRUE(log.Contains("Expected size of TorvoStereoGlobals constant buffer is 1088, but found 1104"));
}

TEST_F(BinaryRecords, PlatformAndTierChoice)
{
    // One row is a renderer, the platform string of a sub-program, the hardware tier and whether
    // the sub-program must be skipped. A null string means no platform restriction.
    struct Case
    {
        int32_t renderer;
        const char* platform;
        int32_t tier;
        bool skipped;
    };
    const Case cases[] = {
        {11, nullptr, 0, false},
        {11, "gles3 ", 0, false},
        {8, "gles3 ", 0, true},
        {8, "gles ", 0, false},
        {11, "gles3 hw_tier02", 1, false},
        {11, "gles3 hw_tier02", 0, true},
        {16, "anything", 2, false},
        {16, "hw_tier01 hw_tier03", 0, true},
        {1, "d3d9", 0, false},
        {2, "d3d9", 0, true},
        {11, "metal ", 0, true},
    };
    for (const Case& c : cases)
    {
        // The caps are installed anew for each row, because SkipSubProgramForPlatform reads the
        // tier from them and not from its arguments. Tiers count from 0 and the tags from 1, so
        // "hw_tier02" fits tier 1.
        ShaderSupportCaps caps = MakeShaderSupportCaps(c.renderer);
        caps.hardwareTier = c.tier;
        SetShaderSupportCaps(caps);
        EXPECT_EQ(c.skipped, SkipSubProgramForPlatform(c.renderer, c.platform))
            << c.renderer << " " << (c.platform ? c.platform : "(none)") << " tier " << c.tier;
    }
    ShaderSupportCaps none = MakeShaderSupportCaps(11);
    // Renderer 11 with "gles3 " was accepted in the table. Only the platform name list is emptied
    // here, so the result shows that the list decides and that an empty one matches nothing.
    none.shaderPlatformNames.clear();
    SetShaderSupportCaps(none);
    EXPECT_TRUE(SkipSubProgramForPlatform(11, "gles3 "));
    ParserState state;
    SetDefaultState(state);
    EXPECT_EQ(FastPropertyName("torvo_FogDensity").index, state.fogDensity.property);
    EXPECT_EQ(0.0f, state.fogDensity.value);
    EXPECT_EQ(1.1f, state.color.a.value);
}

TEST_F(BinaryRecords, GrabPassesCopyOncePerNameAndAlwaysWhenUnnamed)
{
    host->Add(
        "grab",
        R"(Shader "G" { SubShader { GrabPass { } GrabPass { } GrabPass { "_Shared" } GrabPass { "_Shared" } } })");
    RuntimeShader* s = host->Load("grab");
    ASSERT_NE(nullptr, s);
    ShaderPropertySheet globals;
    // The context keeps a pointer to the sheet, so globals has to outlive it.
    DrawContext context;
    context.globals = &globals;
    host->camera = GrabCamera{0, 0, 32.4f, 16.6f, true};
    // The null map makes a grab pass copy at once. Passes 0 and 1 copy separately, pass 2 copies
    // for "_Shared" and pass 3 reuses that copy, which makes three textures acquired.
    for (int32_t p = 0; p < 4; ++p)
        Pass::ApplyPass(*s->GetSubShader(0).GetPass(p), 0, nullptr, context, 0, nullptr, nullptr, *device);
    EXPECT_EQ(3, host->acquiredGrabs) << "two unnamed copies, one shared named one";
    EXPECT_EQ(1, host->releasedGrabs) << "the first unnamed texture goes when the second is requested";
    EXPECT_EQ(9, host->grabFormats.at(0)) << "HDR";
    EXPECT_GE(globals.FindProperty(kShaderPropTexture, FastPropertyName("_GrabTexture")), 0);
    EXPECT_GE(globals.FindProperty(kShaderPropTexture, FastPropertyName("_Shared")), 0);
    const RectInt r = ComputeGrabRectangle(host->camera, *device);
    // The camera size is rounded to the nearest pixel, not cut off: 32.4 becomes 32 and 16.6
    // becomes 17.
    EXPECT_EQ(32, r.width);
    EXPECT_EQ(17, r.height);
    // Two textures are still held, the second unnamed one and "_Shared". Releasing them takes the
    // count from 1 to 3, equal to the number acquired.
    ReleaseGrabTextures();
    EXPECT_EQ(3, host->releasedGrabs);

    // The prepared form: one record per name, copied at draw time.
    PreparedGrabMap map;
    EXPECT_TRUE(PrepareGrabPass(map, -1, host->camera, &globals, *device));
    EXPECT_TRUE(PrepareGrabPass(map, -1, host->camera, &globals, *device));
    EXPECT_EQ(1u, map.Size());
    // Passing the map selects the prepared path: the pass finds the record under the default name
    // and marks it as grabbed.
    Pass::ApplyPass(*s->GetSubShader(0).GetPass(0), 0, nullptr, context, 0, &map, nullptr, *device);
    EXPECT_EQ(3u, map.Find(GetDefaultGrabTextureName())->flags & 3u) << "default name, grabbed";
}

TEST_F(BinaryRecords, TimeAndColorSpaceValues)
{
    // Looks the value up on the device at the time of the call, so the same helper sees the new
    // values after the second update.
    const auto vector = [&](const char* name)
    { return device->GetBuiltinParamValues().vectors[FindBuiltinShaderParam(kBuiltinVector, name)]; };
    // Both deltas lie outside the accepted range. The 0 is raised to 0.005, which keeps its
    // reciprocal finite at 200, and the 1.0 is lowered to 0.2 with reciprocal 5.
    host->deltaTime = 0.0f;
    host->smoothDeltaTime = 1.0f;
    SetBuiltinTimeAndColorSpaceValues(10.0f, *device);
    // _Time holds multiples of the time: 10 / 20 = 0.5 in x and 10 * 3 = 30 in w. The y part is
    // the time itself, checked at the end of the test.
    EXPECT_FLOAT_EQ(0.5f, vector("_Time").x);
    EXPECT_FLOAT_EQ(30.0f, vector("_Time").w);
    EXPECT_FLOAT_EQ(std::fmod(10.0f, 3.1415927f), vector("_PiTime").x);
    EXPECT_FLOAT_EQ(0.005f, vector("torvo_DeltaTime").x);
    EXPECT_FLOAT_EQ(200.0f, vector("torvo_DeltaTime").y);
    EXPECT_FLOAT_EQ(0.2f, vector("torvo_DeltaTime").z);
    EXPECT_FLOAT_EQ(5.0f, vector("torvo_DeltaTime").w);
    EXPECT_FLOAT_EQ(0.5f, vector("torvo_ColorSpaceGrey").x);
    host->linear = true;
    host->time = 4.0;
    // A negative time asks for the host's own clock, so _Time.y must read 4. The grey is now the
    // linear form of 0.5.
    SetBuiltinTimeAndColorSpaceValues(-1.0f, *device);
    EXPECT_FLOAT_EQ(0.21404114f, vector("torvo_ColorSpaceGrey").x);
    EXPECT_FLOAT_EQ(4.0f, vector("_Time").y);
}
} // namespace
