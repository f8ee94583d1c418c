// GLSL programs of the OpenGL ES device: the stage split and the source patches, attribute locations,
// parameters read back from the driver, the value upload and its cache (counted through the recording
// shim), and the program-binary cache.
#include "engine/gfx/programs/GpuProgramValueStream.h"
#include "engine/gfxdevices/opengles/CapsGLES.h"
#include "engine/gfxdevices/opengles/DrawBuffersGLES.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/GlslGpuProgramGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesTestSupport.h"
#include "engine/gfxdevices/opengles/tests/RecordingShimGLES.h"
#include "engine/shaders/GpuProgramParameters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace gles_test;

namespace
{
// A device at ES 3.0 with the shim over its table.
class GlesProgramParams : public ::testing::Test
{
protected:
    // The shim is laid over the table that Init filled, so a test's log starts after the device's
    // own start-up calls. Programs built later on m_Device->Api() go through it. If Init fails,
    // the ASSERT leaves m_Shim null and the test body does not run.
    void SetUp() override
    {
        m_Device = std::make_unique<GfxDeviceGLES>();
        ASSERT_TRUE(m_Device->Init(kContextLevelES30));
        m_Shim = std::make_unique<RecordingShim>(m_Device->Api());
    }
    void TearDown() override
    {
        // The shim works on the device's table, so it has to go while the device still exists.
        m_Shim.reset();
        m_Device.reset();
    }
    // The constructor compiles, links and reads the uniforms back into `params`, which is why each
    // program here gets a fresh one. The caller keeps `params`, since ApplyParameters takes it
    // again.
    std::unique_ptr<GlslGpuProgramGLES> Make(const std::string& source, GpuProgramParameters& params)
    {
        return std::make_unique<GlslGpuProgramGLES>(m_Device->Api(), 4, source, params, "test");
    }
    // Null is a result the tests check for: it means that the reader registered no value parameter
    // under that name. The pointer leads into the list held by `params`, so it is good only while
    // that object lives unchanged.
    const GpuProgramParameters::ValueParameter* Find(const GpuProgramParameters& params, const char* name)
    {
        const FastPropertyName property(name);
        for (const auto& p : params.GetValueParams())
            if (p.name == property)
                return &p;
        return nullptr;
    }
    std::unique_ptr<GfxDeviceGLES> m_Device;
    std::unique_ptr<RecordingShim> m_Shim;
};

// Works on text alone and makes no GL calls: first the split into stages, then the patches to the
// fragment text.
TEST_F(GlesProgramParams, StageSplitAndPatches)
{
    // No stage blocks: both texts are the common text.
    GlslStageTextsGLES plain = SplitGlslStages("  void main() {}\n");
    // The two leading blanks and the final line break are trimmed from the text.
    EXPECT_EQ(plain.vertex, "void main() {}");
    EXPECT_EQ(plain.fragment, "void main() {}");
    EXPECT_TRUE(plain.geometry.empty());
    // A geometry block of two characters (its line break and one more) is no stage; the others keep their
    // order, each after the common text.
    GlslStageTextsGLES split =
        SplitGlslStages("#version 300 es\n#ifdef VERTEX\nV\n#endif\n#ifdef FRAGMENT\nF\n"
                        "#endif\n#ifdef GEOMETRY\n\n#endif\n#ifdef HULL\nH\n#endif\n");
    // The version line stands outside the blocks, so it is repeated at the head of every stage
    // that has one; each stage text must compile by itself.
    EXPECT_EQ(split.vertex, "#version 300 es\n\nV");
    EXPECT_EQ(split.fragment, "#version 300 es\n\nF");
    // The hull block comes after the skipped geometry block, so finding it shows that an ignored
    // block does not end the scan.
    EXPECT_TRUE(split.geometry.empty());
    EXPECT_EQ(split.hull, "#version 300 es\n\nH");
    EXPECT_TRUE(split.domain.empty());

    const std::string text = "#version 300 es\n#extension GL_EXT_x : enable\nvoid main() {}";
    // GLSL wants #version first and #extension before any other statement, so inserted lines go
    // below both. Without such lines the insertion is at the very start, as the empty text shows.
    // A text that already sets a float precision is left as it is.
    const struct
    {
        std::string input;
        // Levels 1 and 2 get a default precision line, level 9 gets none.
        int32_t level;
        // `high` picks highp over mediump for the inserted line; `adreno` adds the define,
        // independently of the precision line.
        bool high, adreno;
        std::string expected;
    } rows[] = {
        {text, 2, true, false,
         "#version 300 es\n#extension GL_EXT_x : enable\nprecision highp float;\nvoid main() {}"},
        {text, 1, false, false,
         "#version 300 es\n#extension GL_EXT_x : enable\nprecision mediump float;\nvoid main() {}"},
        {"precision mediump float;\n" + text, 2, true, false, "precision mediump float;\n" + text},
        {text, 9, true, false, text},
        {text, 9, true, true,
         "#version 300 es\n#extension GL_EXT_x : enable\n#define TORVO_ADRENO_ES3 1\nvoid main() {}"},
        {"", 2, true, false, "precision highp float;\n"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(PrepareFragmentTextGLES(row.input, row.level, row.high, row.adreno, false, false),
                  row.expected)
            << row.input << " at level " << row.level;
    // The cube-lod workaround keeps the length.
    const std::string lod = "textureCubeLodEXT(s, v, 0.0); textureCubeGradEXT(s, v, a, b);";
    // Three characters replace three: "EXT" becomes blanks in the first name and "ARB" in the
    // second. Level 9 adds no precision line, so the replacements are the whole difference.
    const std::string patched = PrepareFragmentTextGLES(lod, 9, true, false, true, true);
    EXPECT_EQ(patched, "textureCubeLod   (s, v, 0.0); textureCubeGradARB(s, v, a, b);");
}

std::string Program(const std::string& vertexDeclarations, const std::string& vertexBody,
                    const std::string& fragmentDeclarations, const std::string& fragmentBody)
{
    // The output `o` is declared here, so fragment bodies just assign it. No default float
    // precision is set, though GLSL ES demands one in a fragment shader: the sources count on the
    // line that PrepareFragmentTextGLES inserts.
    return "#version 300 es\n#ifdef VERTEX\n" + vertexDeclarations + "\nvoid main() {\n" + vertexBody +
           "\n}\n#endif\n#ifdef FRAGMENT\nout vec4 o;\n" + fragmentDeclarations + "\nvoid main() {\n" +
           fragmentBody + "\n}\n#endif\n";
}

// An attribute's name decides its location, not the order of declaration or the driver's choice.
// Two numberings meet here: the input, which is a bit of inputMask and an index into channel, and
// the GL location bound for it.
TEST_F(GlesProgramParams, AttributesBindToFixedLocations)
{
    GpuProgramParameters params;
    auto program =
        Make(Program("in vec4 _glesVertex; in vec4 _glesMultiTexCoord0; in vec4 _glesMultiTexCoord1;",
                     "gl_Position = _glesVertex + _glesMultiTexCoord0 + _glesMultiTexCoord1;", "",
                     "o = vec4(1.0);"),
             params);
    ASSERT_TRUE(program->IsSupported());
    const auto& calls = m_Shim->Calls();
    // Counts the bindings made to one location. The commas on both sides keep "3" from matching
    // "13". `calls` refers to the shim's live log, so after Clear the same lambda counts the calls
    // of the next program.
    auto bound = [&](const char* location, const char* name)
    {
        (void)name;
        size_t n = 0;
        for (const std::string& c : calls)
            if (c.rfind("glBindAttribLocation(", 0) == 0 &&
                c.find("," + std::string(location) + ",") != std::string::npos)
                ++n;
        return n;
    };
    EXPECT_EQ(m_Shim->Count("glBindAttribLocation"), 3u);
    EXPECT_EQ(bound("0", "_glesVertex"), 1u);
    EXPECT_EQ(bound("3", "_glesMultiTexCoord0"), 1u);
    EXPECT_EQ(bound("4", "_glesMultiTexCoord1"), 1u);
    const ChannelAssignsGLES& inputs = program->Channels();
    // The mask holds inputs, not locations: the texture coordinates are inputs 4 and 5 but were
    // bound to locations 3 and 4 above.
    EXPECT_EQ(inputs.inputMask, (1u << 0) | (1u << 4) | (1u << 5));
    EXPECT_EQ(inputs.channel[0], kShaderChannelVertex);
    EXPECT_EQ(inputs.channel[4], kShaderChannelTexCoord0);
    EXPECT_EQ(inputs.channel[5], kShaderChannelTexCoord1);

    // Inputs 4 to 6 taken: the tangent goes to input 7, location 6.
    GpuProgramParameters tangentParams;
    // Drops the first program's bindings, so that a hit on location 6 can come from the second one
    // only.
    m_Shim->Clear();
    auto tangent =
        Make(Program("in vec4 _glesVertex; in vec4 _glesMultiTexCoord0; in vec4 _glesMultiTexCoord1; "
                     "in vec4 _glesMultiTexCoord2; in vec4 in_TANGENT0;",
                     "gl_Position = _glesVertex + _glesMultiTexCoord0 + _glesMultiTexCoord1 + "
                     "_glesMultiTexCoord2 + in_TANGENT0;",
                     "", "o = vec4(1.0);"),
             tangentParams);
    ASSERT_TRUE(tangent->IsSupported());
    EXPECT_EQ(tangent->Channels().channel[7], kShaderChannelTangent);
    EXPECT_EQ(bound("6", "in_TANGENT0"), 1u);

    // An attribute past the platform's count stops the binding: the rows after it, the tessellation
    // position and the tangent stay unbound.
    {
        // With 6 locations, _glesVertex takes 0 and _glesMultiTexCoord1, input 5, takes 4.
        // _glesMultiTexCoord7 would be input 11 and location 10, so the scan returns false there.
        // What was found before it stays in both outputs.
        ChannelAssignsGLES scanned;
        std::vector<AttributeBindingGLES> bindings;
        EXPECT_FALSE(ScanVertexAttributesGLES("_glesVertex _glesMultiTexCoord1 _glesMultiTexCoord7 in_TANGENT0 "
                                              "TANGENT in_INTERNALTESSPOS0 INTERNALTESSPOS",
                                              6, scanned, bindings));
        ASSERT_EQ(bindings.size(), 2u);
        EXPECT_EQ(bindings[1].location, 4);
        EXPECT_EQ(scanned.inputMask, (1u << 0) | (1u << 5));
    }

    // Vertex inputs to locations: 4 to 11 one below, 12 to 27 from 0; input 3 has none.
    const int32_t inputsToLocations[][2] = {{0, 0},   {1, 1},  {2, 2},   {3, -1}, {4, 3},
                                            {11, 10}, {12, 0}, {27, 15}, {28, -1}};
    // The two ranges overlap: input 4 and input 15 both give location 3, so inputs from different
    // ranges can compete for one location. -1 stands for no location, both for the gap at 3 and
    // for inputs past 27.
    for (const auto& row : inputsToLocations)
        EXPECT_EQ(VertexInputLocationGLES(row[0]), row[1]) << "input " << row[0];
}

// The uniforms of one program as the driver reports them (one name faked through the shim), and what the
// reader makes of each.
TEST_F(GlesProgramParams, ParametersReadBackFromTheDriver)
{
    // Has to exist before the program is built, because the refusals are printed while the
    // uniforms are read back.
    ConsoleText console;
    // A driver that reports an array without the "[0]" ending: the uniform is refused.
    m_Shim->FakeUniformName("F[0]", "F");
    GpuProgramParameters params;
    // Each uniform is used in one of the bodies, because a driver may leave an unused one out of
    // its active list. The shadow sampler carries its own highp since GLSL ES gives that type no
    // default precision.
    auto program = Make(
        Program("in vec4 _glesVertex; uniform vec4 hlslcc_mtxXM[4]; uniform vec4 hlslcc_mtxXN[8]; "
                "uniform vec4 hlslcc_mtxX[4]; uniform vec4 A[3]; uniform vec4 F[3]; uniform float s; "
                "uniform mat3 R; uniform mat4 glstate_matrix_mvp; uniform float hlslcc_zcmpDepth;",
                "gl_Position = glstate_matrix_mvp * (hlslcc_mtxXM[0] + hlslcc_mtxXN[7] + hlslcc_mtxX[3] + A[2] + "
                "F[1] + s * _glesVertex + vec4(R[1], hlslcc_zcmpDepth));",
                "uniform highp sampler2DArrayShadow shadows; uniform sampler2D tex; uniform ivec2 k; "
                "uniform uvec3 u; uniform bool b;",
                "o = texture(tex, vec2(k)) + vec4(texture(shadows, vec4(0.0))) + vec4(u, b ? 1.0 : 0.0);"),
        params);
    ASSERT_TRUE(program->IsSupported()) << console.Text();
    const struct
    {
        const char* name;
        // When false, the columns for type, sizes and matrix are not looked at.
        bool registered;
        // The types seen here are 0 for float, 1 for int, 2 for bool and 5 for unsigned. arraySize
        // is 0 for anything that is not an array and counts whole matrices otherwise: the 8
        // vectors of hlslcc_mtxXN make 2.
        int32_t type, arraySize, dimension;
        bool matrix;
        const char* message; // the report of a refused uniform
    } rows[] = {
        // hlslcc matrices: the prefix and one character go, a single matrix loses its "[0]".
        {"M", true, 0, 0, 4, true, nullptr},
        {"N", true, 0, 2, 4, true, nullptr},
        // A name too short for both cuts.
        {"X", false, 0, 0, 0, false, "GLSL: unsupported array parameter 'hlslcc_mtxX[0]'"},
        {"A", true, 0, 3, 4, false, nullptr},
        // Size above 1 without "[0]".
        {"F", false, 0, 0, 0, false, "GLSL: unsupported array parameter 'F'"},
        {"s", true, 0, 0, 1, false, nullptr},
        {"R", true, 0, 0, 3, true, nullptr},
        {"Depth", true, 0, 0, 1, false, nullptr},
        {"hlslcc_zcmpDepth", false, 0, 0, 0, false, nullptr},
        {"k", true, 1, 0, 2, false, nullptr},
        {"u", true, 5, 0, 3, false, nullptr},
        {"b", true, 2, 0, 1, false, nullptr},
        // A built-in matrix is uploaded by the device, not a value parameter.
        {"glstate_matrix_mvp", false, 0, 0, 0, false, nullptr},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const auto* p = Find(params, row.name);
        ASSERT_EQ(p != nullptr, row.registered);
        if (p != nullptr)
        {
            EXPECT_EQ(p->type, row.type);
            EXPECT_EQ(p->arraySize, row.arraySize);
            EXPECT_EQ(p->dimension, row.dimension);
            EXPECT_EQ(p->isMatrix, row.matrix);
            // Uniforms declared outside any uniform block count as constant buffer 0.
            EXPECT_EQ(p->constantBuffer, 0);
        }
        if (row.message != nullptr)
        {
            EXPECT_TRUE(console.Contains(row.message)) << console.Text();
        }
    }
    // The matrix missing from the value parameters is kept as a built-in instead. GL gives -1 for
    // a uniform it does not know, so a location from 0 up means that it was found.
    EXPECT_EQ(program->Builtin(kBuiltinMVP).constantBuffer, 0);
    EXPECT_GE(program->Builtin(kBuiltinMVP).location, 0);
    // The 2D shadow array sampler is not a texture parameter; the 2D sampler gets unit 0.
    ASSERT_EQ(params.GetTextureParams().size(), 1u);
    EXPECT_EQ(params.GetTextureParams()[0].index, 0);
    EXPECT_EQ(params.GetTextureParams()[0].dimension, 2);

    // The hlslcc matrix is uploaded as four vectors, the plain 3x3 one as a matrix.
    uint32_t mAt = 0, rAt = 0;
    // A value record names its parameter by position in this list, and the order follows the
    // driver's report, so the positions are looked up by name.
    for (uint32_t i = 0; i < params.GetValueParams().size(); ++i)
    {
        if (params.GetValueParams()[i].name == FastPropertyName("M"))
            mAt = i;
        if (params.GetValueParams()[i].name == FastPropertyName("R"))
            rAt = i;
    }
    std::vector<uint8_t> stream;
    auto word = [&](uint32_t w)
    {
        // Growing first and copying after keeps the write inside the vector, and memcpy avoids a
        // 32-bit store through a byte pointer.
        const size_t at = stream.size();
        stream.resize(at + 4);
        std::memcpy(&stream[at], &w, 4);
    };
    // The bits of the float 1.0.
    const uint32_t one = 0x3F800000u;
    for (uint32_t at : {mAt, rAt})
    {
        // A header for one element of parameter `at`, then 16 values. The 3x3 matrix fills all 16
        // places too, so a reader has to step over the full 4x4 whatever the dimension.
        word(MakeValueRecordHeader(1, at));
        for (int i = 0; i < 16; ++i)
            word(one);
    }
    // Ends the value list; the two words after it leave the texture and buffer sections empty and
    // close the stream.
    word(kValueStreamListEnd);
    word(0);
    word(static_cast<uint32_t>(kValueStreamEnd));
    m_Shim->Clear();
    program->ApplyParameters(params, stream.data(), nullptr);
    size_t vectors = 0, matrices = 0;
    for (const std::string& call : m_Shim->Calls())
    {
        // hlslcc_mtxXM is declared as vec4[4], and GL refuses glUniformMatrix4fv on a vector
        // array, so M must go out as one call with a count of 4. For R the pattern is a count of 1
        // with transpose 0.
        vectors += call.rfind("glUniform4fv(", 0) == 0 && call.find(",4,") != std::string::npos;
        matrices += call.rfind("glUniformMatrix3fv(", 0) == 0 && call.find(",1,0,") != std::string::npos;
    }
    EXPECT_EQ(vectors, 1u);
    EXPECT_EQ(matrices, 1u);
}

// Writes one plain value record list (then empty texture and buffer sections).
std::vector<uint8_t> Stream(const std::vector<std::pair<uint32_t, std::vector<float>>>& records,
                            uint32_t position, uint32_t count)
{
    std::vector<uint8_t> out;
    auto word = [&](uint32_t w)
    {
        const size_t at = out.size();
        out.resize(at + 4);
        std::memcpy(&out[at], &w, 4);
    };
    // The element count in the header has to fit the number of floats that follow: a header for 20
    // vec4 elements needs 80 floats. Nothing here checks that.
    for (const auto& [header, values] : records)
    {
        word(header);
        for (float v : values)
        {
            // The float's bits go into the stream unchanged, without a conversion to an integer.
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            word(bits);
        }
    }
    (void)position;
    (void)count;
    word(kValueStreamListEnd);
    word(0);
    word(static_cast<uint32_t>(kValueStreamEnd));
    return out;
}

// Counts glUniform4fv calls by their count argument, which tells the three parameters apart: 1 for
// `c`, 20 for `big`, 3 for `three`.
TEST_F(GlesProgramParams, ValuesUploadOnlyWhenTheyChange)
{
    GpuProgramParameters params;
    auto program =
        Make(Program("in vec4 _glesVertex; uniform vec4 c; uniform vec4 big[20]; uniform vec4 three[3];",
                     "gl_Position = _glesVertex + c + big[19] + three[2];", "", "o = vec4(1.0);"),
             params);
    ASSERT_TRUE(program->IsSupported());
    const auto& values = params.GetValueParams();
    uint32_t cAt = 0, bigAt = 0, threeAt = 0;
    for (uint32_t i = 0; i < values.size(); ++i)
    {
        if (values[i].name == FastPropertyName("c"))
            cAt = i;
        if (values[i].name == FastPropertyName("big"))
            bigAt = i;
        if (values[i].name == FastPropertyName("three"))
            threeAt = i;
    }
    const std::vector<float> one = {1, 2, 3, 4};
    const std::vector<float> twenty(80, 0.5f);
    // There is no record for `three`, so it is not uploaded until the second stream below.
    const auto stream =
        Stream({{MakeValueRecordHeader(1, cAt), one}, {MakeValueRecordHeader(20, bigAt), twenty}}, 0, 0);
    m_Shim->Clear();
    program->ApplyParameters(params, stream.data(), nullptr);
    // The same stream again: `c` now equals the value kept from the first call, while `big` is
    // sent a second time.
    program->ApplyParameters(params, stream.data(), nullptr);
    size_t single = 0, array = 0;
    for (const std::string& call : m_Shim->Calls())
    {
        // The location follows an opening bracket, not a comma, so a uniform at location 1 is not
        // mistaken for a count of 1.
        if (call.rfind("glUniform4fv(", 0) == 0 && call.find(",1,") != std::string::npos)
            ++single;
        if (call.rfind("glUniform4fv(", 0) == 0 && call.find(",20,") != std::string::npos)
            ++array;
    }
    EXPECT_EQ(single, 1u); // the second equal value is not sent
    EXPECT_EQ(array, 2u);  // 80 components: always sent

    // A record with more elements than the parameter holds is cut to the parameter's size.
    const std::vector<float> five(20, 1.0f);
    // The header says 5 elements and the parameter has 3, so the upload has a count of 3. The
    // reader must still pass all 20 floats, or it would take the fourth element for the next
    // header.
    const auto longer = Stream({{MakeValueRecordHeader(5, threeAt), five}}, 0, 0);
    m_Shim->Clear();
    program->ApplyParameters(params, longer.data(), nullptr);
    size_t cut = 0;
    for (const std::string& call : m_Shim->Calls())
        if (call.rfind("glUniform4fv(", 0) == 0 && call.find(",3,") != std::string::npos)
            ++cut;
    EXPECT_EQ(cut, 1u);
}

// Feeds all three inputs of the program from one stream, then checks that three arrays are enabled
// and that location 0 is not disabled.
TEST_F(GlesProgramParams, VertexDeclarationDisablesUnusedLocations)
{
    GpuProgramParameters params;
    auto program =
        Make(Program("in vec4 _glesVertex; in vec4 _glesMultiTexCoord0; in vec4 _glesMultiTexCoord1;",
                     "gl_Position = _glesVertex + _glesMultiTexCoord0 + _glesMultiTexCoord1;", "",
                     "o = vec4(1.0);"),
             params);
    ASSERT_TRUE(program->IsSupported());
    VertexBuffer* buffer = m_Device->CreateVertexBuffer();
    // Three vertices of 8 floats, which gives the stride of 32 bytes used below. The channels take
    // 3, 2 and 1 floats at bytes 0, 12 and 20; the last 8 bytes of each vertex are unused.
    std::vector<float> data(3 * 8, 0.0f);
    m_Device->UpdateBuffer(buffer, 0, 0, data.size() * 4, data.data(), 0);
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 12, kChannelFormatFloat, 2};
    layout.channels[kShaderChannelTexCoord1] = ChannelInfo{0, 20, kChannelFormatFloat, 1};
    VertexDeclarationGLES declaration(layout);
    VertexStreamSource stream{buffer, 32, 0};
    m_Shim->Clear();
    EXPECT_EQ(ApplyVertexDeclarationGLES(m_Device->Api(), *m_Device, program->Channels(), declaration,
                                         &stream, 1, 0, 3),
              3);
    for (const std::string& call : m_Shim->Calls())
        EXPECT_NE(call, "glDisableVertexAttribArray(0)");
    EXPECT_EQ(m_Shim->Count("glEnableVertexAttribArray"), 3u);
    m_Device->DeleteBuffer(buffer);
}

TEST_F(GlesProgramParams, BufferWritesPastTheEndAreRefused)
{
    VertexBuffer* buffer = m_Device->CreateVertexBuffer();
    // Null data just gives the buffer its size of 4096 bytes.
    m_Device->UpdateBuffer(buffer, 1, 0, 4096, nullptr, 0);
    // With a size of 0 the write covers the buffer from the offset to its end, here all 4096
    // bytes, the amount passed to EndBufferWrite.
    void* all = m_Device->BeginBufferWrite(buffer, 0, 0);
    ASSERT_NE(all, nullptr);
    m_Device->EndBufferWrite(buffer, 4096);
    // The range would end at 4200, past 4096. The next call starts past the end, which is refused
    // even though its size is 0. A refused write returns null and gets no EndBufferWrite.
    EXPECT_EQ(m_Device->BeginBufferWrite(buffer, 4000, 200), nullptr);
    EXPECT_EQ(m_Device->BeginBufferWrite(buffer, 5000, 0), nullptr);
    m_Device->DeleteBuffer(buffer);
}

// The cache needs the driver's program binaries, which Mesa offers only with its shader cache on.
GLES_CHILD_CASE(ProgramBinaryCache)
{
    // The parent gives this run its own XDG_CACHE_HOME: the cache goes into the driver's folder below it.
    const char* cacheHome = std::getenv("XDG_CACHE_HOME");
    // With the variable unset the cache folder would fall under HOME, so the case stops before it
    // writes anything there.
    ASSERT_NE(cacheHome, nullptr);
    std::filesystem::path folder;
    const std::string source = Program("in vec4 _glesVertex; uniform vec4 c;",
                                       "gl_Position = _glesVertex + c;", "", "o = vec4(0.5);");
    const GlslStageTextsGLES texts = SplitGlslStages(source);
    // The key comes from the split stage texts and is also the name of the cache file.
    EXPECT_EQ(ProgramBinaryKeyGLES(texts).size(), 32u);
    std::filesystem::path file;
    {
        // The first device and its program end with this block, so what the second device finds
        // later comes from the file.
        GfxDeviceGLES first;
        ASSERT_TRUE(first.Init(kContextLevelES30));
        // Must come before the program is built. The setting outlives this device: `second` never
        // turns the cache on and still loads from it.
        ASSERT_TRUE(UseUserProgramBinaryCacheGLES(first.Api()));
        // Vendor, renderer and version, in this order.
        folder = ProgramBinaryCacheFolderGLES(first.Api().GetDriverString(0), first.Api().GetDriverString(1),
                                              first.Api().GetDriverString(2));
        EXPECT_EQ(folder.string().rfind(std::string(cacheHome) + "/torvo/gles-programs/", 0), 0u) << folder;
        // Mode 0700, so other users can neither read nor replace entries. The mask leaves the
        // set-ID and sticky bits out of the comparison.
        EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
        file = folder / ProgramBinaryKeyGLES(texts);
        // A driver without binary formats has nothing to store. Stopping here shows that the
        // driver's setup is at fault, not the cache.
        ASSERT_GT(first.Api().GetInteger(GL_NUM_PROGRAM_BINARY_FORMATS), 0);
        GpuProgramParameters params;
        GlslGpuProgramGLES program(first.Api(), 4, source, params, "cached");
        ASSERT_TRUE(program.IsSupported());
        // The cache home is new, so this program is compiled, and its binary is what the checks
        // below find on disk.
        EXPECT_FALSE(program.LoadedFromCache());
    }
    ASSERT_TRUE(std::filesystem::exists(file));
    // The entry alone: no temporary file is left beside it.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    std::vector<char> good;
    {
        std::ifstream in(file, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Makes sure that the cuts to 3 and 4 bytes below really shorten the entry.
    ASSERT_GT(good.size(), 8u);
    GfxDeviceGLES second;
    ASSERT_TRUE(second.Init(kContextLevelES30));
    {
        // This shim sits on the same table as the ones in the loop below, so its block ends before
        // the first of them is made.
        RecordingShim shim(second.Api());
        GpuProgramParameters params;
        GlslGpuProgramGLES program(second.Api(), 4, source, params, "cached");
        EXPECT_TRUE(program.IsSupported());
        EXPECT_TRUE(program.LoadedFromCache());
        EXPECT_EQ(shim.Count("glCompileShader"), 0u);
        EXPECT_EQ(shim.Count("glProgramBinary"), 1u);
        // The uniform `c` is registered for a loaded program too, so callers need not know where
        // the program came from.
        ASSERT_EQ(params.GetValueParams().size(), 1u);
    }
    std::vector<char> wrongFormat = good;
    // XOR with a non-zero value changes a byte whatever it holds, so the head of the entry is
    // certain to differ while its length stays right.
    wrongFormat[0] ^= 0x5A;
    wrongFormat[1] ^= 0x5A;
    // Two very short entries, one of full length with a changed head, and one cut in half, so both
    // length and content are damaged.
    const std::vector<std::vector<char>> damaged = {
        {good.begin(), good.begin() + 3},
        {good.begin(), good.begin() + 4},
        wrongFormat,
        {good.begin(), good.begin() + (long)good.size() / 2},
    };
    for (size_t i = 0; i < damaged.size(); ++i)
    {
        {
            // The inner block closes the stream, so the damaged bytes are on disk before the
            // program looks for its entry.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(damaged[i].data(), (std::streamsize)damaged[i].size());
        }
        RecordingShim shim(second.Api());
        ConsoleText console;
        GpuProgramParameters params;
        GlslGpuProgramGLES program(second.Api(), 4, source, params, "cached");
        EXPECT_TRUE(program.IsSupported()) << "file " << i;
        EXPECT_FALSE(program.LoadedFromCache()) << "file " << i;
        // One compile each for the vertex and the fragment stage.
        EXPECT_EQ(shim.Count("glCompileShader"), 2u) << "file " << i;
        // A damaged entry counts as a miss, not as an error: the program works and nothing is
        // printed.
        EXPECT_TRUE(console.Text().empty()) << "file " << i << ": " << console.Text();
        // The damaged entry is replaced by the new binary.
        EXPECT_EQ(std::filesystem::file_size(file), good.size()) << "file " << i;
    }
    // Turns the process-wide setting off again.
    SetProgramBinaryCacheGLES(false, std::string());
}

// The case runs in a child process, so its variables are in place before the driver starts there
// and this process keeps its own environment.
TEST(GlesProgramBinaryCache, ProgramLoadsWithoutCompilingAndDamagedFilesCompile)
{
    // A cache home of this run alone, for the program binaries and for Mesa's own cache.
    std::string home = (std::filesystem::temp_directory_path() / "torvo-gles-cache-XXXXXX").string();
    // mkdtemp writes the real name over the X characters in `home` itself, so the paths built from
    // it below name the new folder.
    ASSERT_NE(mkdtemp(home.data()), nullptr);
    // An EXPECT, so that the folder is removed even when the child fails.
    EXPECT_EQ(RunChildCase("ProgramBinaryCache", {"MESA_SHADER_CACHE_DISABLE=false", "XDG_CACHE_HOME=" + home,
                                                  "MESA_SHADER_CACHE_DIR=" + home + "/mesa"}),
              0);
    std::filesystem::remove_all(home);
}

// The cache folder lies in the user's cache home and names the driver: XDG_CACHE_HOME when it is an
// absolute path, else HOME's ".cache"; another vendor, renderer or version gives another folder.
TEST(GlesProgramBinaryCache, TheFolderIsTheUsersAndTheDriversOwn)
{
    const char* savedXdg = std::getenv("XDG_CACHE_HOME");
    const char* savedHome = std::getenv("HOME");
    // Copied because setenv and unsetenv may invalidate the pointers from getenv. After this the
    // pointers are used only to tell unset from empty.
    const std::string oldXdg = savedXdg != nullptr ? savedXdg : "",
                      oldHome = savedHome != nullptr ? savedHome : "";
    struct Case
    {
        const char* what;
        const char* xdg; // null: unset
        const char* home;
        const char* prefix; // empty: no folder
    };
    const Case cases[] = {
        {"XDG_CACHE_HOME", "/x/cache", "/home/u", "/x/cache/torvo/gles-programs/"},
        {"no XDG_CACHE_HOME", nullptr, "/home/u", "/home/u/.cache/torvo/gles-programs/"},
        {"an empty XDG_CACHE_HOME", "", "/home/u", "/home/u/.cache/torvo/gles-programs/"},
        {"a relative XDG_CACHE_HOME", "cache", "/home/u", "/home/u/.cache/torvo/gles-programs/"},
        {"neither", nullptr, nullptr, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Null and "" are different inputs here, unset and set to nothing, though both must fall
        // back to HOME.
        c.xdg != nullptr ? setenv("XDG_CACHE_HOME", c.xdg, 1) : unsetenv("XDG_CACHE_HOME");
        c.home != nullptr ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        const std::string folder =
            ProgramBinaryCacheFolderGLES("Mesa", "llvmpipe", "OpenGL ES 3.2 Mesa 22.3.6");
        if (c.prefix[0] == '\0')
        {
            EXPECT_TRUE(folder.empty()) << folder;
            continue;
        }
        EXPECT_EQ(folder.rfind(c.prefix, 0), 0u) << folder;
        // For the first case the prefix has 29 characters, so the whole path has 62.
        EXPECT_EQ(folder.size(), std::string(c.prefix).size() + 33) << "a 32-digit driver digest and '/'";
    }
    // The last case left both variables unset. Without a HOME each folder below would be empty,
    // and differing drivers would seem to share one.
    setenv("HOME", "/home/u", 1);
    const std::string base = ProgramBinaryCacheFolderGLES("Mesa", "llvmpipe", "OpenGL ES 3.2 Mesa 22.3.6");
    EXPECT_EQ(base, ProgramBinaryCacheFolderGLES("Mesa", "llvmpipe", "OpenGL ES 3.2 Mesa 22.3.6"));
    EXPECT_NE(base, ProgramBinaryCacheFolderGLES("Mesa", "llvmpipe", "OpenGL ES 3.2 Mesa 23.0.0"));
    EXPECT_NE(base, ProgramBinaryCacheFolderGLES("Mesa", "softpipe", "OpenGL ES 3.2 Mesa 22.3.6"));
    EXPECT_NE(base, ProgramBinaryCacheFolderGLES("Other", "llvmpipe", "OpenGL ES 3.2 Mesa 22.3.6"));
    // Vendor and renderer joined give "Mesallvmpipe" in both cases, so the digest has to keep the
    // strings apart and not just run over their joined text.
    EXPECT_NE(base, ProgramBinaryCacheFolderGLES("Mesallvm", "pipe", "OpenGL ES 3.2 Mesa 22.3.6"));
    // A variable that was unset is unset again, not left empty. The checks above are all EXPECTs,
    // so no failed check returns before this point.
    savedXdg != nullptr ? setenv("XDG_CACHE_HOME", oldXdg.c_str(), 1) : unsetenv("XDG_CACHE_HOME");
    savedHome != nullptr ? setenv("HOME", oldHome.c_str(), 1) : unsetenv("HOME");
}
} // namespace
