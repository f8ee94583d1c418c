/*
 * Runs test cases in child processes and gives tests a headless GL context with a function table
 * over it. A static ChildCaseRegistration stores its body in a map; RunChildCase forks and
 * executes the program again with an environment variable naming the case, and in the new process
 * the same registration sees the variable and adds the case to gtest. The console hook gathers
 * text in one string shared by the whole process. The start-up block at the end puts the
 * environment defaults in place.
 */
#include "engine/gfxdevices/opengles/tests/GlesTestSupport.h"

#include "engine/core/utilities/CommandLine.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "platform/gles/EAGL.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace gles_test
{
namespace
{
std::map<std::string, ChildCase>& ChildCases()
{
    // A function-local static, because registrations run during static initialisation, when a map
    // at namespace scope in this file might not be constructed yet.
    static std::map<std::string, ChildCase> cases;
    return cases;
}

const char* const kChildVariable = "TORVO_GLES_CHILD_CASE";

class ChildTest : public testing::Test
{
public:
    explicit ChildTest(ChildCase body) : m_Body(body) {}
    void TestBody() override { m_Body(); }

private:
    ChildCase m_Body;
};
} // namespace

ChildCaseRegistration::ChildCaseRegistration(const char* name, ChildCase body)
{
    ChildCases()[name] = body;
    // Registered with the test framework now, as the TEST macros do: the test main chooses the tests (and the
    // start-up) of a process before any start-up code runs.
    const char* wanted = std::getenv(kChildVariable);
    if (wanted != nullptr && std::strcmp(wanted, name) == 0)
        testing::RegisterTest("GlesChild", name, nullptr, nullptr, __FILE__, __LINE__,
                              [body]() -> testing::Test* { return new ChildTest(body); });
}

void SetBaseEnvironment()
{
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
}

void RegisterChildCasesIfChild()
{
    // The cases register themselves (ChildCaseRegistration) when this process is their child.
}

int RunChildCase(const char* name, const std::vector<std::string>& environment,
                 const std::vector<std::string>& arguments)
{
    // An unknown name stops here: the child would run with a filter that matches no test and could
    // still exit with 0.
    if (ChildCases().count(name) == 0)
        return -1;
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0)
    {
        // Set in the child only, after the fork, so the parent's environment stays as it was.
        setenv(kChildVariable, name, 1);
        // putenv keeps the pointer it is given, so each setting needs a copy that outlives the
        // loop.
        for (const std::string& setting : environment)
            putenv(strdup(setting.c_str()));
        std::vector<std::string> args = {"/proc/self/exe", std::string("--gtest_filter=GlesChild.") + name};
        args.insert(args.end(), arguments.begin(), arguments.end());
        // argv points into the strings of args, so args must not change from here until execv.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv("/proc/self/exe", argv.data());
        // Reached only when execv fails. _exit leaves out the stdio buffers inherited from the
        // parent, which exit would flush a second time.
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    // A child ended by a signal answers 128 plus its number: SIGABRT (6) gives 134.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

namespace
{
std::string g_ConsoleText;
bool ConsoleToText(LogType, const char* format, va_list args)
{
    char line[4096];
    va_list copy;
    // Formatting uses up a va_list, so it works on a copy and leaves the caller's untouched.
    va_copy(copy, args);
    std::vsnprintf(line, sizeof(line), format, copy);
    va_end(copy);
    g_ConsoleText += line;
    return false;
}
} // namespace

ConsoleText::ConsoleText() : m_Previous(reinterpret_cast<void*>(GetConsoleHook()))
{
    g_ConsoleText.clear();
    SetConsoleHook(&ConsoleToText);
}

ConsoleText::~ConsoleText()
{
    SetConsoleHook(reinterpret_cast<ConsoleHook>(m_Previous));
}

const std::string& ConsoleText::Text() const
{
    return g_ConsoleText;
}

GraphicsCapsGLES FullCapsES3()
{
    GraphicsCapsGLES caps;
    caps.level = kContextLevelES31AEP;
    caps.hasStencil = true;
    caps.hasReadDrawFramebuffer = true;
    caps.hasSamplerObjects = true;
    caps.textureUnitCount = 16;
    caps.has3DTexture = true;
    caps.has2DArrayTexture = true;
    caps.hasUniformBuffer = true;
    caps.uniformBufferBindings = 12;
    caps.hasCopyBuffer = true;
    caps.hasDrawIndirect = true;
    caps.hasVertexArrayObject = true;
    caps.vertexAttribCount = 11;
    caps.hasInstancing = true;
    caps.hasBaseVertex = true;
    caps.hasClearDepthf = true;
    return caps;
}

GlesTestContext::GlesTestContext(int api, ContextLevelGLES level, const GraphicsCapsGLES& caps)
    : m_Caps(caps), m_Level(level)
{
    m_Context = gles::EAGLContext::Create(api);
    if (!m_Context)
    {
        // Both early returns leave m_Table null, which is what Ok() tests.
        m_Error = "no context: " + gles::LastError();
        return;
    }
    if (!gles::EAGLContext::SetCurrentContext(m_Context.get()))
    {
        m_Error = "context not current: " + gles::LastError();
        return;
    }
    m_Table = std::make_unique<FunctionTableGLES>(&m_Caps);
    m_Table->Init(m_Level);
}

GlesTestContext::~GlesTestContext()
{
    // The table goes while its context is still current, and the context is unbound before its
    // release.
    m_Table.reset();
    gles::EAGLContext::SetCurrentContext(nullptr);
    m_Context.reset();
}

} // namespace gles_test

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.engineCore = false;
    startup.beforeStart = []
    {
        gles_test::SetBaseEnvironment();
        gles_test::RegisterChildCasesIfChild();
    };
    return startup;
}
