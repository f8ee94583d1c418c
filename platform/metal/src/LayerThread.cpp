// The layer thread: one GL context of its own (OpenGL ES 3.2), every GL call of the layer, in the order the
// calls were posted; and the pixel formats in their GL form.
#include <GLES3/gl32.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/gles/EAGL.h"
#include "platform/metal/src/Internal.h"

namespace mtl
{
namespace
{
// Runs one worker thread that holds the GL context and executes queued tasks one at a time, and
// maps pixel formats to their GL enums and sizes. The free functions in layer reach the worker
// through Get, which builds it on first use; its constructor returns only after the context's
// capabilities have been read. Post queues work, Run also waits for it, and completed command
// buffers pass through m_Held, where the test hooks can delay their handlers. m_Tasks is shared
// under m_Mutex, while m_Nested and m_Held have no lock and belong to the worker.
typedef void (*ClipControlFn)(GLenum origin, GLenum depth);
constexpr GLenum kUpperLeft = 0x8CA2; // GL_UPPER_LEFT_EXT
constexpr GLenum kZeroToOne = 0x935F; // GL_ZERO_TO_ONE_EXT

// A completed buffer with the handlers still to run for it. Complete takes the reference and
// RunOne gives it back after run, so the buffer outlives its own handlers.
struct Held
{
    CommandBuffer* buffer; // retained while held
    std::function<void()> run;
};

class LayerThread
{
public:
    LayerThread() : m_Thread([this] { Loop(); })
    {
        // The context's facts are known once the thread has made it.
        std::unique_lock<std::mutex> lock(m_Mutex);
        // The predicate covers a thread that finishes its setup before this wait begins. Seeing
        // m_Started under m_Mutex also makes the capability fields visible here, which is why
        // their getters need no lock.
        m_Ready.wait(lock, [this] { return m_Started; });
    }
    ~LayerThread()
    {
        // Held handlers need the layer thread, so they run before m_Quit is set. Tasks still
        // queued at that point are executed too, because Loop leaves only on an empty queue.
        Run([this] { ReleaseHeld(SIZE_MAX); });
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Quit = true;
        }
        m_Wake.notify_all();
        m_Thread.join();
    }

    // Work posted by a running task goes ahead even of tasks that were already queued. With A and
    // B queued and A posting C, the order is A, C, B. m_Nested needs no lock since this branch is
    // reached on the layer thread alone.
    void Post(std::function<void()> task)
    {
        if (std::this_thread::get_id() == m_Thread.get_id())
        {
            // Posted from a task: it runs after the current one, before anything posted later.
            m_Nested.push_back(std::move(task));
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Tasks.push_back(std::move(task));
        }
        m_Wake.notify_all();
    }

    // Returns once task itself has returned. Anything task posts, and the draining of its
    // autorelease pool, may still be pending at that moment.
    void Run(const std::function<void()>& task)
    {
        // A task that calls Run must execute inline: queueing the work and waiting would block the
        // very thread that has to perform it.
        if (std::this_thread::get_id() == m_Thread.get_id())
        {
            task();
            return;
        }
        std::mutex doneMutex;
        std::condition_variable doneCondition;
        bool done = false;
        Post(
            [&]
            {
                task();
                // Notifying with doneMutex held keeps the waiter from returning, and so from
                // destroying doneCondition on its stack, before notify_all is finished with it.
                std::lock_guard<std::mutex> lock(doneMutex);
                done = true;
                doneCondition.notify_all();
            });
        std::unique_lock<std::mutex> lock(doneMutex);
        doneCondition.wait(lock, [&] { return done; });
    }

    bool IsLayerThread() const { return std::this_thread::get_id() == m_Thread.get_id(); }
    bool HasClipControl() const { return m_ClipControl; }
    bool HasNorm16() const { return m_Norm16; }
    bool HasASTC() const { return m_ASTC; }
    int32_t MaxSamples() const { return m_MaxSamples; }

    // Queues the buffer, then runs handlers until no more than holdCompletions remain. With a hold
    // of 2, the third completion runs one entry: the oldest, or the newest if
    // reverseHeldCompletions is set. With 0 or a negative hold the handlers run before this
    // returns. Call it on the layer thread, as m_Held is not locked.
    void Complete(CommandBuffer* buffer, std::function<void()> run)
    {
        buffer->retain();
        m_Held.push_back(Held{buffer, std::move(run)});
        const TestHooks& hooks = GetTestHooks();
        const size_t keep = hooks.holdCompletions > 0 ? size_t(hooks.holdCompletions) : 0;
        while (m_Held.size() > keep)
            RunOne(hooks.reverseHeldCompletions);
    }

    // Handlers run oldest first up to and including this buffer, so one found at index 2 releases
    // three entries. A buffer that is not held changes nothing. The search must stop after the
    // release because m_Held has shifted by then.
    void ReleaseHeldUpTo(CommandBuffer* buffer)
    {
        for (size_t i = 0; i < m_Held.size(); ++i)
            if (m_Held[i].buffer == buffer)
            {
                ReleaseHeld(i + 1);
                return;
            }
    }

    // Ignores the hold setting. SIZE_MAX drains everything, including entries that handlers add
    // while the loop runs.
    void ReleaseHeld(size_t count)
    {
        while (count-- > 0 && !m_Held.empty())
            RunOne(false);
    }

private:
    void RunOne(bool newestFirst)
    {
        // The entry leaves m_Held before its handlers run, so a handler that completes or releases
        // other buffers finds the queue in a consistent state.
        Held held = newestFirst ? std::move(m_Held.back()) : std::move(m_Held.front());
        if (newestFirst)
            m_Held.pop_back();
        else
            m_Held.pop_front();
        held.run();
        held.buffer->release();
    }

    void Loop()
    {
        // The context is made current on this thread because GL calls act on the calling thread's
        // current context. Nothing before m_Started may call Get: its caller holds g_LayerMutex
        // while the constructor waits, and both threads would block.
        m_Context = gles::EAGLContext::Create(gles::kAPIOpenGLES3);
        if (m_Context && gles::EAGLContext::SetCurrentContext(m_Context.get()))
        {
            if (gles::CurrentContextHasExtension("GL_EXT_clip_control"))
                if (auto clip = reinterpret_cast<ClipControlFn>(gles::GetProcAddress("glClipControlEXT")))
                {
                    // Rows run top first in targets, uploads and read-back; depth runs from 0 to 1.
                    clip(kUpperLeft, kZeroToOne);
                    m_ClipControl = true;
                }
            m_Norm16 = gles::CurrentContextHasExtension("GL_EXT_texture_norm16");
            m_ASTC = gles::CurrentContextHasExtension("GL_KHR_texture_compression_astc_ldr");
            GLint samples = 1;
            glGetIntegerv(GL_MAX_SAMPLES, &samples);
            m_MaxSamples = samples;
        }
        else
        {
            // Without a context the loop still starts and runs tasks, so callers of Run do not
            // hang; the capability flags stay false and m_MaxSamples stays 1.
            LogError("Metal: the layer thread has no OpenGL ES 3 context: " + gles::LastError());
        }
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Started = true;
        }
        m_Ready.notify_all();
        for (;;)
        {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                m_Wake.wait(lock, [this] { return m_Quit || !m_Tasks.empty(); });
                // An empty queue after the wait means m_Quit is set, so quitting never drops a
                // queued task.
                if (m_Tasks.empty())
                    break;
                // The task is moved out under the lock but runs without it, so other threads can
                // keep posting meanwhile.
                task = std::move(m_Tasks.front());
                m_Tasks.pop_front();
            }
            // An autorelease pool per task, as the platform's threads have.
            CallInAutoreleasePool(
                [&]
                {
                    task();
                    while (!m_Nested.empty())
                    {
                        std::function<void()> nested = std::move(m_Nested.front());
                        m_Nested.pop_front();
                        nested();
                    }
                });
        }
        gles::EAGLContext::SetCurrentContext(nullptr);
        m_Context.reset();
    }

    std::mutex m_Mutex;
    std::condition_variable m_Wake, m_Ready;
    std::deque<std::function<void()>> m_Tasks;
    std::deque<std::function<void()>> m_Nested; // layer thread only
    std::deque<Held> m_Held;                    // layer thread only
    bool m_Started = false, m_Quit = false;
    bool m_ClipControl = false;
    bool m_Norm16 = false;
    bool m_ASTC = false;
    int32_t m_MaxSamples = 1;
    std::unique_ptr<gles::EAGLContext> m_Context;
    std::thread m_Thread; // last: starts once the rest is constructed
};

// Guards the pointer g_Layer and the creation of the worker, not the worker's own state.
std::mutex g_LayerMutex;
LayerThread* g_Layer = nullptr;

LayerThread& Get()
{
    std::lock_guard<std::mutex> lock(g_LayerMutex);
    if (g_Layer == nullptr)
        g_Layer = new LayerThread();
    return *g_Layer;
}
} // namespace

namespace layer
{
void Post(std::function<void()> task)
{
    Get().Post(std::move(task));
}

void Run(const std::function<void()>& task)
{
    Get().Run(task);
}

// Does not go through Get, so asking the question never starts the thread.
bool IsLayerThread()
{
    std::lock_guard<std::mutex> lock(g_LayerMutex);
    return g_Layer != nullptr && g_Layer->IsLayerThread();
}

bool HasClipControl()
{
    return Get().HasClipControl();
}

bool HasNorm16()
{
    LayerThread& layer = Get();
    // The context's extensions are read before the layer thread runs its first task.
    if (!layer.IsLayerThread())
        layer.Run([] {});
    return layer.HasNorm16();
}

bool HasASTC()
{
    LayerThread& layer = Get();
    if (!layer.IsLayerThread())
        layer.Run([] {});
    return layer.HasASTC();
}

int32_t MaxSamples()
{
    return Get().MaxSamples();
}

void Complete(CommandBuffer* buffer, std::function<void()> runHandlers)
{
    Get().Complete(buffer, std::move(runHandlers));
}

void ReleaseHeldUpTo(CommandBuffer* buffer)
{
    Get().ReleaseHeldUpTo(buffer);
}
} // namespace layer

// Waits for the tasks queued before it, then runs the handlers still held. Called on the layer
// thread it runs inline and does not wait for queued tasks.
void FlushLayerThread()
{
    LayerThread& thread = Get();
    thread.Run([&thread] { thread.ReleaseHeld(SIZE_MAX); });
}

void RunOnLayerThreadForTests(const std::function<void()>& task)
{
    Get().Run(task);
}

void ShutdownLayerThread()
{
    LayerThread* thread;
    {
        std::lock_guard<std::mutex> lock(g_LayerMutex);
        thread = g_Layer;
        g_Layer = nullptr;
    }
    // Deleted outside g_LayerMutex: the destructor waits for tasks, and one that calls
    // IsLayerThread needs that mutex. With g_Layer cleared, the next use of Get starts a fresh
    // thread.
    delete thread;
}

namespace
{
// A block takes 16 bytes whatever its size: a 256 x 256 image in 8 x 8 blocks needs 32 * 32 * 16 =
// 16384 bytes. The single side length limits this to square blocks.
FormatInfo AstcFormat(uint32_t internalFormat, uint32_t block)
{
    if (!layer::HasASTC())
        return {0, 0, 0, 0, false, false, false, false};
    return {internalFormat, 0, 0, 0, false, false, false, false, 16, block, block};
}
} // namespace

// Compressed entries leave format, type and bytesPerPixel at 0, so sizes must come from
// blockBytes. The R16Unorm and ASTC cases ask the context, which from another thread starts the
// worker if needed and waits for its queued tasks.
FormatInfo LookupFormat(uint32_t f)
{
    // internal, format, type, bytes, swap, depth, stencil, renderable
    switch (f)
    {
    // Same entry as R8Unorm, so FormatInfo alone cannot tell alpha from red.
    case kPixelFormatA8Unorm:
        return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false, false, false, true};
    case kPixelFormatR8Unorm:
        return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false, false, false, true};
    case kPixelFormatR16Unorm:
        // 16-bit normalised red: GL_EXT_texture_norm16's GL_R16 (0x822A), where the context has it.
        if (!layer::HasNorm16())
            return {0, 0, 0, 0, false, false, false, false};
        return {0x822Au, GL_RED, GL_UNSIGNED_SHORT, 2, false, false, false, true};
    case kPixelFormatR16Float:
        return {GL_R16F, GL_RED, GL_HALF_FLOAT, 2, false, false, false, true};
    case kPixelFormatRG8Unorm:
        return {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2, false, false, false, true};
    case kPixelFormatB5G6R5Unorm:
        return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, false, false, false, true};
    case kPixelFormatA1BGR5Unorm:
        return {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2, false, false, false, true};
    case kPixelFormatABGR4Unorm:
        return {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2, false, false, false, true};
    case kPixelFormatR32Float:
        return {GL_R32F, GL_RED, GL_FLOAT, 4, false, false, false, true};
    case kPixelFormatRG16Float:
        return {GL_RG16F, GL_RG, GL_HALF_FLOAT, 4, false, false, false, true};
    case kPixelFormatRGBA8Unorm:
        return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false, false, false, true};
    case kPixelFormatRGBA8Unorm_sRGB:
        return {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false, false, false, true};
    // Stored as RGBA8 with the swap flag set: bytes 1, 2, 3, 4 in BGRA order are 3, 2, 1, 4 in
    // RGBA.
    case kPixelFormatBGRA8Unorm:
        return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, true, false, false, true};
    case kPixelFormatBGRA8Unorm_sRGB:
        return {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, true, false, false, true};
    case kPixelFormatRGB10A2Unorm:
        return {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, 4, false, false, false, true};
    case kPixelFormatRG32Float:
        return {GL_RG32F, GL_RG, GL_FLOAT, 8, false, false, false, true};
    case kPixelFormatRGBA16Float:
        return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, false, false, false, true};
    case kPixelFormatRGBA32Float:
        return {GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, false, false, false, true};
    // The ETC2 and EAC formats every OpenGL ES 3 context takes, in 4 x 4 blocks.
    case kPixelFormatEAC_R11Unorm:
        return {GL_COMPRESSED_R11_EAC, 0, 0, 0, false, false, false, false, 8};
    case kPixelFormatEAC_R11Snorm:
        return {GL_COMPRESSED_SIGNED_R11_EAC, 0, 0, 0, false, false, false, false, 8};
    case kPixelFormatEAC_RG11Unorm:
        return {GL_COMPRESSED_RG11_EAC, 0, 0, 0, false, false, false, false, 16};
    case kPixelFormatEAC_RG11Snorm:
        return {GL_COMPRESSED_SIGNED_RG11_EAC, 0, 0, 0, false, false, false, false, 16};
    case kPixelFormatEAC_RGBA8:
        return {GL_COMPRESSED_RGBA8_ETC2_EAC, 0, 0, 0, false, false, false, false, 16};
    case kPixelFormatEAC_RGBA8_sRGB:
        return {GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, 0, 0, 0, false, false, false, false, 16};
    case kPixelFormatETC2_RGB8:
        return {GL_COMPRESSED_RGB8_ETC2, 0, 0, 0, false, false, false, false, 8};
    case kPixelFormatETC2_RGB8_sRGB:
        return {GL_COMPRESSED_SRGB8_ETC2, 0, 0, 0, false, false, false, false, 8};
    case kPixelFormatETC2_RGB8A1:
        return {GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, 0, false, false, false, false, 8};
    case kPixelFormatETC2_RGB8A1_sRGB:
        return {GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, 0, false, false, false, false, 8};
    // ASTC, where the context stores it: 16-byte blocks of 4 x 4 to 12 x 12 pixels.
    case 204:
        return AstcFormat(0x93B0u, 4);
    case 186:
        return AstcFormat(0x93D0u, 4);
    case 206:
        return AstcFormat(0x93B2u, 5);
    case 188:
        return AstcFormat(0x93D2u, 5);
    case 208:
        return AstcFormat(0x93B4u, 6);
    case 190:
        return AstcFormat(0x93D4u, 6);
    case 212:
        return AstcFormat(0x93B7u, 8);
    case 194:
        return AstcFormat(0x93D7u, 8);
    case 216:
        return AstcFormat(0x93BBu, 10);
    case 198:
        return AstcFormat(0x93DBu, 10);
    case 218:
        return AstcFormat(0x93BDu, 12);
    case 200:
        return AstcFormat(0x93DDu, 12);
    case kPixelFormatDepth32Float:
        return {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4, false, true, false, true};
    case kPixelFormatStencil8:
        return {GL_STENCIL_INDEX8, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, 1, false, false, true, true};
    case kPixelFormatDepth24Unorm_Stencil8:
        return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, false, true, true, true};
    case kPixelFormatDepth32Float_Stencil8:
        // Eight bytes per pixel: a 32-bit float depth, then a 32-bit word with the stencil in its
        // low 8 bits.
        return {GL_DEPTH32F_STENCIL8,
                GL_DEPTH_STENCIL,
                GL_FLOAT_32_UNSIGNED_INT_24_8_REV,
                8,
                false,
                true,
                true,
                true};
    default:
        return {0, 0, 0, 0, false, false, false, false};
    }
}
} // namespace mtl
