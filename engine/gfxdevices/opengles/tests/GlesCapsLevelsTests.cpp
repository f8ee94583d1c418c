// Capability detection of the OpenGL ES device per context level: the real driver through the device
// factory (shell API numbers 5 to 2), a 3.0 driver, desktop drivers and GPUs faked through the recording
// shim, and "-force-clamped".
#include "engine/core/utilities/CommandLine.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfxdevices/opengles/CapsGLES.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesSceneSupport.h"
#include "engine/gfxdevices/opengles/tests/GlesTestSupport.h"
#include "engine/gfxdevices/opengles/tests/RecordingShimGLES.h"
#include "platform/gles/EAGL.h"

#include <gtest/gtest.h>

#include <memory>

using namespace gles_test;

namespace
{
// What a row expects of the detection; -1 leaves a number unchecked.
struct CapsExpectation
{
    // The level that detection settles on, which can be lower than the one requested.
    int32_t level;
    // ExpectCaps does not compare this field. The factory test checks it against the device, and
    // the faked rows leave it 0.
    int32_t renderer;
    int32_t shaderLevel;
    // A negative value skips the comparison, as in the ES 2.0 row of the real driver.
    int32_t swizzle;
    bool instancing;
    bool compute;
    bool geometry;
    bool tessellation;
};

// Compares the process-wide capability record with a row, so it has to run after the detection it
// judges and before another one overwrites the record.
void ExpectCaps(const CapsExpectation& e, const char* row)
{
    const DeviceCapsGLES& d = GetDeviceCapsGLES();
    SCOPED_TRACE(row);
    EXPECT_EQ(d.level, e.level);
    EXPECT_EQ(d.shaderLevel, e.shaderLevel);
    if (e.swizzle >= 0)
    {
        EXPECT_EQ(d.swizzleMode, e.swizzle);
    }
    EXPECT_EQ(d.hasInstancing, e.instancing);
    EXPECT_EQ(d.supportsComputeShaders, e.compute);
    EXPECT_EQ(d.hasGeometryShaders, e.geometry);
    EXPECT_EQ(d.hasTessellation, e.tessellation);
    // The rules every level keeps.
    EXPECT_TRUE(d.isPowerVR);
    EXPECT_TRUE(d.clearDontCareAttachments);
    EXPECT_FALSE(d.cubeLodWorkaround);
    EXPECT_FALSE(d.useProgramBinaryCache);
    EXPECT_FALSE(d.srgbWriteSwitch);
    // These are ceilings of this layer that hold however much the driver offers. The number of
    // render targets is also at least 1, even where multiple render targets are missing.
    EXPECT_LE(d.maxRenderTargets, 8);
    EXPECT_GE(d.maxRenderTargets, 1);
    EXPECT_LE(d.maxVertexAttribs, 11);
    EXPECT_LE(d.maxTextureImageUnits, 32);
    EXPECT_LE(d.maxUniformBufferBindings, 64);
    EXPECT_LE(d.maxStorageBufferBindings, 24);
    EXPECT_LE(d.maxAtomicCounterBufferBindings, 8);
    EXPECT_LE(d.maxTransformFeedbackBuffers, 4);
}

// The row of the real desktop core-profile context (llvmpipe offers 4.5 core: level 13).
const CapsExpectation kDesktopCoreRow = {13, kGfxRendererOpenGLESFurther, 50, 2, true, true, true, true};

// The creation environment takes a plain function pointer, so the number it answers has to be kept
// in a global.
int32_t g_ShellApi = 3;
int32_t ShellApi()
{
    return g_ShellApi;
}

// The device as the factory makes it for renderer code 11 and a shell API number.
std::unique_ptr<GfxDevice> MakeThroughFactory(int32_t shellApi)
{
    // Set before the device is created, because the factory learns the number by calling ShellApi.
    g_ShellApi = shellApi;
    GfxDeviceCreationEnvironment environment;
    environment.getApiChoice = &ShellApi;
    SetGfxDeviceCreationEnvironment(environment);
    InstallGfxDeviceGLES();
    std::unique_ptr<GfxDevice> device(CreateRealGfxDevice(kGfxRendererOpenGLES3x));
    // Puts the default environment back so that later tests do not create devices through this
    // callback.
    SetGfxDeviceCreationEnvironment(GfxDeviceCreationEnvironment());
    return device;
}

// The requested renderer code stays the same in all four rows and only the shell API number
// changes. The level is one less than that number: 5 gives 4 and 2 gives 1, where the device also
// reports the ES 2.0 renderer. Compute needs at least level 3 here.
TEST(GlesCapsLevels, RealDriverThroughTheFactory)
{
    const struct
    {
        int32_t shellApi;
        CapsExpectation expected;
    } rows[] = {
        {5, {4, kGfxRendererOpenGLES3x, 50, 2, true, true, true, true}},
        {4, {3, kGfxRendererOpenGLES3x, 50, 2, true, true, true, true}},
        {3, {2, kGfxRendererOpenGLES3x, 40, 2, true, false, true, true}},
        {2, {1, kGfxRendererOpenGLES20, 30, -1, false, false, true, true}},
    };
    for (const auto& row : rows)
    {
        // Declared before the device, so it catches the messages of its creation and outlives it.
        ConsoleText log;
        std::unique_ptr<GfxDevice> device = MakeThroughFactory(row.shellApi);
        const std::string name = "shell API " + std::to_string(row.shellApi);
        ASSERT_NE(device, nullptr) << name;
        EXPECT_EQ(device->GetContextLevel(), row.expected.level) << name;
        EXPECT_EQ(device->GetRenderer(), row.expected.renderer) << name;
        ExpectCaps(row.expected, name.c_str());
        if (row.expected.level == 1)
        {
            EXPECT_NE(
                log.Text().find("Creating OpenGL ES 2.0 graphics device ; Context level  <OpenGL ES 2.0> ;"),
                std::string::npos)
                << log.Text();
        }
    }
}

// Run by name from LevelFourOnAnES30DriverGivesTwo, in a process whose environment makes Mesa
// report ES 3.0.
GLES_CHILD_CASE(CapsOnES30Driver)
{
    std::unique_ptr<GfxDevice> device = MakeThroughFactory(5);
    ASSERT_NE(device, nullptr);
    // Level 4 asked of a 3.0 driver gives level 2.
    EXPECT_EQ(device->GetContextLevel(), 2);
    // Geometry and tessellation are off here but on for the same level 2 in the factory test, so
    // the level alone does not decide them.
    ExpectCaps({2, kGfxRendererOpenGLES3x, 40, 2, true, false, false, false}, "ES 3.0 driver");
    // An ES 3.0 context is the second graphics tier.
    EXPECT_EQ(GetGraphicsCaps().activeTier, 1);
}

// A real desktop core-profile context, the shell's master context for renderer code 17: the device takes
// the desktop level the driver gives, detects its caps and draws the device scene.
gles::EAGLContext* g_DesktopContext = nullptr;
// Another callback without arguments. It lends out the context, which the test case still owns.
gles::EAGLContext* DesktopContext()
{
    return g_DesktopContext;
}

GLES_CHILD_CASE(CapsOnDesktopCoreContext)
{
    // 3.2 is the least version asked for, and the driver may return a later core version.
    std::unique_ptr<gles::EAGLContext> context = gles::EAGLContext::CreateDesktopCore(3, 2);
    ASSERT_NE(context, nullptr) << gles::LastError();
    EXPECT_EQ(context->API(), gles::kAPIOpenGLCore);
    // The global only borrows the context. The unique_ptr above must stay alive until the device
    // is gone.
    g_DesktopContext = context.get();
    GfxDeviceGLESOptions options;
    options.masterContext = &DesktopContext;
    SetGfxDeviceGLESOptions(options);
    InstallGfxDeviceGLES();
    ConsoleText log;
    {
        // The inner scope destroys the device while its master context and the options still
        // exist.
        std::unique_ptr<GfxDevice> device(CreateRealGfxDevice(kGfxRendererOpenGLESFurther));
        ASSERT_NE(device, nullptr) << log.Text();
        const DeviceCapsGLES& d = GetDeviceCapsGLES();
        // Computed from the version the driver reports, so 4.5 gives 13. The fixed row compared
        // below also asks for level 13 and so holds for a 4.5 driver.
        const int32_t driverLevel = ClampContextLevelGLES(kContextLevelGL45, d.majorVersion, d.minorVersion);
        EXPECT_EQ(device->GetContextLevel(), driverLevel);
        EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLESFurther);
        ExpectCaps(kDesktopCoreRow, "desktop core context");
        // The blank after the name is part of the string.
        EXPECT_EQ(std::string(d.shaderPlatformNames), "glcore ");
        EXPECT_NE(log.Text().find("Creating OpenGL" + std::to_string(d.majorVersion) + "." +
                                  std::to_string(d.minorVersion) + " graphics device"),
                  std::string::npos)
            << log.Text();
        // A desktop core context needs desktop shader source, hence the 330 core version line for
        // the scene.
        SceneResult result = DrawScene(static_cast<GfxDeviceGLES&>(*device), "#version 330 core", 6);
        ASSERT_TRUE(result.ok) << result.error << "\n" << log.Text();
        CompareWithGolden(result.image, "GlesDeviceScene.png", 2, 0.1);
    }
    // Reset once the device is destroyed, so that no option or global still refers to the context
    // when it ends with this function.
    SetGfxDeviceGLESOptions(GfxDeviceGLESOptions());
    g_DesktopContext = nullptr;
}

TEST(GlesCapsLevels, RealDesktopCoreContextDrawsTheDeviceScene)
{
    EXPECT_EQ(RunChildCase("CapsOnDesktopCoreContext", {}), 0);
}

TEST(GlesCapsLevels, LevelFourOnAnES30DriverGivesTwo)
{
    EXPECT_EQ(RunChildCase("CapsOnES30Driver", {"MESA_GLES_VERSION_OVERRIDE=3.0"}), 0);
}

GLES_CHILD_CASE(CapsForceClamped)
{
    static const char* const argv[] = {"engine_e2e_tests", "-force-clamped"};
    // The switch has to be in place before Init, because capability detection reads it there.
    InitCommandLine(2, argv);
    ConsoleText log;
    {
        GfxDeviceGLES device;
        ASSERT_TRUE(device.Init(kContextLevelES20));
        const DeviceCapsGLES& d = GetDeviceCapsGLES();
        EXPECT_TRUE(d.forceClamped);
        // Gated tests answer false although the driver lists the extensions ...
        EXPECT_EQ(d.maxAnisotropy, 1);
        EXPECT_FALSE(d.hasSRGBDecode);
        EXPECT_FALSE(d.hasCopyImage);
        EXPECT_EQ(d.swizzleMode, 0);
        // ... the others still ask.
        EXPECT_TRUE(d.has24BitDepth);
        EXPECT_TRUE(d.hasPackedDepthStencil);
    }
    // The suffix in the level name is how a log shows that the extensions were turned off.
    EXPECT_NE(log.Text().find("Context level  <OpenGL ES 2.0 (no extensions)> ;"), std::string::npos)
        << log.Text();
    static const char* const plain[] = {"engine_e2e_tests"};
    // Installs a command line without the switch, so that clamping does not carry over to later
    // code in this process.
    InitCommandLine(1, plain);
}

TEST(GlesCapsLevels, ForceClampedTurnsGatedTestsOff)
{
    EXPECT_EQ(RunChildCase("CapsForceClamped", {}), 0);
}

// A driver faked on a real context: strings, version numbers and extensions come from the shim.
struct FakedDriver
{
    const char* name;
    // The API of the real context beneath the fake, 2 or 3. It is separate from the version that
    // the shim reports.
    int32_t api;
    // The level handed to detection, which may lower it: 13 becomes 9 when the faked version is
    // 4.1.
    int32_t requested;
    const char* vendor;
    const char* renderer;
    const char* version;
    int32_t major, minor;
    std::vector<std::string> extensions;
    CapsExpectation expected;
    // The renderer string names a software rasteriser.
    bool software = false;
};

TEST(GlesCapsLevels, FakedDriversAndGpus)
{
    const std::vector<std::string> core = {"GL_ARB_ES2_compatibility", "GL_ARB_texture_swizzle"};
    // The desktop rows share one extension list, so their differences come from the version or the
    // renderer name. From 3.2 to 3.3 the swizzle mode rises from 1 to 2, the version in which
    // texture swizzle became core. At 4.1 instancing and tessellation turn on. The Radeon HD 4870
    // gets swizzle mode 0 although another GPU with the same version gets 2.
    const FakedDriver rows[] = {
        {"desktop 3.2",
         3,
         13,
         "Faked",
         "Faked GPU",
         "3.2 Core",
         3,
         2,
         core,
         {6, 0, 40, 1, false, false, true, false}},
        {"desktop 3.3",
         3,
         13,
         "Faked",
         "Faked GPU",
         "3.3 Core",
         3,
         3,
         core,
         {7, 0, 40, 2, false, false, true, false}},
        {"desktop 4.1",
         3,
         13,
         "Faked",
         "Faked GPU",
         "4.1 Core",
         4,
         1,
         core,
         {9, 0, 41, 2, true, false, true, true}},
        {"software rasteriser",
         3,
         13,
         "Mesa",
         "llvmpipe (LLVM 15.0.6, 256 bits)",
         "4.1 Core",
         4,
         1,
         core,
         {9, 0, 41, 2, true, false, true, true},
         true},
        {"Radeon HD 4870",
         3,
         13,
         "ATI",
         "ATI Radeon HD 4870",
         "4.1 Core",
         4,
         1,
         core,
         {9, 0, 41, 0, true, false, true, true}},
        {"Mali-400 on ES2",
         2,
         1,
         "ARM",
         "Mali-400 MP",
         "OpenGL ES 2.0",
         2,
         0,
         {"GL_OES_depth24", "GL_OES_packed_depth_stencil", "GL_EXT_texture_format_BGRA8888"},
         {1, 0, 30, 1, false, false, false, false}},
    };
    for (const FakedDriver& row : rows)
    {
        // Detection also asks for things the shim does not fake, so a real context has to answer.
        // The desktop rows run on an ES 3.0 one.
        GlesTestContext gl(row.api, row.api == 2 ? kContextLevelES20 : kContextLevelES30, FullCapsES3());
        ASSERT_TRUE(gl.Ok()) << gl.Error();
        RecordingShim shim(gl.Table());
        shim.FakeString(GL_VENDOR, row.vendor);
        shim.FakeString(GL_RENDERER, row.renderer);
        shim.FakeString(GL_VERSION, row.version);
        shim.FakeInteger(GL_MAJOR_VERSION, row.major);
        shim.FakeInteger(GL_MINOR_VERSION, row.minor);
        shim.FakeExtensions(row.extensions);
        ConsoleText log;
        // Passed to DetectCapsGLES as the requested level and read back afterwards as the level
        // reached.
        ContextLevelGLES level = static_cast<ContextLevelGLES>(row.requested);
        DetectCapsGLES(gl.Table(), gl.Table().GetCaps(), level);
        EXPECT_EQ(level, row.expected.level) << row.name;
        ExpectCaps(row.expected, row.name);
        const DeviceCapsGLES& d = GetDeviceCapsGLES();
        EXPECT_EQ(d.isSoftwareRasterizer, row.software) << row.name;
        // Graphics tier: ES 2.0 the first, desktop core contexts the third.
        EXPECT_EQ(GetGraphicsCaps().activeTier, row.api == 2 ? 0 : 2) << row.name;
        if (row.api == 2)
        {
            // This row is recognised as an old ES 2.0 GPU. Its 24-bit depth agrees with
            // GL_OES_depth24 in the faked list, and multiple render targets stay off.
            EXPECT_TRUE(d.isMali);
            EXPECT_TRUE(d.isLegacyES2Gpu);
            EXPECT_TRUE(d.has24BitDepth);
            EXPECT_FALSE(d.hasMRT);
            EXPECT_EQ(d.esMajorFromString, 2);
        }
        else
        {
            // The faked version does not begin with "OpenGL", so the prefix is added: "4.1 Core"
            // becomes "OpenGL 4.1 Core". No driver part is found in it, which gives "n/a".
            EXPECT_EQ(d.deviceVersion, std::string("OpenGL ") + row.version) << row.name;
            EXPECT_EQ(d.driverVersion, "n/a");
            EXPECT_TRUE(d.hasBlitFramebuffer);
            EXPECT_TRUE(d.hasImplementationColorRead);
        }
        EXPECT_NE(log.Text().find(std::string("Renderer: ") + row.renderer), std::string::npos);
    }
}

TEST(GlesCapsLevels, VersionStringsAndLevelClamps)
{
    const struct
    {
        const char* version;
        int32_t esMajor;
        const char* driver;
        const char* device;
    } versions[] = {
        {"OpenGL ES 3.0 V@415.0 (GIT@abc)", 3, "V@415.0 (GIT@abc)", "OpenGL ES 3.0 V@415.0 (GIT@abc)"},
        {"OpenGL  ES   2.0", 2, "n/a", "OpenGL  ES   2.0"},
        {"4.1 Core Profile", 0, "n/a", "OpenGL 4.1 Core Profile"},
        {"", 0, "n/a", "OpenGL "},
    };
    for (const auto& v : versions)
    {
        const VersionFactsGLES facts = ParseVersionStringGLES(v.version);
        EXPECT_EQ(facts.esMajorFromString, v.esMajor) << v.version;
        EXPECT_EQ(facts.driverVersion, v.driver) << v.version;
        EXPECT_EQ(facts.deviceVersion, v.device) << v.version;
    }
    const struct
    {
        // A request is lowered to what the version supports: 13 on 3.3 gives 7, and 4 on 3.0 gives
        // 2. Level 4 is kept from 3.1 on, and 13 on 2.1 comes back unchanged.
        int32_t requested, major, minor, level;
    } clamps[] = {{13, 4, 1, 9}, {13, 3, 2, 6}, {13, 3, 3, 7}, {13, 4, 5, 13}, {4, 3, 0, 2},
                  {4, 3, 1, 4},  {4, 3, 2, 4},  {2, 2, 0, 1},  {13, 2, 1, 13}};
    for (const auto& c : clamps)
        EXPECT_EQ(ClampContextLevelGLES(c.requested, c.major, c.minor), c.level)
            << c.requested << " on " << c.major << "." << c.minor;
}
} // namespace
