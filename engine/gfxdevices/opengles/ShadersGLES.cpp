// Shader and program objects: creation, compile and link checks with their diagnostics, deletion and the
// cached current program.
#include "engine/core/utilities/Logging.h"
#include "engine/gfxdevices/opengles/DeviceStateGLES.h"
#include "engine/gfxdevices/opengles/FunctionTableGLES.h"
#include "engine/gfxdevices/opengles/TranslateGLES.h"

#include <string>
#include <vector>

uint32_t FunctionTableGLES::CreateShader(int32_t stage, const char* source)
{
    const uint32_t type = ShaderTypeOfStage(stage);
    if (type == kMarkerGLES)
        return kInvalidNameGLES;
    const GLuint shader = glCreateShader(type);
    const GLchar* text = source ? source : "";
    // The null length array tells GL that the text ends at its terminator. The compile result is
    // not read here; CheckShader does that.
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

// On failure the shader is deleted and the caller's variable becomes the invalid name, so the log,
// the source and the type have to be read before the delete.
bool FunctionTableGLES::CheckShader(uint32_t& shader)
{
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == 1)
        return true;
    GLint logLength = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength == 0)
        ReportLogEntry("GLSL compilation failed, no infolog provided", 0, "", __LINE__, kLogModeError, 0, 0);
    else
    {
        // The extra zero byte keeps the text terminated when it is printed as a C string.
        std::vector<char> log((size_t)logLength + 1, '\0');
        glGetShaderInfoLog(shader, logLength, nullptr, log.data());
        GLint sourceLength = 0;
        glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &sourceLength);
        if (sourceLength >= 1)
        {
            std::vector<char> source((size_t)sourceLength + 1, '\0');
            glGetShaderSource(shader, sourceLength, nullptr, source.data());
            GLint type = 0;
            glGetShaderiv(shader, GL_SHADER_TYPE, &type);
            LogConsolePrintf("-------- Shader compilation failed\n");
            LogConsolePrintLines(source.data());
            LogConsolePrintf("-------- failed compiling:\n");
            LogConsolePrintLines(StageName((int32_t)StageOfShaderType((uint32_t)type)));
        }
        LogConsolePrintf("%s\n", log.data());
    }
    DeleteShader(shader);
    return false;
}

void FunctionTableGLES::DeleteShader(uint32_t& shader)
{
    // With m_ForgetNames set the name is dropped without a GL call; the caller's variable is reset
    // either way.
    if (IsValidNameGLES(shader) && !m_ForgetNames)
        glDeleteShader(shader);
    shader = kInvalidNameGLES;
}

uint32_t FunctionTableGLES::CreateProgram()
{
    return glCreateProgram();
}

// Leaves the program unlinked so that attribute locations can still be set, since GL applies them
// at the next link. A zero name stands for an absent stage.
uint32_t FunctionTableGLES::CreateProgramWithShaders(uint32_t vertex, uint32_t tessControl, uint32_t tessEval,
                                                     uint32_t geometry, uint32_t fragment)
{
    const GLuint program = CreateProgram();
    // The hint counts only for links made after it is set, so it comes before LinkProgram.
    if (m_Caps->hasProgramBinaryHint && glProgramParameteri)
        glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, 1);
    for (uint32_t shader : {vertex, tessControl, tessEval, geometry, fragment})
        if (shader != 0)
            glAttachShader(program, shader);
    return program;
}

// Links at once, as a compute program has no vertex inputs to place. The link status is left for
// the caller to check.
uint32_t FunctionTableGLES::CreateComputeProgram(uint32_t compute)
{
    const GLuint program = CreateProgram();
    glAttachShader(program, compute);
    glLinkProgram(program);
    return program;
}

void FunctionTableGLES::LinkProgram(uint32_t program)
{
    glLinkProgram(program);
}

// Works like CheckShader: a failed link is logged, then the program is deleted and the caller's
// variable invalidated. The attached shaders are not deleted here.
bool FunctionTableGLES::CheckProgram(uint32_t& program)
{
    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == 1)
        return true;
    GLint logLength = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength != 0)
    {
        std::vector<char> log((size_t)logLength + 1, '\0');
        glGetProgramInfoLog(program, logLength, nullptr, log.data());
        const std::string text = std::string("-------- GLSL link error: ") + log.data() + "\n\n";
        ReportLogEntry(text.c_str(), 0, "", __LINE__, kLogModeError, 0, 0);
    }
    else
        ReportLogEntry("-------- GLSL link failed, no info log provided.", 0, "", __LINE__, kLogModeError, 0, 0);
    DeleteProgram(program);
    return false;
}

void FunctionTableGLES::DeleteProgram(uint32_t& program)
{
    if (!IsValidNameGLES(program))
        return;
    // GL keeps a deleted program alive while it is current, so it is taken out of use first. The
    // cached name must go too: GL may hand out the same number again, and UseProgram would then
    // skip the new program as already current.
    if (m_Cache.program == program)
    {
        m_Cache.program = 0;
        m_Cache.programUsesTessellation = false;
        glUseProgram(0);
    }
    if (!m_ForgetNames)
        glDeleteProgram(program);
    program = kInvalidNameGLES;
}

void FunctionTableGLES::UseProgram(uint32_t program, bool usesTessellation)
{
    // With the cache switched off, each call reaches GL.
    if (m_Cache.on && SameNameGLES(m_Cache.program, program))
        return;
    m_Cache.program = program;
    m_Cache.programUsesTessellation = usesTessellation;
    glUseProgram(program);
}

void FunctionTableGLES::BindProgram(DeviceStateGLES& state, uint32_t program, bool usesTessellation,
                                    int32_t patchVertices)
{
    if (m_Cache.program != program)
        UseProgram(program, usesTessellation);
    else if (m_Caps->rebindProgramOnEveryUse)
    {
        // UseProgram skips a program that the cache holds as current, so the forced rebind goes
        // through program 0.
        UseProgram(0, false);
        UseProgram(program, usesTessellation);
    }
    if (usesTessellation && m_Caps->hasTessellation)
        SetPatchVertices(patchVertices);
    // The bits are set even when the program was already current.
    state.flags |= kDeviceStateProgramDirtyBits;
}

void FunctionTableGLES::SetPatchVertices(int32_t count)
{
    if (m_Cache.on && m_Cache.patchVertices == (uint32_t)count)
        return;
    // The count is recorded even where the context has no glPatchParameteri.
    m_Cache.patchVertices = (uint32_t)count;
    if (glPatchParameteri)
        glPatchParameteri(GL_PATCH_VERTICES, count);
}
