#pragma once
// Framebuffers, render surfaces and contexts of the OpenGL ES device: per GL context one FramebufferStateGLES
// keeps one framebuffer object per distinct attachment set, tracks the active and the bound set, applies
// viewport and scissor lazily, carries out load and store actions, drops framebuffers of destroyed surfaces
// (queued for contexts that are not current) and owns the blitter that draws a texture with one triangle.
#include "engine/gfxdevices/opengles/FunctionTableGLES.h"

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

struct DeviceStateGLES;
class BlitterGLES;
struct ContextDataGLES;
class ContextMapGLES;

enum : uint32_t
{
    kSurfaceFlagMipmap = 1u << 1,
    kSurfaceFlagPlaceholder = 1u << 6,
    kSurfaceFlagAutoGenMips = 1u << 7,
};

// The OpenGL ES form of a render surface.
struct RenderSurfaceGLES
{
    uint32_t textureID = 0; // 0: no texture
    int32_t width = 0;
    int32_t height = 0;
    int32_t samples = 1;
    // bit 6 placeholder (never attached); bits 1 and 7 together: mipmaps generated after rendering
    uint32_t flags = 0;
    int32_t dimension = 2;  // 2 2D, 3 3D, 4 cube, 5 2D array
    uint8_t loadAction = 0; // 0 keep, 2 contents not needed
    uint8_t storeDiscard = 0;
    uint8_t colorFlag = 0;
    uint8_t stencilFlag = 0;
    uint32_t renderbuffer = 0;
    int32_t formatRow = 0;
    uint32_t stencilRenderbuffer = 0;

    bool IsPlaceholder() const { return (flags & kSurfaceFlagPlaceholder) != 0; }
};

constexpr int32_t kMaxColorAttachmentsGLES = 8;

struct AttachmentSetGLES
{
    RenderSurfaceGLES* color[kMaxColorAttachmentsGLES] = {};
    RenderSurfaceGLES* depth = nullptr;
    int32_t colorCount = 0;
    int32_t mipLevel = 0;
    int32_t cubeFace = -1; // -1: not a cube face
    int32_t layer = -1;    // -1: all layers
    uint8_t colorLoad = 0;
    uint8_t depthLoad = 0;
    uint8_t colorStore = 0;
    uint8_t depthStore = 0;
};

struct FramebufferKeyGLES
{
    int32_t count = 0;
    uint32_t colorTexture[kMaxColorAttachmentsGLES] = {};
    uint32_t colorRenderbuffer[kMaxColorAttachmentsGLES] = {};
    bool hasDepth = false;
    uint32_t depthTexture = 0;
    uint32_t depthRenderbuffer = 0;
    uint32_t stencilRenderbuffer = 0;
    int32_t mipLevel = 0;
    int32_t layer = 0;
    int32_t cubeFace = 0;

    // Lexicographic: count; each colour's texture ID then renderbuffer; has-depth; with depth its
    // renderbuffer, texture ID and stencil renderbuffer; mip level; layer; cube face.
    bool operator<(const FramebufferKeyGLES& other) const;
    // Holds the surface's texture ID or renderbuffer as a colour, or (with depth) its texture ID,
    // renderbuffer or stencil renderbuffer as the depth. Zero names never match.
    bool References(const RenderSurfaceGLES& surface) const;
    bool HasColorTexture(uint32_t textureID) const;
    bool HasRenderbuffer(uint32_t renderbuffer) const;
};

// Count 0 for a single placeholder colour surface; no depth for a missing or placeholder depth surface.
FramebufferKeyGLES BuildFramebufferKey(const AttachmentSetGLES& set);

// What the framebuffer code needs of the OpenGL ES device: its function table and state record, its map from
// engine texture IDs to GL texture names, and its list of surfaces whose mipmaps are generated before the
// next draw.
class SurfaceDeviceGLES
{
public:
    SurfaceDeviceGLES(FunctionTableGLES& table, DeviceStateGLES& state) : m_Table(table), m_State(state) {}

    FunctionTableGLES& Table() { return m_Table; }
    DeviceStateGLES& State() { return m_State; }

    // The GL texture of a texture ID (0 when there is none) and the texture's dimension.
    uint32_t FindTexture(uint32_t textureID, int32_t* dimension = nullptr) const;
    void InsertTexture(uint32_t textureID, uint32_t glName, int32_t dimension);
    void EraseTexture(uint32_t textureID);

    void AddToMipmapList(RenderSurfaceGLES* surface);
    // Removes every occurrence.
    void RemoveFromMipmapList(const RenderSurfaceGLES* surface);
    // Generates mipmaps of every listed surface's texture, then empties the list.
    void GenerateListedMipmaps();
    const std::vector<RenderSurfaceGLES*>& MipmapList() const { return m_MipmapList; }

private:
    struct TextureRecord
    {
        uint32_t name = 0;
        int32_t dimension = 2;
    };
    FunctionTableGLES& m_Table;
    DeviceStateGLES& m_State;
    std::unordered_map<uint32_t, TextureRecord> m_Textures;
    std::vector<RenderSurfaceGLES*> m_MipmapList;
};

// Deletes the GL texture (and forgets its texture ID) and the renderbuffers of a destroyed render surface.
void ReleaseSurfaceObjects(FunctionTableGLES& table, SurfaceDeviceGLES& device, RenderSurfaceGLES& surface);

struct RectGLES
{
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const RectGLES&) const = default;
};

class FramebufferStateGLES
{
public:
    FramebufferStateGLES(SurfaceDeviceGLES& device, ContextDataGLES* owner);
    ~FramebufferStateGLES();
    FramebufferStateGLES(const FramebufferStateGLES&) = delete;
    FramebufferStateGLES& operator=(const FramebufferStateGLES&) = delete;

    void InitBackBuffer(RenderSurfaceGLES** outColor, RenderSurfaceGLES** outDepth,
                        uint32_t defaultFramebuffer);
    void SetBackBufferSurfaces(const RenderSurfaceGLES& color, const RenderSurfaceGLES& depth,
                               uint32_t defaultFramebuffer);
    void RegisterFramebuffer(const AttachmentSetGLES& set, uint32_t framebuffer);
    uint32_t GetOrCreateFramebuffer(const AttachmentSetGLES& set);
    uint32_t GetOrCreateFramebufferForColor(RenderSurfaceGLES* color);
    uint32_t GetOrCreateFramebufferForDepth(RenderSurfaceGLES* depth);

    void ActivateSet(const AttachmentSetGLES& set);
    // 0 back buffer, 1 active, 2 current.
    void ActivateSetKind(int32_t kind, bool contentsNotNeeded = false);
    // 0 back buffer, 1 active, other: keep the bound framebuffer.
    void BindSet(int32_t kind);
    void SetViewport(const RectGLES& rect);
    void SetScissor(const RectGLES& rect);

    void ApplyPendingLoadActions();
    // Flag bits: 0 colour, 1 depth, 2 stencil.
    void Clear(uint32_t flags, const float color[4], float depth, int32_t stencil);
    void InvalidateAttachments(const bool colorFlags[kMaxColorAttachmentsGLES], bool depth);
    void DiscardBackBufferDepth();
    void MarkContentsNotNeeded(RenderSurfaceGLES& surface);

    void OnSurfaceDestroyed(RenderSurfaceGLES& surface, ContextMapGLES* contexts);
    void QueueSurfaceDeletion(const RenderSurfaceGLES& surface);
    void ProcessDeletionQueues();
    void RestoreAfterContextSwitch();
    void MarkDirty() { m_Dirty = true; }
    // Forgets every cached framebuffer without deleting it (the context is gone) and releases the blitter.
    void ReleaseFramebuffers();
    // The same for a context whose objects are made again (the resource reload), keeping the back buffer's
    // framebuffer, which is the shell's; the active set becomes the back buffer's, and a render target's
    // framebuffer is made afresh when the target is next activated. `current`: this context is the current
    // one, so its binding follows at once (otherwise at its next activation).
    void ForgetFramebuffers(bool current);
    // Built on first use (keep alpha, no sRGB conversion).
    BlitterGLES& GetBlitter();

    uint32_t DefaultFramebuffer() const { return m_DefaultFramebuffer; }
    uint32_t BoundFramebuffer() const { return m_BoundFramebuffer; }
    uint32_t ActiveFramebuffer() const { return m_ActiveFramebuffer; }
    const AttachmentSetGLES& ActiveSet() const { return m_ActiveSet; }
    const AttachmentSetGLES& CurrentSet() const { return m_CurrentSet; }
    const AttachmentSetGLES& BackBufferSet() const { return m_BackBufferSet; }
    bool ActiveSetValid() const { return m_ActiveValid; }
    bool CurrentSetValid() const { return m_CurrentValid; }
    bool IsDirty() const { return m_Dirty; }
    const RectGLES& RequestedViewport() const { return m_Viewport; }
    const RectGLES& RequestedScissor() const { return m_Scissor; }
    size_t CachedFramebufferCount() const { return m_Cache.size(); }
    // The cached framebuffer of a set, or 0 when none is cached.
    uint32_t FindFramebuffer(const AttachmentSetGLES& set) const;
    SurfaceDeviceGLES& Device() { return m_Device; }

private:
    void RegisterBackBuffer(uint32_t defaultFramebuffer);
    void ApplyViewport();
    void ApplyScissor();
    void RebindAfterLoss(bool currentLost, bool activeLost);
    // Strips the framebuffer's attachments, deletes it (the default framebuffer replaces it) and answers its
    // name.
    void StripAndDelete(const FramebufferKeyGLES& key, uint32_t framebuffer);
    template <class Pred> void DeleteFramebuffersWhere(Pred pred);

    SurfaceDeviceGLES& m_Device;
    FunctionTableGLES& m_Table;
    ContextDataGLES* m_Owner;
    std::map<FramebufferKeyGLES, uint32_t> m_Cache;
    AttachmentSetGLES m_BackBufferSet;
    AttachmentSetGLES m_CurrentSet;
    AttachmentSetGLES m_ActiveSet;
    uint32_t m_DefaultFramebuffer = 0;
    uint32_t m_BoundFramebuffer = 0;
    uint32_t m_ActiveFramebuffer = 0;
    RectGLES m_Viewport, m_AppliedViewport, m_Scissor, m_AppliedScissor;
    bool m_ActiveValid = false;
    bool m_CurrentValid = false;
    bool m_Dirty = false;
    bool m_BoundSinceReset = false;
    RenderSurfaceGLES m_DefaultColor;
    RenderSurfaceGLES m_DefaultDepth;
    std::vector<uint32_t> m_TextureQueue;
    std::vector<uint32_t> m_RenderbufferQueue;
    std::unique_ptr<BlitterGLES> m_Blitter;
};

struct ContextDataGLES
{
    ContextDataGLES(void* contextKey, SurfaceDeviceGLES& device);
    void* key = nullptr;
    FunctionTableGLES* table = nullptr;
    FramebufferStateGLES framebuffers;
    uint32_t vertexArray = 0;
};

class ContextMapGLES
{
public:
    explicit ContextMapGLES(SurfaceDeviceGLES& device) : m_Device(device) {}
    ~ContextMapGLES();

    // Key 1 is the main context. A new key gets a new record (the first becomes the main context); the GL
    // state cache is reset on every call.
    ContextDataGLES* ActivateContext(FunctionTableGLES& table, void* key);
    void* CurrentContextKey() const { return m_CurrentKey; }
    ContextDataGLES* CurrentContext() const { return m_Current; }
    FramebufferStateGLES* CurrentFramebufferState() const;
    uint32_t CurrentVertexArray();
    uint32_t CurrentDefaultFramebuffer() const;
    void ReleaseAllContexts();
    // Every context's cached framebuffers and vertex array forgotten without deleting them (see
    // ForgetFramebuffers); a vertex array is made again on its next use.
    void ForgetAllFramebuffers();
    // Every context other than the current one queues the surface's objects.
    void QueueSurfaceDeletion(const RenderSurfaceGLES& surface);
    size_t Size() const { return m_Contexts.size(); }

private:
    SurfaceDeviceGLES& m_Device;
    std::map<void*, std::unique_ptr<ContextDataGLES>> m_Contexts;
    void* m_CurrentKey = nullptr;
    ContextDataGLES* m_Current = nullptr;
    void* m_MainKey = nullptr;
    ContextDataGLES* m_Main = nullptr;
};

class BlitterGLES
{
public:
    explicit BlitterGLES(FunctionTableGLES& table) : m_Table(table) {}
    ~BlitterGLES();
    // Builds the program and buffers while the program name is 0 (expression 0 drops alpha, 1 keeps it);
    // answers whether there is a program.
    bool EnsureProgram(int32_t expression, bool sRGB);
    void Release();
    void BlitFullscreen(SurfaceDeviceGLES& device, uint32_t textureID);
    // Draws the source rectangle of the texture into the destination rectangle (viewport). Refused (false,
    // one error) for a texture width or height of 0 or below.
    bool BlitRect(SurfaceDeviceGLES& device, FramebufferStateGLES& framebuffers, int32_t width,
                  int32_t height, uint32_t textureID, const RectGLES& source, const RectGLES& destination);
    uint32_t Program() const { return m_Program; }
    const float* LastUVOffsetAndScale() const { return m_UV; }

    // The shader sources for a level, colour expression and sRGB conversion.
    static std::string VertexSource(ContextLevelGLES level);
    static std::string FragmentSource(ContextLevelGLES level, int32_t expression, bool sRGB);

private:
    void Draw(SurfaceDeviceGLES& device, uint32_t textureID);

    FunctionTableGLES& m_Table;
    uint32_t m_Program = 0;
    uint32_t m_VertexBuffer = 0;
    uint32_t m_IndexBuffer = 0;
    int32_t m_TexLocation = -1;
    int32_t m_UVLocation = -1;
    float m_UV[4] = {};
    int32_t m_DepthState = 0;
    StencilStateGLES m_Stencil;
    BlendStateGLES m_Blend;
    int32_t m_CullMode = 0;
};
