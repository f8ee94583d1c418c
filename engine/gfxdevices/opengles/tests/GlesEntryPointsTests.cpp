// Entry points by level, extension tests, the error check and the renderer suffix, on the software driver.
// Each environment setting runs in a child process of its own.
#include "engine/core/utilities/CommandLine.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfxdevices/opengles/FunctionTableGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesTestSupport.h"
#include "engine/gfxdevices/opengles/tests/RecordingShimGLES.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "platform/gles/EAGL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <string>
#include <vector>

using namespace gles_test;

namespace
{
// Suffixed names the table may ask for; each must stay null unless the context lists its extension.
const char* const kSuffixedNames[] = {
    "glBufferStorageEXT",       "glRenderbufferStorageMultisampleEXT", "glFramebufferTexture2DMultisampleIMG",
    "glRenderbufferStorageMultisampleAPPLE", "glRenderbufferStorageMultisampleNV", "glDebugMessageControlKHR",
    "glDebugMessageControlARB", "glPushGroupMarkerEXT", "glLabelObjectEXT", "glQueryCounterEXT",
    "glQueryCounterNV",         "glTexImage3DOES",   "glBindVertexArrayOES", "glDrawBuffersNV",
    "glDiscardFramebufferEXT",  "glMapBufferOES",    "glCopyImageSubDataOES", "glPatchParameteriOES",
    "glDrawElementsBaseVertexOES", "glTexPageCommitmentARB", "glTexStorage2DEXT", "glBlendBarrierNV",
};

// Shared by the ES 3.0, ES 2.0 and no-extensions cases. It needs a current context, since the name
// lookup and the extension test both ask it. An ASSERT in here leaves only this helper; the
// calling case goes on.
void ExpectCoreAndUnknownNames(FunctionTableGLES& table)
{
    EXPECT_NE(table.glActiveTexture, nullptr);
    EXPECT_NE(table.glGetString, nullptr);
    EXPECT_NE(table.glDrawElements, nullptr);
    EXPECT_NE(table.glIsEnabled, nullptr);
    EXPECT_NE(table.glGetError, nullptr);
    // Names no driver has stay null even though EGL's own lookup answers for them.
    EXPECT_EQ(LoadGLFunction("glFooBarNonexistent"), nullptr);
    EXPECT_EQ(LoadGLFunction("glFooBarNonexistentEXT"), nullptr);
    for (const char* name : kSuffixedNames)
    {
        const char* extension = gles::ExtensionOfEntryPoint(name);
        ASSERT_NE(extension, nullptr) << name;
        // Names whose extension is listed are passed over without a check, so the loop holds
        // whatever list the driver has.
        if (!gles::CurrentContextHasExtension(extension))
        {
            EXPECT_EQ(LoadGLFunction(name), nullptr) << name << " of unlisted " << extension;
        }
    }
    // The multisample storage slot keeps the core entry unless the EXT path is listed.
    const bool extPath = gles::CurrentContextHasExtension("GL_EXT_multisampled_render_to_texture");
    // The slot is compared with a lookup by name made now, so a slot filled from the wrong one of
    // the two names shows up as a different pointer.
    EXPECT_EQ((void*)table.glRenderbufferStorageMultisample,
              LoadGLFunction(extPath ? "glRenderbufferStorageMultisampleEXT" : "glRenderbufferStorageMultisample"));
}

// Cuts the extension string at its spaces. Empty pieces are dropped, so the leading space does no
// harm: " GL_A GL_B" gives an empty piece at 0, then GL_A from 1 to 5 and GL_B from 6 to 10.
std::vector<std::string> DriverExtensions(FunctionTableGLES& table)
{
    std::vector<std::string> out;
    const std::string all = table.GetExtensionsString();
    size_t start = 0;
    while (start < all.size())
    {
        size_t end = all.find(' ', start);
        // The last name has no space behind it. Without this step npos + 1 would wrap to 0 and the
        // loop would start over without end.
        if (end == std::string::npos)
            end = all.size();
        if (end > start)
            out.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return out;
}
} // namespace

// Runs in the child that the ES30 test below starts with Mesa's version pinned to 3.0; the exact
// major and minor checks depend on that setting.
GLES_CHILD_CASE(EntryPointsES30)
{
    GlesTestContext gl(gles::kAPIOpenGLES3, kContextLevelES30);
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    FunctionTableGLES& table = gl.Table();
    ExpectCoreAndUnknownNames(table);
    EXPECT_NE(table.glGetStringi, nullptr);
    EXPECT_NE(table.glBlitFramebuffer, nullptr);
    EXPECT_NE(table.glTexStorage2D, nullptr);
    EXPECT_EQ(table.GetInteger(GL_MAJOR_VERSION), 3);
    EXPECT_EQ(table.GetInteger(GL_MINOR_VERSION), 0);

    // Off ES20 the list comes from glGetStringi, begins with a space, and every entry tests true.
    const std::string all = table.GetExtensionsString();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[0], ' ');
    const std::vector<std::string> extensions = DriverExtensions(table);
    // Must hold before the prefix check further down reads the first entry.
    ASSERT_FALSE(extensions.empty());
    for (const std::string& ext : extensions)
        EXPECT_TRUE(table.HasExtension(ext.c_str())) << ext;
    EXPECT_FALSE(table.HasExtension("GL_TORVO_not_an_extension"));
    // A prefix of a listed name is not listed.
    EXPECT_FALSE(table.HasExtension(extensions[0].substr(0, extensions[0].size() - 1).c_str()));

    // The extension slots follow the list: KHR debug fills the debug group on ES levels.
    EXPECT_EQ(table.glDebugMessageControl != nullptr, gles::CurrentContextHasExtension("GL_KHR_debug"));
    // Either of the two extensions is enough to fill this one slot.
    EXPECT_EQ(table.glBlendBarrier != nullptr,
              gles::CurrentContextHasExtension("GL_KHR_blend_equation_advanced") ||
                  gles::CurrentContextHasExtension("GL_NV_blend_equation_advanced"));

    // Every test asks the driver again.
    RecordingShim shim(table);
    table.HasExtension("GL_KHR_debug");
    table.HasExtension("GL_KHR_debug");
    // Two tests make two integer queries; a list kept from the first test would leave the count
    // lower. glGetString stays at zero because the names come through glGetStringi at this level.
    EXPECT_EQ(shim.Count("glGetIntegerv"), 2u);
    EXPECT_EQ(shim.Count("glGetString"), 0u);
}

GLES_CHILD_CASE(EntryPointsES20)
{
    GlesTestContext gl(gles::kAPIOpenGLES2, kContextLevelES20);
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    FunctionTableGLES& table = gl.Table();
    ExpectCoreAndUnknownNames(table);
    // ES 2.0 does not define this query, so a driver may either answer it or raise an error; both
    // pass. The error is fetched only when the answer is below 2, and fetching it also takes it
    // off the driver's queue.
    EXPECT_EQ(table.GetInteger(GL_MAJOR_VERSION) >= 2 || table.glGetError() != GL_NO_ERROR, true);

    // On ES20 the test reads the one string; an entry counts only as a whole entry, at any occurrence.
    RecordingShim shim(table);
    struct Case
    {
        std::vector<std::string> list;
        const char* name;
        bool expected;
    };
    // The first case finds the name at the front of a longer one and must search on to the second
    // entry. In GL_XGL_OES_foo the name sits at offset 4 with no space before it, so a check of
    // its end alone would wrongly accept it.
    const Case cases[] = {
        {{"GL_OES_foo_bar", "GL_OES_foo"}, "GL_OES_foo", true},
        {{"GL_OES_foo_bar"}, "GL_OES_foo", false},
        {{"GL_OES_foo"}, "GL_OES_foo", true},
        {{"GL_XGL_OES_foo"}, "GL_OES_foo", false},
        {{"GL_A", "GL_OES_foo", "GL_B"}, "GL_OES_foo", true},
        {{}, "GL_OES_foo", false},
    };
    for (const Case& c : cases)
    {
        shim.FakeExtensions(c.list);
        // The counts start again for each case, so the single glGetString below belongs to this
        // one test.
        shim.Clear();
        EXPECT_EQ(table.HasExtension(c.name), c.expected) << c.list.size();
        EXPECT_EQ(shim.Count("glGetString"), 1u);
        EXPECT_EQ(shim.Count("glGetStringi"), 0u);
    }
    // The ES 2.0 string is handed back as the driver gives it, without the leading space that the
    // glGetStringi path puts in front.
    shim.FakeExtensions({"GL_A", "GL_B"});
    EXPECT_EQ(table.GetExtensionsString(), "GL_A GL_B");
}

GLES_CHILD_CASE(NoExtensions)
{
    static const char* const argv[] = {"engine_e2e_tests", "-no-extensions"};
    // The option is set before the context is made, so it is in force for everything that follows.
    // The count of 2 includes the program name.
    InitCommandLine(2, argv);
    GlesTestContext gl(gles::kAPIOpenGLES3, kContextLevelES31AEP);
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    FunctionTableGLES& table = gl.Table();
    ExpectCoreAndUnknownNames(table);
    // Every extension test is false, so no extension-gated slot is filled.
    const char* listed[] = {"GL_KHR_blend_equation_advanced", "GL_EXT_texture_storage", "GL_KHR_debug",
                            "GL_OES_texture_3D"};
    for (const char* ext : listed)
        EXPECT_FALSE(table.HasExtension(ext)) << ext;
    EXPECT_EQ(table.glBlendBarrier, nullptr);
    EXPECT_EQ(table.glTexPageCommitment, nullptr);
    // ES has no core glMapBuffer, only glMapBufferRange, so on an ES level this slot can come from
    // an extension alone.
    EXPECT_EQ(table.glMapBuffer, nullptr);
    // Core names of step 1 still resolve.
    EXPECT_NE(table.glTexStorage2D, nullptr);
    EXPECT_NE(table.glDrawElementsBaseVertex, nullptr);
    // This option leaves the suffix as it is; the "(no extensions)" text belongs to
    // -force-clamped, tested below.
    EXPECT_STREQ(RendererSuffix(kContextLevelES30), " <OpenGL ES 3.0>");
}

GLES_CHILD_CASE(KhrDebugRemoved)
{
    GlesTestContext gl(gles::kAPIOpenGLES3, kContextLevelES30);
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    FunctionTableGLES& table = gl.Table();
    // Shows that the override from the parent took effect; otherwise the empty slots below would
    // prove nothing about the removal.
    EXPECT_FALSE(table.HasExtension("GL_KHR_debug"));
    // The KHR names are not listed, so they do not resolve and the debug group stays empty on ES levels.
    EXPECT_EQ(LoadGLFunction("glDebugMessageControlKHR"), nullptr);
    EXPECT_EQ(table.glDebugMessageControl, nullptr);
    EXPECT_EQ(table.glPushDebugGroup, nullptr);
}

// Makes no context: the suffix follows from the level and the command line. Of the three levels
// tried, only the ES one changes its text under the option.
GLES_CHILD_CASE(ForceClamped)
{
    static const char* const argv[] = {"engine_e2e_tests", "-force-clamped"};
    InitCommandLine(2, argv);
    EXPECT_STREQ(RendererSuffix(kContextLevelES30), " <OpenGL ES 3.0 (no extensions)>");
    EXPECT_STREQ(RendererSuffix(kContextLevelGL21), " <OpenGL 2.1 (deprecated)>");
    EXPECT_STREQ(RendererSuffix(kContextLevelNone), " <OpenGL>");
}

TEST(GlesEntryPointsByLevel, ES30)
{
    // The case name is passed as a string, so it must match the GLES_CHILD_CASE above letter for
    // letter; the compiler cannot check it.
    EXPECT_EQ(RunChildCase("EntryPointsES30", {"MESA_GLES_VERSION_OVERRIDE=3.0"}), 0);
}

TEST(GlesEntryPointsByLevel, ES20)
{
    EXPECT_EQ(RunChildCase("EntryPointsES20", {"MESA_GLES_VERSION_OVERRIDE=2.0"}), 0);
}

TEST(GlesEntryPointsByLevel, NoExtensionsOption)
{
    // Needs no environment setting, because the child sets its own command line.
    EXPECT_EQ(RunChildCase("NoExtensions", {}), 0);
}

TEST(GlesEntryPointsByLevel, RemovedExtensionLeavesItsSlotsEmpty)
{
    // The minus sign tells Mesa to take the extension off its list.
    EXPECT_EQ(RunChildCase("KhrDebugRemoved", {"MESA_EXTENSION_OVERRIDE=-GL_KHR_debug"}), 0);
}

TEST(GlesEntryPointsByLevel, RendererSuffix)
{
    EXPECT_STREQ(RendererSuffix(kContextLevelGL21), " <OpenGL 2.1 (deprecated)>");
    EXPECT_STREQ(RendererSuffix(kContextLevelES31AEP), " <OpenGL ES 3.1 AEP>");
    EXPECT_STREQ(RendererSuffix(kContextLevelNone), " <OpenGL>");
    // 99 is no known level and gets the same plain text as the level None.
    EXPECT_STREQ(RendererSuffix(99), " <OpenGL>");
    // The option goes into the process-wide command line, so it is tried in a child and cannot
    // change the suffixes other tests see.
    EXPECT_EQ(RunChildCase("ForceClamped", {}), 0);
}

TEST(GlesEntryPointsByLevel, RequestedLevelOfApiCode)
{
    struct Case
    {
        int32_t code, shell;
        ContextLevelGLES level;
    };
    // With code 11 the second number decides: 2 gives ES 2.0, 3 gives ES 3.0, and 1, 5 and 7 all
    // give ES 3.1 AEP, so a value below 2 also ends at the top level. Code 4 gives None even with
    // a 3 beside it.
    const Case cases[] = {
        {8, 0, kContextLevelES20},     {11, 2, kContextLevelES20},    {11, 3, kContextLevelES30},
        {11, 5, kContextLevelES31AEP}, {11, 7, kContextLevelES31AEP}, {11, 1, kContextLevelES31AEP},
        {17, 0, kContextLevelGL45},    {4, 3, kContextLevelNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RequestedContextLevel(c.code, c.shell), c.level) << c.code << " " << c.shell;
    // Level 5 is in no group.
    EXPECT_FALSE(IsLevelES(kContextLevelGL21));
    EXPECT_FALSE(IsLevelES3(kContextLevelGL21));
    EXPECT_FALSE(IsLevelDesktopCore(kContextLevelGL21));
}

namespace
{
// The console hook is a plain function and cannot capture a local, so it finds the test's vector
// through this pointer; null means nothing is collected.
std::vector<std::string>* g_ConsoleLines = nullptr;
bool CaptureConsole(LogType, const char* format, va_list args)
{
    if (g_ConsoleLines == nullptr)
        return true;
    char buffer[512];
    va_list copy;
    // vsnprintf uses up the list it reads, so it gets a copy and the caller's own list stays
    // usable. Text beyond 511 characters is cut off.
    va_copy(copy, args);
    vsnprintf(buffer, sizeof(buffer), format, copy);
    va_end(copy);
    g_ConsoleLines->push_back(buffer);
    return false;
}
} // namespace

TEST(GlesErrorCap, TwelveErrorsGiveElevenReportsAndTheCapLine)
{
    GlesTestContext gl(gles::kAPIOpenGLES3, kContextLevelES30);
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    FunctionTableGLES& table = gl.Table();
    RecordingShim shim(table);
    // The first eight differ, one for each message text, with 0x1234 as a code GL does not define.
    // The eleventh and twelfth differ too, so the second check can tell which one was left in the
    // queue.
    const GLenum errors[] = {GL_INVALID_ENUM,      GL_INVALID_VALUE,   GL_INVALID_OPERATION,
                             GL_STACK_OVERFLOW,    GL_STACK_UNDERFLOW, GL_OUT_OF_MEMORY,
                             GL_INVALID_FRAMEBUFFER_OPERATION, 0x1234, GL_INVALID_ENUM,
                             GL_INVALID_ENUM,      GL_INVALID_VALUE,   GL_OUT_OF_MEMORY};
    for (GLenum e : errors)
        shim.QueueError(e);

    std::vector<std::string> console;
    g_ConsoleLines = &console;
    {
        objects_test::LogCapture log;
        SetConsoleHook(&CaptureConsole); // after the capture's own quiet hook
        // The count passes 10 at the eleventh error, which is still reported; then the cap line is
        // printed and the loop stops. The file name and line number do not appear in the message
        // text.
        table.CheckErrors("Draw", "Device.cpp", 42);
        ASSERT_EQ(log.Entries().size(), 11u);
        const char* expected[] = {
            "Draw: GL_INVALID_ENUM: enum argument out of range",
            "Draw: GL_INVALID_VALUE: Numeric argument out of range",
            "Draw: GL_INVALID_OPERATION: Operation illegal in current state",
            "Draw: GL_STACK_OVERFLOW_KHR: OpenGL stack overflow",
            "Draw: GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow",
            "Draw: GL_OUT_OF_MEMORY: Not enough memory left to execute command",
            "Draw: GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command",
            "Draw: Unknown error",
        };
        // Only the eight distinct texts are compared; the three repeats after them are covered by
        // the entry count and the mode check.
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(log.Entries()[i].message, expected[i]);
        for (const auto& entry : log.Entries())
            EXPECT_EQ(entry.mode, kLogModeAssert);
        // The cap line goes to the console and is not among the eleven log entries, which is why
        // the console is captured as well.
        EXPECT_EQ(std::count(console.begin(), console.end(),
                             std::string("GLES: error count exceeds 10, stop reporting errors\n")),
                  1);
    }
    {
        // The twelfth stayed queued for the next check, which reports it alone (no context text).
        objects_test::LogCapture log;
        // Set again because the new capture has put its own hook in place.
        SetConsoleHook(&CaptureConsole);
        // Drops the lines of the first check; its cap line would otherwise fail the search below.
        console.clear();
        // Each call counts from zero, so the one error left is reported without a cap line. A null
        // context also drops the "Draw: " prefix.
        table.CheckErrors(nullptr, "", 0);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "GL_OUT_OF_MEMORY: Not enough memory left to execute command");
        for (const std::string& line : console)
            EXPECT_EQ(line.find("error count exceeds"), std::string::npos) << line;
    }
    g_ConsoleLines = nullptr;
}
