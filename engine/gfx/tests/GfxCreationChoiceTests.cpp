// Device creation end to end: the command line, the processor count, "-batchmode"/"-automated" and the
// shell's API choice decide the factory flags, the client log line and the client mode; the device that
// comes out becomes the current device with the process-wide set-up done.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/threads/SystemInfo.h"
#include "engine/core/utilities/CommandLine.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GfxDeviceNull.h"
#include "engine/gfx/GraphicsCaps.h"

// The fixture carries the test's name and hides the device layer's record of the same name here.
namespace gfx_e2e
{
namespace
{
std::string g_Console;
int32_t g_ProcessorCount = 1;
int32_t g_ApiChoice = 3;
struct FactoryCall
{
    std::string what;
    int32_t renderer = 0;
    uint32_t flagsOrLevel = 0;
    int32_t clientModeAtCall = -1;
};
std::vector<FactoryCall> g_Calls;
bool g_ClientClassExists = false;

bool CaptureConsole(LogType, const char* format, va_list args)
{
    char line[512];
    std::vsnprintf(line, sizeof(line), format, args);
    g_Console += line;
    return false;
}

GfxDevice* RealDevice(int32_t renderer, uint32_t level)
{
    g_Calls.push_back({"real", renderer, level, GetGfxClientMode()});
    GfxThreadableDevice* device = CreateNullGfxDevice();
    device->Init(static_cast<int32_t>(level));
    return device;
}

GfxDevice* Client(bool threaded, uint32_t flags)
{
    g_Calls.push_back({threaded ? "client threaded" : "client", 0, flags, GetGfxClientMode()});
    if (!g_ClientClassExists)
        return nullptr;
    // The null device stands in for a recording client here.
    GfxThreadableDevice* device = CreateNullGfxDevice();
    device->Init(0);
    return device;
}

struct Row
{
    const char* name;
    std::vector<const char*> options;
    int32_t processors;
    int32_t apiChoice;
    bool clientClassExists;
    // What comes out.
    uint32_t factoryFlags;
    const char* factoryCall; // "real", "client", "client threaded" or "" for none
    int32_t rendererOrLevel; // the real factory's level (OpenGL ES) or renderer (Metal); 0 for a client
    const char* consoleLine; // "" when none
    int32_t clientMode;      // after creation
    bool created;
};

class GfxCreationChoice : public ::testing::TestWithParam<Row>
{
protected:
    void SetUp() override
    {
        ResetGfxDeviceGlobalsForTests();
        GetGraphicsCaps().Reset();
        g_Console.clear();
        g_Calls.clear();
        SetConsoleHook(&CaptureConsole);
        SetProcessorCountQuery([] { return g_ProcessorCount; });
        GfxDeviceCreationEnvironment environment;
        environment.getApiChoice = [] { return g_ApiChoice; };
        environment.createRealDevice = &RealDevice;
        environment.createClient = &Client;
        SetGfxDeviceCreationEnvironment(environment);
    }
    void TearDown() override
    {
        if (IsGfxDevice())
            DestroyGfxDevice();
        SetConsoleHook(nullptr);
        SetProcessorCountQuery(nullptr);
        const char* none[] = {"test"};
        InitCommandLine(1, none);
        ResetGfxDeviceGlobalsForTests();
        GetGraphicsCaps().Reset();
    }
};
} // namespace

TEST_P(GfxCreationChoice, FlagsLogLineAndClientMode)
{
    const Row& row = GetParam();
    std::vector<const char*> argv = {"player"};
    argv.insert(argv.end(), row.options.begin(), row.options.end());
    InitCommandLine(static_cast<int>(argv.size()), argv.data());
    ParseGfxThreadingOptions();
    g_ProcessorCount = row.processors;
    g_ApiChoice = row.apiChoice;
    g_ClientClassExists = row.clientClassExists;

    const int32_t renderer = GetRendererFromApiChoice(row.apiChoice);
    const ::GfxCreationChoice choice =
        ChooseGfxCreation(0, row.processors, HasArgument("batchmode") || HasArgument("automated"),
                          GetGfxThreadingOption(), renderer);
    EXPECT_EQ(choice.factoryFlags, row.factoryFlags);

    GfxDevice* device = CreateGfxDevice(0);
    EXPECT_EQ(device != nullptr, row.created);
    if (row.factoryCall[0] == '\0')
        EXPECT_TRUE(g_Calls.empty());
    else
    {
        ASSERT_EQ(g_Calls.size(), 1u);
        EXPECT_EQ(g_Calls[0].what, row.factoryCall);
        if (g_Calls[0].what == "real")
        {
            // Metal is asked for by its renderer code, OpenGL ES with its API level.
            const FactoryCall& call = g_Calls[0];
            EXPECT_EQ(call.renderer == kGfxRendererMetal ? kGfxRendererMetal
                                                         : static_cast<int32_t>(call.flagsOrLevel),
                      row.rendererOrLevel);
        }
        else
        {
            // The client is made with the client mode already set: 2 minus the threaded bit.
            EXPECT_EQ(g_Calls[0].clientModeAtCall, g_Calls[0].what == "client threaded" ? 1 : 2);
            EXPECT_EQ(g_Calls[0].flagsOrLevel, row.factoryFlags);
        }
    }
    EXPECT_EQ(g_Console, row.consoleLine);
    EXPECT_EQ(GetGfxClientMode(), row.clientMode);
    // What scripts read as the multi-threaded flag: the client mode, not the option asked for.
    EXPECT_EQ(GetGfxThreadingMode(), row.clientMode);
    if (device != nullptr)
    {
        EXPECT_EQ(&GetGfxDevice(), device);
        EXPECT_TRUE(GetGraphicsCaps().finalized);
        EXPECT_TRUE(AreBuiltinShaderParamNamesInitialized());
    }
    else
        EXPECT_FALSE(IsGfxDevice());
}

static const Row kRows[] = {
    // OpenGL ES: always the direct device, whatever the options; no client line, client mode 0.
    {"GLES3Automatic", {}, 4, 3, false, 5, "real", 2, "", 0, true},
    {"GLES3SingleProcessor", {}, 1, 3, false, 4, "real", 2, "", 0, true},
    {"GLES3ForcedMT", {"-force-gfx-mt"}, 1, 3, false, 5, "real", 2, "", 0, true},
    {"GLES3ForcedST", {"-force-gfx-st"}, 4, 3, false, 4, "real", 2, "", 0, true},
    {"GLES3Batchmode", {"-batchmode"}, 4, 3, false, 4, "real", 2, "", 0, true},
    {"GLES2Automatic", {}, 4, 2, false, 5, "real", 1, "", 0, true},
    // Metal may use a client.
    {"MetalAutomatic",
     {},
     4,
     4,
     true,
     1,
     "client threaded",
     0,
     "GfxDevice: creating device client; threaded=1\n",
     1,
     true},
    {"MetalSingleProcessor",
     {},
     1,
     4,
     true,
     0,
     "client",
     0,
     "GfxDevice: creating device client; threaded=0\n",
     2,
     true},
    {"MetalBatchmode",
     {"-batchmode"},
     4,
     4,
     true,
     0,
     "client",
     0,
     "GfxDevice: creating device client; threaded=0\n",
     2,
     true},
    {"MetalAutomated",
     {"-automated"},
     4,
     4,
     true,
     0,
     "client",
     0,
     "GfxDevice: creating device client; threaded=0\n",
     2,
     true},
    {"MetalForcedMTInBatchmode",
     {"-batchmode", "-force-gfx-mt"},
     1,
     4,
     true,
     1,
     "client threaded",
     0,
     "GfxDevice: creating device client; threaded=1\n",
     1,
     true},
    {"MetalSTBeatsMT",
     {"-force-gfx-mt", "-force-gfx-st"},
     4,
     4,
     true,
     0,
     "client",
     0,
     "GfxDevice: creating device client; threaded=0\n",
     2,
     true},
    {"MetalDirectBeatsAll",
     {"-force-gfx-mt", "-force-gfx-st", "-force-gfx-direct"},
     4,
     4,
     true,
     5,
     "real",
     16,
     "",
     0,
     true},
    {"MetalDirectSingleProcessor", {"-force-gfx-direct"}, 1, 4, true, 4, "real", 16, "", 0, true},
    // No client class: the line and the mode are set, then the mode goes back to 0 and nothing is made.
    {"MetalWithoutAClientClass",
     {},
     4,
     4,
     false,
     1,
     "client threaded",
     0,
     "GfxDevice: creating device client; threaded=1\n",
     0,
     false},
    // No API chosen: renderer 4 has no client bit and no real device.
    {"NoApi", {}, 4, 0, true, 5, "", 0, "", 0, false},
};

INSTANTIATE_TEST_SUITE_P(Table, GfxCreationChoice, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info)
                         { return std::string(info.param.name); });

TEST(GfxThreadingOptions, FirstPresentInOrderDirectStMt)
{
    struct Case
    {
        std::vector<const char*> options;
        int32_t mode;
    };
    const Case cases[] = {{{}, kGfxThreadingModeAutomatic},
                          {{"-force-gfx-mt"}, kGfxThreadingModeThreaded},
                          {{"-force-gfx-st", "-force-gfx-mt"}, kGfxThreadingModeSingleThreaded},
                          {{"-force-gfx-mt", "-force-gfx-direct"}, kGfxThreadingModeDirect},
                          {{"force-gfx-mt"}, kGfxThreadingModeAutomatic}};
    for (const Case& c : cases)
    {
        std::vector<const char*> argv = {"player"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        InitCommandLine(static_cast<int>(argv.size()), argv.data());
        ParseGfxThreadingOptions();
        EXPECT_EQ(GetGfxThreadingOption(), c.mode);
    }
    const char* none[] = {"test"};
    InitCommandLine(1, none);
    ResetGfxDeviceGlobalsForTests();
}

TEST(GfxDeviceCreation, OpenGLESCodesGiveTheNullDeviceWhileNoOpenGLESDeviceExists)
{
    ResetGfxDeviceGlobalsForTests();
    for (const int32_t renderer : {8, 11, 17})
    {
        GfxDevice* device = CreateRealGfxDevice(renderer);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->GetRenderer(), kGfxRendererNull);
        EXPECT_TRUE(device->IsValidState());
        delete device;
    }
    EXPECT_EQ(CreateRealGfxDevice(16), nullptr); // no Metal device here
    EXPECT_EQ(CreateRealGfxDevice(4), nullptr);
    // Forced, every code gives the null device.
    SetForceNullGfxDevice(true);
    GfxDevice* forced = CreateRealGfxDevice(16);
    ASSERT_NE(forced, nullptr);
    EXPECT_EQ(forced->GetRenderer(), kGfxRendererNull);
    delete forced;
    ResetGfxDeviceGlobalsForTests();
}

TEST(GfxDeviceCreation, SecondaryUseSkipsTheProcessWideSetUp)
{
    ResetGfxDeviceGlobalsForTests();
    GetGraphicsCaps().Reset();
    static int startupHooks = 0;
    startupHooks = 0;
    GfxDeviceCreationEnvironment environment;
    environment.getApiChoice = [] { return 3; };
    environment.playerStartupHook = [] { ++startupHooks; };
    SetGfxDeviceCreationEnvironment(environment);
    GfxDevice* device = CreateGfxDevice(kGfxCreateSecondaryUse);
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(IsGfxDevice());
    EXPECT_EQ(startupHooks, 0);
    EXPECT_TRUE(GetGraphicsCaps().finalized);
    delete device;
    GfxDevice* current = CreateGfxDevice(0);
    EXPECT_EQ(startupHooks, 1);
    EXPECT_EQ(&GetGfxDevice(), current);
    DestroyGfxDevice();
    EXPECT_FALSE(IsGfxDevice());
    ResetGfxDeviceGlobalsForTests();
    GetGraphicsCaps().Reset();
}

TEST(GfxDeviceCreation, RealDeviceOwnershipAcrossThreads)
{
    ResetGfxDeviceGlobalsForTests();
    GfxDeviceNull current;
    SetGfxDevice(&current);
    EXPECT_TRUE(IsRealGfxDeviceThread());
    EXPECT_EQ(&GetRealGfxDevice(), &current);
    GfxDevice* real = CreateNullGfxDevice();
    std::thread renderThread([&] { SetRealGfxDevice(real); });
    renderThread.join();
    EXPECT_EQ(&GetRealGfxDevice(), real);
    EXPECT_FALSE(IsRealGfxDeviceThread());
    SetRealGfxDeviceThreadOwnership();
    EXPECT_TRUE(IsRealGfxDeviceThread());
    DestroyRealGfxDevice();
    EXPECT_EQ(&GetRealGfxDevice(), &current);
    SetGfxDevice(nullptr);
    ResetGfxDeviceGlobalsForTests();
}
} // namespace gfx_e2e
