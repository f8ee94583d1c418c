// Entry-point lookup: the running program's own symbols first, then EGL's lookup for extension entry points
// whose extension the current context advertises.
#include "platform/gles/EAGL.h"

#include <EGL/egl.h>
#include <GLES3/gl3.h>

#include <cstring>
#include <dlfcn.h>
#include <mutex>

namespace gles
{
namespace
{
// One row of the lookup table. Both pointers refer to string literals, so they stay valid for the
// whole run and can be handed to callers.
struct EntryPointExtension
{
    const char* name;
    const char* extension;
};

// Every suffixed fallback name the OpenGL ES layer asks for, with the extension that provides it.
const EntryPointExtension kEntryPointExtensions[] = {
    {"glBufferStorageEXT", "GL_EXT_buffer_storage"},
    {"glRenderbufferStorageMultisampleEXT", "GL_EXT_multisampled_render_to_texture"},
    {"glFramebufferTexture2DMultisampleEXT", "GL_EXT_multisampled_render_to_texture"},
    {"glRenderbufferStorageMultisampleIMG", "GL_IMG_multisampled_render_to_texture"},
    {"glFramebufferTexture2DMultisampleIMG", "GL_IMG_multisampled_render_to_texture"},
    {"glRenderbufferStorageMultisampleAPPLE", "GL_APPLE_framebuffer_multisample"},
    {"glResolveMultisampleFramebufferAPPLE", "GL_APPLE_framebuffer_multisample"},
    {"glRenderbufferStorageMultisampleNV", "GL_NV_framebuffer_multisample"},
    {"glDebugMessageControlKHR", "GL_KHR_debug"},
    {"glDebugMessageCallbackKHR", "GL_KHR_debug"},
    {"glDebugMessageInsertKHR", "GL_KHR_debug"},
    {"glObjectLabelKHR", "GL_KHR_debug"},
    {"glGetObjectLabelKHR", "GL_KHR_debug"},
    {"glPushDebugGroupKHR", "GL_KHR_debug"},
    {"glPopDebugGroupKHR", "GL_KHR_debug"},
    {"glDebugMessageControlARB", "GL_ARB_debug_output"},
    {"glDebugMessageCallbackARB", "GL_ARB_debug_output"},
    {"glDebugMessageInsertARB", "GL_ARB_debug_output"},
    {"glPushGroupMarkerEXT", "GL_EXT_debug_marker"},
    {"glPopGroupMarkerEXT", "GL_EXT_debug_marker"},
    {"glLabelObjectEXT", "GL_EXT_debug_label"},
    {"glGetObjectLabelEXT", "GL_EXT_debug_label"},
    {"glGenQueriesEXT", "GL_EXT_disjoint_timer_query"},
    {"glDeleteQueriesEXT", "GL_EXT_disjoint_timer_query"},
    {"glQueryCounterEXT", "GL_EXT_disjoint_timer_query"},
    {"glGetQueryObjectui64vEXT", "GL_EXT_disjoint_timer_query"},
    {"glQueryCounterNV", "GL_NV_timer_query"},
    {"glGetQueryObjectui64vNV", "GL_NV_timer_query"},
    {"glTexImage3DOES", "GL_OES_texture_3D"},
    {"glTexSubImage3DOES", "GL_OES_texture_3D"},
    {"glBindVertexArrayOES", "GL_OES_vertex_array_object"},
    {"glDeleteVertexArraysOES", "GL_OES_vertex_array_object"},
    {"glGenVertexArraysOES", "GL_OES_vertex_array_object"},
    {"glDrawBuffersEXT", "GL_EXT_draw_buffers"},
    {"glDrawBuffersNV", "GL_NV_draw_buffers"},
    {"glReadBufferNV", "GL_NV_read_buffer"},
    {"glBlitFramebufferNV", "GL_NV_framebuffer_blit"},
    {"glDiscardFramebufferEXT", "GL_EXT_discard_framebuffer"},
    {"glMapBufferRangeEXT", "GL_EXT_map_buffer_range"},
    {"glFlushMappedBufferRangeEXT", "GL_EXT_map_buffer_range"},
    {"glUnmapBufferEXT", "GL_EXT_map_buffer_range"},
    {"glMapBufferOES", "GL_OES_mapbuffer"},
    {"glUnmapBufferOES", "GL_OES_mapbuffer"},
    {"glGetProgramBinaryOES", "GL_OES_get_program_binary"},
    {"glProgramBinaryOES", "GL_OES_get_program_binary"},
    {"glCopyImageSubDataOES", "GL_OES_copy_image"},
    {"glCopyImageSubDataEXT", "GL_EXT_copy_image"},
    {"glPatchParameteriOES", "GL_OES_tessellation_shader"},
    {"glPatchParameterfvOES", "GL_OES_tessellation_shader"},
    {"glPatchParameteriEXT", "GL_EXT_tessellation_shader"},
    {"glPatchParameterfvEXT", "GL_EXT_tessellation_shader"},
    {"glDrawElementsBaseVertexOES", "GL_OES_draw_elements_base_vertex"},
    {"glDrawElementsInstancedBaseVertexOES", "GL_OES_draw_elements_base_vertex"},
    {"glDrawElementsBaseVertexEXT", "GL_EXT_draw_elements_base_vertex"},
    {"glDrawElementsInstancedBaseVertexEXT", "GL_EXT_draw_elements_base_vertex"},
    {"glTexPageCommitmentARB", "GL_ARB_sparse_texture"},
    {"glTexPageCommitmentEXT", "GL_EXT_sparse_texture"},
    {"glTexStorage2DEXT", "GL_EXT_texture_storage"},
    {"glTexStorage3DEXT", "GL_EXT_texture_storage"},
    {"glBlendBarrierKHR", "GL_KHR_blend_equation_advanced"},
    {"glBlendBarrierNV", "GL_NV_blend_equation_advanced"},
    {"glClipControlEXT", "GL_EXT_clip_control"},
};

// Looks a name up in the program itself and the libraries loaded with it, which is what a handle
// from dlopen(nullptr) covers. The handle is opened once, even with several threads calling, and
// is kept for the whole run. Null means that the name was not found.
void* ProgramSymbol(const char* name)
{
    static std::once_flag once;
    static void* handle = nullptr;
    std::call_once(once, [] { handle = dlopen(nullptr, RTLD_LAZY | RTLD_LOCAL); });
    return handle ? dlsym(handle, name) : nullptr;
}
} // namespace

// Finds the extension by an exact match of the name. A name outside the table, such as a core
// function without a suffix, gives null, and GetProcAddress then does not go on to EGL.
const char* ExtensionOfEntryPoint(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const EntryPointExtension& entry : kEntryPointExtensions)
        if (std::strcmp(entry.name, name) == 0)
            return entry.extension;
    return nullptr;
}

// Asks the context that is current in EGL, whichever code made it current, because extensions
// belong to a context. With none current the answer is false.
bool CurrentContextHasExtension(const char* extension)
{
    if (extension == nullptr || eglGetCurrentContext() == EGL_NO_CONTEXT)
        return false;
    // Stays 0 if the query below fails, which sends an ES 2.0 context to the string list. There
    // GL_NUM_EXTENSIONS is unknown and raises an error, which the glGetError call also clears.
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    if (glGetError() == GL_NO_ERROR && count > 0)
    {
        for (GLint i = 0; i < count; ++i)
        {
            const char* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, (GLuint)i));
            if (ext != nullptr && std::strcmp(ext, extension) == 0)
                return true;
        }
        // The indexed list is complete, so a miss is final. The string form is not tried, as
        // desktop core contexts no longer have it.
        return false;
    }
    // An ES 2.0 context: the space-separated list.
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (list == nullptr)
        return false;
    const size_t length = std::strlen(extension);
    // Only whole words count: "GL_EXT_draw_buffers" is not found in "GL_EXT_draw_buffers_indexed",
    // because '_' follows the hit. The search then moves on by one character.
    for (const char* p = std::strstr(list, extension); p != nullptr; p = std::strstr(p + 1, extension))
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0'))
            return true;
    return false;
}

// Resolves a GL function by name. For "glBufferStorageEXT", a symbol in the program wins; failing
// that, the table gives "GL_EXT_buffer_storage", and EGL is asked only if the current context
// lists that extension.
void* GetProcAddress(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // Returned without asking the context, so a result from here shows that the function exists,
    // not that the current context supports it.
    if (void* symbol = ProgramSymbol(name))
        return symbol;
    // eglGetProcAddress may return a pointer even for a function the context does not support, so
    // a pointer alone proves nothing and the extension is checked first. A name outside the table
    // arrives here as a null extension, which counts as not supported.
    if (!CurrentContextHasExtension(ExtensionOfEntryPoint(name)))
        return nullptr;
    return (void*)eglGetProcAddress(name);
}
} // namespace gles
