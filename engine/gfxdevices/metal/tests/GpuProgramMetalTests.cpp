// Metal GPU programs from shader data and from built-in sources: the stage each type makes, compile errors
// reported with the compiler's text and the source, a missing entry point named, and failures marked not
// supported.
#include "engine/core/utilities/Logging.h"
#include "engine/gfxdevices/metal/GpuProgramMetal.h"
#include "engine/gfxdevices/metal/MetalCaps.h"
#include "engine/gfxdevices/metal/tests/MetalDeviceTest.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

using namespace mtl;

namespace
{

// Runs shader sources through two ways of making a Metal program and checks what each leaves
// behind. The table goes through CreateGpuProgramMetal, which takes the stage from the shader
// data's type number and looks for an entry point called xlatMtlMain; the last block calls
// CreateFromSource with the stage and entry name given outright. Console output is gathered in one
// static string, so it is cleared before each program, and the earlier hook is put back at the
// end.
const char kVertex[] = "#pragma torvo_function xlatMtlMain vertex\n"
                       "layout(location = 0) in vec4 position;\n"
                       "void main() { gl_Position = position; }\n";
const char kFragment[] = "#pragma torvo_function xlatMtlMain fragment\n"
                         "layout(location = 0) out vec4 colour;\n"
                         "void main() { colour = vec4(1.0); }\n";
const char kBroken[] = "#pragma torvo_function xlatMtlMain fragment\n"
                       "void main() { colour = missing; }\n";
const char kOtherEntry[] = "#pragma torvo_function mtlClearVertexShader vertex\n"
                           "void main() { gl_Position = vec4(0.0); }\n";
} // namespace

class GpuProgramMetalTest : public test::MetalDeviceTest
{
};

TEST_F(GpuProgramMetalTest, ProgramsFromShaderDataAndBuiltInSources)
{
    Ref<Device>& device = m_Device;
    struct Case
    {
        const char* name;
        int32_t type;
        const char* source;
        bool supported;
        int32_t stage;
        // An empty list means the program must log nothing at all.
        std::vector<std::string> logged; // parts of the console text, in order
    };
    const Case cases[] = {
        {"vertex", 23, kVertex, true, 1, {}},
        {"fragment", 24, kFragment, true, 2, {}},
        {"syntax error",
         24,
         kBroken,
         false,
         2,
         {"Compilation failed\nxlatMtlMain: ", "\n\n#pragma torvo_function xlatMtlMain fragment\n",
          "void main() { colour = missing; }\n"}},
        {"no xlatMtlMain",
         23,
         kOtherEntry,
         false,
         1,
         {"Metal: Failed to get shader entry point 'xlatMtlMain'\n"}},
    };
    ConsoleHook previous = GetConsoleHook();
    SetConsoleHook(&test::CaptureConsole);
    for (const Case& c : cases)
    {
        test::CapturedConsole().clear();
        // A failed compile still has to give an object, with its stage set and a null function, so
        // the checks below can read it; the test owns it and deletes it at the end of each round.
        GpuProgramMetal* program =
            CreateGpuProgramMetal(device.Get(), c.type, c.source, std::strlen(c.source));
        EXPECT_EQ(program->IsSupported(), c.supported) << c.name;
        EXPECT_EQ(program->GetStage(), c.stage) << c.name;
        EXPECT_EQ(program->GetProgramType(), c.stage) << c.name;
        EXPECT_EQ(program->GetFunction() != nullptr, c.supported) << c.name;
        // The search resumes after the last match, so the parts must come in order but may have
        // other text between them, such as the compiler's own message after "xlatMtlMain: ".
        size_t at = 0;
        for (const std::string& part : c.logged)
        {
            const size_t found = test::CapturedConsole().find(part, at);
            EXPECT_NE(found, std::string::npos) << c.name << ": " << part << " in " << test::CapturedConsole();
            if (found != std::string::npos)
                at = found + part.size();
        }
        if (c.logged.empty())
        {
            EXPECT_EQ(test::CapturedConsole(), "") << c.name;
        }
        delete program;
    }
    // A built-in source with its own entry point.
    test::CapturedConsole().clear();
    GpuProgramMetal clear(device.Get());
    EXPECT_TRUE(clear.CreateFromSource(1, kOtherEntry, std::strlen(kOtherEntry), "mtlClearVertexShader"));
    EXPECT_EQ(clear.GetFunction()->m_Name, "mtlClearVertexShader");
    EXPECT_EQ(test::CapturedConsole(), "");
    SetConsoleHook(previous);
}
