#pragma once
// The GL recording shim: wrappers in the slots of a FunctionTableGLES that log and count every call and
// forward it to the driver. It can also fake what the driver answers to glGetString, glGetStringi,
// glGetIntegerv and glGetError. One shim at a time; the destructor puts the real entry points back.
#include "engine/gfxdevices/opengles/FunctionTableGLES.h"

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace gles_test
{

// The text of one argument as the shim logs it.
template <typename T> std::string ArgText(T value)
{
    if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>)
        return value == nullptr ? "null" : "ptr";
    else if constexpr (std::is_floating_point_v<T>)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof(buffer), "%g", (double)value);
        return buffer;
    }
    else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, unsigned char>)
        return std::to_string((unsigned)value);
    else
        return std::to_string(value);
}

// One call as the shim logs it: "glEnable(2929)".
template <typename... A> std::string Call(const char* name, A... args)
{
    std::string text = name;
    text += '(';
    bool first = true;
    ((text += (first ? "" : ","), text += ArgText(args), first = false), ...);
    text += ')';
    return text;
}

class RecordingShim
{
public:
    explicit RecordingShim(FunctionTableGLES& table);
    ~RecordingShim();
    RecordingShim(const RecordingShim&) = delete;
    RecordingShim& operator=(const RecordingShim&) = delete;

    const std::vector<std::string>& Calls() const { return m_Calls; }
    void Clear() { m_Calls.clear(); }
    // Calls of the entry point since the last Clear.
    size_t Count(const char* name) const;

    // The extensions glGetString(GL_EXTENSIONS), glGetStringi and GL_NUM_EXTENSIONS answer.
    void FakeExtensions(const std::vector<std::string>& extensions);
    void FakeInteger(GLenum pname, GLint value) { m_Integers[pname] = value; }
    // What glGetString answers for GL_VENDOR, GL_RENDERER, GL_VERSION (or another name).
    void FakeString(GLenum name, const std::string& value) { m_Strings[name] = value; }
    // Errors glGetError answers (in order) before the driver's own.
    void QueueError(GLenum error) { m_Errors.push_back(error); }
    // The name glGetActiveUniform answers for a uniform the driver calls `reported` (size and type stay the
    // driver's): how a driver that names arrays differently is faked.
    void FakeUniformName(const std::string& reported, const std::string& faked) { m_UniformNames[reported] = faked; }

    // Used by the wrappers.
    static RecordingShim* Current() { return s_Current; }
    void Record(std::string call) { m_Calls.push_back(std::move(call)); }
    bool FakeGetString(GLenum name, const GLubyte*& out) const;
    bool FakeGetStringi(GLenum name, GLuint index, const GLubyte*& out) const;
    bool FakeGetIntegerv(GLenum pname, GLint* out) const;
    bool FakeGetError(GLenum& out);
    void RewriteUniformName(GLsizei bufferSize, GLsizei* length, GLchar* name) const;

private:
    static RecordingShim* s_Current;
    FunctionTableGLES& m_Table;
    std::vector<void*> m_Saved;
    std::vector<std::string> m_Calls;
    std::optional<std::vector<std::string>> m_Extensions;
    std::string m_ExtensionString;
    std::map<GLenum, GLint> m_Integers;
    std::map<GLenum, std::string> m_Strings;
    std::vector<GLenum> m_Errors;
    std::map<std::string, std::string> m_UniformNames;
};

} // namespace gles_test
