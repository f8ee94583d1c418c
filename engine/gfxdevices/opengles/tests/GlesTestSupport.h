#pragma once
// Test support of the OpenGL ES layer: a headless context with a function table over it, and cases that run
// in a child process of their own under an environment setting (Mesa reads its overrides once per process).
#include "engine/gfxdevices/opengles/FunctionTableGLES.h"

#include <memory>
#include <string>
#include <vector>

namespace gles
{
class EAGLContext;
}

namespace gles_test
{

// A current headless context of the API (2 or 3) and a function table initialised at the level, with the
// capability section filled by hand (the fields a test needs).
class GlesTestContext
{
public:
    GlesTestContext(int api, ContextLevelGLES level, const GraphicsCapsGLES& caps = GraphicsCapsGLES());
    ~GlesTestContext();
    bool Ok() const { return m_Table != nullptr; }
    FunctionTableGLES& Table() { return *m_Table; }
    GraphicsCapsGLES& Caps() { return m_Caps; }
    ContextLevelGLES Level() const { return m_Level; }
    const std::string& Error() const { return m_Error; }
    gles::EAGLContext* Context() { return m_Context.get(); }

private:
    std::unique_ptr<gles::EAGLContext> m_Context;
    GraphicsCapsGLES m_Caps;
    ContextLevelGLES m_Level;
    std::unique_ptr<FunctionTableGLES> m_Table;
    std::string m_Error;
};

// Collects the console text (LogConsolePrintf and log reports) while it exists, keeping it off stdout.
class ConsoleText
{
public:
    ConsoleText();
    ~ConsoleText();
    ConsoleText(const ConsoleText&) = delete;
    ConsoleText& operator=(const ConsoleText&) = delete;
    const std::string& Text() const;
    bool Contains(const std::string& part) const { return Text().find(part) != std::string::npos; }

private:
    void* m_Previous;
};

// Caps of a full ES 3.2 context on the software driver (what detection would report there).
GraphicsCapsGLES FullCapsES3();

// A case that runs only in a child process: registered under the suite "GlesChild" when the program runs as
// a child, never listed otherwise.
typedef void (*ChildCase)();
struct ChildCaseRegistration
{
    ChildCaseRegistration(const char* name, ChildCase body);
};
#define GLES_CHILD_CASE(name)                                                                                \
    static void GlesChild_##name();                                                                          \
    static ::gles_test::ChildCaseRegistration s_GlesChildReg_##name(#name, &GlesChild_##name);               \
    static void GlesChild_##name()

// Runs the child case in a new process of this program with the extra environment settings ("NAME=value")
// and the extra arguments; answers its exit status (0: every assertion held). The child's output goes to
// this program's output.
int RunChildCase(const char* name, const std::vector<std::string>& environment,
                 const std::vector<std::string>& arguments = {});

// Registers the child cases when this process is a child; called by the test program's start-up.
void RegisterChildCasesIfChild();
// The base environment of every GL test (software rasteriser, no shader cache, fixed vector width), kept
// when already set.
void SetBaseEnvironment();

} // namespace gles_test
