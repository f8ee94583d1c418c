/*
 * Replaces the non-null slots of a GL function table with generated wrappers, so that a call
 * through the table is logged as text before a faked answer or the driver's own comes back. Each
 * slot number has its own Wrapper instance whose static pointer holds the real entry point, which
 * is how a plain C function finds its target. Wrappers reach the live shim through s_Current: the
 * constructor sets it after installing them, and the destructor clears it after restoring the
 * slots. With no current shim a wrapper just forwards.
 */
#include "engine/gfxdevices/opengles/tests/RecordingShimGLES.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace gles_test
{
namespace
{
enum SlotIndex
{
#define GLES_CORE(type, name) kSlot_##name,
#define GLES_EXTRA(type, name) kSlot_##name,
#include "engine/gfxdevices/opengles/EntryPointsGLES.def"
    kSlotCount
};

// Generated from the same list in the same order as SlotIndex, so kSlotNames[I] is the name of
// slot I.
const char* const kSlotNames[] = {
#define GLES_CORE(type, name) #name,
#define GLES_EXTRA(type, name) #name,
#include "engine/gfxdevices/opengles/EntryPointsGLES.def"
};

// Keyed by slot number as well as by type, so two entry points with one signature still keep
// separate real pointers.
template <int I, typename F> struct Wrapper;
template <int I, typename R, typename... A> struct Wrapper<I, R (*)(A...)>
{
    static inline R (*real)(A...) = nullptr;

    static R Call(A... args)
    {
        RecordingShim* shim = RecordingShim::Current();
        if (shim != nullptr)
        {
            // Logged before the fakes are tried, so a call answered by a fake is counted too.
            shim->Record(gles_test::Call(kSlotNames[I], args...));
            // if constexpr limits each fake to the slot whose arguments fit it; in the other
            // instances the call would not compile.
            if constexpr (I == kSlot_glGetError)
            {
                GLenum error;
                if (shim->FakeGetError(error))
                    return error;
            }
            if constexpr (I == kSlot_glGetString)
            {
                const GLubyte* out;
                if (shim->FakeGetString(args..., out))
                    return out;
            }
            if constexpr (I == kSlot_glGetStringi)
            {
                const GLubyte* out;
                if (shim->FakeGetStringi(args..., out))
                    return out;
            }
            if constexpr (I == kSlot_glGetIntegerv)
            {
                if (shim->FakeGetIntegerv(args...))
                    return;
            }
            if constexpr (I == kSlot_glGetActiveUniform)
            {
                // The driver has to answer first, because the rewrite looks up the name it wrote.
                // Arguments 2, 3 and 6 are the buffer size, the length pointer and the name.
                real(args...);
                const auto arguments = std::make_tuple(args...);
                shim->RewriteUniformName(std::get<2>(arguments), std::get<3>(arguments), std::get<6>(arguments));
                return;
            }
        }
        return real(args...);
    }
};

template <int I, typename F> void Install(F& slot, std::vector<void*>& saved)
{
    saved[I] = reinterpret_cast<void*>(slot);
    // A null slot stays null, so code that tests for a missing entry point still sees it missing.
    if (slot == nullptr)
        return;
    Wrapper<I, F>::real = slot;
    slot = &Wrapper<I, F>::Call;
}
template <int I, typename F> void Restore(F& slot, const std::vector<void*>& saved)
{
    slot = reinterpret_cast<F>(saved[I]);
}
} // namespace

RecordingShim* RecordingShim::s_Current = nullptr;

RecordingShim::RecordingShim(FunctionTableGLES& table) : m_Table(table), m_Saved(kSlotCount, nullptr)
{
#define GLES_CORE(type, name) Install<kSlot_##name>(m_Table.name, m_Saved);
#define GLES_EXTRA(type, name) Install<kSlot_##name>(m_Table.name, m_Saved);
#include "engine/gfxdevices/opengles/EntryPointsGLES.def"
    s_Current = this;
}

RecordingShim::~RecordingShim()
{
#define GLES_CORE(type, name) Restore<kSlot_##name>(m_Table.name, m_Saved);
#define GLES_EXTRA(type, name) Restore<kSlot_##name>(m_Table.name, m_Saved);
#include "engine/gfxdevices/opengles/EntryPointsGLES.def"
    s_Current = nullptr;
}

size_t RecordingShim::Count(const char* name) const
{
    const size_t length = std::strlen(name);
    size_t n = 0;
    // The '(' test stops prefix matches: counting glGetString skips "glGetStringi(7939,0)".
    for (const std::string& call : m_Calls)
        if (call.compare(0, length, name) == 0 && call.size() > length && call[length] == '(')
            ++n;
    return n;
}

void RecordingShim::FakeExtensions(const std::vector<std::string>& extensions)
{
    // An empty list still counts as faked, because the optional is then set; the queries report
    // zero extensions.
    m_Extensions = extensions;
    m_ExtensionString.clear();
    for (size_t i = 0; i < extensions.size(); ++i)
        m_ExtensionString += (i ? " " : "") + extensions[i];
}

bool RecordingShim::FakeGetString(GLenum name, const GLubyte*& out) const
{
    if (auto it = m_Strings.find(name); it != m_Strings.end())
    {
        out = reinterpret_cast<const GLubyte*>(it->second.c_str());
        return true;
    }
    if (name != GL_EXTENSIONS || !m_Extensions)
        return false;
    out = reinterpret_cast<const GLubyte*>(m_ExtensionString.c_str());
    return true;
}

bool RecordingShim::FakeGetStringi(GLenum name, GLuint index, const GLubyte*& out) const
{
    if (name != GL_EXTENSIONS || !m_Extensions)
        return false;
    // An index past the end is still answered by the fake, with null, and does not reach the
    // driver.
    out = index < m_Extensions->size() ? reinterpret_cast<const GLubyte*>((*m_Extensions)[index].c_str())
                                       : nullptr;
    return true;
}

bool RecordingShim::FakeGetIntegerv(GLenum pname, GLint* out) const
{
    if (pname == GL_NUM_EXTENSIONS && m_Extensions)
    {
        *out = (GLint)m_Extensions->size();
        return true;
    }
    auto it = m_Integers.find(pname);
    if (it == m_Integers.end())
        return false;
    *out = it->second;
    return true;
}

void RecordingShim::RewriteUniformName(GLsizei bufferSize, GLsizei* length, GLchar* name) const
{
    if (name == nullptr || bufferSize <= 0)
        return;
    auto it = m_UniformNames.find(std::string(name, strnlen(name, (size_t)bufferSize)));
    if (it == m_UniformNames.end())
        return;
    // One byte is kept for the terminator: with bufferSize 8, the faked name "lights[0]" is cut to
    // the 7 characters "lights[" and the length becomes 7.
    const size_t n = std::min(it->second.size(), (size_t)bufferSize - 1);
    std::memcpy(name, it->second.data(), n);
    name[n] = '\0';
    if (length != nullptr)
        *length = (GLsizei)n;
}

bool RecordingShim::FakeGetError(GLenum& out)
{
    if (m_Errors.empty())
        return false;
    out = m_Errors.front();
    m_Errors.erase(m_Errors.begin());
    return true;
}

} // namespace gles_test
