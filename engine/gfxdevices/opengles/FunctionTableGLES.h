#pragma once
// FunctionTableGLES: every OpenGL ES entry point the engine uses, resolved by name at start, together with
// the per-context state cache and the translation tables. The OpenGL ES layer calls GL only through the
// current table, so a test can wrap the slots (the recording shim) and see every call.
#include "engine/gfxdevices/opengles/ApiGLES.h"
#include "engine/gfxdevices/opengles/GraphicsCapsGLES.h"

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

struct TranslationTablesGLES;
struct DeviceStateGLES;

// Typedefs for the desktop core entry points OpenGL ES headers lack.
typedef void(GL_APIENTRYP PFNTORVOPATCHPARAMETERFVPROC)(GLenum pname, const GLfloat* values);
typedef void(GL_APIENTRYP PFNTORVOQUERYCOUNTERPROC)(GLuint id, GLenum target);
typedef void(GL_APIENTRYP PFNTORVOGETQUERYOBJECTUI64VPROC)(GLuint id, GLenum pname, GLuint64* params);
typedef void(GL_APIENTRYP PFNTORVODRAWBUFFERPROC)(GLenum buf);
typedef void(GL_APIENTRYP PFNTORVOPOLYGONMODEPROC)(GLenum face, GLenum mode);
typedef void(GL_APIENTRYP PFNTORVOCLEARDEPTHPROC)(GLdouble depth);
typedef void(GL_APIENTRYP PFNTORVOCLEARBUFFERDATAPROC)(GLenum target, GLenum internalformat, GLenum format,
                                                        GLenum type, const void* data);
typedef void(GL_APIENTRYP PFNTORVOCLEARBUFFERSUBDATAPROC)(GLenum target, GLenum internalformat,
                                                           GLintptr offset, GLsizeiptr size, GLenum format,
                                                           GLenum type, const void* data);

// The value that marks a GL name slot as naming nothing after a delete, and a cached binding as unknown.
constexpr uint32_t kInvalidNameGLES = 0xFFFFFFFFu;
// The value the translation tables give for an enumerant this context does not have.
constexpr uint32_t kMarkerGLES = 0xbeefbeefu;

inline bool IsValidNameGLES(uint32_t name)
{
    return name != 0 && name != kInvalidNameGLES;
}

// Whether a cached name is known to equal the name: an unknown (0xFFFFFFFF) entry never matches.
inline bool SameNameGLES(uint32_t cached, uint32_t name)
{
    return cached == name && cached != kInvalidNameGLES;
}

constexpr int kMaxVertexAttribsGLES = 11;
constexpr int kMaxTextureUnitsGLES = 32;
constexpr int kBufferTargetCountGLES = 14;
// Where GL_DRAW_INDIRECT_BUFFER sits among the buffer targets of the translation tables.
constexpr int kBufferTargetDrawIndirectGLES = 7;
// The mask kind of a blit that copies depth only.
constexpr int32_t kBlitMaskDepthGLES = 1;
constexpr int kMaxUniformBufferBindingsGLES = 64;
constexpr int kMaxTransformFeedbackBindingsGLES = 4;
constexpr int kMaxShaderStorageBindingsGLES = 24;
constexpr int kMaxAtomicCounterBindingsGLES = 8;

// Capability indices of Enable and Disable.
enum CapabilityGLES : int32_t
{
    kCapBlend = 0,
    kCapColorLogicOp,
    kCapCullFace,
    kCapDebugOutput,
    kCapDebugOutputSynchronous,
    kCapDepthClamp,
    kCapDepthTest,
    kCapDither,
    kCapFramebufferSRGB,
    kCapLineSmooth,
    kCapMultisample,
    kCapPolygonOffsetFill,
    kCapPolygonOffsetLine,
    kCapPolygonOffsetPoint,
    kCapPolygonSmooth,
    kCapPrimitiveRestart,
    kCapPrimitiveRestartFixedIndex,
    kCapRasterizerDiscard,
    kCapSampleAlphaToCoverage,
    kCapSampleAlphaToOne,
    kCapSampleCoverage,
    kCapSampleShading,
    kCapSampleMask,
    kCapScissorTest,
    kCapStencilTest,
    kCapTextureCubeMapSeamless,
    kCapProgramPointSize,
    kCapCount
};

// Vertex attribute kinds of SetVertexAttribute.
enum VertexAttribKindGLES : int32_t
{
    kVertexAttribFloat = 0,
    kVertexAttribNormalized = 1,
    kVertexAttribInteger = 2,
    kVertexAttribDouble = 3, // no entry point: refused
};

// The last setup of one vertex attribute slot.
struct VertexAttribRecordGLES
{
    uint64_t offset = 0;
    int32_t stride = 0;
    uint32_t buffer = 0;
    uint8_t kind = 0;
    uint8_t components = 0;
    uint8_t format = 0;
    bool operator==(const VertexAttribRecordGLES&) const = default;
};

// The device's stencil description (bytes) and its translated record.
struct StencilDescGLES
{
    uint8_t enabled = 0;
    uint8_t readMask = 255;
    uint8_t writeMask = 255;
    // front: compare, pass, fail, depth-fail; then the same for the back face.
    uint8_t front[4] = {};
    uint8_t back[4] = {};
};
struct StencilStateGLES
{
    uint8_t enabled = 0;
    uint8_t readMask = 255;
    uint8_t writeMask = 255;
    // compare, pass, fail, depth-fail as GL enumerants.
    uint16_t front[4] = {};
    uint16_t back[4] = {};
};

// The device's blend description (bytes) and its translated record.
struct BlendDescGLES
{
    uint8_t renderTarget[4] = {};
    // source colour, destination colour, source alpha, destination alpha
    uint8_t factors[4] = {};
    // colour, alpha
    uint8_t ops[2] = {};
    uint8_t extra[2] = {};
};
struct BlendStateGLES
{
    BlendDescGLES desc;
    uint16_t factors[4] = {};
    uint16_t ops[2] = {};
    // 0 normal, 1 a minimum or maximum operation, 2 an advanced operation, 3 both.
    uint8_t extensionMarker = 0;
};

// The per-context GL state cache.
struct StateCacheGLES
{
    bool on = false;
    void* context = nullptr;
    std::thread::id thread;

    uint32_t program = 0;
    bool programUsesTessellation = false;
    uint32_t patchVertices = kInvalidNameGLES;

    uint32_t drawFramebuffer = kInvalidNameGLES;
    uint32_t readFramebuffer = kInvalidNameGLES;

    uint32_t buffers[kBufferTargetCountGLES] = {};
    uint32_t uniformBufferBindings[kMaxUniformBufferBindingsGLES] = {};
    uint32_t transformFeedbackBindings[kMaxTransformFeedbackBindingsGLES] = {};
    uint32_t shaderStorageBindings[kMaxShaderStorageBindingsGLES] = {};
    uint32_t atomicCounterBindings[kMaxAtomicCounterBindingsGLES] = {};

    uint32_t vertexArray = kInvalidNameGLES;
    uint32_t contextVertexArray = 0;
    uint32_t enabledAttribs = 0;
    VertexAttribRecordGLES attribs[kMaxVertexAttribsGLES];

    uint64_t enabledCaps = 0;
    int32_t cullMode = -1;
    bool wireframe = false;
    const StencilStateGLES* stencil = nullptr;
    int32_t stencilRef = -1;

    uint32_t activeUnit = kInvalidNameGLES;
    uint32_t unitTexture[kMaxTextureUnitsGLES] = {};
    int32_t unitDimension[kMaxTextureUnitsGLES] = {};
    uint32_t unitSampler[kMaxTextureUnitsGLES] = {};
};

class FunctionTableGLES
{
public:
#define GLES_CORE(type, name) type name = nullptr;
#define GLES_EXTRA(type, name) type name = nullptr;
#include "engine/gfxdevices/opengles/EntryPointsGLES.def"

    // A zeroed table with its own translation tables; caps is the capability section it reads (the
    // process-wide one when null).
    explicit FunctionTableGLES(GraphicsCapsGLES* caps = nullptr);
    ~FunctionTableGLES();
    FunctionTableGLES(const FunctionTableGLES&) = delete;
    FunctionTableGLES& operator=(const FunctionTableGLES&) = delete;

    // Start-up on the thread that owns the GL context: entry points, capability detection, translation
    // tables, workaround wrappers, render-target format detection. The level may come back lowered.
    void Init(ContextLevelGLES& level);
    void LoadEntryPoints(ContextLevelGLES level);
    // Rebuilds the translation tables from the capability section and the level.
    void BuildTranslationTables(ContextLevelGLES level);

    // Asks the driver every time; false for every name with "-no-extensions".
    bool HasExtension(const char* name) const;
    std::string GetExtensionsString() const;
    // glGetString of GL_VENDOR + which (0 vendor, 1 renderer, 2 version, 3 extensions).
    const char* GetDriverString(int32_t which) const;
    int32_t GetInteger(GLenum pname) const;
    // 0 glFlush, 1 glFinish, anything else nothing.
    void Submit(int32_t mode);
    // R, G, B, A, depth, stencil, samples, sample buffers, coverage samples, coverage buffers.
    void QueryFramebufferBits(int32_t bits[10]) const;
    // Reports every queued GL error, at most eleven, then says the count exceeds 10.
    void CheckErrors(const char* context, const char* file, int32_t line);
    void SetObjectLabel(int32_t kind, uint32_t name, int32_t length, const char* label);
    void GetObjectLabel(int32_t kind, uint32_t name, int32_t bufSize, int32_t* length, char* label);
    void InsertDebugMarker(const char* text);

    GraphicsCapsGLES& GetCaps() const { return *m_Caps; }
    const TranslationTablesGLES& Translate() const { return *m_Translate; }
    StateCacheGLES& Cache() { return m_Cache; }
    const StateCacheGLES& Cache() const { return m_Cache; }
    ContextLevelGLES Level() const { return m_Caps->level; }
    std::thread::id OwnerThread() const { return m_OwnerThread; }
    void* OwnerContext() const { return m_OwnerContext; }

    // ---- State cache and fixed-function state ----
    void Enable(int32_t cap);
    void Disable(int32_t cap);
    bool IsCapEnabled(int32_t cap) const { return (m_Cache.enabledCaps >> cap) & 1u; }
    void SetCullMode(int32_t mode);
    void SetWireframe(bool on);
    void SetStencilState(const StencilStateGLES* stencil, int32_t reference);
    // False (and nothing called) for an attribute kind without an entry point or a slot out of range.
    bool SetVertexAttribute(uint32_t slot, uint32_t buffer, int32_t kind, int32_t components, int32_t format,
                            int32_t stride, uint64_t offset);
    void DisableVertexAttribute(uint32_t slot);
    uint32_t GenVertexArray();
    void BindVertexArray(uint32_t name);
    bool IsVertexArray(uint32_t name);
    // Cached bind of the buffer target index (0 element array, 1 array, ...) exactly as given; the state
    // cache's own binds (vertex input, reset) use it.
    void BindBufferTarget(int32_t targetIndex, uint32_t buffer);

    // ---- Buffers ----
    // The target index used for updates of buffers: without natural targets every index becomes the copy-write
    // target (with copy buffers) or the array target.
    int32_t UpdateTargetIndex(int32_t targetIndex) const;
    void BindBuffer(uint32_t name, int32_t targetIndex);
    void UnbindBuffer(int32_t targetIndex);
    void BindElementArrayBuffer(uint32_t name);
    void BindDrawIndirectBuffer(uint32_t name);
    void BindDispatchIndirectBuffer(uint32_t name);
    void BindUniformBufferBase(uint32_t index, uint32_t name);
    void BindTransformFeedbackBufferBase(uint32_t index, uint32_t name);
    void BindShaderStorageBufferBase(uint32_t index, uint32_t name);
    void BindAtomicCounterBufferBase(uint32_t index, uint32_t name);
    uint32_t CreateBuffer(int32_t targetIndex, int64_t size, const void* data, GLenum usageHint);
    void BufferData(uint32_t name, int32_t targetIndex, int64_t size, const void* data, GLenum usageHint);
    void BufferSubData(uint32_t name, int32_t targetIndex, int64_t offset, int64_t size, const void* data);
    void* MapBufferRange(uint32_t name, int32_t targetIndex, int64_t offset, int64_t length, GLbitfield access);
    void UnmapBuffer(uint32_t name, int32_t targetIndex);
    void FlushMappedBufferRange(uint32_t name, int32_t targetIndex, int64_t offset, int64_t length);
    void ClearBuffer(uint32_t name, int32_t targetIndex);
    void ClearBufferRange(uint32_t name, int32_t targetIndex, int64_t offset, int64_t length);
    void CopyBufferSubData(uint32_t source, uint32_t destination, int64_t readOffset, int64_t writeOffset,
                           int64_t size);
    // Unbinds the buffer from every target and binding point that holds it, then deletes it.
    void DeleteBuffer(uint32_t& name);

    // ---- Textures and samplers ----
    uint32_t GenTexture();
    uint32_t CreateTexture(int32_t dimension, int32_t row, int32_t mipCount, int32_t width, int32_t height,
                           int32_t depth);
    // Answers the number of mip levels allocated.
    int32_t AllocateTexture(uint32_t name, int32_t dimension, int32_t row, int32_t mipCount, int32_t width,
                            int32_t height, int32_t depth);
    bool CreateSparseTexture(int32_t dimension, int32_t row, int32_t levels, int32_t width, int32_t height,
                             int32_t& tileWidth, int32_t& tileHeight, int32_t firstCommittedLevel);
    void CommitTexturePages(int32_t dimension, int32_t level, int32_t x, int32_t y, int32_t z, int32_t width,
                            int32_t height, int32_t depth, bool commit);
    void UploadTextureLevel(uint32_t name, int32_t dimension, int32_t faceOrSlice, int32_t row, int32_t level,
                            int32_t width, int32_t height, int32_t depth, int32_t imageSize, const void* data);
    void UploadTextureRegion(uint32_t name, int32_t dimension, int32_t row, int32_t level, int32_t x, int32_t y,
                             int32_t z, int32_t width, int32_t height, int32_t depth, int32_t imageSize,
                             const void* data);
    void CopyTextureImage(uint32_t source, int32_t sourceDimension, int32_t sourceSlice, int32_t sourceLevel,
                          int32_t sourceX, int32_t sourceY, int32_t sourceZ, uint32_t destination,
                          int32_t destinationDimension, int32_t destinationSlice, int32_t destinationZ,
                          int32_t destinationLevel, int32_t destinationX, int32_t destinationY, int32_t sliceCount,
                          int32_t mipCount, int32_t width, int32_t height, int32_t depth);
    void GenerateMipmaps(uint32_t name, int32_t dimension);
    void SetTextureParams(int32_t dimension, int32_t filter, int32_t wrap, int32_t anisotropy, bool hasMipmaps,
                          int32_t compareMode, float lodBias, int32_t sRGBDecode);
    void SetTextureSwizzle(int32_t dimension, int32_t preset);
    void DeleteTexture(uint32_t& name);
    uint32_t CreateSampler(int32_t filter, int32_t wrap, int32_t anisotropy);
    void DeleteSampler(uint32_t& name);
    void BindSampler(uint32_t unit, uint32_t sampler);
    void BindTextureForUnit(DeviceStateGLES& state, uint32_t name, int32_t dimension, uint32_t unit,
                            int32_t samplerKind);

    // The device state whose vertex-input bits element-array binds mark (null: none).
    void SetDeviceState(DeviceStateGLES* state) { m_DeviceState = state; }
    // Cached bind by GL target (GL_FRAMEBUFFER updates both cached names); the reset uses it.
    void BindFramebufferTarget(GLenum target, uint32_t framebuffer);
    void ActivateTextureUnit(uint32_t unit);
    void BindTexture(uint32_t name, int32_t dimension);
    void BindTextureOnUnit(uint32_t unit, uint32_t name, int32_t dimension);

    // While on, draws into the given framebuffer are left out (a frame whose picture nobody takes); their
    // state is set as for any draw.
    void LeaveOutDrawsInto(bool on, uint32_t framebuffer)
    {
        m_LeaveOutDraws = on;
        m_LeftOutFramebuffer = framebuffer;
    }
    bool LeavesOutDraws() const { return m_LeaveOutDraws; }
    void DrawArrays(int32_t topology, int32_t first, int32_t count, int32_t instances);
    // Nothing is drawn (and one error logged) for a nonzero base vertex without base-vertex support.
    void DrawIndexed(int32_t topology, uint64_t byteOffset, int32_t count, int32_t baseVertex, int32_t instances);
    void DrawArraysIndirect(int32_t topology, uint64_t offset);
    void DrawTransformFeedback(int32_t topology, int32_t count);
    void Clear(GLbitfield mask, const float color[4], bool alphaOnly, int32_t stencil, float depth);

    // Puts GL and the cache into a known state; run whenever a context becomes current.
    void ResetState(uint32_t defaultFramebuffer = 0, uint32_t contextVertexArray = 0);

    // ---- Shaders and programs ----
    uint32_t CreateShader(int32_t stage, const char* source);
    bool CheckShader(uint32_t& shader);
    void DeleteShader(uint32_t& shader);
    uint32_t CreateProgram();
    uint32_t CreateProgramWithShaders(uint32_t vertex, uint32_t tessControl, uint32_t tessEval, uint32_t geometry,
                                      uint32_t fragment);
    uint32_t CreateComputeProgram(uint32_t compute);
    void LinkProgram(uint32_t program);
    bool CheckProgram(uint32_t& program);
    void DeleteProgram(uint32_t& program);
    void UseProgram(uint32_t program, bool usesTessellation);
    void BindProgram(DeviceStateGLES& state, uint32_t program, bool usesTessellation, int32_t patchVertices);
    void SetPatchVertices(int32_t count);

    // ---- Framebuffers and renderbuffers ----
    uint32_t GenFramebuffer();
    // Target index 0 draw, 1 read; the cached name.
    uint32_t GetBoundFramebuffer(int32_t targetIndex) const;
    // Binds through the translated target of the index; nothing when the cached name already matches (this
    // cache is always on). Without separate read and draw framebuffers both cached names change.
    void BindFramebuffer(int32_t targetIndex, uint32_t framebuffer);
    bool CheckFramebuffer(uint32_t framebuffer, bool verbose);
    // The diagnostic text CheckFramebuffer composes for an incomplete framebuffer in verbose mode.
    std::string DescribeFramebuffer(GLenum status);
    // Rebinds the replacement where the name was bound, deletes it and stores 0xFFFFFFFF.
    void DeleteFramebuffer(uint32_t& name, uint32_t replacement);
    void SetDrawBuffers(int32_t count, const GLenum* list);
    // Read attachment kinds: 0 none, 1 unchanged, 2 back buffer, 3 to 10 colour attachments 0 to 7. Mask
    // kinds: 0 colour, 1 depth, 2 stencil, 3 colour and depth. Rectangles are x, y, width, height.
    void Blit(uint32_t source, int32_t readAttachment, uint32_t destination, uint32_t intermediate,
              const int32_t sourceRect[4], const int32_t destinationRect[4], int32_t maskKind);
    void CopyFramebuffer(uint32_t source, int32_t readAttachment, uint32_t destination, int32_t width,
                         int32_t height, int32_t maskKind);
    uint32_t CreateRenderbuffer(int32_t samples, int32_t row, int32_t width, int32_t height);
    void DeleteRenderbuffer(uint32_t& name);

    // While set, the Delete* calls of the table drop the names they are given without deleting the objects:
    // the names are those of a context that is gone, and in the current one they may name objects made since.
    void SetForgetNames(bool forget)
    {
        m_ForgetNames = forget;
    }
    bool IsForgettingNames() const
    {
        return m_ForgetNames;
    }

    // The real glBindBuffer behind the array-buffer rebind wrapper (null when no wrapper is installed).
    static PFNGLBINDBUFFERPROC s_RealBindBuffer;
    static uint32_t s_RememberedArrayBuffer;

private:
    GLenum DrawMode(int32_t topology) const;
    bool DrawLeftOut() const { return m_LeaveOutDraws && m_Cache.drawFramebuffer == m_LeftOutFramebuffer; }

    GraphicsCapsGLES* m_Caps;
    std::unique_ptr<TranslationTablesGLES> m_OwnTranslate;
    const TranslationTablesGLES* m_Translate;
    StateCacheGLES m_Cache;
    std::thread::id m_OwnerThread;
    void* m_OwnerContext = nullptr;
    bool m_LoggedBaseVertex = false;
    bool m_LeaveOutDraws = false;
    uint32_t m_LeftOutFramebuffer = 0;
    bool m_ForgetNames = false;
    DeviceStateGLES* m_DeviceState = nullptr;
};

// The process-wide capability section the tables read by default.
GraphicsCapsGLES& GetGraphicsCapsGLES();

// The current table (the one the last Init made current), or null.
FunctionTableGLES* GetCurrentFunctionTableGLES();
void SetCurrentFunctionTableGLES(FunctionTableGLES* table);

// Capability detection and render-target format detection run by Init when set (the OpenGL ES device sets
// them); tests that fill the capability section by hand leave them null.
typedef void (*DetectCapsGLESFunc)(FunctionTableGLES& table, GraphicsCapsGLES& caps, ContextLevelGLES& level);
typedef void (*DetectRenderTextureFormatsFunc)(FunctionTableGLES& table, GraphicsCapsGLES& caps);
void SetCapsDetectionGLES(DetectCapsGLESFunc detectCaps, DetectRenderTextureFormatsFunc detectFormats);

// The renderer-name suffix of a level (the "(no extensions)" form with "-force-clamped").
const char* RendererSuffix(int32_t level);

// The level the engine's API code asks for: 8 ES20, 11 from the shell's rendering API number, 17 GL45,
// anything else 0.
ContextLevelGLES RequestedContextLevel(int32_t apiCode, int32_t shellApiNumber);

// Resolves one GL entry point from the running program (a one-time dlopen of the program, then dlsym);
// suffixed extension names fall back to the platform lookup, which answers only for advertised extensions.
void* LoadGLFunction(const char* name);
