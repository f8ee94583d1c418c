// The object runtime: reference counts, autorelease pools, classes by name, the call log, strings, errors,
// and the Metal framework object that answers classNamed:.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/appkit/Foundation.h"
#include "platform/metal/src/Internal.h"

namespace mtl
{
namespace
{
// Implements the object model the rest of the layer builds on: atomic reference counts, per-thread
// autorelease pools, and a registry that finds classes by name and creates instances through their
// factories. Each Class adds itself to Registry when constructed, and ClassNamed, the framework
// wrapper and selector queries all work from those entries. Send only records a call; with logging
// enabled it appends a line to g_Log, which g_LogMutex guards and TakeCallLog empties.
// Autoreleased objects stay in the calling thread's innermost pool until that pool is popped or
// the thread ends.
std::mutex g_LogMutex;
std::atomic<bool> g_LogEnabled{false};
std::vector<std::string> g_Log;

// A function-local static exists by the time the first Class constructor needs it, whatever order
// static objects are initialised in. Access is not locked, so classes must be registered before
// threads start looking names up.
std::vector<const Class*>& Registry()
{
    static std::vector<const Class*> s_Classes;
    return s_Classes;
}

// Gives every creatable type the same plain function signature, so that Class can store it as a
// pointer. T needs a default constructor.
template <class T> Object* Make()
{
    return new T();
}

// The calling thread's pools, innermost last; the bottom entry collects what is autoreleased without a
// pool and is drained when the thread ends.
struct Pools
{
    // The 1 is a count, not an element: the stack begins with one empty pool, so autorelease has
    // somewhere to put objects before the first push.
    std::vector<std::vector<Object*>> stack{1};
    ~Pools()
    {
        while (!stack.empty())
        {
            std::vector<Object*> pool;
            pool.swap(stack.back());
            stack.pop_back();
            for (Object* o : pool)
                o->release();
        }
    }
};
// Pools belong to a thread, so a push and its pop must happen on the same one, and an object is
// released by the thread that autoreleased it.
Pools& ThreadPools()
{
    thread_local Pools s_Pools;
    return s_Pools;
}
} // namespace

namespace classes
{
using S = std::vector<std::string>;
// The root of the table: its null parent ends the walk in instancesRespondToSelector. The classes
// below list only the selectors they add and inherit these six through the parent pointer.
const Class kObject("NSObject", nullptr,
                    S{"retain", "release", "autorelease", "retainCount", "respondsToSelector:", "class"});
const Class kString("NSString", &kObject, S{"initWithBytes:length:encoding:", "UTF8String", "length"});
const Class kError("NSError", &kObject, S{"localizedDescription", "localizedFailureReason", "code"});
// Without a factory as last argument newObject returns null, so a device cannot be created through
// its class. The same holds for the other entries that give none. respondsToSelector compares
// against this object's address, so it must remain the single instance.
const Class
    kDevice("MTLDevice", &kObject,
            S{"name", "newBufferWithLength:options:", "newBufferWithBytes:length:options:",
              "newTextureWithDescriptor:", "newSamplerStateWithDescriptor:", "newCommandQueue",
              "supportsTextureSampleCount:", "supportsFeatureSet:", "newLibraryWithSource:options:error:",
              "newRenderPipelineStateWithDescriptor:error:", "newDepthStencilStateWithDescriptor:"});
const Class kBuffer("MTLBuffer", &kObject, S{"contents", "length", "setLabel:"});
const Class kTexture("MTLTexture", &kObject,
                     S{"replaceRegion:mipmapLevel:withBytes:bytesPerRow:",
                       "replaceRegion:mipmapLevel:slice:withBytes:bytesPerRow:bytesPerImage:",
                       "getBytes:bytesPerRow:fromRegion:mipmapLevel:", "width", "height", "depth",
                       "pixelFormat", "textureType", "mipmapLevelCount", "arrayLength", "sampleCount",
                       "usage", "setLabel:"});
const Class kTextureDescriptor("MTLTextureDescriptor", &kObject,
                               S{"setTextureType:", "setPixelFormat:", "setWidth:", "setHeight:", "setDepth:",
                                 "setMipmapLevelCount:", "setArrayLength:", "setSampleCount:", "setUsage:",
                                 "setStorageMode:", "copyWithZone:"},
                               &Make<TextureDescriptor>);
const Class kSamplerDescriptor("MTLSamplerDescriptor", &kObject,
                               S{"setMinFilter:", "setMagFilter:", "setMipFilter:", "setSAddressMode:",
                                 "setTAddressMode:", "setRAddressMode:", "setMaxAnisotropy:",
                                 "setCompareFunction:", "setLabel:"},
                               &Make<SamplerDescriptor>);
const Class kSamplerState("MTLSamplerState", &kObject, S{"label"});
const Class kCommandQueue("MTLCommandQueue", &kObject, S{"commandBuffer", "setLabel:"});
const Class kCommandBuffer("MTLCommandBuffer", &kObject,
                           S{"enqueue", "commit", "waitUntilCompleted",
                             "addCompletedHandler:", "renderCommandEncoderWithDescriptor:",
                             "parallelRenderCommandEncoderWithDescriptor:", "blitCommandEncoder",
                             "presentDrawable:", "status", "setLabel:"});
const Class kRenderPassDescriptor("MTLRenderPassDescriptor", &kObject,
                                  S{"colorAttachments", "depthAttachment", "stencilAttachment",
                                    "copyWithZone:"},
                                  &Make<RenderPassDescriptor>);
const Class kRenderPassAttachmentDescriptor("MTLRenderPassAttachmentDescriptor", &kObject,
                                            S{"setTexture:", "setLevel:", "setSlice:", "setDepthPlane:",
                                              "setLoadAction:", "setStoreAction:", "setResolveTexture:",
                                              "setResolveLevel:", "setResolveSlice:", "texture"});
// Lists only what it adds. A query for setTexture: succeeds through the parent, whereas
// setClearDepth: fails here because it belongs to a sibling.
const Class kRenderPassColorAttachmentDescriptor("MTLRenderPassColorAttachmentDescriptor",
                                                 &kRenderPassAttachmentDescriptor, S{"setClearColor:"},
                                                 &Make<RenderPassColorAttachmentDescriptor>);
const Class kRenderPassDepthAttachmentDescriptor("MTLRenderPassDepthAttachmentDescriptor",
                                                 &kRenderPassAttachmentDescriptor, S{"setClearDepth:"},
                                                 &Make<RenderPassDepthAttachmentDescriptor>);
const Class kRenderPassStencilAttachmentDescriptor("MTLRenderPassStencilAttachmentDescriptor",
                                                   &kRenderPassAttachmentDescriptor, S{"setClearStencil:"},
                                                   &Make<RenderPassStencilAttachmentDescriptor>);
const Class kRenderCommandEncoder(
    "MTLRenderCommandEncoder", &kObject,
    S{"endEncoding",
      "setRenderPipelineState:",
      "setDepthStencilState:",
      "setStencilReferenceValue:",
      "setViewport:",
      "setScissorRect:",
      "setCullMode:",
      "setFrontFacingWinding:",
      "setTriangleFillMode:",
      "setDepthBias:slopeScale:clamp:",
      "setBlendColorRed:green:blue:alpha:",
      "setVertexBuffer:offset:atIndex:",
      "setFragmentBuffer:offset:atIndex:",
      "setVertexBytes:length:atIndex:",
      "setFragmentBytes:length:atIndex:",
      "setVertexTexture:atIndex:",
      "setFragmentTexture:atIndex:",
      "setVertexSamplerState:atIndex:",
      "setFragmentSamplerState:atIndex:",
      "drawPrimitives:vertexStart:vertexCount:",
      "drawPrimitives:vertexStart:vertexCount:instanceCount:",
      "drawIndexedPrimitives:indexCount:indexType:indexBuffer:indexBufferOffset:",
      "drawIndexedPrimitives:indexCount:indexType:indexBuffer:indexBufferOffset:instanceCount:"});
const Class kParallelRenderCommandEncoder("MTLParallelRenderCommandEncoder", &kRenderCommandEncoder,
                                          S{"renderCommandEncoder"});
// The two adjacent literals after endEncoding join into one long selector. A comma between them
// would register two selectors, and the full name would no longer be found.
const Class kBlitCommandEncoder(
    "MTLBlitCommandEncoder", &kObject,
    S{"endEncoding",
      "copyFromTexture:sourceSlice:sourceLevel:sourceOrigin:sourceSize:toTexture:destinationSlice:"
      "destinationLevel:destinationOrigin:",
      "copyFromBuffer:sourceOffset:toBuffer:destinationOffset:size:", "generateMipmapsForTexture:"});
const Class kLibrary("MTLLibrary", &kObject, S{"newFunctionWithName:", "functionNames"});
const Class kFunction("MTLFunction", &kObject, S{"name", "functionType"});
const Class kCompileOptions("MTLCompileOptions", &kObject, S{"setFastMathEnabled:"}, &Make<CompileOptions>);
const Class kVertexDescriptor("MTLVertexDescriptor", &kObject, S{"attributes", "layouts"},
                              &Make<VertexDescriptor>);
const Class kVertexAttributeDescriptor("MTLVertexAttributeDescriptor", &kObject,
                                       S{"setFormat:", "setOffset:", "setBufferIndex:"},
                                       &Make<VertexAttributeDescriptor>);
const Class kVertexBufferLayoutDescriptor("MTLVertexBufferLayoutDescriptor", &kObject,
                                          S{"setStride:", "setStepFunction:", "setStepRate:"},
                                          &Make<VertexBufferLayoutDescriptor>);
const Class kRenderPipelineDescriptor("MTLRenderPipelineDescriptor", &kObject,
                                      S{"setVertexFunction:", "setFragmentFunction:", "setVertexDescriptor:",
                                        "setDepthAttachmentPixelFormat:", "setStencilAttachmentPixelFormat:",
                                        "setSampleCount:", "setAlphaToCoverageEnabled:", "colorAttachments",
                                        "setLabel:"},
                                      &Make<RenderPipelineDescriptor>);
const Class kRenderPipelineColorAttachmentDescriptor(
    "MTLRenderPipelineColorAttachmentDescriptor", &kObject,
    S{"setPixelFormat:", "setBlendingEnabled:", "setSourceRGBBlendFactor:", "setDestinationRGBBlendFactor:",
      "setRgbBlendOperation:", "setSourceAlphaBlendFactor:", "setDestinationAlphaBlendFactor:",
      "setAlphaBlendOperation:", "setWriteMask:"},
    &Make<RenderPipelineColorAttachmentDescriptor>);
const Class kRenderPipelineState("MTLRenderPipelineState", &kObject, S{"label"});
const Class kDepthStencilDescriptor("MTLDepthStencilDescriptor", &kObject,
                                    S{"setDepthCompareFunction:", "setDepthWriteEnabled:",
                                      "setFrontFaceStencil:", "setBackFaceStencil:", "setLabel:"},
                                    &Make<DepthStencilDescriptor>);
const Class kStencilDescriptor("MTLStencilDescriptor", &kObject,
                               S{"setStencilCompareFunction:", "setStencilFailureOperation:",
                                 "setDepthFailureOperation:", "setDepthStencilPassOperation:", "setReadMask:",
                                 "setWriteMask:"},
                               &Make<StencilDescriptor>);
const Class kDepthStencilState("MTLDepthStencilState", &kObject, S{"label"});
const Class kMetalLayer("CAMetalLayer", &kObject,
                        S{"setDevice:", "setPixelFormat:", "setDrawableSize:", "setFramebufferOnly:",
                          "setPresentsWithTransaction:", "setDrawsAsynchronously:", "nextDrawable",
                          "pixelFormat"},
                        &Make<MetalLayer>);
const Class kDrawable("CAMetalDrawable", &kObject, S{"texture", "present"});
} // namespace classes

// ---- Object ----------------------------------------------------------------------------------------------

Object::Object(const Class& objectClass) : m_Class(&objectClass) {}
Object::~Object() = default;

// Relaxed order is enough since the caller must already hold a reference, so the count cannot
// reach zero meanwhile. Returning this lets calls be chained.
Object* Object::retain()
{
    __atomic_add_fetch(&m_RetainCount, 1, __ATOMIC_RELAXED);
    return this;
}

// The acquire-release order makes what other threads wrote before their own release visible to the
// thread that deletes. After this call the caller must not touch the object unless it holds
// another reference.
void Object::release()
{
    if (__atomic_sub_fetch(&m_RetainCount, 1, __ATOMIC_ACQ_REL) == 0)
        delete this;
}

// Leaves the count unchanged and hands one reference to the current pool, which drops it later.
// Autoreleasing twice therefore costs two references.
Object* Object::autorelease()
{
    ThreadPools().stack.back().push_back(this);
    return this;
}

// A snapshot that other threads may change at once. References awaiting release in a pool are
// still counted.
int32_t Object::retainCount() const
{
    return __atomic_load_n(&m_RetainCount, __ATOMIC_ACQUIRE);
}

const char* Object::className() const
{
    return m_Class->name();
}

// The test hook hides one selector of the device so that callers take their fallback path; other
// queries go to the class table. Names must match exactly, colons included.
bool Object::respondsToSelector(const char* selector) const
{
    if (m_Class == &classes::kDevice && GetTestHooks().noSampleCountSelector &&
        std::strcmp(selector, "supportsTextureSampleCount:") == 0)
        return false;
    return m_Class->instancesRespondToSelector(selector);
}

void Object::setLabel(const std::string& label)
{
    // Logged before the label changes, so the line carries the old one. A first setLabel: on a
    // buffer gives "MTLBuffer setLabel:", and with the label verts a later contents call gives
    // "MTLBuffer contents 'verts'".
    Send("setLabel:");
    m_Label = label;
}

void Object::Send(const char* selector) const
{
    // With logging off a call costs one atomic load and builds no string. The flag orders no other
    // data, so a relaxed read will do.
    if (!g_LogEnabled.load(std::memory_order_relaxed))
        return;
    std::string line = std::string(m_Class->name()) + " " + selector;
    if (!m_Label.empty())
        line += " '" + m_Label + "'";
    std::lock_guard<std::mutex> lock(g_LogMutex);
    g_Log.push_back(std::move(line));
}

void AutoreleasePoolPush()
{
    ThreadPools().stack.emplace_back();
}

// Refuses to remove the bottom pool, which keeps stack.back() valid for later autoreleases; an
// unmatched pop is logged and otherwise ignored.
void AutoreleasePoolPop()
{
    Pools& pools = ThreadPools();
    if (pools.stack.size() <= 1)
    {
        LogError("Metal: autorelease pool popped without a push");
        return;
    }
    std::vector<Object*> pool;
    // The pool is taken off the stack before its objects are released. A destructor that
    // autoreleases something then adds to the enclosing pool and not to the vector being iterated.
    pool.swap(pools.stack.back());
    pools.stack.pop_back();
    for (Object* o : pool)
        o->release();
}

// Adds up all pools of the calling thread, not just the innermost. An object autoreleased twice
// counts twice.
size_t AutoreleasedCount()
{
    size_t n = 0;
    for (const auto& pool : ThreadPools().stack)
        n += pool.size();
    return n;
}

void CallInAutoreleasePool(const std::function<void()>& fn)
{
    AutoreleasePoolPush();
    // The pop sits in a destructor so the pool is drained even when fn leaves by an exception,
    // keeping pushes and pops balanced.
    struct Pop
    {
        ~Pop() { AutoreleasePoolPop(); }
    } pop;
    fn();
}

// ---- Classes ---------------------------------------------------------------------------------------------

Class::Class(const char* name, const Class* parent, std::vector<std::string> selectors, Object* (*make)())
    : m_Name(name), m_Parent(parent), m_Selectors(std::move(selectors)), m_Make(make)
{
    // Stores the address of this, so a Class has to stay in place for as long as lookups can
    // happen.
    Registry().push_back(this);
}

// Searches this class and then each ancestor, so an inherited selector counts as much as one of
// its own.
bool Class::instancesRespondToSelector(const char* selector) const
{
    for (const Class* c = this; c != nullptr; c = c->m_Parent)
        for (const std::string& s : c->m_Selectors)
            if (s == selector)
                return true;
    return false;
}

// The factory is not inherited: a class without one yields null even if its parent has one, so
// callers must check the result.
Object* Class::newObject() const
{
    return m_Make != nullptr ? m_Make() : nullptr;
}

// Case-sensitive linear search that returns null for an unknown name. If two classes shared a
// name, the one registered first would win.
const Class* ClassNamed(const char* name)
{
    for (const Class* c : Registry())
        if (std::strcmp(c->name(), name) == 0)
            return c;
    return nullptr;
}

// ---- Strings and errors
// ------------------------------------------------------------------------------------

String::String() : Object(classes::kString) {}

// The result belongs to the current autorelease pool; a caller that keeps it beyond the pool must
// retain it. The cast is needed because autorelease returns the base type.
String* String::stringWithUTF8(const std::string& text)
{
    String* s = new String();
    s->Send("initWithBytes:length:encoding:");
    s->m_Text = text;
    return static_cast<String*>(s->autorelease());
}

Error::Error(std::string description, std::string failureReason)
    : Object(classes::kError), m_Description(std::move(description)),
      m_FailureReason(std::move(failureReason))
{
}

// Builds a new String on each call. With the log enabled and no label set, one call leaves two
// lines: "NSError localizedDescription", then "NSString initWithBytes:length:encoding:".
String* Error::localizedDescription() const
{
    Send("localizedDescription");
    return String::stringWithUTF8(m_Description);
}

String* Error::localizedFailureReason() const
{
    Send("localizedFailureReason");
    return String::stringWithUTF8(m_FailureReason);
}

// ---- Call log, hooks, framework --------------------------------------------------------------------------

void SetCallLogEnabled(bool enabled)
{
    // Only switches recording. Lines collected earlier stay in g_Log until TakeCallLog fetches
    // them.
    g_LogEnabled.store(enabled);
}

std::vector<std::string> TakeCallLog()
{
    std::lock_guard<std::mutex> lock(g_LogMutex);
    std::vector<std::string> log;
    // Swapping hands over the lines and empties g_Log in one step under the lock, so no line is
    // lost or returned twice.
    log.swap(g_Log);
    return log;
}

// One shared instance, returned by reference and without a lock. The layer thread reads it while
// completing buffers, so change the hooks when that thread is idle or from a task running on it.
TestHooks& GetTestHooks()
{
    static TestHooks s_Hooks;
    return s_Hooks;
}

void LogError(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
}

namespace
{
// The framework's classes are the runtime's own: classNamed: answers them by name.
struct FrameworkClassOf : ak::FrameworkClass
{
    explicit FrameworkClassOf(const Class* c) : cls(c) {}
    // Not owned: it points at an entry of the class registry.
    const Class* cls;
};

class MetalFramework : public ak::Framework
{
public:
    ak::FrameworkClass* Class(const std::string& name) override
    {
        // Inside this class the name Class means the method, so the type has to be written
        // mtl::Class.
        const mtl::Class* c = ClassNamed(name.c_str());
        if (c == nullptr)
            return nullptr;
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Each class gets one wrapper, made on first request, so repeated lookups return the same
        // pointer. Holding wrappers by unique_ptr keeps those pointers valid when the vector
        // grows.
        for (const auto& w : m_Wrappers)
            if (w->cls == c)
                return w.get();
        m_Wrappers.push_back(std::make_unique<FrameworkClassOf>(c));
        return m_Wrappers.back().get();
    }
    // The symbol is a function of no arguments answering the device as an untyped object pointer (retained),
    // the form callers that look symbols up by name call it in.
    static void* CreateSystemDefaultDeviceSymbol() { return CreateSystemDefaultDevice(); }
    // Knows a single symbol and returns null for any other name. The caller has to cast the result
    // back to a function without arguments that returns void*.
    void* Symbol(const std::string& name) override
    {
        if (name == "MTLCreateSystemDefaultDevice")
            return reinterpret_cast<void*>(&CreateSystemDefaultDeviceSymbol);
        return nullptr;
    }

private:
    std::mutex m_Mutex;
    std::vector<std::unique_ptr<FrameworkClassOf>> m_Wrappers;
};
} // namespace

void InstallMetalFramework()
{
    ak::InstallFramework(ak::kMetalFrameworkPath, std::make_shared<MetalFramework>());
}

// Reverses MetalFramework::Class. A null pointer or a wrapper from another framework fails the
// dynamic_cast and yields null.
const Class* ClassOfFrameworkClass(ak::FrameworkClass* c)
{
    auto* w = dynamic_cast<FrameworkClassOf*>(c);
    return w != nullptr ? w->cls : nullptr;
}
} // namespace mtl
