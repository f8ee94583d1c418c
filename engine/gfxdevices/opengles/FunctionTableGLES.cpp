/*
 * Resolves the OpenGL entry points into the slots of a function table and offers small queries,
 * error checks and debug labels on top of them. Init drives the set-up for the current context:
 * entry points first, then capability detection, translation tables, an optional wrapper around
 * glBindBuffer and last the render texture formats, each step using what the earlier ones left.
 * Detection is done by two callbacks that have to be registered before Init, since missing ones
 * are skipped. The current table, the callbacks and the wrapper's memory are process-wide, while
 * the capability record is shared by tables built without one of their own. Slots can stay null
 * when a driver lacks a function, so the helpers test a slot before calling through it.
 */
#include "engine/gfxdevices/opengles/FunctionTableGLES.h"

#include "engine/core/utilities/CommandLine.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfxdevices/opengles/TranslateGLES.h"
#include "platform/gles/EAGL.h"

#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <string>

namespace
{
// Not owned. Init sets it and the destructor of the same table clears it, so it does not outlive
// the table it points to.
FunctionTableGLES* g_CurrentTable = nullptr;
DetectCapsGLESFunc g_DetectCaps = nullptr;
DetectRenderTextureFormatsFunc g_DetectFormats = nullptr;

// Stands in for glBindBuffer when the capability record asks for it. After an element buffer is
// bound, the last array buffer bound through this function is bound again, so vertex data set up
// next still comes from that buffer. Example: array buffer 5, then element buffer 9, gives the
// real calls array 5, element 9, array 5. Array bindings made past this function are not
// remembered.
void GL_APIENTRY BindBufferRebindingArrayBuffer(GLenum target, GLuint buffer)
{
    FunctionTableGLES::s_RealBindBuffer(target, buffer);
    if (target == GL_ARRAY_BUFFER)
        FunctionTableGLES::s_RememberedArrayBuffer = buffer;
    else if (target == GL_ELEMENT_ARRAY_BUFFER)
        FunctionTableGLES::s_RealBindBuffer(GL_ARRAY_BUFFER, FunctionTableGLES::s_RememberedArrayBuffer);
}

// Looks a name up only while the slot is null, so the order of the calls is the order of
// preference: the first name found wins and later ones cost nothing. A failed lookup leaves the
// slot null for the next candidate.
template <typename T> void Fill(T& slot, const char* name)
{
    if (slot == nullptr)
        slot = reinterpret_cast<T>(LoadGLFunction(name));
}
} // namespace

// Static because a GL entry point receives no table pointer: the wrapper has nowhere else to find
// the real function and the remembered buffer. All tables share both.
PFNGLBINDBUFFERPROC FunctionTableGLES::s_RealBindBuffer = nullptr;
uint32_t FunctionTableGLES::s_RememberedArrayBuffer = 0;

// Searches the symbols already loaded into the process first and asks the platform's GL lookup
// only when that finds nothing. Answers null for a null name or an unknown function.
void* LoadGLFunction(const char* name)
{
    static std::once_flag once;
    static void* handle = nullptr;
    // A null path opens the running program itself, not a library file. The once flag makes this
    // happen a single time even when several threads look up functions; the handle stays open
    // afterwards.
    std::call_once(once, [] { handle = dlopen(nullptr, RTLD_LAZY | RTLD_LOCAL); });
    if (name == nullptr)
        return nullptr;
    void* address = handle ? dlsym(handle, name) : nullptr;
    if (address == nullptr)
        address = gles::GetProcAddress(name);
    return address;
}

// The record is built on the first call and lives until the process ends. Tables constructed with
// null caps all write to this one, so a later Init overwrites what an earlier one detected.
GraphicsCapsGLES& GetGraphicsCapsGLES()
{
    static GraphicsCapsGLES caps;
    return caps;
}

FunctionTableGLES* GetCurrentFunctionTableGLES()
{
    return g_CurrentTable;
}
void SetCurrentFunctionTableGLES(FunctionTableGLES* table)
{
    g_CurrentTable = table;
}
// Takes effect at the next Init; tables already initialised are not detected again. Null for
// either callback turns that step off.
void SetCapsDetectionGLES(DetectCapsGLESFunc detectCaps, DetectRenderTextureFormatsFunc detectFormats)
{
    g_DetectCaps = detectCaps;
    g_DetectFormats = detectFormats;
}

// A null caps pointer selects the shared record. A record passed in is not owned and has to
// outlive the table. The thread stored here is provisional, as Init stores the one it runs on.
FunctionTableGLES::FunctionTableGLES(GraphicsCapsGLES* caps)
    : m_Caps(caps ? caps : &GetGraphicsCapsGLES()), m_OwnTranslate(new TranslationTablesGLES),
      m_Translate(m_OwnTranslate.get()), m_OwnerThread(std::this_thread::get_id())
{
}

// Another table may have become current since, and its registration must survive this destructor.
FunctionTableGLES::~FunctionTableGLES()
{
    if (g_CurrentTable == this)
        g_CurrentTable = nullptr;
}

// Needs the GL context to be current on the calling thread, because the context is recorded here
// and the extension queries below go to it.
void FunctionTableGLES::Init(ContextLevelGLES& level)
{
    m_OwnerContext = gles::EAGLContext::CurrentContext();
    m_OwnerThread = std::this_thread::get_id();
    SetCurrentFunctionTableGLES(this);
    m_Caps->level = level;
    LoadEntryPoints(level);
    if (g_DetectCaps)
        g_DetectCaps(*this, *m_Caps, level);
    // Written a second time so that the record agrees with the level variable after detection,
    // whatever the callback stored in the record.
    m_Caps->level = level;
    BuildTranslationTables(level);
    // Tested after detection, which can set the flag. The comparison with the wrapper matters when
    // Init runs again: saving the wrapper as the real function would make it call itself without
    // end.
    if (m_Caps->rebindArrayBufferAfterElementBuffer && glBindBuffer != nullptr &&
        glBindBuffer != &BindBufferRebindingArrayBuffer)
    {
        s_RealBindBuffer = glBindBuffer;
        glBindBuffer = &BindBufferRebindingArrayBuffer;
    }
    // Zero means no buffer, which is the array buffer binding a new context starts with. A name
    // remembered from an earlier context would otherwise be bound again here.
    s_RememberedArrayBuffer = 0;
    // Runs last so that the callback finds the capabilities, the translation tables and the final
    // glBindBuffer slot in place.
    if (g_DetectFormats)
        g_DetectFormats(*this, *m_Caps);
}

// Reads the capability record, so a change to the capabilities after Init reaches the translation
// only when this is called again.
void FunctionTableGLES::BuildTranslationTables(ContextLevelGLES level)
{
    m_OwnTranslate->Build(*m_Caps, level);
}

// Works from the general to the particular: core names, then suffixed names tried without asking,
// then names tried only when the driver lists their extension. The last step must follow the
// first, because HasExtension itself calls through glGetString, glGetStringi and glGetIntegerv and
// answers false while those slots are null.
void FunctionTableGLES::LoadEntryPoints(ContextLevelGLES level)
{
    // Step 1: the names looked up on every level, in order; glIsEnabled is looked up a second time into the
    // same slot right after its first lookup.
#define GLES_CORE(type, name)                                                                                \
    name = reinterpret_cast<type>(LoadGLFunction(#name));                                                    \
    if (std::strcmp(#name, "glIsEnabled") == 0)                                                              \
        glIsEnabled = reinterpret_cast<PFNGLISENABLEDPROC>(LoadGLFunction("glIsEnabled"));
#include "engine/gfxdevices/opengles/EntryPointsGLES.def"

    // Step 2: fallbacks by name.
    Fill(glBufferStorage, "glBufferStorage");
    Fill(glBufferStorage, "glBufferStorageEXT");
    // The EXT multisample storage replaces the core one: on drivers with multisampled render-to-texture it
    // is the entry point that matches that path.
    if (void* ext = LoadGLFunction("glRenderbufferStorageMultisampleEXT"))
        glRenderbufferStorageMultisample = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC>(ext);
    Fill(glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleEXT");
    // Reached with a null slot only when neither the core nor the EXT name was found; IMG is then
    // preferred to APPLE, and APPLE to NV.
    Fill(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleIMG");
    Fill(glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleIMG");
    Fill(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE");
    Fill(glResolveMultisampleFramebufferAPPLE, "glResolveMultisampleFramebufferAPPLE");
    Fill(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleNV");
    // The debug extension's functions carry the KHR suffix on OpenGL ES and no suffix on desktop
    // OpenGL, hence the two branches. The ARB names further down serve as the fallback for either.
    if (IsLevelES(level))
    {
        Fill(glDebugMessageControl, "glDebugMessageControlKHR");
        Fill(glDebugMessageCallback, "glDebugMessageCallbackKHR");
        Fill(glDebugMessageInsert, "glDebugMessageInsertKHR");
        Fill(glObjectLabel, "glObjectLabelKHR");
        Fill(glGetObjectLabel, "glGetObjectLabelKHR");
        Fill(glPushDebugGroup, "glPushDebugGroupKHR");
        Fill(glPopDebugGroup, "glPopDebugGroupKHR");
    }
    if (IsLevelDesktopCore(level))
    {
        Fill(glDebugMessageControl, "glDebugMessageControl");
        Fill(glDebugMessageCallback, "glDebugMessageCallback");
        Fill(glDebugMessageInsert, "glDebugMessageInsert");
        Fill(glObjectLabel, "glObjectLabel");
        Fill(glGetObjectLabel, "glGetObjectLabel");
        Fill(glPushDebugGroup, "glPushDebugGroup");
        Fill(glPopDebugGroup, "glPopDebugGroup");
    }
    Fill(glDebugMessageControl, "glDebugMessageControlARB");
    Fill(glDebugMessageCallback, "glDebugMessageCallbackARB");
    Fill(glDebugMessageInsert, "glDebugMessageInsertARB");
    Fill(glPushGroupMarkerEXT, "glPushGroupMarkerEXT");
    Fill(glPopGroupMarkerEXT, "glPopGroupMarkerEXT");
    Fill(glLabelObjectEXT, "glLabelObjectEXT");
    Fill(glGetObjectLabelEXT, "glGetObjectLabelEXT");
    // Timer queries: the EXT names first, then NV; gen and delete have EXT names only.
    for (const char* suffix : {"EXT", "NV"})
    {
        // The second pass of the loop repeats the same name here, which changes nothing: a filled
        // slot is skipped and a failed lookup fails again.
        Fill(glGenQueries, "glGenQueriesEXT");
        Fill(glDeleteQueries, "glDeleteQueriesEXT");
        Fill(glQueryCounter, (std::string("glQueryCounter") + suffix).c_str());
        Fill(glGetQueryObjectui64v, (std::string("glGetQueryObjectui64v") + suffix).c_str());
    }

    // Step 3: fallbacks of advertised extensions.
    if (HasExtension("GL_OES_texture_3D"))
    {
        Fill(glTexImage3D, "glTexImage3DOES");
        Fill(glTexSubImage3D, "glTexSubImage3DOES");
    }
    if (HasExtension("GL_OES_vertex_array_object"))
    {
        Fill(glBindVertexArray, "glBindVertexArrayOES");
        Fill(glDeleteVertexArrays, "glDeleteVertexArraysOES");
        Fill(glGenVertexArrays, "glGenVertexArraysOES");
    }
    if (HasExtension("GL_EXT_draw_buffers"))
        Fill(glDrawBuffers, "glDrawBuffersEXT");
    else if (HasExtension("GL_NV_draw_buffers"))
        Fill(glDrawBuffers, "glDrawBuffersNV");
    if (HasExtension("GL_NV_read_buffer"))
        Fill(glReadBuffer, "glReadBufferNV");
    if (HasExtension("GL_NV_framebuffer_blit"))
        Fill(glBlitFramebuffer, "glBlitFramebufferNV");
    // The discard function takes the same parameters as glInvalidateFramebuffer (target, count,
    // attachment list), so callers can use the one slot for both.
    if (HasExtension("GL_EXT_discard_framebuffer"))
        Fill(glInvalidateFramebuffer, "glDiscardFramebufferEXT");
    if (HasExtension("GL_EXT_map_buffer_range"))
    {
        Fill(glMapBufferRange, "glMapBufferRangeEXT");
        Fill(glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT");
        // The OES name comes first because the range mapping extension relies on the unmap
        // function of GL_OES_map_buffer; the EXT name is tried only if that is absent.
        Fill(glUnmapBuffer, "glUnmapBufferOES");
        Fill(glUnmapBuffer, "glUnmapBufferEXT");
    }
    if (HasExtension("GL_OES_map_buffer"))
    {
        Fill(glMapBuffer, "glMapBufferOES");
        Fill(glUnmapBuffer, "glUnmapBufferOES");
    }
    if (HasExtension("GL_OES_get_program_binary"))
    {
        Fill(glGetProgramBinary, "glGetProgramBinaryOES");
        Fill(glProgramBinary, "glProgramBinaryOES");
    }
    if (HasExtension("GL_OES_copy_image"))
        Fill(glCopyImageSubData, "glCopyImageSubDataOES");
    else if (HasExtension("GL_EXT_copy_image"))
        Fill(glCopyImageSubData, "glCopyImageSubDataEXT");
    if (HasExtension("GL_OES_tessellation_shader"))
    {
        Fill(glPatchParameteri, "glPatchParameteriOES");
        Fill(glPatchParameterfv, "glPatchParameterfvOES");
    }
    else if (HasExtension("GL_EXT_tessellation_shader"))
    {
        Fill(glPatchParameteri, "glPatchParameteriEXT");
        Fill(glPatchParameterfv, "glPatchParameterfvEXT");
    }
    // Where a driver lists both the OES and the EXT form, only the OES names are tried, so the two
    // slots do not mix the variants.
    if (HasExtension("GL_OES_draw_elements_base_vertex"))
    {
        Fill(glDrawElementsBaseVertex, "glDrawElementsBaseVertexOES");
        Fill(glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexOES");
    }
    else if (HasExtension("GL_EXT_draw_elements_base_vertex"))
    {
        Fill(glDrawElementsBaseVertex, "glDrawElementsBaseVertexEXT");
        Fill(glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexEXT");
    }
    if (HasExtension("GL_ARB_sparse_texture"))
        Fill(glTexPageCommitment, "glTexPageCommitmentARB");
    else if (HasExtension("GL_EXT_sparse_texture"))
        Fill(glTexPageCommitment, "glTexPageCommitmentEXT");
    if (HasExtension("GL_EXT_texture_storage"))
    {
        Fill(glTexStorage2D, "glTexStorage2DEXT");
        Fill(glTexStorage3D, "glTexStorage3DEXT");
    }
    if (HasExtension("GL_KHR_blend_equation_advanced"))
        Fill(glBlendBarrier, "glBlendBarrierKHR");
    else if (HasExtension("GL_NV_blend_equation_advanced"))
        Fill(glBlendBarrier, "glBlendBarrierNV");
}

// Matches whole names only. The "no-extensions" argument makes every query answer false, which
// also switches off the extension fallbacks in LoadEntryPoints.
bool FunctionTableGLES::HasExtension(const char* name) const
{
    if (name == nullptr || *name == '\0' || HasArgument("no-extensions"))
        return false;
    if (Level() == kContextLevelES20)
    {
        if (glGetString == nullptr)
            return false;
        const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        if (list == nullptr)
            return false;
        // Example: looking for "GL_EXT_texture" in "GL_EXT_texture_storage GL_EXT_texture", the
        // first hit is followed by '_' and is passed over, while the second follows a space and
        // ends the string, so the answer is true.
        const size_t length = std::strlen(name);
        // Every occurrence counts; an occurrence is an entry when it starts an entry and ends one.
        for (const char* p = std::strstr(list, name); p != nullptr; p = std::strstr(p + 1, name))
        {
            const bool starts = p == list || p[-1] == ' ';
            const char end = p[length];
            if (starts && (end == ' ' || end == '\0'))
                return true;
        }
        return false;
    }
    if (glGetStringi == nullptr || glGetIntegerv == nullptr)
        return false;
    // Starts at 0 so that a failed query, which leaves the variable untouched, gives an empty loop
    // and the answer false.
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const char* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, (GLuint)i));
        if (ext != nullptr && std::strcmp(ext, name) == 0)
            return true;
    }
    return false;
}

// The layout depends on the level: ES 2.0 returns the driver's string unchanged, the others put a
// space before each entry, so their result begins with a space. Unlike HasExtension, this ignores
// the "no-extensions" argument.
std::string FunctionTableGLES::GetExtensionsString() const
{
    std::string out;
    if (Level() == kContextLevelES20)
    {
        const char* list = glGetString ? reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)) : nullptr;
        return list ? list : "";
    }
    if (glGetStringi == nullptr || glGetIntegerv == nullptr)
        return out;
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const char* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, (GLuint)i));
        out += ' ';
        out += ext ? ext : "";
    }
    return out;
}

// Relies on GL_VENDOR, GL_RENDERER, GL_VERSION and GL_EXTENSIONS being consecutive values: 0 gives
// the vendor and 2 the version. The string belongs to the driver and must not be freed.
const char* FunctionTableGLES::GetDriverString(int32_t which) const
{
    if (glGetString == nullptr || which < 0 || which > 3)
        return nullptr;
    return reinterpret_cast<const char*>(glGetString(GL_VENDOR + which));
}

// Answers 0 when the function is missing or GL rejects the name, so a caller cannot tell failure
// from a real 0.
int32_t FunctionTableGLES::GetInteger(GLenum pname) const
{
    GLint value = 0;
    if (glGetIntegerv)
        glGetIntegerv(pname, &value);
    return value;
}

// Mode 0 hands the queued commands to the driver and returns, mode 1 blocks until they have been
// carried out. Other modes do nothing.
void FunctionTableGLES::Submit(int32_t mode)
{
    if (mode == 0 && glFlush)
        glFlush();
    else if (mode == 1 && glFinish)
        glFinish();
}

// Fills red, green, blue, alpha, depth, stencil, samples, sample buffers, coverage samples and
// coverage buffers, in that order. Entries whose capability is missing stay 0 and are not queried,
// since an unknown name would raise a GL error that turns up in a later CheckErrors.
void FunctionTableGLES::QueryFramebufferBits(int32_t bits[10]) const
{
    for (int i = 0; i < 10; ++i)
        bits[i] = 0;
    bits[0] = GetInteger(GL_RED_BITS);
    bits[1] = GetInteger(GL_GREEN_BITS);
    bits[2] = GetInteger(GL_BLUE_BITS);
    bits[3] = GetInteger(GL_ALPHA_BITS);
    bits[4] = GetInteger(GL_DEPTH_BITS);
    if (m_Caps->hasStencil)
        bits[5] = GetInteger(GL_STENCIL_BITS);
    if (m_Caps->hasMultisample)
    {
        bits[6] = GetInteger(GL_SAMPLES);
        bits[7] = GetInteger(GL_SAMPLE_BUFFERS);
    }
    if (m_Caps->hasCoverageSample)
    {
        bits[8] = GetInteger(GL_COVERAGE_SAMPLES_NV);
        bits[9] = GetInteger(GL_COVERAGE_BUFFERS_NV);
    }
}

// Never answers null, which CheckErrors depends on when it builds a std::string from the result.
static const char* ErrorDescription(GLenum error)
{
    switch (error)
    {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM: enum argument out of range";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE: Numeric argument out of range";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION: Operation illegal in current state";
    case GL_STACK_OVERFLOW: return "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow";
    case GL_STACK_UNDERFLOW: return "GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY: Not enough memory left to execute command";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
        return "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command";
    default: return "Unknown error";
    }
}

// Drains the GL error flags, as each glGetError call returns and clears just one. The errors may
// stem from any call since the last check, not only from the one named by the context text.
void FunctionTableGLES::CheckErrors(const char* context, const char* file, int32_t line)
{
    if (glGetError == nullptr)
        return;
    const int kMaxReported = 10;
    int reported = 0;
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
    {
        std::string text = context ? std::string(context) + ": " + ErrorDescription(error) : ErrorDescription(error);
        ReportLogEntry(text.c_str(), 0, file ? file : "", line, kLogModeAssert, 0, 0);
        // Keeps the loop finite when a driver goes on returning errors. The counter is raised
        // before the comparison, so the eleventh error is still logged and then ends the loop.
        if (++reported > kMaxReported)
        {
            // What is still queued stays for the next check.
            LogConsolePrintf("GLES: error count exceeds %i, stop reporting errors\n", kMaxReported);
            break;
        }
    }
}

void FunctionTableGLES::SetObjectLabel(int32_t kind, uint32_t name, int32_t length, const char* label)
{
    if (!m_Caps->hasDebugLabel)
        return;
    // The translation tables turn the engine's kind into the GL enum, so labels need
    // BuildTranslationTables to have run.
    const GLenum glKind = m_Translate->LabelKind(kind);
    if (m_Caps->useKhrDebug)
    {
        if (glObjectLabel)
            glObjectLabel(glKind, name, length, label);
    }
    else if (glLabelObjectEXT)
        glLabelObjectEXT(glKind, name, length, label);
}

// Writes to neither length nor label when labels are unsupported or the entry point is null, so
// callers should initialise both before the call.
void FunctionTableGLES::GetObjectLabel(int32_t kind, uint32_t name, int32_t bufSize, int32_t* length, char* label)
{
    if (!m_Caps->hasDebugLabel)
        return;
    const GLenum glKind = m_Translate->LabelKind(kind);
    if (m_Caps->useKhrDebug)
    {
        if (glGetObjectLabel)
            glGetObjectLabel(glKind, name, bufSize, length, label);
    }
    else if (glGetObjectLabelEXT)
        glGetObjectLabelEXT(glKind, name, bufSize, length, label);
}

void FunctionTableGLES::InsertDebugMarker(const char* text)
{
    if (!m_Caps->hasDebugOutput || glDebugMessageInsert == nullptr)
        return;
    // The notification severity came with KHR_debug and is unknown to the older ARB extension, for
    // which low is the mildest value.
    glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_OTHER, 0,
                         m_Caps->useKhrDebug ? GL_DEBUG_SEVERITY_NOTIFICATION : GL_DEBUG_SEVERITY_LOW, 0, text);
}

// The row is the numeric context level and the column depends on the "force-clamped" argument:
// level 2 gives " <OpenGL ES 3.0>" without it and " <OpenGL ES 3.0 (no extensions)>" with it. A
// new level needs a row at its own index, and the bound below raised to match.
const char* RendererSuffix(int32_t level)
{
    static const char* const kSuffix[14][2] = {
        {" <OpenGL>", " <OpenGL>"},
        {" <OpenGL ES 2.0>", " <OpenGL ES 2.0 (no extensions)>"},
        {" <OpenGL ES 3.0>", " <OpenGL ES 3.0 (no extensions)>"},
        {" <OpenGL ES 3.1>", " <OpenGL ES 3.1 (no extensions)>"},
        {" <OpenGL ES 3.1 AEP>", " <OpenGL ES 3.1 AEP (no extensions)>"},
        {" <OpenGL 2.1 (deprecated)>", " <OpenGL 2.1 (deprecated)>"},
        {" <OpenGL 3.2>", " <OpenGL 3.2 (no extensions)>"},
        {" <OpenGL 3.3>", " <OpenGL 3.3 (no extensions)>"},
        {" <OpenGL 4.0>", " <OpenGL 4.0 (no extensions)>"},
        {" <OpenGL 4.1>", " <OpenGL 4.1 (no extensions)>"},
        {" <OpenGL 4.2>", " <OpenGL 4.2 (no extensions)>"},
        {" <OpenGL 4.3>", " <OpenGL 4.3 (no extensions)>"},
        {" <OpenGL 4.4>", " <OpenGL 4.4 (no extensions)>"},
        {" <OpenGL 4.5>", " <OpenGL 4.5 (no extensions)>"},
    };
    if (level <= 0 || level > 13)
        return kSuffix[0][0];
    return kSuffix[level][HasArgument("force-clamped") ? 1 : 0];
}

// For code 11 the shell's number is one above the context level: 2 becomes level 1 (ES 2.0) and 5
// becomes level 4 (ES 3.1 AEP). A number outside 2 to 5 also selects ES 3.1 AEP. An unknown code
// answers kContextLevelNone.
ContextLevelGLES RequestedContextLevel(int32_t apiCode, int32_t shellApiNumber)
{
    switch (apiCode)
    {
    case 8: return kContextLevelES20;
    case 11:
        return shellApiNumber >= 2 && shellApiNumber <= 5 ? (ContextLevelGLES)(shellApiNumber - 1)
                                                          : kContextLevelES31AEP;
    case 17: return kContextLevelGL45;
    default: return kContextLevelNone;
    }
}
