/*
 * Sets up and tears down the services, null device and shader host that the runtime tests share,
 * and captures console lines for them to assert on. CaptureLine appends to one file-wide string
 * under a mutex while its hook is installed; Text and Count read that string without the lock.
 * Build registers source text with the host, loads it and turns a refusal into a test failure
 * listing the host's errors.
 */
#include "engine/shaders/tests/ShaderRuntimeTestSupport.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "engine/core/utilities/Logging.h"
#include "engine/gfx/programs/GpuProgram.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/shaders/GrabPass.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/shaders/parser/ParseShader.h"

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    return startup;
}

namespace shader_test
{
namespace
{
std::mutex g_LogMutex;
std::string g_Log;
ConsoleHook g_PreviousHook = nullptr;
bool CaptureLine(LogType, const char* format, va_list args)
{
    char line[4096];
    va_list copy;
    // Formatting consumes a va_list, so a copy is used and args stays readable after this hook.
    va_copy(copy, args);
    std::vsnprintf(line, sizeof(line), format, copy);
    va_end(copy);
    std::lock_guard<std::mutex> lock(g_LogMutex);
    g_Log += line;
    g_Log += '\n';
    return false;
}
} // namespace

CapturedLog::CapturedLog()
{
    g_Log.clear();
    g_PreviousHook = GetConsoleHook();
    SetConsoleHook(&CaptureLine);
}

CapturedLog::~CapturedLog()
{
    SetConsoleHook(g_PreviousHook);
}

const std::string& CapturedLog::Text() const
{
    return g_Log;
}

size_t CapturedLog::Count(const std::string& s) const
{
    size_t n = 0;
    // Stepping by one character counts overlapping matches: "aa" is found twice in "aaa".
    for (size_t at = g_Log.find(s); at != std::string::npos; at = g_Log.find(s, at + 1))
        ++n;
    return n;
}

void RuntimeTest::SetUp()
{
    InstallGpuProgramServices();
    Tintwork::InstallShaderParser();
    Tintwork::InitializeShaderRuntime();
    Tintwork::InitializeShaderGlobalsOnce();
    Tintwork::ClearShaderSupportCaps();
    device = CreateNullGfxDevice();
    SetGfxDevice(device);
    host = new TestShaderHost();
}

void RuntimeTest::TearDown()
{
    Tintwork::ReleaseGrabTextures();
    delete host;
    host = nullptr;
    // The current device is cleared first so that it never points at a deleted object.
    SetGfxDevice(nullptr);
    delete device;
    device = nullptr;
    Tintwork::ClearShaderSupportCaps();
}

Tintwork::RuntimeShader* RuntimeTest::Build(const std::string& name, const std::string& text)
{
    host->Add(name, text);
    Tintwork::RuntimeShader* shader = host->Load(name);
    if (shader == nullptr)
    {
        std::string messages;
        for (const auto& e : host->Errors(name).GetErrors())
            messages += std::to_string(e.line) + ": " + e.message + "\n";
        ADD_FAILURE() << "shader " << name << " was refused:\n" << messages;
    }
    return shader;
}
} // namespace shader_test
