#pragma once
// Command buffers: named, recorded lists of rendering commands that cameras and lights replay at fixed
// events. The commands sit back to back in one byte stream: a 32-bit command ID at the next multiple of
// 4, its fixed payload right after it (4-aligned commands) or at the next multiple of 8 (8-aligned ones),
// then for some commands trailing data at the next multiple of 4. Slot fields of the payloads are written
// by preparation and read by execution. The stream comes from outside the engine, so every payload,
// trailing block, array count and colour-target count is checked against the stream before it is read;
// a command that fails a check is reported as unknown and ends the walk.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math/Matrix4x4.h"

class RenderTexture;
class RenderNodeQueue;
class SharedMaterialData;
struct GlobalShaderState;

// Which built-in render texture a target reference names.
enum BuiltinTargetType : int32_t
{
    kBuiltinTargetNone = 0,
    kBuiltinTargetCurrentActive = 1,
    kBuiltinTargetCameraTarget = 2,
    kBuiltinTargetDepth = 3,
    kBuiltinTargetDepthNormals = 4,
    kBuiltinTargetResolvedDepth = 5,
    kBuiltinTargetPrepassDepth = 6,
    kBuiltinTargetPrepassNormalsSpec = 7,
    kBuiltinTargetPrepassLight = 8,
    kBuiltinTargetPrepassLightReflections = 9,
    kBuiltinTargetGBuffer0 = 10,
    kBuiltinTargetGBuffer1 = 11,
    kBuiltinTargetGBuffer2 = 12,
    kBuiltinTargetGBuffer3 = 13,
    kBuiltinTargetReflections = 14,
    kBuiltinTargetMotionVectors = 15,
    kBuiltinTargetCount = 16
};

enum RenderCommandType : int32_t
{
    kRenderCommandDrawRenderer = 0,
    kRenderCommandDrawMesh = 1,
    kRenderCommandDrawProcedural = 2,
    kRenderCommandDrawProceduralIndirect = 3,
    kRenderCommandSetRenderTarget = 4,
    kRenderCommandSetRenderTargets = 5,
    kRenderCommandBlit = 6,
    kRenderCommandClearRenderTarget = 7,
    kRenderCommandGetTemporaryRT = 8,
    kRenderCommandReleaseTemporaryRT = 9,
    kRenderCommandSetGlobalFloat = 10,
    kRenderCommandSetGlobalVector = 11,
    kRenderCommandSetGlobalMatrix = 12,
    kRenderCommandSetGlobalTexture = 13,
    kRenderCommandSetGlobalFloatArray = 14,
    kRenderCommandSetGlobalVectorArray = 15,
    kRenderCommandSetGlobalMatrixArray = 16,
    kRenderCommandSetShadowSamplingMode = 17,
    kRenderCommandIssuePluginEvent = 18,
    kRenderCommandCount = 19
};
// The previous command reported for the first command of a stream.
constexpr int32_t kRenderCommandNoPrevious = kRenderCommandCount;
constexpr int32_t kCommandBufferMaxColorTargets = 8;
constexpr int32_t kCameraEventCount = 23;
// The camera events: where a camera's render runs each list.
enum CameraEvent : int32_t
{
    kCameraEventBeforeDepthTexture = 0,
    kCameraEventAfterDepthTexture = 1,
    kCameraEventBeforeDepthNormalsTexture = 2,
    kCameraEventAfterDepthNormalsTexture = 3,
    kCameraEventBeforeGBuffer = 4,
    kCameraEventAfterGBuffer = 5,
    kCameraEventBeforeLighting = 6,
    kCameraEventAfterLighting = 7,
    kCameraEventBeforeFinalPass = 8,
    kCameraEventAfterFinalPass = 9,
    kCameraEventBeforeForwardOpaque = 10,
    kCameraEventAfterForwardOpaque = 11,
    kCameraEventBeforeImageEffectsOpaque = 12,
    kCameraEventAfterImageEffectsOpaque = 13,
    kCameraEventBeforeSkybox = 14,
    kCameraEventAfterSkybox = 15,
    kCameraEventBeforeForwardAlpha = 16,
    kCameraEventAfterForwardAlpha = 17,
    kCameraEventBeforeImageEffects = 18,
    kCameraEventAfterImageEffects = 19,
    kCameraEventAfterEverything = 20,
    kCameraEventBeforeReflections = 21,
    kCameraEventAfterReflections = 22,
};
constexpr int32_t kLightEventCount = 4;

// A render-target reference: texture instance ID, built-in type and property name ID.
struct RenderTargetRef
{
    int32_t textureRef = 0;
    int32_t type = kBuiltinTargetNone;
    int32_t nameID = -1;
};
static_assert(sizeof(RenderTargetRef) == 12);

// ---- fixed payloads, in stream layout (pointers are 8 bytes) ----
namespace RenderCommands
{
struct DrawRenderer
{
    int32_t renderer;
    int32_t material;
    int16_t subMesh;
    int16_t pass;
    int32_t pad0;
    void* shader;
    SharedMaterialData* materialData;
    int32_t nodeIndex;
    int32_t pad1;
};
struct DrawMesh
{
    float matrix[16];
    int32_t mesh;
    int32_t material;
    int16_t subMesh;
    int16_t pass;
    int32_t blockLength;
    void* shader;
    SharedMaterialData* materialData;
    int32_t nodeIndex;
    int32_t pad;
};
struct DrawProcedural
{
    float matrix[16];
    int32_t material;
    int32_t pass;
    int32_t topology;
    int32_t vertexCount; // the argument buffer's handle for the indirect form
    int32_t instanceCount; // the arguments' byte offset for the indirect form
    int32_t blockLength;
    void* shader;
    SharedMaterialData* materialData;
};
struct SetRenderTarget
{
    RenderTargetRef target;
    int32_t mipLevel;
    int32_t cubeFace;
    int32_t depthSlice;
    RenderTexture* texture;
};
struct SetRenderTargets
{
    int32_t colorCount;
    int32_t colorRefs[kCommandBufferMaxColorTargets];
    int32_t colorTypes[kCommandBufferMaxColorTargets];
    int32_t colorNames[kCommandBufferMaxColorTargets];
    RenderTargetRef depth;
    int32_t mipLevel;
    int32_t cubeFace;
    int32_t depthSlice;
    int32_t pad;
    RenderTexture* colorTextures[kCommandBufferMaxColorTargets];
    RenderTexture* depthTexture;
    void* colorSurfaces[kCommandBufferMaxColorTargets];
    void* depthSurface;
};
struct Blit
{
    RenderTargetRef source;
    RenderTargetRef destination;
    int32_t material;
    int16_t pass;
    int16_t pad;
    RenderTexture* sourceTexture;
    RenderTexture* destinationTexture;
    void* shader;
    SharedMaterialData* materialData;
};
struct ClearRenderTarget
{
    float color[4];
    int32_t flags;
    float depth;
    int32_t stencil;
};
struct GetTemporaryRT
{
    int32_t name;
    int32_t width;
    int32_t height;
    int32_t colorFormat;
    int32_t depthFormat;
    int32_t filterMode;
    int32_t readWrite;
    int32_t antiAliasing;
    RenderTexture* texture;
};
struct ReleaseTemporaryRT
{
    int32_t name;
};
struct SetGlobalFloat
{
    int32_t name;
    float value;
};
struct SetGlobalVector
{
    int32_t name;
    float value[4];
};
struct SetGlobalMatrix
{
    int32_t name;
    float value[16];
};
struct SetGlobalTexture
{
    int32_t name;
    RenderTargetRef texture;
    RenderTexture* textureSlot;
};
struct SetGlobalArray
{
    int32_t name;
    int32_t count;
};
struct SetShadowSamplingMode
{
    RenderTargetRef shadowMap;
    int32_t mode;
    RenderTexture* texture;
};
struct IssuePluginEvent
{
    void (*callback)(int32_t eventID);
    int32_t eventID;
    int32_t pad;
};
} // namespace RenderCommands

// Alignment (4 or 8) and fixed payload size of a command; {0, 0} for an unknown ID.
struct RenderCommandLayout
{
    uint32_t alignment;
    uint32_t payloadSize;
};
RenderCommandLayout GetRenderCommandLayout(int32_t commandID);

// Walks a command stream, checking each command before handing it out. Next answers false at the end
// of the stream and on a command that is unknown or does not fit; the latter is reported once per text
// ("Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s").
class RenderCommandReader
{
public:
    RenderCommandReader(uint8_t* data, size_t size, const char* bufferName)
        : m_Data(data), m_Size(size), m_Name(bufferName)
    {
    }
    bool Next();
    int32_t GetID() const { return m_ID; }
    int32_t GetPreviousID() const { return m_Previous; }
    bool Failed() const { return m_Failed; }
    size_t GetOffset() const { return m_CommandOffset; }
    uint8_t* GetPayload() const { return m_Data + m_PayloadOffset; }
    const uint8_t* GetTrailing() const { return m_Data + m_TrailingOffset; }
    size_t GetTrailingSize() const { return m_TrailingSize; }
    template <class T> T Read() const;
    template <class T> void Write(const T& value) const;

private:
    bool Fail();

    uint8_t* m_Data;
    size_t m_Size;
    const char* m_Name;
    size_t m_Position = 0;
    size_t m_CommandOffset = 0;
    size_t m_PayloadOffset = 0;
    size_t m_TrailingOffset = 0;
    size_t m_TrailingSize = 0;
    int32_t m_ID = -1;
    int32_t m_Previous = kRenderCommandNoPrevious;
    bool m_Failed = false;
};

// What command buffers need of the camera being rendered, connected by the render loops: the built-in
// targets (type 2 the camera's target texture, the others from its render-loop context) and the image
// blits. Every entry may be null; a null getBuiltinTarget means there is no current camera.
struct CommandBufferHost
{
    // Whether there is a current camera; when it answers true the 16 entries are asked for.
    bool (*hasCurrentCamera)() = nullptr;
    RenderTexture* (*getBuiltinTarget)(int32_t type) = nullptr;
    // A plain copy blit (source null: the back buffer) into the destination (null: the back buffer).
    void (*blitCopy)(RenderTexture* source, RenderTexture* destination) = nullptr;
    // A blit through a material's pass with scale (1, 1) and offset (0, 0).
    void (*blitMaterial)(RenderTexture* source, RenderTexture* destination, SharedMaterialData* material,
                         int32_t pass) = nullptr;
    // Puts a blit source into the material's "_MainTex" when it has that property.
    void (*setMainTexture)(SharedMaterialData* material, RenderTexture* texture) = nullptr;
};
CommandBufferHost& GetCommandBufferHost();

// Plug-in event callbacks a stream may name. The pointer in an IssuePluginEvent command comes with the
// stream's bytes, so only a callback registered here (the writer registers what it records) is called;
// any other makes the command a stream fault. Main thread only.
void RegisterCommandBufferPluginCallback(void (*callback)(int32_t eventID));
bool IsCommandBufferPluginCallback(void (*callback)(int32_t eventID));

// True while a command buffer executes (the pass context's command-buffer mark).
bool IsExecutingCommandBuffer();

class RenderingCommandBuffer
{
public:
    struct Temporary
    {
        int32_t nameID;
        RenderTexture* texture;
    };

    explicit RenderingCommandBuffer(const char* name = "") : m_Name(name) {}
    ~RenderingCommandBuffer();
    RenderingCommandBuffer(const RenderingCommandBuffer&) = delete;
    RenderingCommandBuffer& operator=(const RenderingCommandBuffer&) = delete;

    void AddRef() { ++m_RefCount; }
    // Drops one reference; the last deletes the buffer.
    void Release();
    int32_t GetRefCount() const { return m_RefCount; }

    const std::string& GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name; }
    std::vector<uint8_t>& GetStream() { return m_Stream; }
    const std::vector<uint8_t>& GetStream() const { return m_Stream; }
    int32_t GetRenderNodeCount() const { return m_RenderNodeCount; }
    void SetRenderNodeCount(int32_t count) { m_RenderNodeCount = count; }
    bool GetLightStateFlag() const { return m_LightState; }
    void SetLightStateFlag(bool value) { m_LightState = value; }
    const std::vector<Temporary>& GetTemporaries() const { return m_Temporaries; }
    size_t GetKeptMaterialDataCount() const { return m_KeptMaterialData.size(); }
    RenderTexture* GetBuiltinTableEntry(int32_t type) const { return m_BuiltinTable[type]; }

    void Prepare(GlobalShaderState& passContext, RenderNodeQueue& queue);
    void Execute(GlobalShaderState& passContext, RenderNodeQueue& queue);
    void ExecuteStateOnly(GlobalShaderState& passContext, RenderTexture* texture);
    void ReleaseTemporaries();
    // Resolves a target reference; `texture` holds what preparation looked up and gets the result.
    bool ResolveTarget(int32_t type, int32_t nameID, const char* context, RenderTexture*& texture) const;

private:
    // The global-state commands shared by the full and the state-only run; false for other commands.
    bool ApplyGlobalCommand(const RenderCommandReader& reader, GlobalShaderState& passContext) const;

    int32_t m_RefCount = 1;
    std::vector<uint8_t> m_Stream;
    int32_t m_RenderNodeCount = 0;
    bool m_LightState = false;
    std::vector<Temporary> m_Temporaries;
    std::vector<SharedMaterialData*> m_KeptMaterialData;
    RenderTexture* m_BuiltinTable[kBuiltinTargetCount] = {};
    std::string m_Name;
};

// Appends commands in the stream layout (the recording side; tests and fuzz seeds write with it).
class CommandBufferWriter
{
public:
    explicit CommandBufferWriter(RenderingCommandBuffer& buffer) : m_Buffer(buffer), m_Stream(buffer.GetStream()) {}
    void DrawRenderer(int32_t renderer, int32_t material, int16_t subMesh, int16_t pass);
    void DrawMesh(const Matrix4x4f& matrix, int32_t mesh, int32_t material, int16_t subMesh, int16_t pass,
                  const void* block = nullptr, int32_t blockLength = 0);
    // `block` (may be null): the draw's property block, a ShaderPropertySheet in its flat form.
    void DrawProcedural(const Matrix4x4f& matrix, int32_t material, int32_t pass, int32_t topology,
                        int32_t vertexCount, int32_t instanceCount, const void* block = nullptr,
                        int32_t blockLength = 0);
    void DrawProceduralIndirect(const Matrix4x4f& matrix, int32_t material, int32_t pass, int32_t topology,
                                uint32_t bufferHandle, int32_t argsOffset);
    void SetRenderTarget(const RenderTargetRef& target, int32_t mip = 0, int32_t face = -1, int32_t slice = 0);
    void SetRenderTargets(int32_t colorCount, const RenderTargetRef* colors, const RenderTargetRef& depth);
    void Blit(const RenderTargetRef& source, const RenderTargetRef& destination, int32_t material = 0,
              int16_t pass = -1);
    void ClearRenderTarget(uint32_t flags, const float color[4], float depth, int32_t stencil);
    void GetTemporaryRT(int32_t name, int32_t width, int32_t height, int32_t depthFormat = 0,
                        int32_t filterMode = 1, int32_t colorFormat = 7, int32_t readWrite = 0,
                        int32_t antiAliasing = 1);
    void ReleaseTemporaryRT(int32_t name);
    void SetGlobalFloat(int32_t name, float value);
    void SetGlobalVector(int32_t name, const float value[4]);
    void SetGlobalMatrix(int32_t name, const float value[16]);
    void SetGlobalTexture(int32_t name, const RenderTargetRef& texture);
    void SetGlobalFloatArray(int32_t name, const float* values, int32_t count);
    void SetGlobalVectorArray(int32_t name, const float* values, int32_t count);
    void SetGlobalMatrixArray(int32_t name, const float* values, int32_t count);
    void SetShadowSamplingMode(const RenderTargetRef& shadowMap, int32_t mode);
    void IssuePluginEvent(void (*callback)(int32_t), int32_t eventID);

    // The raw pieces, for streams a test wants to break on purpose.
    void BeginCommand(int32_t id);
    void AppendPayload(const void* payload, size_t size);
    void AppendTrailing(const void* data, size_t size);

private:
    void Pad(size_t alignment);
    RenderingCommandBuffer& m_Buffer;
    std::vector<uint8_t>& m_Stream;
    int32_t m_PendingID = -1;
};

// A target reference to a temporary of the buffer by name, to a built-in type or to a texture.
inline RenderTargetRef TemporaryTarget(int32_t nameID)
{
    return RenderTargetRef{0, kBuiltinTargetNone, nameID};
}
inline RenderTargetRef BuiltinTarget(int32_t type)
{
    return RenderTargetRef{0, type, -1};
}
inline RenderTargetRef TextureTarget(int32_t instanceID)
{
    return RenderTargetRef{instanceID, kBuiltinTargetNone, -1};
}

// The per-camera (23) and per-light (4) lists of buffers, each list in the order buffers were added.
class CommandBufferLists
{
public:
    CommandBufferLists() = default;
    ~CommandBufferLists() { Destroy(); }
    CommandBufferLists(const CommandBufferLists&) = delete;
    CommandBufferLists& operator=(const CommandBufferLists&) = delete;

    void Create(int32_t count);
    // Drops every reference and frees the lists.
    void Destroy();
    // Drops every reference and empties the lists.
    void ReleaseAll();
    // Adds a reference of the list's own.
    void Add(int32_t eventIndex, RenderingCommandBuffer* buffer);
    // Drops the references of one list and empties it (its buffers' temporaries are given back first).
    void Clear(int32_t eventIndex);
    int32_t GetListCount() const { return (int32_t)m_Lists.size(); }
    const std::vector<RenderingCommandBuffer*>& GetList(int32_t eventIndex) const { return m_Lists[(size_t)eventIndex]; }

    void Prepare(int32_t eventIndex, GlobalShaderState& passContext, RenderNodeQueue& queue);
    void Execute(int32_t eventIndex, GlobalShaderState& passContext, RenderNodeQueue& queue);
    void ExecuteStateOnly(int32_t eventIndex, GlobalShaderState& passContext, RenderTexture* texture);
    void ReleaseTemporaries();

private:
    std::vector<std::vector<RenderingCommandBuffer*>> m_Lists;
};
