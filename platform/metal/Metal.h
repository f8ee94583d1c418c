#pragma once
// The Metal API as the engine's Metal device uses it, executed on OpenGL ES: reference-counted objects with
// thread-local autorelease pools, classes found by name in the Metal framework, devices, buffers, textures,
// samplers, libraries of GLSL ES 3.10 functions, pipeline and depth-stencil states, command queues and
// command buffers with render and blit encoders. Command buffers record on the caller's thread; a commit
// hands them to one layer thread, which owns a GL context of its own and replays them in commit order, then
// runs their completion handlers. Every method that stands for a message records "Class selector" in the call
// log while it is on. GL stays inside this layer.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace ak
{
class FrameworkClass;
class Layer;
}

namespace mtl
{
class Class;

// ---- Object runtime --------------------------------------------------------------------------------------
class Object
{
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Object* retain();
    // The release that brings the count to 0 destroys the object.
    void release();
    // Releases the object when the innermost autorelease pool of the calling thread is drained (at the
    // thread's end when it has none).
    Object* autorelease();
    int32_t retainCount() const;
    const Class& objectClass() const { return *m_Class; }
    const char* className() const;
    bool respondsToSelector(const char* selector) const;
    // The object's label (setLabel:), shown in the call log.
    void setLabel(const std::string& label);
    const std::string& label() const { return m_Label; }

protected:
    explicit Object(const Class& objectClass);
    virtual ~Object();
    // Records "Class selector" in the call log when it is on.
    void Send(const char* selector) const;

private:
    const Class* m_Class;
    std::string m_Label;
    mutable int32_t m_RetainCount = 1;
};

// A strong reference: retains what it is given (Adopt takes over a reference the caller owns).
template <class T> class Ref
{
public:
    Ref() = default;
    Ref(T* object) : m_Object(object)
    {
        if (m_Object != nullptr)
            m_Object->retain();
    }
    Ref(const Ref& other) : Ref(other.m_Object) {}
    Ref(Ref&& other) noexcept : m_Object(other.m_Object) { other.m_Object = nullptr; }
    ~Ref() { Reset(); }
    Ref& operator=(const Ref& other)
    {
        Ref copy(other);
        std::swap(m_Object, copy.m_Object);
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept
    {
        std::swap(m_Object, other.m_Object);
        return *this;
    }
    static Ref Adopt(T* object)
    {
        Ref ref;
        ref.m_Object = object;
        return ref;
    }
    void Reset()
    {
        if (m_Object != nullptr)
            m_Object->release();
        m_Object = nullptr;
    }
    T* Get() const { return m_Object; }
    T* operator->() const { return m_Object; }
    T& operator*() const { return *m_Object; }
    explicit operator bool() const { return m_Object != nullptr; }

private:
    T* m_Object = nullptr;
};

// Pushes an autorelease pool on the calling thread; Pop drains the innermost one.
void AutoreleasePoolPush();
void AutoreleasePoolPop();
// Objects waiting in the calling thread's pools.
size_t AutoreleasedCount();
// Runs fn between a push and a pop.
void CallInAutoreleasePool(const std::function<void()>& fn);

// A class of the runtime: its name, the selectors its instances answer, and, for the classes that are
// made with alloc and init (descriptors), a maker. Classes are found by name with ClassNamed or through the
// Metal framework (classNamed:).
class Class
{
public:
    Class(const char* name, const Class* parent, std::vector<std::string> selectors,
          Object* (*make)() = nullptr);
    const char* name() const { return m_Name; }
    const Class* parent() const { return m_Parent; }
    bool instancesRespondToSelector(const char* selector) const;
    // alloc + init: a new instance holding one reference, or null for classes that are not made so.
    Object* newObject() const;

private:
    const char* m_Name;
    const Class* m_Parent;
    std::vector<std::string> m_Selectors;
    Object* (*m_Make)();
};
const Class* ClassNamed(const char* name);
// The runtime class behind a class the Metal framework answered (classNamed:), or null.
const Class* ClassOfFrameworkClass(ak::FrameworkClass* frameworkClass);

// Strings and errors.
class String : public Object
{
public:
    // initWithBytes:length:encoding: (UTF-8); an autoreleased string.
    static String* stringWithUTF8(const std::string& text);
    const std::string& UTF8String() const { return m_Text; }
    String();
    std::string m_Text;
};

class Error : public Object
{
public:
    explicit Error(std::string description, std::string failureReason);
    String* localizedDescription() const;
    String* localizedFailureReason() const;

private:
    std::string m_Description;
    std::string m_FailureReason;
};

// ---- Call log and test hooks
// ------------------------------------------------------------------------------- While on, every message is
// recorded as "Class selector" (with " 'label'" for labelled objects).
void SetCallLogEnabled(bool enabled);
std::vector<std::string> TakeCallLog();

struct TestHooks
{
    // MTLCreateSystemDefaultDevice answers nil.
    bool forceNilDevice = false;
    // supportsTextureSampleCount: answers no for every count.
    bool refuseSampleCounts = false;
    // The device does not respond to supportsTextureSampleCount: at all.
    bool noSampleCountSelector = false;
    // supportsFeatureSet: answers no.
    bool refuseFeatureSets = false;
    // Completion handlers of a committed command buffer wait until this many later command buffers have
    // been replayed (0: at once); with reverseHeldCompletions the held ones run newest first.
    int32_t holdCompletions = 0;
    bool reverseHeldCompletions = false;
};
TestHooks& GetTestHooks();
// Runs every held completion handler and waits until the layer thread has nothing left.
void FlushLayerThread();
// Runs a task on the layer thread, with its context current, and waits for it (tests reading what the
// layer's context presented).
void RunOnLayerThreadForTests(const std::function<void()>& task);
// Tests: destroys the layer thread and its GL context (every Metal object must be gone).
void ShutdownLayerThread();

// ---- Enumerations (the API's own values) ----------------------------------------------------------------
enum PixelFormat : uint32_t
{
    kPixelFormatInvalid = 0,
    kPixelFormatA8Unorm = 1,
    kPixelFormatR8Unorm = 10,
    kPixelFormatR16Unorm = 20,
    kPixelFormatR16Float = 25,
    kPixelFormatRG8Unorm = 30,
    kPixelFormatB5G6R5Unorm = 40,
    kPixelFormatA1BGR5Unorm = 41,
    kPixelFormatABGR4Unorm = 42,
    kPixelFormatR32Float = 55,
    kPixelFormatRG16Float = 65,
    kPixelFormatRGBA8Unorm = 70,
    kPixelFormatRGBA8Unorm_sRGB = 71,
    kPixelFormatBGRA8Unorm = 80,
    kPixelFormatBGRA8Unorm_sRGB = 81,
    kPixelFormatRGB10A2Unorm = 90,
    kPixelFormatRG32Float = 105,
    kPixelFormatRGBA16Float = 115,
    kPixelFormatRGBA32Float = 125,
    kPixelFormatEAC_R11Unorm = 170,
    kPixelFormatEAC_R11Snorm = 172,
    kPixelFormatEAC_RG11Unorm = 174,
    kPixelFormatEAC_RG11Snorm = 176,
    kPixelFormatEAC_RGBA8 = 178,
    kPixelFormatEAC_RGBA8_sRGB = 179,
    kPixelFormatETC2_RGB8 = 180,
    kPixelFormatETC2_RGB8_sRGB = 181,
    kPixelFormatETC2_RGB8A1 = 182,
    kPixelFormatETC2_RGB8A1_sRGB = 183,
    kPixelFormatDepth32Float = 252,
    kPixelFormatStencil8 = 253,
    kPixelFormatDepth24Unorm_Stencil8 = 255,
    kPixelFormatDepth32Float_Stencil8 = 260,
};
enum TextureType : uint32_t
{
    kTextureType2D = 2,
    kTextureType2DArray = 3,
    kTextureType2DMultisample = 4,
    kTextureTypeCube = 5,
    kTextureType3D = 7,
};
enum TextureUsage : uint32_t
{
    kTextureUsageShaderRead = 1,
    kTextureUsageShaderWrite = 2,
    kTextureUsageRenderTarget = 4,
};
enum LoadAction : uint32_t
{
    kLoadActionDontCare = 0,
    kLoadActionLoad = 1,
    kLoadActionClear = 2,
};
enum StoreAction : uint32_t
{
    kStoreActionDontCare = 0,
    kStoreActionStore = 1,
    kStoreActionMultisampleResolve = 2,
    kStoreActionStoreAndMultisampleResolve = 3,
};
enum PrimitiveType : uint32_t
{
    kPrimitiveTypePoint = 0,
    kPrimitiveTypeLine = 1,
    kPrimitiveTypeLineStrip = 2,
    kPrimitiveTypeTriangle = 3,
    kPrimitiveTypeTriangleStrip = 4,
};
enum IndexType : uint32_t
{
    kIndexTypeUInt16 = 0,
    kIndexTypeUInt32 = 1,
};

// The colour a "don't care" action leaves in a target: magenta with half alpha, so that reading it shows.
constexpr uint8_t kPoisonRGBA[4] = {255, 0, 255, 128};

struct Origin
{
    uint32_t x = 0, y = 0, z = 0;
};
struct Size
{
    uint32_t width = 0, height = 0, depth = 1;
};
struct Region
{
    Origin origin;
    Size size;
};
struct ClearColor
{
    double red = 0, green = 0, blue = 0, alpha = 1;
};

// ---- Resources -----------------------------------------------------------------------------------------
class Device;

// A buffer's bytes start on a 256-byte boundary, as a device's shared buffers start on a page: offsets
// that callers align (constant blocks in 256-byte slices) are then aligned in memory too, and a block
// takes no more cache lines than its size needs.
template <typename T> struct BufferBytesAllocator
{
    static constexpr std::align_val_t kAlignment{256};
    using value_type = T;
    BufferBytesAllocator() = default;
    template <typename U> BufferBytesAllocator(const BufferBytesAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlignment)); }
    void deallocate(T* p, size_t) { ::operator delete(p, kAlignment); }
    template <typename U> bool operator==(const BufferBytesAllocator<U>&) const { return true; }
};

class Buffer : public Object
{
public:
    // CPU-visible bytes; what they hold when a replayed command reads the buffer is what the GPU sees.
    void* contents();
    size_t length() const { return m_Bytes.size(); }

    Buffer(Device& device, size_t length);
    // The bytes a replayed command reads are copied to GL when it runs.
    std::vector<uint8_t, BufferBytesAllocator<uint8_t>> m_Bytes;
};

struct FormatInfo;

class TextureDescriptor : public Object
{
public:
    TextureDescriptor();
    void setTextureType(uint32_t type) { textureType = type; }
    void setPixelFormat(uint32_t format) { pixelFormat = format; }
    void setWidth(uint32_t w) { width = w; }
    void setHeight(uint32_t h) { height = h; }
    void setDepth(uint32_t d) { depth = d; }
    void setMipmapLevelCount(uint32_t n) { mipmapLevelCount = n; }
    void setArrayLength(uint32_t n) { arrayLength = n; }
    void setSampleCount(uint32_t n) { sampleCount = n; }
    void setUsage(uint32_t u) { usage = u; }
    void setStorageMode(uint32_t m) { storageMode = m; }

    uint32_t textureType = kTextureType2D;
    uint32_t pixelFormat = kPixelFormatRGBA8Unorm;
    uint32_t width = 1, height = 1, depth = 1;
    uint32_t mipmapLevelCount = 1, arrayLength = 1, sampleCount = 1;
    uint32_t usage = kTextureUsageShaderRead;
    uint32_t storageMode = 0;
};

class Texture : public Object
{
public:
    // Writes a region of a level and slice (rows top first, bytesPerRow apart); a region or level outside
    // the texture writes nothing and logs an error. The write reaches the texture before any command the
    // layer thread replays after this call.
    void replaceRegion(const Region& region, uint32_t level, uint32_t slice, const void* bytes,
                       size_t bytesPerRow, size_t bytesPerImage);
    void replaceRegion(const Region& region, uint32_t level, const void* bytes, size_t bytesPerRow)
    {
        replaceRegion(region, level, 0, bytes, bytesPerRow, 0);
    }
    // Reads a region of a level (rows top first), after every command committed before this call has been
    // replayed. False (nothing written) for a region or level outside the texture.
    bool getBytes(void* bytes, size_t bytesPerRow, const Region& region, uint32_t level, uint32_t slice = 0);

    uint32_t textureType() const { return m_Desc.textureType; }
    uint32_t pixelFormat() const { return m_Desc.pixelFormat; }
    uint32_t width() const { return m_Desc.width; }
    uint32_t height() const { return m_Desc.height; }
    uint32_t depth() const { return m_Desc.depth; }
    uint32_t mipmapLevelCount() const { return m_Desc.mipmapLevelCount; }
    uint32_t arrayLength() const { return m_Desc.arrayLength; }
    uint32_t sampleCount() const { return m_Desc.sampleCount; }
    uint32_t usage() const { return m_Desc.usage; }
    uint32_t SliceCount() const;
    uint32_t LevelWidth(uint32_t level) const;
    uint32_t LevelHeight(uint32_t level) const;
    bool IsDepthOrStencil() const;
    void ReplaceBlocks(const Region& region, uint32_t level, uint32_t slice, const void* bytes,
                       size_t bytesPerRow, const FormatInfo& info);

    Texture(Device& device, const TextureDescriptor& desc);
    ~Texture() override;
    TextureDescriptor m_Desc{};
    uint32_t m_GL = 0; // texture, or renderbuffer for multisampled targets
    bool m_Renderbuffer = false;
};

class SamplerDescriptor : public Object
{
public:
    SamplerDescriptor();
    void setMinFilter(uint32_t f) { minFilter = f; }
    void setMagFilter(uint32_t f) { magFilter = f; }
    void setMipFilter(uint32_t f) { mipFilter = f; }
    void setSAddressMode(uint32_t m) { sAddress = m; }
    void setTAddressMode(uint32_t m) { tAddress = m; }
    void setRAddressMode(uint32_t m) { rAddress = m; }
    void setMaxAnisotropy(uint32_t a) { maxAnisotropy = a; }
    void setCompareFunction(uint32_t f) { compareFunction = f; }
    uint32_t minFilter = 0, magFilter = 0, mipFilter = 0; // nearest, nearest, not mipmapped
    uint32_t sAddress = 0, tAddress = 0, rAddress = 0;    // clamp to edge
    uint32_t maxAnisotropy = 1;
    uint32_t compareFunction = 0; // never: no comparison
};

class SamplerState : public Object
{
public:
    SamplerState(const SamplerDescriptor& desc);
    ~SamplerState() override;
    uint32_t minFilter, magFilter, mipFilter, sAddress, tAddress, rAddress, maxAnisotropy, compareFunction;
    uint32_t m_GL = 0;
};

// ---- Devices --------------------------------------------------------------------------------------------
class CommandQueue;
class Library;
class RenderPipelineDescriptor;
class RenderPipelineState;
class DepthStencilDescriptor;
class DepthStencilState;

class Device : public Object
{
public:
    String* name() const;
    Buffer* newBufferWithLength(size_t length, uint32_t options);
    Buffer* newBufferWithBytes(const void* bytes, size_t length, uint32_t options);
    // Null (with one log line) for a format or size this layer cannot make.
    Texture* newTextureWithDescriptor(const TextureDescriptor* desc);
    SamplerState* newSamplerStateWithDescriptor(const SamplerDescriptor* desc);
    CommandQueue* newCommandQueue();
    bool supportsTextureSampleCount(uint32_t count) const;
    bool supportsFeatureSet(uint32_t featureSet) const;
    Library* newLibraryWithSource(const String* source, const Object* options, Error** error);
    RenderPipelineState* newRenderPipelineStateWithDescriptor(const RenderPipelineDescriptor* desc,
                                                              Error** error);
    DepthStencilState* newDepthStencilStateWithDescriptor(const DepthStencilDescriptor* desc);

    Device();
    uint32_t m_MaxSamples = 1;
};
// The system's device (retained by the caller), or null: without GL_EXT_clip_control on the layer's context,
// or when the test hook forces it.
Device* CreateSystemDefaultDevice();
// Makes the Metal framework present at its path (its classNamed: answers this layer's classes).
void InstallMetalFramework();

// ---- Command submission -----------------------------------------------------------------------------------
class CommandBuffer;
class RenderPassDescriptor;
class RenderCommandEncoder;
class BlitCommandEncoder;

class CommandQueue : public Object
{
public:
    // An autoreleased command buffer of this queue.
    CommandBuffer* commandBuffer();
    explicit CommandQueue(Device& device);
    Ref<Device> m_Device;
};

// One recorded step; runs on the layer thread.
struct ReplayStep;

class CommandBuffer : public Object
{
public:
    enum Status : uint32_t
    {
        kStatusNotEnqueued = 0,
        kStatusEnqueued = 1,
        kStatusCommitted = 2,
        kStatusScheduled = 3,
        kStatusCompleted = 4,
    };
    void enqueue();
    // Hands the buffer to the layer thread; nothing may be recorded afterwards.
    void commit();
    void waitUntilCompleted();
    // Runs on the layer thread once the buffer has been replayed (held back by the test hooks).
    void addCompletedHandler(std::function<void(CommandBuffer*)> handler);
    // An autoreleased encoder; null while another encoder of this buffer is open or after the commit.
    RenderCommandEncoder* renderCommandEncoderWithDescriptor(const RenderPassDescriptor* desc);
    RenderCommandEncoder* parallelRenderCommandEncoderWithDescriptor(const RenderPassDescriptor* desc);
    BlitCommandEncoder* blitCommandEncoder();
    // The drawable's texture is shown once this buffer has been replayed.
    void presentDrawable(Object* drawable);
    uint32_t status() const;

    explicit CommandBuffer(CommandQueue& queue);
    ~CommandBuffer() override;
    struct State;
    std::unique_ptr<State> m_State;
};

class RenderPassAttachmentDescriptor : public Object
{
public:
    void setTexture(Texture* t) { texture = t; }
    void setLevel(uint32_t l) { level = l; }
    void setSlice(uint32_t s) { slice = s; }
    void setDepthPlane(uint32_t d) { depthPlane = d; }
    void setLoadAction(uint32_t a) { loadAction = a; }
    void setStoreAction(uint32_t a) { storeAction = a; }
    void setResolveTexture(Texture* t) { resolveTexture = t; }
    void setResolveLevel(uint32_t l) { resolveLevel = l; }
    void setResolveSlice(uint32_t s) { resolveSlice = s; }
    Ref<Texture> texture, resolveTexture;
    uint32_t level = 0, slice = 0, depthPlane = 0, resolveLevel = 0, resolveSlice = 0;
    uint32_t loadAction = kLoadActionDontCare, storeAction = kStoreActionDontCare;

protected:
    explicit RenderPassAttachmentDescriptor(const Class& cls);
};
class RenderPassColorAttachmentDescriptor : public RenderPassAttachmentDescriptor
{
public:
    RenderPassColorAttachmentDescriptor();
    void setClearColor(const ClearColor& c) { clearColor = c; }
    ClearColor clearColor{0, 0, 0, 1};
};
class RenderPassDepthAttachmentDescriptor : public RenderPassAttachmentDescriptor
{
public:
    RenderPassDepthAttachmentDescriptor();
    void setClearDepth(double d) { clearDepth = d; }
    double clearDepth = 1.0;
};
class RenderPassStencilAttachmentDescriptor : public RenderPassAttachmentDescriptor
{
public:
    RenderPassStencilAttachmentDescriptor();
    void setClearStencil(uint32_t s) { clearStencil = s; }
    uint32_t clearStencil = 0;
};

class RenderPassDescriptor : public Object
{
public:
    RenderPassDescriptor();
    // objectAtIndexedSubscript: of colorAttachments (0 to 3).
    RenderPassColorAttachmentDescriptor* colorAttachment(uint32_t index) const;
    RenderPassDepthAttachmentDescriptor* depthAttachment() const { return m_Depth.Get(); }
    RenderPassStencilAttachmentDescriptor* stencilAttachment() const { return m_Stencil.Get(); }
    static constexpr uint32_t kColorAttachments = 8;

private:
    Ref<RenderPassColorAttachmentDescriptor> m_Color[kColorAttachments];
    Ref<RenderPassDepthAttachmentDescriptor> m_Depth;
    Ref<RenderPassStencilAttachmentDescriptor> m_Stencil;
};

class CommandEncoder : public Object
{
public:
    void endEncoding();
    bool IsEnded() const { return m_Ended; }

protected:
    CommandEncoder(const Class& cls, CommandBuffer& buffer);
    ~CommandEncoder() override;
    CommandBuffer* m_Buffer;
    bool m_Ended = false;
    // Adds a step to the buffer (ignored once the encoder ended).
    void Record(std::function<void()> step);
    virtual void OnEnd() {}
};

struct Viewport
{
    double originX = 0, originY = 0, width = 0, height = 0, znear = 0, zfar = 1;
};
struct ScissorRect
{
    uint32_t x = 0, y = 0, width = 0, height = 0;
};

class RenderCommandEncoder : public CommandEncoder
{
public:
    void setRenderPipelineState(RenderPipelineState* state);
    void setDepthStencilState(DepthStencilState* state);
    void setStencilReferenceValue(uint32_t value);
    void setViewport(const Viewport& viewport);
    void setScissorRect(const ScissorRect& rect);
    void setCullMode(uint32_t mode);              // 0 none, 1 front, 2 back
    void setFrontFacingWinding(uint32_t winding); // 0 clockwise, 1 counter-clockwise
    void setTriangleFillMode(uint32_t mode);      // 0 fill, 1 lines
    void setDepthBias(float bias, float slopeScale, float clamp);
    void setBlendColor(float r, float g, float b, float a);
    void setVertexBuffer(Buffer* buffer, size_t offset, uint32_t index);
    void setFragmentBuffer(Buffer* buffer, size_t offset, uint32_t index);
    void setVertexBytes(const void* bytes, size_t length, uint32_t index);
    void setFragmentBytes(const void* bytes, size_t length, uint32_t index);
    void setVertexTexture(Texture* texture, uint32_t index);
    void setFragmentTexture(Texture* texture, uint32_t index);
    void setVertexSamplerState(SamplerState* sampler, uint32_t index);
    void setFragmentSamplerState(SamplerState* sampler, uint32_t index);
    void drawPrimitives(uint32_t type, uint32_t vertexStart, uint32_t vertexCount,
                        uint32_t instanceCount = 1);
    void drawIndexedPrimitives(uint32_t type, uint32_t indexCount, uint32_t indexType, Buffer* indexBuffer,
                               size_t indexBufferOffset, uint32_t instanceCount = 1);

    RenderCommandEncoder(CommandBuffer& buffer, const RenderPassDescriptor& desc, bool parallel);
    struct Pass;
    std::shared_ptr<Pass> m_Pass;

protected:
    void OnEnd() override;
};

class BlitCommandEncoder : public CommandEncoder
{
public:
    void copyFromTexture(Texture* source, uint32_t sourceSlice, uint32_t sourceLevel, Origin sourceOrigin,
                         Size sourceSize, Texture* destination, uint32_t destinationSlice,
                         uint32_t destinationLevel, Origin destinationOrigin);
    void copyFromBuffer(Buffer* source, size_t sourceOffset, Buffer* destination, size_t destinationOffset,
                        size_t size);
    void generateMipmapsForTexture(Texture* texture);
    explicit BlitCommandEncoder(CommandBuffer& buffer);
};

// ---- Programs and pipelines ------------------------------------------------------------------------------
class CompileOptions : public Object
{
public:
    CompileOptions();
    void setFastMathEnabled(bool enabled) { fastMath = enabled; }
    bool fastMath = true;
};

class Function : public Object
{
public:
    String* name() const;
    uint32_t functionType() const { return m_Type; } // 1 vertex, 2 fragment
    Function(std::string name, uint32_t type, std::string source);
    ~Function() override;
    std::string m_Name;
    uint32_t m_Type;
    std::string m_Source;  // a whole GLSL ES 3.10 shader
    uint32_t m_Shader = 0; // compiled on the layer thread
};

// Library source: GLSL ES 3.10 text in sections, each opened by "#pragma torvo_function NAME vertex" (or
// "fragment"); text before the first section is shared by every function.
class Library : public Object
{
public:
    // Null when the library has no such function.
    Function* newFunctionWithName(const String* name);
    std::vector<std::string> functionNames() const;
    Library();
    std::vector<Ref<Function>> m_Functions;
};

// Splits library source into its functions; false with a reason for text that has no section or a section
// whose kind is neither vertex nor fragment. Shared by the library and its fuzz target.
struct LibrarySection
{
    std::string name;
    uint32_t type; // 1 vertex, 2 fragment
    std::string source;
};
bool SplitLibrarySource(const std::string& text, std::vector<LibrarySection>& sections, std::string& reason);
// The explicit bindings of a function's source: "layout(... binding = N ...) uniform" followed by a block
// name and "{" (a uniform block) or by a sampler type (a texture). A vertex function's blocks and textures
// bind at 0 to 15 (buffer and texture indices 0 to 15); a fragment function's blocks at 16 to 46 (buffer
// indices 0 to 30) and textures at 16 to 31. False with a reason for a binding outside its range or a
// qualifier that does not parse.
struct LibraryBinding
{
    bool texture; // false: a uniform block
    uint32_t binding;
};
bool ScanLibraryBindings(const LibrarySection& section, std::vector<LibraryBinding>& bindings,
                         std::string& reason);

class VertexAttributeDescriptor : public Object
{
public:
    VertexAttributeDescriptor();
    void setFormat(uint32_t f) { format = f; }
    void setOffset(uint32_t o) { offset = o; }
    void setBufferIndex(uint32_t i) { bufferIndex = i; }
    uint32_t format = 0, offset = 0, bufferIndex = 0;
};
class VertexBufferLayoutDescriptor : public Object
{
public:
    VertexBufferLayoutDescriptor();
    void setStride(uint32_t s) { stride = s; }
    void setStepFunction(uint32_t f) { stepFunction = f; }
    void setStepRate(uint32_t r) { stepRate = r; }
    uint32_t stride = 0, stepFunction = 1, stepRate = 1;
};
class VertexDescriptor : public Object
{
public:
    static constexpr uint32_t kAttributes = 16, kLayouts = 31;
    VertexDescriptor();
    VertexAttributeDescriptor* attribute(uint32_t index) const { return m_Attributes[index].Get(); }
    VertexBufferLayoutDescriptor* layout(uint32_t index) const { return m_Layouts[index].Get(); }

private:
    Ref<VertexAttributeDescriptor> m_Attributes[kAttributes];
    Ref<VertexBufferLayoutDescriptor> m_Layouts[kLayouts];
};

class RenderPipelineColorAttachmentDescriptor : public Object
{
public:
    RenderPipelineColorAttachmentDescriptor();
    void setPixelFormat(uint32_t f) { pixelFormat = f; }
    void setBlendingEnabled(bool b) { blendingEnabled = b; }
    void setSourceRGBBlendFactor(uint32_t f) { sourceRGB = f; }
    void setDestinationRGBBlendFactor(uint32_t f) { destinationRGB = f; }
    void setRgbBlendOperation(uint32_t o) { rgbOperation = o; }
    void setSourceAlphaBlendFactor(uint32_t f) { sourceAlpha = f; }
    void setDestinationAlphaBlendFactor(uint32_t f) { destinationAlpha = f; }
    void setAlphaBlendOperation(uint32_t o) { alphaOperation = o; }
    void setWriteMask(uint32_t m) { writeMask = m; }
    uint32_t pixelFormat = 0;
    bool blendingEnabled = false;
    uint32_t sourceRGB = 1, destinationRGB = 0, rgbOperation = 0;
    uint32_t sourceAlpha = 1, destinationAlpha = 0, alphaOperation = 0;
    uint32_t writeMask = 0xF; // red 8, green 4, blue 2, alpha 1
};

class RenderPipelineDescriptor : public Object
{
public:
    RenderPipelineDescriptor();
    void setVertexFunction(Function* f) { vertexFunction = f; }
    void setFragmentFunction(Function* f) { fragmentFunction = f; }
    void setVertexDescriptor(VertexDescriptor* d) { vertexDescriptor = d; }
    void setDepthAttachmentPixelFormat(uint32_t f) { depthFormat = f; }
    void setStencilAttachmentPixelFormat(uint32_t f) { stencilFormat = f; }
    void setSampleCount(uint32_t n) { sampleCount = n; }
    void setAlphaToCoverageEnabled(bool e) { alphaToCoverage = e; }
    RenderPipelineColorAttachmentDescriptor* colorAttachment(uint32_t index) const;
    Ref<Function> vertexFunction, fragmentFunction;
    Ref<VertexDescriptor> vertexDescriptor;
    uint32_t depthFormat = 0, stencilFormat = 0, sampleCount = 1;
    bool alphaToCoverage = false;

private:
    Ref<RenderPipelineColorAttachmentDescriptor> m_Color[RenderPassDescriptor::kColorAttachments];
};

struct VertexAttributeBinding
{
    uint32_t location, format, offset, bufferIndex, stride, stepFunction, stepRate;
};
struct BlendBinding
{
    bool enabled;
    uint32_t sourceRGB, destinationRGB, rgbOperation, sourceAlpha, destinationAlpha, alphaOperation,
        writeMask;
};

class RenderPipelineState : public Object
{
public:
    RenderPipelineState();
    ~RenderPipelineState() override;
    uint32_t m_Program = 0; // linked on the layer thread
    std::vector<VertexAttributeBinding> m_Attributes;
    // The program's uniform blocks: binding (vertex buffer index i, or 16 + i for fragment buffer index i)
    // and size.
    std::vector<std::pair<uint32_t, uint32_t>> m_UniformBlocks;
    BlendBinding m_Blend[RenderPassDescriptor::kColorAttachments]{};
    uint32_t m_ColorFormats[RenderPassDescriptor::kColorAttachments]{};
    bool m_AlphaToCoverage = false;
};

class StencilDescriptor : public Object
{
public:
    StencilDescriptor();
    void setStencilCompareFunction(uint32_t f) { compare = f; }
    void setStencilFailureOperation(uint32_t o) { stencilFail = o; }
    void setDepthFailureOperation(uint32_t o) { depthFail = o; }
    void setDepthStencilPassOperation(uint32_t o) { pass = o; }
    void setReadMask(uint32_t m) { readMask = m; }
    void setWriteMask(uint32_t m) { writeMask = m; }
    uint32_t compare = 7, stencilFail = 0, depthFail = 0, pass = 0, readMask = 0xFF, writeMask = 0xFF;
};

class DepthStencilDescriptor : public Object
{
public:
    DepthStencilDescriptor();
    void setDepthCompareFunction(uint32_t f) { depthCompare = f; }
    void setDepthWriteEnabled(bool e) { depthWrite = e; }
    void setFrontFaceStencil(StencilDescriptor* s) { front = s; }
    void setBackFaceStencil(StencilDescriptor* s) { back = s; }
    uint32_t depthCompare = 7; // always
    bool depthWrite = false;
    Ref<StencilDescriptor> front, back; // none: stencil off
};

class DepthStencilState : public Object
{
public:
    explicit DepthStencilState(const DepthStencilDescriptor& desc);
    struct Face
    {
        bool enabled;
        uint32_t compare, stencilFail, depthFail, pass, readMask, writeMask;
    };
    uint32_t depthCompare;
    bool depthWrite;
    Face front, back;
};

// ---- Layers and drawables ---------------------------------------------------------------------------------
// What a layer shows: its last presented texture and how many were presented.
struct PresentedFrames;

class Drawable : public Object
{
public:
    Texture* texture() const { return m_Texture.Get(); }
    Drawable(Texture* texture, std::shared_ptr<PresentedFrames> layerFrames);
    Ref<Texture> m_Texture;
    std::shared_ptr<PresentedFrames> m_LayerFrames;
};

// CAMetalLayer: drawables of its size and pixel format; the last presented texture's pixels can be read
// back (rows top first), which is what the shell writes to frame files and copies to its window.
class MetalLayer : public Object
{
public:
    MetalLayer();
    void setDevice(Device* device) { m_Device = device; }
    void setPixelFormat(uint32_t format) { m_PixelFormat = format; }
    void setDrawableSize(uint32_t width, uint32_t height)
    {
        m_Width = width;
        m_Height = height;
    }
    void setFramebufferOnly(bool only) { m_FramebufferOnly = only; }
    void setPresentsWithTransaction(bool) {}
    void setDrawsAsynchronously(bool) {}
    // The view's layer the presented drawables are shown on (its window's surface, as the OpenGL ES layer
    // shows its renderbuffer); null shows them nowhere.
    void setHostLayer(ak::Layer* layer);
    // An autoreleased drawable, or null without a device or size.
    Drawable* nextDrawable();
    uint32_t pixelFormat() const { return m_PixelFormat; }
    uint64_t presentedCount() const;
    // The pixels of the last presented drawable as RGBA8 rows top first; false when none was presented.
    bool ReadPresentedPixels(std::vector<uint8_t>& rgba, uint32_t& width, uint32_t& height) const;

    Ref<Device> m_Device;
    uint32_t m_PixelFormat = kPixelFormatBGRA8Unorm;
    uint32_t m_Width = 0, m_Height = 0;
    bool m_FramebufferOnly = true;
    std::shared_ptr<PresentedFrames> m_Presented;
};
} // namespace mtl
