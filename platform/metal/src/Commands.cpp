// Command queues, command buffers and their encoders. Encoders record steps on the caller's thread; a commit
// hands the buffer to the layer thread, which replays its steps in GL, shows its drawables, and then runs the
// completion handlers (now, or held back by the test hooks).
#include <GLES3/gl32.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "platform/metal/src/Internal.h"

namespace mtl
{
// State shared by the recording thread and the layer thread. The status only moves upward, and the
// code tests it with < and >= against kStatusCommitted, so the constants must keep NotEnqueued and
// Enqueued below Committed, and Scheduled and Completed above it.
struct CommandBuffer::State
{
    std::mutex mutex;
    std::condition_variable completed;
    uint32_t status = kStatusNotEnqueued;
    // Set by OpenEncoder, cleared by endEncoding or by the destructor of an encoder that was never
    // ended. It allows one open encoder at a time, which keeps the steps of two encoders from
    // mixing.
    bool encoderOpen = false;
    std::vector<std::function<void()>> steps;
    std::vector<std::function<void(CommandBuffer*)>> handlers;
    std::vector<Ref<Drawable>> drawables;
};

// ---- Queue and buffer ----------------------------------------------------------------------------------

CommandQueue::CommandQueue(Device& device) : Object(classes::kCommandQueue), m_Device(&device) {}

// The buffer is autoreleased, so a caller that wants it past the current pool must retain it. Once
// committed, it is kept alive by the reference that commit captures.
CommandBuffer* CommandQueue::commandBuffer()
{
    Send("commandBuffer");
    return static_cast<CommandBuffer*>((new CommandBuffer(*this))->autorelease());
}

CommandBuffer::CommandBuffer(CommandQueue&)
    : Object(classes::kCommandBuffer), m_State(std::make_unique<State>())
{
}

// Defined here because unique_ptr must see the complete State to delete it, and State is declared
// only by name outside this source.
CommandBuffer::~CommandBuffer() = default;

uint32_t CommandBuffer::status() const
{
    Send("status");
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->status;
}

// Only raises the status from NotEnqueued and hands nothing to the layer. On a buffer that is
// already enqueued or further along it changes nothing.
void CommandBuffer::enqueue()
{
    Send("enqueue");
    std::lock_guard<std::mutex> lock(m_State->mutex);
    if (m_State->status == kStatusNotEnqueued)
        m_State->status = kStatusEnqueued;
}

// Handlers are taken only before commit: the layer thread walks the list without the mutex, so a
// late push_back could move the vector under it.
void CommandBuffer::addCompletedHandler(std::function<void(CommandBuffer*)> handler)
{
    Send("addCompletedHandler:");
    std::lock_guard<std::mutex> lock(m_State->mutex);
    if (m_State->status >= kStatusCommitted)
    {
        LogError("Metal: addCompletedHandler: the command buffer was already committed");
        return;
    }
    m_State->handlers.push_back(std::move(handler));
}

// Null, or an object that is not a Drawable, is ignored without a log entry. Drawables are shown
// after all steps of the buffer have run, wherever this call falls among its encoders.
void CommandBuffer::presentDrawable(Object* drawable)
{
    Send("presentDrawable:");
    auto* d = dynamic_cast<Drawable*>(drawable);
    if (d == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->drawables.emplace_back(d);
}

// Closes the buffer and posts one job that replays steps, flushes, presents and then completes.
// The status is raised under the mutex before posting, so of two competing calls one posts and the
// other is refused.
void CommandBuffer::commit()
{
    Send("commit");
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        if (m_State->status >= kStatusCommitted)
        {
            LogError("Metal: commit: the command buffer was already committed");
            return;
        }
        // An open encoder is reported but does not stop the commit.
        if (m_State->encoderOpen)
            LogError("Metal: commit: an encoder of the command buffer was not ended");
        m_State->status = kStatusCommitted;
    }
    // The job owns a reference, so the caller may drop the buffer right after commit.
    Ref<CommandBuffer> self(this);
    layer::Post(
        [self]
        {
            CommandBuffer* buffer = self.Get();
            State& state = *buffer->m_State;
            {
                // Held just for the status change, so status() on another thread does not block
                // while the steps replay.
                std::lock_guard<std::mutex> lock(state.mutex);
                state.status = kStatusScheduled;
            }
            for (std::function<void()>& step : state.steps)
                step();
            // Destroying the closures drops the references to textures, buffers and states they
            // captured, instead of keeping them until the command buffer dies.
            state.steps.clear();
            // Submits the pass's GL work before any drawable that shows its result is presented.
            glFlush();
            for (Ref<Drawable>& d : state.drawables)
                PresentDrawableNow(d.Get());
            state.drawables.clear();
            layer::Complete(buffer,
                            [buffer]
                            {
                                State& s = *buffer->m_State;
                                // Handlers run without the mutex, so one may call status() without
                                // deadlocking; it reads kStatusScheduled there, since completion
                                // is marked only after the last handler returns.
                                for (auto& handler : s.handlers)
                                    handler(buffer);
                                s.handlers.clear();
                                // Changing the status under the mutex keeps a waiter from missing
                                // the wake-up between its test and its sleep. A return from
                                // waitUntilCompleted therefore also means that the handlers have
                                // finished.
                                std::lock_guard<std::mutex> lock(s.mutex);
                                s.status = kStatusCompleted;
                                s.completed.notify_all();
                            });
        });
}

// Blocks until the completion step has run. It refuses a buffer that was not committed, for which
// no completion would come, and a call on the layer thread.
void CommandBuffer::waitUntilCompleted()
{
    Send("waitUntilCompleted");
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        if (m_State->status < kStatusCommitted)
        {
            LogError("Metal: waitUntilCompleted: the command buffer was not committed");
            return;
        }
    }
    // The jobs that complete buffers are run by the layer thread, so sleeping on it would wait for
    // work that it has to do itself.
    if (layer::IsLayerThread())
    {
        LogError("Metal: waitUntilCompleted: called from a completion handler");
        return;
    }
    // A wait forces the completions the test hooks hold back, up to this buffer's.
    Ref<CommandBuffer> self(this);
    layer::Run([self] { layer::ReleaseHeldUpTo(self.Get()); });
    // Taken only after layer::Run has returned, because completion needs the same mutex. The
    // predicate covers spurious wake-ups and returns at once if the buffer is already completed.
    std::unique_lock<std::mutex> lock(m_State->mutex);
    m_State->completed.wait(lock, [this] { return m_State->status == kStatusCompleted; });
}

// ---- Encoders
// ----------------------------------------------------------------------------------------------

CommandEncoder::CommandEncoder(const Class& cls, CommandBuffer& buffer) : Object(cls), m_Buffer(&buffer)
{
    // m_Buffer is a raw pointer retained by hand. It is released exactly once, by endEncoding or
    // by the destructor, and m_Ended decides which.
    buffer.retain();
}

CommandEncoder::~CommandEncoder()
{
    // An encoder that was never ended still lets go of its buffer.
    if (!m_Ended)
    {
        std::lock_guard<std::mutex> lock(m_Buffer->m_State->mutex);
        m_Buffer->m_State->encoderOpen = false;
    }
    // Kept apart from the locked block above: the release may destroy the buffer, and with it the
    // mutex that a lock_guard would still have to unlock.
    if (!m_Ended)
        m_Buffer->release();
}

// Appends a closure to the command buffer, so replay follows the order of the calls, across
// successive encoders too. After endEncoding the step is logged and dropped, as the encoder may no
// longer hold its buffer.
void CommandEncoder::Record(std::function<void()> step)
{
    if (m_Ended)
    {
        LogError(std::string("Metal: ") + className() + ": recording after endEncoding");
        return;
    }
    std::lock_guard<std::mutex> lock(m_Buffer->m_State->mutex);
    m_Buffer->m_State->steps.push_back(std::move(step));
}

// Lets the subclass record its last step, then reopens the command buffer for another encoder. A
// second call does nothing, which keeps the buffer's release single.
void CommandEncoder::endEncoding()
{
    Send("endEncoding");
    if (m_Ended)
        return;
    // Must come before m_Ended is set: OnEnd records through Record, which refuses steps once the
    // flag is up, and the pass would never be finished.
    OnEnd();
    m_Ended = true;
    {
        std::lock_guard<std::mutex> lock(m_Buffer->m_State->mutex);
        m_Buffer->m_State->encoderOpen = false;
    }
    m_Buffer->release();
}

// The pass replay's records and helpers. A named namespace, not an anonymous one: the replay state of a
// pass (RenderCommandEncoder::Pass, below) is a member of a class of the layer and holds these records.
namespace replay
{
// Tests and sets encoderOpen under one lock, so two threads cannot both open an encoder. On false
// the callers return null and construct nothing.
bool OpenEncoder(CommandBuffer& buffer, const char* what)
{
    std::lock_guard<std::mutex> lock(buffer.m_State->mutex);
    if (buffer.m_State->status >= CommandBuffer::kStatusCommitted || buffer.m_State->encoderOpen)
    {
        LogError(std::string("Metal: ") + what + ": the command buffer is committed or has an open encoder");
        return false;
    }
    buffer.m_State->encoderOpen = true;
    return true;
}

// A copy of one attachment's settings, taken when the encoder is made. Later edits to the
// descriptor do not reach the recorded pass, and the references keep both textures alive until
// replay.
struct AttachmentSnapshot
{
    Ref<Texture> texture, resolve;
    uint32_t level = 0, slice = 0, resolveLevel = 0, resolveSlice = 0;
    uint32_t load = kLoadActionDontCare, store = kStoreActionDontCare;
};

// A null descriptor yields a snapshot without a texture, which the replay treats as an absent
// attachment.
AttachmentSnapshot Snapshot(const RenderPassAttachmentDescriptor* a)
{
    AttachmentSnapshot s;
    if (a == nullptr)
        return s;
    s.texture = a->texture;
    s.resolve = a->resolveTexture;
    s.level = a->level;
    // Slice and depth plane share one layer number, and a nonzero slice wins: slice 0 with plane 3
    // gives 3, slice 2 with plane 3 gives 2.
    s.slice = a->slice != 0 ? a->slice : a->depthPlane;
    s.resolveLevel = a->resolveLevel;
    s.resolveSlice = a->resolveSlice;
    s.load = a->loadAction;
    s.store = a->storeAction;
    return s;
}

// These tables are indexed by the raw Metal enum values, so the order of entries is the mapping:
// compare function 3, less-or-equal, picks GL_LEQUAL. ApplyDraw masks or wraps the index to stay
// inside the table.
const GLenum kCompare[8] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                            GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const GLenum kStencilOp[8] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                              GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
const GLenum kBlendFactor[15] = {GL_ZERO,
                                 GL_ONE,
                                 GL_SRC_COLOR,
                                 GL_ONE_MINUS_SRC_COLOR,
                                 GL_SRC_ALPHA,
                                 GL_ONE_MINUS_SRC_ALPHA,
                                 GL_DST_COLOR,
                                 GL_ONE_MINUS_DST_COLOR,
                                 GL_DST_ALPHA,
                                 GL_ONE_MINUS_DST_ALPHA,
                                 GL_SRC_ALPHA_SATURATE,
                                 GL_CONSTANT_COLOR,
                                 GL_ONE_MINUS_CONSTANT_COLOR,
                                 GL_CONSTANT_ALPHA,
                                 GL_ONE_MINUS_CONSTANT_ALPHA};
const GLenum kBlendOp[5] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};

// How GL reads one vertex attribute. Size 0 marks a format with no mapping, and normalized and
// integer are never both set.
struct VertexFormatGL
{
    GLint size;
    GLenum type;
    bool normalized, integer;
};
// Integer entries keep their value in the shader and normalized ones are scaled. Format 3 hands
// over a byte of 255 as the integer 255, while format 9 turns the same byte into 1.0. Unknown
// formats return size 0, and the draw skips the attribute.
VertexFormatGL LookupVertexFormat(uint32_t f)
{
    switch (f)
    {
    case 1:
        return {2, GL_UNSIGNED_BYTE, false, true};
    case 2:
        return {3, GL_UNSIGNED_BYTE, false, true};
    case 3:
        return {4, GL_UNSIGNED_BYTE, false, true};
    case 4:
        return {2, GL_BYTE, false, true};
    case 5:
        return {3, GL_BYTE, false, true};
    case 6:
        return {4, GL_BYTE, false, true};
    case 7:
        return {2, GL_UNSIGNED_BYTE, true, false};
    case 8:
        return {3, GL_UNSIGNED_BYTE, true, false};
    case 9:
        return {4, GL_UNSIGNED_BYTE, true, false};
    case 10:
        return {2, GL_BYTE, true, false};
    case 11:
        return {3, GL_BYTE, true, false};
    case 12:
        return {4, GL_BYTE, true, false};
    case 13:
        return {2, GL_UNSIGNED_SHORT, false, true};
    case 14:
        return {3, GL_UNSIGNED_SHORT, false, true};
    case 15:
        return {4, GL_UNSIGNED_SHORT, false, true};
    case 16:
        return {2, GL_SHORT, false, true};
    case 17:
        return {3, GL_SHORT, false, true};
    case 18:
        return {4, GL_SHORT, false, true};
    case 19:
        return {2, GL_UNSIGNED_SHORT, true, false};
    case 20:
        return {3, GL_UNSIGNED_SHORT, true, false};
    case 21:
        return {4, GL_UNSIGNED_SHORT, true, false};
    case 22:
        return {2, GL_SHORT, true, false};
    case 23:
        return {3, GL_SHORT, true, false};
    case 24:
        return {4, GL_SHORT, true, false};
    case 25:
        return {2, GL_HALF_FLOAT, false, false};
    case 26:
        return {3, GL_HALF_FLOAT, false, false};
    case 27:
        return {4, GL_HALF_FLOAT, false, false};
    case 28:
        return {1, GL_FLOAT, false, false};
    case 29:
        return {2, GL_FLOAT, false, false};
    case 30:
        return {3, GL_FLOAT, false, false};
    case 31:
        return {4, GL_FLOAT, false, false};
    case 32:
        return {1, GL_INT, false, true};
    case 33:
        return {2, GL_INT, false, true};
    case 34:
        return {3, GL_INT, false, true};
    case 35:
        return {4, GL_INT, false, true};
    case 36:
        return {1, GL_UNSIGNED_INT, false, true};
    case 37:
        return {2, GL_UNSIGNED_INT, false, true};
    case 38:
        return {3, GL_UNSIGNED_INT, false, true};
    case 39:
        return {4, GL_UNSIGNED_INT, false, true};
    default:
        return {0, 0, false, false};
    }
}

// A buffer bound at an index: a Metal buffer and offset, or bytes given inline.
struct BufferBinding
{
    // When set, it takes precedence over the inline bytes. Its contents are not copied at binding
    // time; a draw reads what the buffer holds when it is replayed.
    Ref<Buffer> buffer;
    size_t offset = 0;
    std::vector<uint8_t> bytes;
    bool bound = false;
    // Returns the first byte and writes the count of bytes left to length; length stays untouched
    // when nothing is bound or the offset lies past the end. A 256-byte buffer bound at offset 64
    // gives 192, and an offset of exactly 256 gives 0.
    const uint8_t* Data(size_t& length) const
    {
        if (!bound)
            return nullptr;
        if (buffer)
        {
            if (offset > buffer->m_Bytes.size())
                return nullptr;
            length = buffer->m_Bytes.size() - offset;
            return buffer->m_Bytes.data() + offset;
        }
        length = bytes.size();
        return bytes.data();
    }
};

// The 16 texture slots per stage map to GL units 0 to 15 for vertex and 16 to 31 for fragment, so
// raising the count would make the two ranges overlap.
constexpr uint32_t kBufferSlots = 31, kTextureSlots = 16;
} // namespace replay
using namespace replay;

// The replay state of one render pass, on the layer thread.
struct RenderCommandEncoder::Pass
{
    AttachmentSnapshot color[RenderPassDescriptor::kColorAttachments];
    AttachmentSnapshot depth, stencil;
    ClearColor clearColor[RenderPassDescriptor::kColorAttachments];
    double clearDepth = 1.0;
    uint32_t clearStencil = 0;
    // Size of the first attachment's mip level, or zero without attachments. The encoder's
    // constructor sets it before any step is recorded and nothing changes it later, which is why
    // setScissorRect can read it on the recording thread.
    uint32_t width = 0, height = 0;

    // Set by the recorded steps.
    Ref<RenderPipelineState> pipeline;
    Ref<DepthStencilState> depthStencil;
    uint32_t stencilRef = 0;
    Viewport viewport;
    ScissorRect scissor;
    bool scissorSet = false;
    uint32_t cull = 0, winding = 0;
    // Triangles drawn as their edges (the fill mode "lines").
    bool fillLines = false;
    float bias = 0, slope = 0;
    float blendColor[4] = {0, 0, 0, 0};
    std::array<BufferBinding, kBufferSlots> vertexBuffers, fragmentBuffers;
    std::array<Ref<Texture>, kTextureSlots> vertexTextures, fragmentTextures;
    std::array<Ref<SamplerState>, kTextureSlots> vertexSamplers, fragmentSamplers;

    // GL objects of the pass.
    GLuint fbo = 0, vao = 0;
    // GL buffer names by use, 0 meaning not generated yet: slots 0 to 30 hold vertex uniform
    // blocks, 31 to 61 fragment uniform blocks, 62 to 92 vertex attribute data, and 93 the
    // indices.
    GLuint scratch[kBufferSlots * 3 + 1] = {};

    void Begin();
    void End();
    void ApplyDraw();
    GLuint Scratch(size_t slot, GLenum target, const void* data, size_t length);
};

// Uploads bytes into the slot's buffer, creating it on first use, and leaves it bound to the
// target; callers count on that binding. One name can serve many draws, because glBufferData gives
// it a new store while draws already issued keep reading the old one.
GLuint RenderCommandEncoder::Pass::Scratch(size_t slot, GLenum target, const void* data, size_t length)
{
    if (scratch[slot] == 0)
        glGenBuffers(1, &scratch[slot]);
    glBindBuffer(target, scratch[slot]);
    // A fresh store every time: the bytes are those the buffer holds now.
    glBufferData(target, GLsizeiptr(length), data, GL_STREAM_DRAW);
    return scratch[slot];
}

namespace
{
// Overwrites an attachment whose contents are declared as not needed, so that a reader gets a
// fixed pattern instead of whatever happened to be there. The clears obey scissor and write masks,
// so the caller must have opened them.
void FillPoison(GLenum buffer, GLint drawBuffer, const FormatInfo& info)
{
    if (info.depth || info.stencil)
    {
        if (info.depth)
        {
            const GLfloat depth = 0.0f;
            glClearBufferfv(GL_DEPTH, 0, &depth);
        }
        if (info.stencil)
        {
            const GLint stencil = 0xA5;
            glClearBufferiv(GL_STENCIL, 0, &stencil);
        }
        return;
    }
    // The poison colour is held as bytes and GL wants floats, so 255 becomes 1.0.
    const GLfloat poison[4] = {kPoisonRGBA[0] / 255.0f, kPoisonRGBA[1] / 255.0f, kPoisonRGBA[2] / 255.0f,
                               kPoisonRGBA[3] / 255.0f};
    glClearBufferfv(buffer, drawBuffer, poison);
}
} // namespace

// First step of a pass: builds the framebuffer and vertex array, applies the load actions and sets
// the default viewport and scissor. End deletes what is created here.
void RenderCommandEncoder::Pass::Begin()
{
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    GLenum drawBuffers[RenderPassDescriptor::kColorAttachments];
    std::fill(std::begin(drawBuffers), std::end(drawBuffers), GLenum(GL_NONE));
    GLsizei drawCount = 0;
    for (uint32_t i = 0; i < RenderPassDescriptor::kColorAttachments; ++i)
        if (color[i].texture)
        {
            AttachTexture(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, *color[i].texture, color[i].level,
                          color[i].slice);
            // OpenGL ES requires entry i to be either attachment i or GL_NONE. With textures at 0
            // and 2, the list is attachment 0, GL_NONE, attachment 2, and drawCount is 3.
            drawBuffers[i] = GL_COLOR_ATTACHMENT0 + i;
            drawCount = GLsizei(i + 1);
        }
    if (depth.texture)
    {
        const FormatInfo info = LookupFormat(depth.texture->pixelFormat());
        // A format that also has stencil is attached to both points at once.
        AttachTexture(GL_DRAW_FRAMEBUFFER, info.stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                      *depth.texture, depth.level, depth.slice);
    }
    // Skipped when both descriptors name the same texture, because the combined attachment above
    // already covers it.
    if (stencil.texture && stencil.texture.Get() != depth.texture.Get())
        AttachTexture(GL_DRAW_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, *stencil.texture, stencil.level,
                      stencil.slice);
    glDrawBuffers(drawCount, drawBuffers);
    // An incomplete framebuffer is logged and the pass carries on.
    if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        LogError("Metal: a render pass's attachments do not make a complete target");
    // The vertex array keeps the attribute setup and the index buffer binding of this pass apart
    // from those of other passes.
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);

    // Load actions, with every mask open.
    glDisable(GL_SCISSOR_TEST);
    // glClearBuffer respects the scissor and the write masks, so state left by an earlier draw
    // could clip or block the clears that follow.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    for (uint32_t i = 0; i < RenderPassDescriptor::kColorAttachments; ++i)
    {
        if (!color[i].texture)
            continue;
        // Clear writes the chosen colour and DontCare writes the poison; with any other load
        // action the texture keeps what it held.
        if (color[i].load == kLoadActionClear)
        {
            const GLfloat c[4] = {GLfloat(clearColor[i].red), GLfloat(clearColor[i].green),
                                  GLfloat(clearColor[i].blue), GLfloat(clearColor[i].alpha)};
            glClearBufferfv(GL_COLOR, GLint(i), c);
        }
        else if (color[i].load == kLoadActionDontCare)
            FillPoison(GL_COLOR, GLint(i), LookupFormat(color[i].texture->pixelFormat()));
    }
    // Depth and stencil are decided separately, since a combined texture may load one and clear
    // the other.
    const bool depthClear = depth.texture && depth.load == kLoadActionClear;
    const bool stencilClear = stencil.texture && stencil.load == kLoadActionClear;
    if (depthClear)
    {
        const GLfloat d = GLfloat(clearDepth);
        glClearBufferfv(GL_DEPTH, 0, &d);
    }
    else if (depth.texture && depth.load == kLoadActionDontCare)
    {
        const GLfloat d = 0.0f;
        glClearBufferfv(GL_DEPTH, 0, &d);
    }
    if (stencilClear)
    {
        const GLint s = GLint(clearStencil);
        glClearBufferiv(GL_STENCIL, 0, &s);
    }
    else if (stencil.texture && stencil.load == kLoadActionDontCare)
    {
        const GLint s = 0xA5;
        glClearBufferiv(GL_STENCIL, 0, &s);
    }
    // Defaults cover the whole target. They are set in this first step, so a setViewport or
    // setScissorRect recorded later overrides them.
    viewport = Viewport{0, 0, double(width), double(height), 0, 1};
    scissor = ScissorRect{0, 0, width, height};
}

// Last step of a pass: resolves multisampled colour, poisons what need not be stored, then deletes
// the GL objects. The resolve must precede the poison, which would otherwise overwrite the samples
// the blit reads.
void RenderCommandEncoder::Pass::End()
{
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    // Scissor and masks from the last draw would also limit the resolve blit and the clears below.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    for (uint32_t i = 0; i < RenderPassDescriptor::kColorAttachments; ++i)
    {
        const AttachmentSnapshot& c = color[i];
        if (!c.texture)
            continue;
        const bool resolve =
            c.store == kStoreActionMultisampleResolve || c.store == kStoreActionStoreAndMultisampleResolve;
        // Without a resolve texture there is no blit, but the store action still decides below
        // whether the samples survive.
        if (resolve && c.resolve)
        {
            // The samples resolve into the resolve texture.
            GLuint resolveFbo = 0;
            glGenFramebuffers(1, &resolveFbo);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
            glReadBuffer(GL_COLOR_ATTACHMENT0 + i);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo);
            AttachTexture(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, *c.resolve, c.resolveLevel,
                          c.resolveSlice);
            const GLenum first = GL_COLOR_ATTACHMENT0;
            glDrawBuffers(1, &first);
            // Source and destination rectangles are identical, because OpenGL ES does not allow a
            // multisample resolve to scale or move the image.
            glBlitFramebuffer(0, 0, GLint(width), GLint(height), 0, 0, GLint(width), GLint(height),
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            // FillPoison clears the bound draw framebuffer, so the pass's own must be back before
            // it runs; otherwise it would wipe the resolved image.
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
            glDeleteFramebuffers(1, &resolveFbo);
        }
        // StoreAndMultisampleResolve is left out because it asks for the samples to be kept as
        // well.
        if (c.store == kStoreActionDontCare || c.store == kStoreActionMultisampleResolve)
            FillPoison(GL_COLOR, GLint(i), LookupFormat(c.texture->pixelFormat()));
    }
    if (depth.texture && depth.store == kStoreActionDontCare)
    {
        const GLfloat d = 0.0f;
        glClearBufferfv(GL_DEPTH, 0, &d);
    }
    if (stencil.texture && stencil.store == kStoreActionDontCare)
    {
        const GLint s = 0xA5;
        glClearBufferiv(GL_STENCIL, 0, &s);
    }
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    // Only slots that were used have a name.
    for (GLuint& b : scratch)
        if (b != 0)
        {
            glDeleteBuffers(1, &b);
            b = 0;
        }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    fbo = vao = 0;
}

// Sets the GL state a draw depends on from the pass's recorded state, before each draw, so nothing
// relies on what an earlier draw or pass left behind. It dereferences the pipeline, and both draw
// methods check that one is set before calling.
void RenderCommandEncoder::Pass::ApplyDraw()
{
    const RenderPipelineState& p = *pipeline;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glUseProgram(p.m_Program);
    // The viewport is stored in doubles and cut to whole pixels: an origin of 10.7 becomes 10.
    glViewport(GLint(viewport.originX), GLint(viewport.originY), GLsizei(viewport.width),
               GLsizei(viewport.height));
    glDepthRangef(GLfloat(viewport.znear), GLfloat(viewport.zfar));
    glEnable(GL_SCISSOR_TEST);
    glScissor(GLint(scissor.x), GLint(scissor.y), GLsizei(scissor.width), GLsizei(scissor.height));
    // Blending and write masks per attachment.
    for (uint32_t i = 0; i < RenderPassDescriptor::kColorAttachments; ++i)
    {
        const BlendBinding& b = p.m_Blend[i];
        // The write mask runs from red in bit 8 down through green 4 and blue 2 to alpha 1, so 15
        // opens all channels and 9 opens red and alpha.
        glColorMaski(i, (b.writeMask & 8) != 0, (b.writeMask & 4) != 0, (b.writeMask & 2) != 0,
                     (b.writeMask & 1) != 0);
        if (b.enabled)
        {
            glEnablei(GL_BLEND, i);
            // The remainder keeps an out-of-range factor inside the 15-entry table; 17 would read
            // entry 2, GL_SRC_COLOR.
            glBlendFuncSeparatei(i, kBlendFactor[b.sourceRGB % 15], kBlendFactor[b.destinationRGB % 15],
                                 kBlendFactor[b.sourceAlpha % 15], kBlendFactor[b.destinationAlpha % 15]);
            glBlendEquationSeparatei(i, kBlendOp[b.rgbOperation % 5], kBlendOp[b.alphaOperation % 5]);
        }
        else
            glDisablei(GL_BLEND, i);
    }
    glBlendColor(blendColor[0], blendColor[1], blendColor[2], blendColor[3]);
    if (p.m_AlphaToCoverage)
        glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    else
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    // Depth and stencil.
    const DepthStencilState* ds = depthStencil.Get();
    // Both a depth state and a depth texture are needed; otherwise testing and writing are turned
    // off.
    if (ds != nullptr && depth.texture)
    {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(kCompare[ds->depthCompare & 7]);
        glDepthMask(ds->depthWrite ? GL_TRUE : GL_FALSE);
    }
    else
    {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
    }
    // One enabled face is enough to turn on the test, and both faces are then programmed, since GL
    // has a single switch for the two.
    if (ds != nullptr && (ds->front.enabled || ds->back.enabled) && (stencil.texture || depth.texture))
    {
        glEnable(GL_STENCIL_TEST);
        auto face = [&](GLenum which, const DepthStencilState::Face& f)
        {
            glStencilFuncSeparate(which, kCompare[f.compare & 7], GLint(stencilRef), f.readMask);
            glStencilOpSeparate(which, kStencilOp[f.stencilFail & 7], kStencilOp[f.depthFail & 7],
                                kStencilOp[f.pass & 7]);
            // The mask also limits glClearBuffer, which is why Begin and End set it back to 0xFF.
            glStencilMaskSeparate(which, f.writeMask);
        };
        face(GL_FRONT, ds->front);
        face(GL_BACK, ds->back);
    }
    else
        glDisable(GL_STENCIL_TEST);
    // Rasteriser.
    if (cull == 0)
        glDisable(GL_CULL_FACE);
    else
    {
        glEnable(GL_CULL_FACE);
        // Mode 0 was handled above, 1 culls front faces, and any other value culls back faces.
        glCullFace(cull == 1 ? GL_FRONT : GL_BACK);
    }
    glFrontFace(winding == 0 ? GL_CW : GL_CCW);
    if (bias != 0 || slope != 0)
    {
        glEnable(GL_POLYGON_OFFSET_FILL);
        // GL takes the slope factor first and the constant units second, the reverse of the order
        // in setDepthBias.
        glPolygonOffset(slope, bias);
    }
    else
        glDisable(GL_POLYGON_OFFSET_FILL);
    // Uniform blocks: vertex buffer index i at binding i, fragment buffer index i at 16 + i.
    for (const auto& [binding, size] : p.m_UniformBlocks)
    {
        // Binding 2 reads vertex buffer 2 and uses scratch slot 2; binding 18 reads fragment
        // buffer 2 and uses scratch slot 31 + 2 = 33.
        const bool vertex = binding < 16;
        const uint32_t index = vertex ? binding : binding - 16;
        if (index >= kBufferSlots)
            continue;
        const BufferBinding& b = vertex ? vertexBuffers[index] : fragmentBuffers[index];
        size_t length = 0;
        const uint8_t* data = b.Data(length);
        if (data == nullptr)
            continue;
        // GL needs a buffer at least as large as the shader's block, so short data is padded with
        // zeros and long data is cut. Binding 48 bytes to a 64-byte block leaves the last 16 at
        // zero.
        std::vector<uint8_t> block(size, 0);
        std::memcpy(block.data(), data, length < size ? length : size);
        const GLuint name =
            Scratch((vertex ? 0 : kBufferSlots) + index, GL_UNIFORM_BUFFER, block.data(), size);
        glBindBufferBase(GL_UNIFORM_BUFFER, binding, name);
    }
    // Vertex attributes from the vertex descriptor's buffers.
    for (GLuint location = 0; location < VertexDescriptor::kAttributes; ++location)
        glDisableVertexAttribArray(location);
    // Attributes interleaved in one buffer share an upload. With two attributes in buffer 3, the
    // first fills slot 62 + 3 = 65 and sets bit 3, and the second just binds that slot again. The
    // 31 buffer slots fit in the 32 bits.
    uint32_t uploaded = 0; // bit per buffer index already copied this draw
    for (const VertexAttributeBinding& a : p.m_Attributes)
    {
        const BufferBinding& b = vertexBuffers[a.bufferIndex];
        size_t length = 0;
        const uint8_t* data = b.Data(length);
        const VertexFormatGL f = LookupVertexFormat(a.format);
        // The array of a skipped attribute stays disabled, so the shader reads GL's constant value
        // for that location.
        if (data == nullptr || f.size == 0)
            continue;
        const size_t slot = 2 * kBufferSlots + a.bufferIndex;
        if ((uploaded & (1u << a.bufferIndex)) == 0)
        {
            Scratch(slot, GL_ARRAY_BUFFER, data, length);
            uploaded |= 1u << a.bufferIndex;
        }
        else
            glBindBuffer(GL_ARRAY_BUFFER, scratch[slot]);
        glEnableVertexAttribArray(a.location);
        // With a buffer bound to GL_ARRAY_BUFFER, GL takes this pointer as a byte offset into it.
        // The binding is captured by the pointer call, so the right buffer must be bound
        // beforehand.
        const void* offset = reinterpret_cast<const void*>(uintptr_t(a.offset));
        if (f.integer)
            glVertexAttribIPointer(a.location, f.size, f.type, GLsizei(a.stride), offset);
        else
            glVertexAttribPointer(a.location, f.size, f.type, f.normalized ? GL_TRUE : GL_FALSE,
                                  GLsizei(a.stride), offset);
        // Per instance with the step rate; a constant attribute (step function 0) advances per instance at
        // no rate GL reaches, so that every vertex of every instance reads the first element.
        glVertexAttribDivisor(a.location, a.stepFunction == 2   ? a.stepRate
                                          : a.stepFunction == 0 ? 0x7FFFFFFFu
                                                                : 0);
    }
    // Textures and samplers: vertex index i at unit i, fragment index i at unit 16 + i.
    auto bindTextures = [](const std::array<Ref<Texture>, kTextureSlots>& textures,
                           const std::array<Ref<SamplerState>, kTextureSlots>& samplers, GLuint firstUnit)
    {
        for (uint32_t i = 0; i < kTextureSlots; ++i)
        {
            // A slot with neither texture nor sampler is skipped, and its unit keeps its earlier
            // bindings.
            if (!textures[i] && !samplers[i])
                continue;
            glActiveTexture(GL_TEXTURE0 + firstUnit + i);
            // Textures backed by a renderbuffer cannot be sampled, so they are not bound.
            if (const Texture* t = textures[i].Get(); t != nullptr && !t->m_Renderbuffer)
            {
                GLenum target = GL_TEXTURE_2D;
                switch (t->textureType())
                {
                case kTextureTypeCube:
                    target = GL_TEXTURE_CUBE_MAP;
                    break;
                case kTextureType2DArray:
                    target = GL_TEXTURE_2D_ARRAY;
                    break;
                case kTextureType3D:
                    target = GL_TEXTURE_3D;
                    break;
                default:
                    break;
                }
                glBindTexture(target, t->m_GL);
            }
            // Sampler 0 makes GL fall back to the sampling parameters stored in the texture
            // itself.
            glBindSampler(firstUnit + i, samplers[i] ? samplers[i]->m_GL : 0);
        }
    };
    bindTextures(vertexTextures, vertexSamplers, 0);
    bindTextures(fragmentTextures, fragmentSamplers, 16);
    // Later glBindTexture calls, such as the one in generateMipmapsForTexture, act on the active
    // unit, so unit 0 is selected again to keep them off the last fragment unit.
    glActiveTexture(GL_TEXTURE0);
}

// ---- Render command encoder
// --------------------------------------------------------------------------------

RenderCommandEncoder::RenderCommandEncoder(CommandBuffer& buffer, const RenderPassDescriptor& desc,
                                           bool parallel)
    : CommandEncoder(parallel ? classes::kParallelRenderCommandEncoder : classes::kRenderCommandEncoder,
                     buffer),
      m_Pass(std::make_shared<Pass>())
{
    // Runs on the recording thread and makes no GL calls: it copies the descriptor, works out the
    // pass size and records Begin as the pass's first step.
    Pass& pass = *m_Pass;
    for (uint32_t i = 0; i < RenderPassDescriptor::kColorAttachments; ++i)
    {
        const RenderPassColorAttachmentDescriptor* c = desc.colorAttachment(i);
        pass.color[i] = Snapshot(c);
        pass.clearColor[i] = c->clearColor;
    }
    pass.depth = Snapshot(desc.depthAttachment());
    pass.clearDepth = desc.depthAttachment()->clearDepth;
    pass.stencil = Snapshot(desc.stencilAttachment());
    pass.clearStencil = desc.stencilAttachment()->clearStencil;
    // The pass covers its first attachment's level.
    const AttachmentSnapshot* first = nullptr;
    for (const AttachmentSnapshot& c : pass.color)
        if (c.texture && first == nullptr)
            first = &c;
    if (first == nullptr)
        first = pass.depth.texture ? &pass.depth : (pass.stencil.texture ? &pass.stencil : nullptr);
    if (first != nullptr)
    {
        // The size is that of the level drawn to: level 2 of a 1024 by 512 texture gives a pass of
        // 256 by 128.
        pass.width = first->texture->LevelWidth(first->level);
        pass.height = first->texture->LevelHeight(first->level);
    }
    // The steps share ownership of the pass, so it outlives the encoder when that is freed before
    // the replay.
    std::shared_ptr<Pass> p = m_Pass;
    Record([p] { p->Begin(); });
}

// Called by endEncoding while recording is still open, which makes End the last step of the pass.
void RenderCommandEncoder::OnEnd()
{
    std::shared_ptr<Pass> p = m_Pass;
    Record([p] { p->End(); });
}

// Returns null for a null descriptor, a committed buffer or one with an open encoder, so callers
// must check the result.
RenderCommandEncoder* CommandBuffer::renderCommandEncoderWithDescriptor(const RenderPassDescriptor* desc)
{
    Send("renderCommandEncoderWithDescriptor:");
    if (desc == nullptr || !OpenEncoder(*this, "renderCommandEncoderWithDescriptor:"))
        return nullptr;
    return static_cast<RenderCommandEncoder*>((new RenderCommandEncoder(*this, *desc, false))->autorelease());
}

// Differs from the plain encoder only in the selector and the class it reports; recording and
// replay are the same.
RenderCommandEncoder*
CommandBuffer::parallelRenderCommandEncoderWithDescriptor(const RenderPassDescriptor* desc)
{
    Send("parallelRenderCommandEncoderWithDescriptor:");
    if (desc == nullptr || !OpenEncoder(*this, "parallelRenderCommandEncoderWithDescriptor:"))
        return nullptr;
    return static_cast<RenderCommandEncoder*>((new RenderCommandEncoder(*this, *desc, true))->autorelease());
}

// Sends the selector and records body as a step. The closure copies the arguments and the pass
// pointer, because it runs after the caller has returned. It declares a local named pass, so it
// fits once per function, and a body with commas outside parentheses must be wrapped in its own.
#define TORVO_PASS_STEP(selector, body)                                                                      \
    Send(selector);                                                                                          \
    std::shared_ptr<Pass> pass = m_Pass;                                                                     \
    Record([=] { body; })

void RenderCommandEncoder::setRenderPipelineState(RenderPipelineState* state)
{
    // The closure must copy a Ref: a raw pointer would not keep the state alive until replay. The
    // other setters that take objects do the same. A null state leaves the pass without a
    // pipeline, and its draws are skipped.
    Ref<RenderPipelineState> ref(state);
    TORVO_PASS_STEP("setRenderPipelineState:", pass->pipeline = ref);
}

void RenderCommandEncoder::setDepthStencilState(DepthStencilState* state)
{
    // A null state turns off both the depth and the stencil test for the draws that follow.
    Ref<DepthStencilState> ref(state);
    TORVO_PASS_STEP("setDepthStencilState:", pass->depthStencil = ref);
}

void RenderCommandEncoder::setStencilReferenceValue(uint32_t value)
{
    TORVO_PASS_STEP("setStencilReferenceValue:", pass->stencilRef = value);
}

void RenderCommandEncoder::setViewport(const Viewport& viewport)
{
    TORVO_PASS_STEP("setViewport:", pass->viewport = viewport);
}

void RenderCommandEncoder::setScissorRect(const ScissorRect& rect)
{
    // A rectangle reaching past the target is refused, as the API does.
    Send("setScissorRect:");
    // The sums are made in 64 bits so that a large x plus width cannot wrap to a small number. In
    // a pass 640 wide, x 590 with width 50 is accepted and x 600 with width 50 is refused. A
    // refused call leaves the earlier scissor in force.
    if (uint64_t(rect.x) + rect.width > m_Pass->width || uint64_t(rect.y) + rect.height > m_Pass->height)
    {
        LogError("Metal: setScissorRect: the rectangle reaches outside the render pass");
        return;
    }
    std::shared_ptr<Pass> pass = m_Pass;
    Record([=] { pass->scissor = rect; });
}

void RenderCommandEncoder::setCullMode(uint32_t mode)
{
    TORVO_PASS_STEP("setCullMode:", pass->cull = mode);
}

void RenderCommandEncoder::setFrontFacingWinding(uint32_t winding)
{
    TORVO_PASS_STEP("setFrontFacingWinding:", pass->winding = winding);
}

void RenderCommandEncoder::setTriangleFillMode(uint32_t mode)
{
    // OpenGL ES draws no polygon outlines: triangles in the fill mode "lines" are drawn as line lists of
    // their edges.
    TORVO_PASS_STEP("setTriangleFillMode:", pass->fillLines = mode == 1);
}

// The third argument, the clamp, is not used: glPolygonOffset takes just a factor and units.
void RenderCommandEncoder::setDepthBias(float bias, float slopeScale, float)
{
    TORVO_PASS_STEP("setDepthBias:slopeScale:clamp:", (pass->bias = bias, pass->slope = slopeScale));
}

void RenderCommandEncoder::setBlendColor(float r, float g, float b, float a)
{
    TORVO_PASS_STEP("setBlendColorRed:green:blue:alpha:", (pass->blendColor[0] = r, pass->blendColor[1] = g,
                                                           pass->blendColor[2] = b, pass->blendColor[3] = a));
}

namespace
{
// Checked while recording, because the replay indexes the fixed-size arrays without a test of its
// own.
bool SlotOk(uint32_t index, uint32_t count, const char* selector)
{
    if (index < count)
        return true;
    LogError(std::string("Metal: ") + selector + ": index " + std::to_string(index) + " is out of range");
    return false;
}
} // namespace

// Null unbinds the index. The offset is not checked here; BufferBinding::Data tests it at draw
// time, and a draw treats an offset past the end as nothing bound.
void RenderCommandEncoder::setVertexBuffer(Buffer* buffer, size_t offset, uint32_t index)
{
    if (!SlotOk(index, kBufferSlots, "setVertexBuffer:offset:atIndex:"))
        return;
    Ref<Buffer> ref(buffer);
    TORVO_PASS_STEP("setVertexBuffer:offset:atIndex:",
                    (pass->vertexBuffers[index] = BufferBinding{ref, offset, {}, ref.Get() != nullptr}));
}

void RenderCommandEncoder::setFragmentBuffer(Buffer* buffer, size_t offset, uint32_t index)
{
    if (!SlotOk(index, kBufferSlots, "setFragmentBuffer:offset:atIndex:"))
        return;
    Ref<Buffer> ref(buffer);
    TORVO_PASS_STEP("setFragmentBuffer:offset:atIndex:",
                    (pass->fragmentBuffers[index] = BufferBinding{ref, offset, {}, ref.Get() != nullptr}));
}

void RenderCommandEncoder::setVertexBytes(const void* bytes, size_t length, uint32_t index)
{
    if (!SlotOk(index, kBufferSlots, "setVertexBytes:length:atIndex:"))
        return;
    // Copied at once, since the caller may reuse its memory as soon as this returns. This differs
    // from setVertexBuffer, whose contents are read at replay.
    std::vector<uint8_t> copy(static_cast<const uint8_t*>(bytes),
                              static_cast<const uint8_t*>(bytes) + length);
    TORVO_PASS_STEP("setVertexBytes:length:atIndex:",
                    (pass->vertexBuffers[index] = BufferBinding{{}, 0, copy, true}));
}

void RenderCommandEncoder::setFragmentBytes(const void* bytes, size_t length, uint32_t index)
{
    if (!SlotOk(index, kBufferSlots, "setFragmentBytes:length:atIndex:"))
        return;
    std::vector<uint8_t> copy(static_cast<const uint8_t*>(bytes),
                              static_cast<const uint8_t*>(bytes) + length);
    TORVO_PASS_STEP("setFragmentBytes:length:atIndex:",
                    (pass->fragmentBuffers[index] = BufferBinding{{}, 0, copy, true}));
}

void RenderCommandEncoder::setVertexTexture(Texture* texture, uint32_t index)
{
    if (!SlotOk(index, kTextureSlots, "setVertexTexture:atIndex:"))
        return;
    // The reference keeps the texture alive until replay; null empties the slot.
    Ref<Texture> ref(texture);
    TORVO_PASS_STEP("setVertexTexture:atIndex:", pass->vertexTextures[index] = ref);
}

void RenderCommandEncoder::setFragmentTexture(Texture* texture, uint32_t index)
{
    if (!SlotOk(index, kTextureSlots, "setFragmentTexture:atIndex:"))
        return;
    Ref<Texture> ref(texture);
    TORVO_PASS_STEP("setFragmentTexture:atIndex:", pass->fragmentTextures[index] = ref);
}

void RenderCommandEncoder::setVertexSamplerState(SamplerState* sampler, uint32_t index)
{
    if (!SlotOk(index, kTextureSlots, "setVertexSamplerState:atIndex:"))
        return;
    // With a null sampler but a texture in the same slot, the draw uses the texture's own
    // parameters.
    Ref<SamplerState> ref(sampler);
    TORVO_PASS_STEP("setVertexSamplerState:atIndex:", pass->vertexSamplers[index] = ref);
}

void RenderCommandEncoder::setFragmentSamplerState(SamplerState* sampler, uint32_t index)
{
    if (!SlotOk(index, kTextureSlots, "setFragmentSamplerState:atIndex:"))
        return;
    Ref<SamplerState> ref(sampler);
    TORVO_PASS_STEP("setFragmentSamplerState:atIndex:", pass->fragmentSamplers[index] = ref);
}

namespace
{
// Any type not listed becomes GL_TRIANGLES. IsTriangles follows the same rule, and the two must
// stay in step or the "lines" fill mode would treat a type differently from the normal path.
GLenum PrimitiveMode(uint32_t type)
{
    switch (type)
    {
    case kPrimitiveTypePoint:
        return GL_POINTS;
    case kPrimitiveTypeLine:
        return GL_LINES;
    case kPrimitiveTypeLineStrip:
        return GL_LINE_STRIP;
    case kPrimitiveTypeTriangleStrip:
        return GL_TRIANGLE_STRIP;
    default:
        return GL_TRIANGLES;
    }
}

bool IsTriangles(uint32_t type)
{
    return type != kPrimitiveTypePoint && type != kPrimitiveTypeLine && type != kPrimitiveTypeLineStrip;
}

// The edges of a triangle list or strip of n elements, each triangle's three sides as line pairs, the
// triangles' vertices given by vertexOf(element).
template <class VertexOf> std::vector<uint32_t> TriangleEdges(uint32_t type, uint32_t n, VertexOf vertexOf)
{
    std::vector<uint32_t> lines;
    const bool strip = type == kPrimitiveTypeTriangleStrip;
    // A strip of 5 elements has 3 triangles and a list of 7 has 2, with the leftover element
    // dropped. The test for n >= 3 stops the unsigned subtraction from wrapping for shorter
    // strips.
    const uint32_t triangles = strip ? (n >= 3 ? n - 2 : 0) : n / 3;
    lines.reserve(size_t(triangles) * 6);
    for (uint32_t t = 0; t < triangles; ++t)
    {
        const uint32_t first = strip ? t : 3 * t;
        const uint32_t v[3] = {vertexOf(first), vertexOf(first + 1), vertexOf(first + 2)};
        // A triangle with vertices 4, 5, 6 yields 4 5, 5 6, 6 4; the remainder closes the loop. An
        // edge shared by two triangles is emitted twice.
        for (uint32_t e = 0; e < 3; ++e)
        {
            lines.push_back(v[e]);
            lines.push_back(v[(e + 1) % 3]);
        }
    }
    return lines;
}
} // namespace

void RenderCommandEncoder::drawPrimitives(uint32_t type, uint32_t vertexStart, uint32_t vertexCount,
                                          uint32_t instanceCount)
{
    Send(instanceCount == 1 ? "drawPrimitives:vertexStart:vertexCount:"
                            : "drawPrimitives:vertexStart:vertexCount:instanceCount:");
    std::shared_ptr<Pass> pass = m_Pass;
    Record(
        [=]
        {
            // Tested at replay, because the pipeline is set by an earlier step and is not known
            // while recording.
            if (!pass->pipeline)
            {
                LogError("Metal: a draw without a render pipeline state is skipped");
                return;
            }
            pass->ApplyDraw();
            if (pass->fillLines && IsTriangles(type))
            {
                // The edge indices already include vertexStart, as this draw call has no
                // first-vertex argument: start 10 with 3 vertices gives 10 11, 11 12, 12 10.
                const std::vector<uint32_t> lines =
                    TriangleEdges(type, vertexCount, [&](uint32_t i) { return vertexStart + i; });
                if (lines.empty())
                    return;
                // Slot 93 is the one reserved for indices. The upload leaves it bound, so the null
                // pointer in the draw means offset 0 in it.
                pass->Scratch(kBufferSlots * 3, GL_ELEMENT_ARRAY_BUFFER, lines.data(), lines.size() * 4);
                glDrawElementsInstanced(GL_LINES, GLsizei(lines.size()), GL_UNSIGNED_INT, nullptr,
                                        GLsizei(instanceCount));
                return;
            }
            glDrawArraysInstanced(PrimitiveMode(type), GLint(vertexStart), GLsizei(vertexCount),
                                  GLsizei(instanceCount));
        });
}

// The index range is checked while recording, but the indices themselves are read at replay, so
// changes made to the buffer in between are seen.
void RenderCommandEncoder::drawIndexedPrimitives(uint32_t type, uint32_t indexCount, uint32_t indexType,
                                                 Buffer* indexBuffer, size_t indexBufferOffset,
                                                 uint32_t instanceCount)
{
    Send(instanceCount == 1 ? "drawIndexedPrimitives:indexCount:indexType:indexBuffer:indexBufferOffset:"
                            : "drawIndexedPrimitives:indexCount:indexType:indexBuffer:indexBufferOffset:"
                              "instanceCount:");
    const size_t indexSize = indexType == kIndexTypeUInt32 ? 4 : 2;
    // Six 16-bit indices at offset 12 need 12 + 12 = 24 bytes.
    if (indexBuffer == nullptr || indexBufferOffset + size_t(indexCount) * indexSize > indexBuffer->length())
    {
        LogError("Metal: drawIndexedPrimitives: the indices reach outside the index buffer");
        return;
    }
    Ref<Buffer> indices(indexBuffer);
    std::shared_ptr<Pass> pass = m_Pass;
    Record(
        [=]
        {
            if (!pass->pipeline)
            {
                LogError("Metal: a draw without a render pipeline state is skipped");
                return;
            }
            pass->ApplyDraw();
            if (pass->fillLines && IsTriangles(type))
            {
                const uint8_t* at = indices->m_Bytes.data() + indexBufferOffset;
                const std::vector<uint32_t> lines = TriangleEdges(type, indexCount,
                                                                  [&](uint32_t i) -> uint32_t
                                                                  {
                                                                      // Reads through memcpy because the byte offset need
                                                                      // not be aligned to the index size. 16-bit indices
                                                                      // are widened, since the line list is drawn with
                                                                      // 32-bit ones.
                                                                      if (indexSize == 4)
                                                                      {
                                                                          uint32_t v;
                                                                          std::memcpy(&v, at + 4 * i, 4);
                                                                          return v;
                                                                      }
                                                                      uint16_t v;
                                                                      std::memcpy(&v, at + 2 * i, 2);
                                                                      return v;
                                                                  });
                if (lines.empty())
                    return;
                pass->Scratch(kBufferSlots * 3, GL_ELEMENT_ARRAY_BUFFER, lines.data(), lines.size() * 4);
                glDrawElementsInstanced(GL_LINES, GLsizei(lines.size()), GL_UNSIGNED_INT, nullptr,
                                        GLsizei(instanceCount));
                return;
            }
            // Just the range in use is copied, which is why the draw starts at offset 0 and not at
            // indexBufferOffset.
            pass->Scratch(kBufferSlots * 3, GL_ELEMENT_ARRAY_BUFFER,
                          indices->m_Bytes.data() + indexBufferOffset, size_t(indexCount) * indexSize);
            glDrawElementsInstanced(PrimitiveMode(type), GLsizei(indexCount),
                                    indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr,
                                    GLsizei(instanceCount));
        });
}

// ---- Blit command encoder
// ----------------------------------------------------------------------------------

BlitCommandEncoder::BlitCommandEncoder(CommandBuffer& buffer)
    : CommandEncoder(classes::kBlitCommandEncoder, buffer)
{
}

BlitCommandEncoder* CommandBuffer::blitCommandEncoder()
{
    Send("blitCommandEncoder");
    if (!OpenEncoder(*this, "blitCommandEncoder"))
        return nullptr;
    return static_cast<BlitCommandEncoder*>((new BlitCommandEncoder(*this))->autorelease());
}

// Copies one layer of one mip level per call, without scaling. Both regions are checked while
// recording, and a bad one drops the whole copy.
void BlitCommandEncoder::copyFromTexture(Texture* source, uint32_t sourceSlice, uint32_t sourceLevel,
                                         Origin sourceOrigin, Size sourceSize, Texture* destination,
                                         uint32_t destinationSlice, uint32_t destinationLevel,
                                         Origin destinationOrigin)
{
    Send("copyFromTexture:sourceSlice:sourceLevel:sourceOrigin:sourceSize:toTexture:destinationSlice:"
         "destinationLevel:destinationOrigin:");
    auto inside = [](const Texture* t, uint32_t slice, uint32_t level, Origin o, Size s)
    {
        // The null test must come first and the level test before LevelWidth, since the later
        // terms depend on them. The sums are widened to 64 bits so they cannot wrap.
        return t != nullptr && level < t->mipmapLevelCount() && slice < t->SliceCount() &&
               uint64_t(o.x) + s.width <= t->LevelWidth(level) &&
               uint64_t(o.y) + s.height <= t->LevelHeight(level);
    };
    if (!inside(source, sourceSlice, sourceLevel, sourceOrigin, sourceSize) ||
        !inside(destination, destinationSlice, destinationLevel, destinationOrigin, sourceSize))
    {
        LogError("Metal: copyFromTexture: a region, level or slice is outside its texture");
        return;
    }
    Ref<Texture> from(source), to(destination);
    Record(
        [=]
        {
            auto target = [](const Texture& t) -> GLenum
            {
                // glCopyImageSubData takes renderbuffers as well as textures, provided the target
                // matches the kind of object.
                if (t.m_Renderbuffer)
                    return GL_RENDERBUFFER;
                switch (t.textureType())
                {
                case kTextureTypeCube:
                    return GL_TEXTURE_CUBE_MAP;
                case kTextureType2DArray:
                    return GL_TEXTURE_2D_ARRAY;
                case kTextureType3D:
                    return GL_TEXTURE_3D;
                default:
                    return GL_TEXTURE_2D;
                }
            };
            // For cube, array and 3D targets the slice is passed as GL's z coordinate, so slice 4
            // of a cube map is its fifth face. Plain 2D textures and renderbuffers have one layer
            // and need z 0.
            const bool fromLayered = target(*from) != GL_TEXTURE_2D && target(*from) != GL_RENDERBUFFER;
            const bool toLayered = target(*to) != GL_TEXTURE_2D && target(*to) != GL_RENDERBUFFER;
            glCopyImageSubData(from->m_GL, target(*from), GLint(sourceLevel), GLint(sourceOrigin.x),
                               GLint(sourceOrigin.y), GLint(fromLayered ? sourceSlice : 0), to->m_GL,
                               target(*to), GLint(destinationLevel), GLint(destinationOrigin.x),
                               GLint(destinationOrigin.y), GLint(toLayered ? destinationSlice : 0),
                               GLsizei(sourceSize.width), GLsizei(sourceSize.height), 1);
        });
}

void BlitCommandEncoder::copyFromBuffer(Buffer* source, size_t sourceOffset, Buffer* destination,
                                        size_t destinationOffset, size_t size)
{
    Send("copyFromBuffer:sourceOffset:toBuffer:destinationOffset:size:");
    if (source == nullptr || destination == nullptr || sourceOffset + size > source->length() ||
        destinationOffset + size > destination->length())
    {
        LogError("Metal: copyFromBuffer: a range is outside its buffer");
        return;
    }
    // The copy is a memmove because source and destination may be the same buffer with overlapping
    // ranges.
    Ref<Buffer> from(source), to(destination);
    // Buffers are shared memory: the copy happens when the layer reaches it.
    Record(
        [=]
        { std::memmove(to->m_Bytes.data() + destinationOffset, from->m_Bytes.data() + sourceOffset, size); });
}

void BlitCommandEncoder::generateMipmapsForTexture(Texture* texture)
{
    Send("generateMipmapsForTexture:");
    // Multisampled textures have no mip chain to fill, so the call returns without recording or
    // logging.
    if (texture == nullptr || texture->m_Desc.sampleCount > 1)
        return;
    Ref<Texture> t(texture);
    Record(
        [t]
        {
            GLenum target = GL_TEXTURE_2D;
            if (t->textureType() == kTextureTypeCube)
                target = GL_TEXTURE_CUBE_MAP;
            else if (t->textureType() == kTextureType2DArray)
                target = GL_TEXTURE_2D_ARRAY;
            else if (t->textureType() == kTextureType3D)
                target = GL_TEXTURE_3D;
            // Replaces the binding on the active unit; a later draw binds its own textures again.
            glBindTexture(target, t->m_GL);
            glGenerateMipmap(target);
        });
}

// ---- Render pass descriptors
// ---------------------------------------------------------------------------------

RenderPassAttachmentDescriptor::RenderPassAttachmentDescriptor(const Class& cls) : Object(cls) {}
RenderPassColorAttachmentDescriptor::RenderPassColorAttachmentDescriptor()
    : RenderPassAttachmentDescriptor(classes::kRenderPassColorAttachmentDescriptor)
{
}
RenderPassDepthAttachmentDescriptor::RenderPassDepthAttachmentDescriptor()
    : RenderPassAttachmentDescriptor(classes::kRenderPassDepthAttachmentDescriptor)
{
}
RenderPassStencilAttachmentDescriptor::RenderPassStencilAttachmentDescriptor()
    : RenderPassAttachmentDescriptor(classes::kRenderPassStencilAttachmentDescriptor)
{
}

// Creates the attachment objects up front, so callers can set their fields directly. The render
// encoder's constructor relies on this when it reads them without a null check.
RenderPassDescriptor::RenderPassDescriptor() : Object(classes::kRenderPassDescriptor)
{
    for (auto& c : m_Color)
        c = Ref<RenderPassColorAttachmentDescriptor>::Adopt(new RenderPassColorAttachmentDescriptor());
    m_Depth = Ref<RenderPassDepthAttachmentDescriptor>::Adopt(new RenderPassDepthAttachmentDescriptor());
    m_Stencil =
        Ref<RenderPassStencilAttachmentDescriptor>::Adopt(new RenderPassStencilAttachmentDescriptor());
}

// An index past the last colour attachment gives null.
RenderPassColorAttachmentDescriptor* RenderPassDescriptor::colorAttachment(uint32_t index) const
{
    return index < kColorAttachments ? m_Color[index].Get() : nullptr;
}
} // namespace mtl
