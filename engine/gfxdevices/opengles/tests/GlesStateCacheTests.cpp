// The state cache and the shader and program operations, checked as a table of expected GL calls through the
// recording shim on a real context.
#include "engine/core/utilities/Logging.h"
#include "engine/gfxdevices/opengles/DeviceStateGLES.h"
#include "engine/gfxdevices/opengles/FunctionTableGLES.h"
#include "engine/gfxdevices/opengles/TranslateGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesTestSupport.h"
#include "engine/gfxdevices/opengles/tests/RecordingShimGLES.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "platform/gles/EAGL.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace gles_test;

namespace
{
// Null whenever nothing is capturing. A test points it at a string list it owns and the hook
// appends to that list, so the pointer must not outlive the list.
std::vector<std::string>* g_ShaderConsole = nullptr;
// Console hook that formats each message itself and stores it in the list as one entry, newline
// included. It returns true without formatting when no list is set, and false once it has stored a
// message.
bool CaptureShaderConsole(LogType, const char* format, va_list args)
{
    if (g_ShaderConsole == nullptr)
        return true;
    // vsnprintf cuts a longer message at 8,191 characters and still terminates it. The longest
    // lines compared below have 1,023 characters and a newline, so they fit whole.
    std::vector<char> buffer(8192);
    va_list copy;
    // vsnprintf consumes the argument list it is given. Formatting from a copy leaves `args`
    // usable for the caller after the hook returns.
    va_copy(copy, args);
    vsnprintf(buffer.data(), buffer.size(), format, copy);
    va_end(copy);
    g_ShaderConsole->push_back(buffer.data());
    return false;
}

// glGetShaderiv with some answers replaced.
PFNGLGETSHADERIVPROC g_RealGetShaderiv = nullptr;
// Maps a glGetShaderiv query to the answer the fake should give. The map is global and keeps its
// entries until they are replaced or cleared, so a test that fills it also has to empty it.
std::map<GLenum, GLint> g_ShaderivOverrides;
// Needs g_RealGetShaderiv set before it is put into the function table, because every query
// without an override is forwarded through that pointer. GL_APIENTRY has to match the calling
// convention of the table's pointer type.
void GL_APIENTRY FakeGetShaderiv(GLuint shader, GLenum pname, GLint* out)
{
    auto it = g_ShaderivOverrides.find(pname);
    if (it != g_ShaderivOverrides.end())
    {
        *out = it->second;
        // An overridden query never reaches GL. The answer can therefore contradict the real
        // shader, for example an info log length of 0 for a shader that did fail to compile.
        return;
    }
    g_RealGetShaderiv(shader, pname, out);
}

// Gives each test its own context, function table and caps, with the cache already reset once.
// Tests may therefore change caps or cache fields directly without affecting the next test's
// table.
class GlesStateCacheCalls : public ::testing::Test
{
protected:
    // The caps are edited before the context is built because they are handed to its constructor.
    // If the context can't be created, the fatal assertion leaves before ResetState and GoogleTest
    // skips the test body.
    void SetUp() override
    {
        GraphicsCapsGLES caps = FullCapsES3();
        caps.hasBaseVertex = false; // the base-vertex case runs as on a context without it
        m_GL = std::make_unique<GlesTestContext>(gles::kAPIOpenGLES3, kContextLevelES31AEP, caps);
        ASSERT_TRUE(m_GL->Ok()) << m_GL->Error();
        m_GL->Table().ResetState();
    }
    void TearDown() override { m_GL.reset(); }

    // The reference is valid only while m_GL holds the context, that is from SetUp until TearDown.
    FunctionTableGLES& T() { return m_GL->Table(); }
    std::unique_ptr<GlesTestContext> m_GL;
};

// One row of the call table. `setup` brings the cache into a starting state and its GL calls are
// discarded; `action` is what gets measured. `expected` is the complete, ordered list of calls, so
// an empty list claims that the action sends nothing to GL.
struct CallCase
{
    const char* what;
    std::function<void(FunctionTableGLES&)> setup;
    std::function<void(FunctionTableGLES&)> action;
    std::vector<std::string> expected;
};

// The description lists function, pass, fail, depth-fail, while glStencilOpSeparate takes fail,
// depth-fail, pass. Front {3, 2, 1, 3} must therefore come out as GL_EQUAL with GL_ZERO, GL_INCR,
// GL_REPLACE. Code 3 means equal as a function but increment as an operation. The back operations
// stay at their defaults and come out as three GL_KEEP. The two masks differ so that swapping them
// would show in the expected calls.
StencilStateGLES MakeStencil()
{
    StencilDescGLES desc;
    desc.enabled = 1;
    desc.readMask = 0x0F;
    desc.writeMask = 0xF0;
    desc.front[0] = 3; // equal
    desc.front[1] = 2; // pass: replace
    desc.front[2] = 1; // fail: zero
    desc.front[3] = 3; // depth-fail: incr
    desc.back[0] = 8;  // always
    return TranslateStencilState(desc);
}
// SetStencilState takes a pointer, so the rows share this one object. The "same state" rows then
// differ from their setup in the reference value at most.
const StencilStateGLES g_Stencil = MakeStencil();
} // namespace

// Runs every row against a freshly reset cache. Many rows rely on what the reset leaves behind:
// blending is off, the array buffer is 0 and unit 0 is active, so calls that would only repeat
// those values must not appear.
TEST_F(GlesStateCacheCalls, EdgeCasesAsExpectedCalls)
{
    // The clear rows capture this array by reference. In the alpha-only row the colour mask is
    // narrowed to alpha for the clear and opened again afterwards, while all four components still
    // go to glClearColor.
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    auto none = [](FunctionTableGLES&) {};
    // Two rows traced: SetVertexAttribute(1, 7, normalized, 4, 2, 4, 8) is attribute 1 from buffer
    // 7, four components of format 2 (GL_UNSIGNED_BYTE), stride 4, offset 8. Buffer 7 is not the
    // cached 0, so a bind precedes the pointer call, which reads from the bound buffer.
    // DrawIndexed(0, 6, 3, 0, 1) is triangles from byte offset 6, three indices, base vertex 0,
    // one instance; 6 is passed on as a byte offset, not as an index number.
    const std::vector<CallCase> cases = {
        {"first Enable after the reset reaches GL", none, [](FunctionTableGLES& t) { t.Enable(kCapDepthTest); },
         {Call("glEnable", GL_DEPTH_TEST)}},
        {"second Enable is skipped", [](FunctionTableGLES& t) { t.Enable(kCapDepthTest); },
         [](FunctionTableGLES& t) { t.Enable(kCapDepthTest); }, {}},
        {"Disable of a disabled capability is skipped", none,
         [](FunctionTableGLES& t) { t.Disable(kCapBlend); }, {}},
        {"capability index out of range", none, [](FunctionTableGLES& t) { t.Enable(kCapCount); }, {}},
        {"cull mode 7 changes nothing", none, [](FunctionTableGLES& t) { t.SetCullMode(7); }, {}},
        {"cull mode front", none, [](FunctionTableGLES& t) { t.SetCullMode(1); },
         {Call("glCullFace", GL_FRONT)}},
        {"cull mode off", none, [](FunctionTableGLES& t) { t.SetCullMode(0); },
         {Call("glDisable", GL_CULL_FACE)}},
        {"stencil state", none, [](FunctionTableGLES& t) { t.SetStencilState(&g_Stencil, 3); },
         {Call("glEnable", GL_STENCIL_TEST), Call("glStencilFuncSeparate", GL_FRONT, GL_EQUAL, 3, 0x0Fu),
          Call("glStencilOpSeparate", GL_FRONT, GL_ZERO, GL_INCR, GL_REPLACE),
          Call("glStencilFuncSeparate", GL_BACK, GL_ALWAYS, 3, 0x0Fu),
          Call("glStencilOpSeparate", GL_BACK, GL_KEEP, GL_KEEP, GL_KEEP), Call("glStencilMask", 0xF0u)}},
        {"same stencil state and reference again", [](FunctionTableGLES& t) { t.SetStencilState(&g_Stencil, 3); },
         [](FunctionTableGLES& t) { t.SetStencilState(&g_Stencil, 3); }, {}},
        {"same stencil state, new reference", [](FunctionTableGLES& t) { t.SetStencilState(&g_Stencil, 3); },
         [](FunctionTableGLES& t) { t.SetStencilState(&g_Stencil, 4); },
         {Call("glStencilFuncSeparate", GL_FRONT, GL_EQUAL, 4, 0x0Fu),
          Call("glStencilOpSeparate", GL_FRONT, GL_ZERO, GL_INCR, GL_REPLACE),
          Call("glStencilFuncSeparate", GL_BACK, GL_ALWAYS, 4, 0x0Fu),
          Call("glStencilOpSeparate", GL_BACK, GL_KEEP, GL_KEEP, GL_KEEP), Call("glStencilMask", 0xF0u)}},
        {"first vertex attribute setup", none,
         [](FunctionTableGLES& t) { t.SetVertexAttribute(2, 0, kVertexAttribFloat, 3, 0, 12, 0); },
         // the array buffer is already 0 after the reset: its bind is skipped
         {Call("glEnableVertexAttribArray", 2u), Call("glVertexAttribPointer", 2u, 3, GL_FLOAT, 0, 12, nullptr)}},
        {"vertex attribute from another buffer binds it", none,
         [](FunctionTableGLES& t) { t.SetVertexAttribute(1, 7, kVertexAttribNormalized, 4, 2, 4, 8); },
         {Call("glEnableVertexAttribArray", 1u), Call("glBindBuffer", GL_ARRAY_BUFFER, 7u),
          Call("glVertexAttribPointer", 1u, 4, GL_UNSIGNED_BYTE, 1, 4, (const void*)8)}},
        {"identical vertex attribute setup",
         [](FunctionTableGLES& t) { t.SetVertexAttribute(2, 0, kVertexAttribFloat, 3, 0, 12, 0); },
         [](FunctionTableGLES& t) { t.SetVertexAttribute(2, 0, kVertexAttribFloat, 3, 0, 12, 0); }, {}},
        {"vertex attribute with a new stride re-specifies",
         [](FunctionTableGLES& t) { t.SetVertexAttribute(2, 0, kVertexAttribFloat, 3, 0, 12, 0); },
         [](FunctionTableGLES& t) { t.SetVertexAttribute(2, 0, kVertexAttribFloat, 3, 0, 16, 0); },
         {Call("glVertexAttribPointer", 2u, 3, GL_FLOAT, 0, 16, nullptr)}},
        {"integer attributes use the I entry point", none,
         [](FunctionTableGLES& t) { t.SetVertexAttribute(0, 0, kVertexAttribInteger, 4, 2, 4, 0); },
         {Call("glEnableVertexAttribArray", 0u), Call("glVertexAttribIPointer", 0u, 4, GL_UNSIGNED_BYTE, 4, nullptr)}},
        {"64-bit attributes are refused", none,
         [](FunctionTableGLES& t) { EXPECT_FALSE(t.SetVertexAttribute(0, 0, kVertexAttribDouble, 4, 0, 32, 0)); },
         {}},
        {"disabling an attribute that is off", none, [](FunctionTableGLES& t) { t.DisableVertexAttribute(3); }, {}},
        {"indexed draw with a base vertex but no support draws nothing", none,
         [](FunctionTableGLES& t) { t.DrawIndexed(0, 0, 3, 10, 1); }, {}},
        {"indexed draw without base vertex", none, [](FunctionTableGLES& t) { t.DrawIndexed(0, 6, 3, 0, 1); },
         {Call("glDrawElements", GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, (const void*)6)}},
        {"instanced indexed draw", none, [](FunctionTableGLES& t) { t.DrawIndexed(3, 0, 2, 0, 4); },
         {Call("glDrawElementsInstanced", GL_LINES, 2, GL_UNSIGNED_SHORT, nullptr, 4)}},
        {"array draw", none, [](FunctionTableGLES& t) { t.DrawArrays(1, 2, 4, 1); },
         {Call("glDrawArrays", GL_TRIANGLE_STRIP, 2, 4)}},
        {"clear with mask 0", none, [&](FunctionTableGLES& t) { t.Clear(0, color, true, 0, 1.0f); }, {}},
        {"clear of colour, alpha only", none,
         [&](FunctionTableGLES& t) { t.Clear(GL_COLOR_BUFFER_BIT, color, true, 0, 1.0f); },
         {Call("glColorMask", 0, 0, 0, 1), Call("glClearColor", 0.25f, 0.5f, 0.75f, 1.0f),
          Call("glClear", (GLbitfield)GL_COLOR_BUFFER_BIT), Call("glColorMask", 1, 1, 1, 1)}},
        {"clear of depth and stencil", none,
         [&](FunctionTableGLES& t) { t.Clear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, color, false, 7, 0.5f); },
         {Call("glClearDepthf", 0.5f), Call("glClearStencil", 7),
          Call("glClear", (GLbitfield)(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT))}},
        {"cached program with a new tessellation flag", [](FunctionTableGLES& t) { t.UseProgram(0, false); },
         [](FunctionTableGLES& t) {
             // Program 0 is already cached, so UseProgram returns before it looks at the flag. The
             // new value true is dropped and the cached flag stays false; the flag changes only
             // together with the program.
             t.UseProgram(0, true);
             EXPECT_FALSE(t.Cache().programUsesTessellation);
         },
         {}},
        {"deleting names 0 and 0xFFFFFFFF", none,
         [](FunctionTableGLES& t) {
             // The delete functions take the name by reference and overwrite it, so variables are
             // needed here. Neither 0 nor the invalid name denotes an object, hence no GL call,
             // yet a shader name of 0 still comes back as kInvalidNameGLES.
             uint32_t a = 0, b = kInvalidNameGLES, c = 0, d = kInvalidNameGLES;
             t.DeleteProgram(a);
             t.DeleteProgram(b);
             t.DeleteShader(c);
             t.DeleteShader(d);
             EXPECT_EQ(b, kInvalidNameGLES);
             EXPECT_EQ(c, kInvalidNameGLES);
         },
         {}},
        {"binding the bound vertex array", [](FunctionTableGLES& t) { t.BindVertexArray(0); },
         [](FunctionTableGLES& t) { t.BindVertexArray(0); }, {}},
        {"an unknown cached name never matches", [](FunctionTableGLES& t) { t.Cache().buffers[1] = kInvalidNameGLES; },
         [](FunctionTableGLES& t) { t.BindBufferTarget(1, kInvalidNameGLES); },
         {Call("glBindBuffer", GL_ARRAY_BUFFER, kInvalidNameGLES)}},
        {"texture on a unit", none, [](FunctionTableGLES& t) { t.BindTextureOnUnit(3, 0, 2); },
         {Call("glActiveTexture", (GLenum)(GL_TEXTURE0 + 3))}},
    };

    // The order inside the loop matters. The reset runs before the shim exists, so its many calls
    // are not recorded; the setup is recorded and then cleared; only the action's calls remain to
    // compare. Without the reset, state from one row, such as an enabled depth test, would hide
    // calls in the next.
    for (const CallCase& c : cases)
    {
        // Adds the row's name to any failure message, since all rows fail at the same source line.
        // The comparison is non-fatal, so the remaining rows still run.
        SCOPED_TRACE(c.what);
        T().ResetState();
        RecordingShim shim(T());
        c.setup(T());
        shim.Clear();
        c.action(T());
        EXPECT_EQ(shim.Calls(), c.expected);
    }
}

// Sets the cached flag directly, so no tessellation program has to be built. Topology 0 is drawn
// as GL_TRIANGLES otherwise; with the flag on it must become GL_PATCHES.
TEST_F(GlesStateCacheCalls, TessellationDrawsPatchesAndBaseVertexLogsOnce)
{
    RecordingShim shim(T());
    T().Cache().programUsesTessellation = true;
    T().DrawArrays(0, 0, 3, 1);
    EXPECT_EQ(shim.Calls(), std::vector<std::string>{Call("glDrawArrays", GL_PATCHES, 0, 3)});
    // Switched off again so that the indexed draws below are refused for their base vertex alone.
    T().Cache().programUsesTessellation = false;

    objects_test::LogCapture log;
    // Base vertex 10 without support draws nothing both times, but only the first refusal may
    // write to the log. Otherwise a scene would repeat the message on every draw.
    T().DrawIndexed(0, 0, 3, 10, 1);
    T().DrawIndexed(0, 0, 3, 10, 1);
    EXPECT_EQ(log.Count("base vertex"), 1u);
}

// SetUp has already reset this table, so the cache matches the wanted state before the second
// reset begins. The full set of calls must still go out: a reset may not trust the cache, since it
// is what makes cache and GL agree.
TEST_F(GlesStateCacheCalls, ResetTurnsTheCacheOnWithUnitZeroActive)
{
    RecordingShim shim(T());
    T().ResetState();
    EXPECT_TRUE(T().Cache().on);
    EXPECT_EQ(T().Cache().activeUnit, 0u);
    // Every GL call of the reset went out: units from the highest down, unit 0 last.
    const std::vector<std::string>& calls = shim.Calls();
    // Looks for the activation of unit 15 and of unit 0 in the recorded list. Ending on unit 0 is
    // what makes the cached activeUnit of 0 true for GL as well.
    auto first = std::find(calls.begin(), calls.end(), Call("glActiveTexture", (GLenum)(GL_TEXTURE0 + 15)));
    auto last = std::find(calls.begin(), calls.end(), Call("glActiveTexture", (GLenum)GL_TEXTURE0));
    ASSERT_NE(first, calls.end());
    ASSERT_NE(last, calls.end());
    EXPECT_LT(first, last);
    // One sampler unbind for each of the units 15 to 0.
    EXPECT_EQ(shim.Count("glBindSampler"), 16u);
    EXPECT_EQ(shim.Count("glBindBufferBase"), 12u);
    EXPECT_EQ(shim.Count("glDisableVertexAttribArray"), 11u);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), Call("glDisable", GL_DEPTH_TEST)), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), Call("glUseProgram", 0u)), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), Call("glBindFramebuffer", GL_DRAW_FRAMEBUFFER, 0u)), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), Call("glBindFramebuffer", GL_READ_FRAMEBUFFER, 0u)), 1);
    // The GL state the reset sets is really there.
    GLint value = 0;
    // Asks GL itself instead of the cache. A new context starts with GL_LESS, GL_CCW and culling
    // off, so these three answers can't be defaults that were left alone.
    T().glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_NEVER);
    T().glGetIntegerv(GL_FRONT_FACE, &value);
    EXPECT_EQ(value, GL_CW);
    EXPECT_EQ(T().glIsEnabled(GL_CULL_FACE), GL_TRUE);
}

// Walks through the failure reports of CheckShader and CheckProgram. Two channels are watched: the
// console hook collects the printed source and info log lines, and LogCapture counts the reported
// messages.
TEST_F(GlesStateCacheCalls, ShaderAndProgramDiagnostics)
{
    std::vector<std::string> console;
    g_ShaderConsole = &console;
    objects_test::LogCapture log;
    SetConsoleHook(&CaptureShaderConsole);

    // A 3,000-character source line prints as lines of 1,023, 1,023 and 954 characters.
    const std::string longLine(3000, 'x');
    // Stage 0 is the vertex shader. The text is one line of 3,000 characters that isn't GLSL, so
    // it fails to compile and exercises the line splitting too. CheckShader then replaces the
    // caller's name with kInvalidNameGLES.
    uint32_t shader = T().CreateShader(0, longLine.c_str());
    EXPECT_FALSE(T().CheckShader(shader));
    EXPECT_EQ(shader, kInvalidNameGLES);
    ASSERT_GE(console.size(), 6u);
    EXPECT_EQ(console[0], "-------- Shader compilation failed\n");
    EXPECT_EQ(console[1], std::string(1023, 'x') + "\n");
    EXPECT_EQ(console[2], std::string(1023, 'x') + "\n");
    EXPECT_EQ(console[3], std::string(954, 'x') + "\n");
    EXPECT_EQ(console[4], "-------- failed compiling:\n");
    EXPECT_EQ(console[5], "vertex shader\n");

    {
        // An info log without a source prints only the info log line.
        RecordingShim shim(T());
        // Saved after the shim is in place, so the pointer kept is the one the table held at that
        // moment. Saving it after the next line would make the fake forward to itself without end.
        g_RealGetShaderiv = T().glGetShaderiv;
        T().glGetShaderiv = &FakeGetShaderiv;
        // A source length of 0 makes CheckShader believe there is no source to print, although the
        // shader has one. The dashed header and footer must then be absent as well.
        g_ShaderivOverrides = {{GL_SHADER_SOURCE_LENGTH, 0}};
        console.clear();
        shader = T().CreateShader(4, "not glsl");
        EXPECT_FALSE(T().CheckShader(shader));
        ASSERT_EQ(console.size(), 1u);
        EXPECT_NE(console[0].find("\n"), std::string::npos);
        EXPECT_EQ(console[0].find("--------"), std::string::npos);

        // No info log: nothing printed, the report, the shader deleted.
        g_ShaderivOverrides = {{GL_INFO_LOG_LENGTH, 0}};
        console.clear();
        shader = T().CreateShader(4, "not glsl");
        // CheckShader overwrites `shader`, so the name is copied first to compare with the
        // argument of glDeleteShader.
        const uint32_t name = shader;
        shim.Clear();
        EXPECT_FALSE(T().CheckShader(shader));
        // Only the report itself reaches the console.
        for (const std::string& line : console)
            EXPECT_EQ(line.find("--------"), std::string::npos) << line;
        EXPECT_EQ(log.CountExact("GLSL compilation failed, no infolog provided"), 1u);
        EXPECT_EQ(shim.Count("glDeleteShader"), 1u);
        EXPECT_EQ(shim.Calls().back(), Call("glDeleteShader", name));
        // From here the fake passes every query on.
        g_ShaderivOverrides.clear();
    }

    // A failed link of the bound program unbinds it, so the next use of that name reaches GL.
    uint32_t program = T().CreateProgram();
    const uint32_t programName = program;
    T().UseProgram(program, false);
    T().LinkProgram(program);
    {
        // Created after the link, so the list holds only what CheckProgram does. It must unbind
        // first and delete last: GL keeps a program that is still in use alive after
        // glDeleteProgram.
        RecordingShim shim(T());
        EXPECT_FALSE(T().CheckProgram(program));
        EXPECT_EQ(program, kInvalidNameGLES);
        EXPECT_EQ(T().Cache().program, 0u);
        EXPECT_EQ(std::count(shim.Calls().begin(), shim.Calls().end(), Call("glUseProgram", 0u)), 1);
        EXPECT_EQ(shim.Calls().back(), Call("glDeleteProgram", programName));
        EXPECT_EQ(log.Count("-------- GLSL link"), 1u);
        shim.Clear();
        // The name belongs to a deleted program; what counts is that the call goes out. If the
        // cache still held the name, a new program that GL gave the same number would never be
        // bound.
        T().UseProgram(programName, false);
        EXPECT_EQ(shim.Calls(), std::vector<std::string>{Call("glUseProgram", programName)});
        T().UseProgram(0, false);
    }

    SetConsoleHook(nullptr);
    g_ShaderConsole = nullptr;
}

// Follows a program from compiling to deletion. The shim starts after the shaders are checked, so
// the first list holds only the creation and the attachments.
TEST_F(GlesStateCacheCalls, ProgramBuildAndBind)
{
    const char* vs = "#version 300 es\nin vec4 p; void main() { gl_Position = p; }\n";
    const char* fs = "#version 300 es\nprecision mediump float; out vec4 c; void main() { c = vec4(1.0); }\n";
    uint32_t v = T().CreateShader(0, vs);
    uint32_t f = T().CreateShader(4, fs);
    ASSERT_TRUE(T().CheckShader(v));
    ASSERT_TRUE(T().CheckShader(f));
    RecordingShim shim(T());
    // A 0 stands for a stage that is not used and must not lead to an attach call, so five stage
    // arguments give two attachments.
    uint32_t program = T().CreateProgramWithShaders(v, 0, 0, 0, f);
    EXPECT_EQ(shim.Calls(), (std::vector<std::string>{Call("glCreateProgram"), Call("glAttachShader", program, v),
                                                       Call("glAttachShader", program, f)}));
    T().LinkProgram(program);
    ASSERT_TRUE(T().CheckProgram(program));
    // A linked program keeps its own executable, so the shader objects are no longer needed for
    // drawing.
    T().DeleteShader(v);
    T().DeleteShader(f);

    DeviceStateGLES state;
    shim.Clear();
    // Two binds of the same program give one glUseProgram. The comparison after them uses the
    // whole mask on both sides, so every one of the dirty bits must be set, not just one.
    T().BindProgram(state, program, false, 3);
    T().BindProgram(state, program, false, 3);
    EXPECT_EQ(shim.Calls(), std::vector<std::string>{Call("glUseProgram", program)});
    EXPECT_EQ(state.flags & kDeviceStateProgramDirtyBits, kDeviceStateProgramDirtyBits);

    // With the rebind workaround the second bind goes through program 0.
    T().GetCaps().rebindProgramOnEveryUse = true;
    shim.Clear();
    T().BindProgram(state, program, false, 3);
    EXPECT_EQ(shim.Calls(), (std::vector<std::string>{Call("glUseProgram", 0u), Call("glUseProgram", program)}));
    T().GetCaps().rebindProgramOnEveryUse = false;
    // Deleting the bound program must also set the cached name to 0, because GL may hand the freed
    // number to the next program and its first bind would then be skipped.
    T().DeleteProgram(program);
    EXPECT_EQ(T().Cache().program, 0u);
}

// Works on tables and pure functions and creates no context, so it makes no GL call.
TEST(GlesTranslation, TablesAndBounds)
{
    GraphicsCapsGLES caps;
    TranslationTablesGLES tables;
    // The same tables object is built twice, and the second build must replace the entries of the
    // first. Half floats have a different enum in the ES 2.0 extension than in ES 3.0, and ES 2.0
    // has a single framebuffer target where ES 3.0 separates reading from drawing.
    tables.Build(caps, kContextLevelES20);
    EXPECT_EQ(tables.VertexFormat(1), (uint32_t)GL_HALF_FLOAT_OES);
    EXPECT_EQ(tables.framebufferTargets[0], (uint32_t)GL_FRAMEBUFFER);
    EXPECT_EQ(tables.TextureTarget(3), kMarkerGLES);
    tables.Build(FullCapsES3(), kContextLevelES30);
    EXPECT_EQ(tables.VertexFormat(1), (uint32_t)GL_HALF_FLOAT);
    EXPECT_EQ(tables.framebufferTargets[1], (uint32_t)GL_READ_FRAMEBUFFER);
    EXPECT_EQ(tables.VertexFormat(5), kMarkerGLES);
    EXPECT_EQ(tables.BufferTarget(-1), kMarkerGLES);

    // Codes outside a table answer the marker.
    EXPECT_EQ(TranslateCompareFunc(9), kMarkerGLES);
    EXPECT_EQ(TranslateCompareFunc(-1), kMarkerGLES);
    EXPECT_EQ(TranslateCompareFunc(0), (uint32_t)GL_ALWAYS);
    EXPECT_EQ(TranslateStencilOp(8), kMarkerGLES);
    EXPECT_EQ(TranslateBlendFactor(11), kMarkerGLES);
    // Blend operation codes have a gap: 5 is refused, while 21 to 35 are the fifteen advanced
    // equations from multiply to HSL luminosity, and 36 is past the end. A check against the
    // highest code alone would let the gap through.
    EXPECT_EQ(TranslateBlendOp(5), kMarkerGLES);
    EXPECT_EQ(TranslateBlendOp(21), (uint32_t)GL_MULTIPLY_KHR);
    EXPECT_EQ(TranslateBlendOp(35), (uint32_t)GL_HSL_LUMINOSITY_KHR);
    EXPECT_EQ(TranslateBlendOp(36), kMarkerGLES);
    // Code 2 is a hole inside the range: 1 is the triangle strip and 3 is lines.
    EXPECT_EQ(TranslateTopology(2), kMarkerGLES);
    EXPECT_EQ(TranslateTopology(6), kMarkerGLES);
    EXPECT_EQ(TranslateMemoryBarrier(12), 0x2000u);
    EXPECT_EQ(TranslateMemoryBarrier(13), kMarkerGLES);
    EXPECT_EQ(TranslateReadBuffer(10), (uint32_t)GL_COLOR_ATTACHMENT7);

    // Blend extension marker.
    BlendDescGLES desc;
    // The marker is a set of bits. Operation 3 in ops[0] gives 1, adding operation 22 in ops[1]
    // gives 1 | 2 = 3, and putting ops[0] back to 0 leaves 2, so each contribution stands on its
    // own.
    desc.ops[0] = 3;
    EXPECT_EQ(TranslateBlendState(desc).extensionMarker, 1);
    desc.ops[1] = 22;
    EXPECT_EQ(TranslateBlendState(desc).extensionMarker, 3);
    desc.ops[0] = 0;
    EXPECT_EQ(TranslateBlendState(desc).extensionMarker, 2);

    // Shader stages and the device's numbering.
    EXPECT_EQ(StageOfShaderType(GL_FRAGMENT_SHADER), 4u);
    EXPECT_EQ(StageOfShaderType(0x1234), kMarkerGLES);
    EXPECT_STREQ(StageName(3), "geometry evaluation shader");
    // The device numbers its program types differently from the stages used here: type 2 is stage
    // 4 (fragment) and type 4 is stage 1. An unknown type answers -1, not the marker, so callers
    // have to test for a negative value.
    EXPECT_EQ(StageFromDeviceProgramType(2), 4);
    EXPECT_EQ(StageFromDeviceProgramType(4), 1);
    EXPECT_EQ(StageFromDeviceProgramType(0), -1);
}

TEST_F(GlesStateCacheCalls, DeviceClearAndDeviceStateReset)
{
    // Fills the fields with values a reset can't leave behind, so each check below shows that the
    // reset wrote them. Textures go to kInvalidNameGLES instead of 0, because 0 is a name that can
    // really be bound.
    DeviceStateGLES state;
    state.units[3].texture = 9;
    state.unitsInUse = 4;
    state.flags = 0x7;
    ResetDeviceTextureState(T(), state);
    EXPECT_EQ(state.units[3].texture, kInvalidNameGLES);
    EXPECT_EQ(state.units[3].samplerKind, 4);
    EXPECT_EQ(state.unitsInUse, 0);
    EXPECT_EQ(state.flags, 0u);
    EXPECT_EQ(state.currentDepthState, state.defaultDepthState);
    EXPECT_EQ(state.defaultBlend.factors[0], (uint16_t)GL_ONE);
    EXPECT_EQ(state.defaultBlend.factors[1], (uint16_t)GL_ZERO);
    EXPECT_EQ(state.defaultStencil.front[0], (uint16_t)GL_ALWAYS);
    EXPECT_EQ(state.defaultStencil.writeMask, 255);

    RecordingShim shim(T());
    const float color[4] = {1, 0, 0, 1};
    // glClear obeys the write masks, so the colour, depth and stencil masks are opened before the
    // clear. Otherwise a mask left by an earlier draw would keep part of the buffers unchanged.
    DeviceClear(T(), state, true, true, true, color, 3, 1.0f);
    EXPECT_EQ(shim.Calls(),
              (std::vector<std::string>{Call("glColorMask", 1, 1, 1, 1), Call("glDepthMask", 1),
                                        Call("glStencilMask", 255u), Call("glClearColor", 1.0f, 0.0f, 0.0f, 1.0f),
                                        Call("glClearDepthf", 1.0f), Call("glClearStencil", 3),
                                        Call("glClear", (GLbitfield)(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT |
                                                                     GL_STENCIL_BUFFER_BIT))}));
    // Coverage sampling adds the coverage bit to a colour clear.
    T().GetCaps().hasCoverageSample = true;
    shim.Clear();
    DeviceClear(T(), state, true, false, false, color, 0, 1.0f);
    EXPECT_EQ(shim.Calls().back(), Call("glClear", (GLbitfield)(GL_COLOR_BUFFER_BIT | 0x8000)));
    T().GetCaps().hasCoverageSample = false;
    // glClear with a bit it doesn't know raises GL_INVALID_VALUE. Reading the error removes it, so
    // it isn't blamed on a later call.
    T().glGetError(); // the coverage bit is unknown to this driver
}

// Builds its own context instead of using the fixture because the workaround has to be in the caps
// when the context is created: that is when the table's glBindBuffer is replaced by a wrapper.
TEST(GlesArrayBufferWorkaround, ElementBindsRebindTheRememberedArrayBuffer)
{
    GraphicsCapsGLES caps = FullCapsES3();
    caps.rebindArrayBufferAfterElementBuffer = true;
    GlesTestContext gl(gles::kAPIOpenGLES3, kContextLevelES30, caps);
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    FunctionTableGLES& t = gl.Table();
    // The entry point as the loader returns it. The table must hold something else, the wrapper,
    // and the wrapper must reach this function through s_RealBindBuffer.
    void* real = LoadGLFunction("glBindBuffer");
    EXPECT_NE((void*)t.glBindBuffer, real);
    EXPECT_EQ((void*)FunctionTableGLES::s_RealBindBuffer, real);
    t.ResetState();
    EXPECT_EQ(FunctionTableGLES::s_RememberedArrayBuffer, 0u);
    GLuint buffers[2] = {};
    t.glGenBuffers(2, buffers);
    // Called through the raw pointer, without the state cache, so the wrapper alone has to notice
    // and remember the array buffer.
    t.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    EXPECT_EQ(FunctionTableGLES::s_RememberedArrayBuffer, buffers[0]);
    t.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    GLint bound = 0;
    // Asks GL for the binding after the element buffer was bound; the array buffer must still be
    // the first one.
    t.glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ((GLuint)bound, buffers[0]);
    // Reset before the buffers are deleted, so the static field goes back to 0 and doesn't keep
    // the name of a deleted buffer that a later element bind would bind again.
    t.ResetState();
    EXPECT_EQ(FunctionTableGLES::s_RememberedArrayBuffer, 0u);
    t.glDeleteBuffers(2, buffers);
}
