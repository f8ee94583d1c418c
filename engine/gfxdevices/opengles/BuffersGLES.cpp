// Buffer operations of the function table, the buffer pool and the uniform-block sets.
#include "engine/gfxdevices/opengles/BuffersGLES.h"

#include "engine/core/utilities/Logging.h"
#include "engine/gfxdevices/opengles/DeviceStateGLES.h"
#include "engine/gfxdevices/opengles/TranslateGLES.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>

namespace
{
// These numbers index both the binding cache, m_Cache.buffers, and the translation to GL targets,
// so they must agree with BufferTarget.
enum : int32_t
{
    kTargetElementArray = 0,
    kTargetArray = 1,
    kTargetCopyWrite = 2,
    kTargetCopyRead = 3,
    kTargetDispatchIndirect = 6,
    kTargetDrawIndirect = kBufferTargetDrawIndirectGLES,
    kTargetParameter = 8,
    kTargetQuery = 9,
};

// Indexed by usage, 0 to 10. Usages 4 to 6 repeat the hints of 0 to 2, the first group being
// element arrays and the second vertex arrays, as TargetIndex shows.
const GLenum kUsageHints[11] = {GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_STREAM_DRAW, GL_STATIC_COPY,
                                GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_STREAM_DRAW, GL_STATIC_DRAW,
                                GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW};

// Created by the first Get and deleted by Shutdown, after which another Get would start a new
// pool.
BufferManagerGLES* g_Pool = nullptr;
} // namespace

bool IsValidBufferUsage(int32_t usage)
{
    return usage >= 0 && usage <= 10;
}

GLenum BufferUsageHint(int32_t usage)
{
    // An unknown usage still gets a working hint. The DataBufferGLES constructor logs it and
    // carries on.
    return IsValidBufferUsage(usage) ? kUsageHints[usage] : GL_DYNAMIC_DRAW;
}

// ---- Function-table buffer operations ----

int32_t FunctionTableGLES::UpdateTargetIndex(int32_t targetIndex) const
{
    // Chooses the binding point for updates. Going through copy write leaves the array and element
    // array bindings that draws depend on untouched: index 0 becomes 2 with copy buffers and 1
    // without them.
    if (m_Caps->hasNaturalBufferTargets)
        return targetIndex;
    return m_Caps->hasCopyBuffer ? kTargetCopyWrite : kTargetArray;
}

void FunctionTableGLES::BindBuffer(uint32_t name, int32_t targetIndex)
{
    BindBufferTarget(UpdateTargetIndex(targetIndex), name);
}

void FunctionTableGLES::UnbindBuffer(int32_t targetIndex)
{
    // The index is remapped just as BindBuffer does it, so this clears the point that was really
    // used. The cache entry and GL are reset together.
    const int32_t index = UpdateTargetIndex(targetIndex);
    if (index < 0 || index >= kBufferTargetCountGLES)
        return;
    m_Cache.buffers[index] = 0;
    glBindBuffer(m_Translate->BufferTarget(index), 0);
}

void FunctionTableGLES::BindElementArrayBuffer(uint32_t name)
{
    // Draws read indices from the real element array target, so there is no remapping here. The
    // program dirty bits are raised on each call, even for a name that was already bound.
    BindBufferTarget(kTargetElementArray, name);
    if (m_DeviceState)
        m_DeviceState->flags |= kDeviceStateProgramDirtyBits;
}

void FunctionTableGLES::BindDrawIndirectBuffer(uint32_t name)
{
    BindBufferTarget(kTargetDrawIndirect, name);
}

void FunctionTableGLES::BindDispatchIndirectBuffer(uint32_t name)
{
    BindBufferTarget(kTargetDispatchIndirect, name);
}

namespace
{
// Shared by the four indexed binding kinds, each with its own record of names. An index beyond the
// record is ignored.
void BindBase(FunctionTableGLES& t, uint32_t* points, int32_t count, GLenum target, uint32_t index,
              uint32_t name)
{
    if (index >= (uint32_t)count)
        return;
    if (t.Cache().on && SameNameGLES(points[index], name))
        return;
    // The name is recorded even while the cache is off, because DeleteBuffer searches these
    // records for bindings to clear.
    points[index] = name;
    t.glBindBufferBase(target, index, name);
}
} // namespace

void FunctionTableGLES::BindUniformBufferBase(uint32_t index, uint32_t name)
{
    BindBase(*this, m_Cache.uniformBufferBindings, kMaxUniformBufferBindingsGLES, GL_UNIFORM_BUFFER, index,
             name);
}
void FunctionTableGLES::BindTransformFeedbackBufferBase(uint32_t index, uint32_t name)
{
    BindBase(*this, m_Cache.transformFeedbackBindings, kMaxTransformFeedbackBindingsGLES,
             GL_TRANSFORM_FEEDBACK_BUFFER, index, name);
}
void FunctionTableGLES::BindShaderStorageBufferBase(uint32_t index, uint32_t name)
{
    BindBase(*this, m_Cache.shaderStorageBindings, kMaxShaderStorageBindingsGLES, GL_SHADER_STORAGE_BUFFER,
             index, name);
}
void FunctionTableGLES::BindAtomicCounterBufferBase(uint32_t index, uint32_t name)
{
    BindBase(*this, m_Cache.atomicCounterBindings, kMaxAtomicCounterBindingsGLES, GL_ATOMIC_COUNTER_BUFFER,
             index, name);
}

// Null data reserves storage with undefined contents. The buffer is left bound to the update
// target, since the unbind-after-update rule of the functions below is not applied here.
uint32_t FunctionTableGLES::CreateBuffer(int32_t targetIndex, int64_t size, const void* data,
                                         GLenum usageHint)
{
    GLuint name = 0;
    glGenBuffers(1, &name);
    BindBuffer(name, targetIndex);
    glBufferData(m_Translate->BufferTarget(UpdateTargetIndex(targetIndex)), (GLsizeiptr)size, data,
                 usageHint);
    return name;
}

// The body can use target, the GL enumerant that matches the bind. The macro expects name and
// targetIndex in scope and expands to several statements, so it cannot stand under an if without
// braces.
#define TORVO_BUFFER_UPDATE(body)                                                                            \
    BindBuffer(name, targetIndex);                                                                           \
    const GLenum target = m_Translate->BufferTarget(UpdateTargetIndex(targetIndex));                         \
    body;                                                                                                    \
    if (m_Caps->unbindBufferAfterUpdate)                                                                     \
        UnbindBuffer(targetIndex);

void FunctionTableGLES::BufferData(uint32_t name, int32_t targetIndex, int64_t size, const void* data,
                                   GLenum usageHint)
{
    TORVO_BUFFER_UPDATE(glBufferData(target, (GLsizeiptr)size, data, usageHint))
}

void FunctionTableGLES::BufferSubData(uint32_t name, int32_t targetIndex, int64_t offset, int64_t size,
                                      const void* data)
{
    TORVO_BUFFER_UPDATE(glBufferSubData(target, (GLintptr)offset, (GLsizeiptr)size, data))
}

// Returns null when the entry point is absent or GL refuses. A mapping belongs to the buffer and
// not to the binding point, so it survives the unbind, and UnmapBuffer finds it again by name.
void* FunctionTableGLES::MapBufferRange(uint32_t name, int32_t targetIndex, int64_t offset, int64_t length,
                                        GLbitfield access)
{
    void* pointer = nullptr;
    TORVO_BUFFER_UPDATE(pointer = glMapBufferRange
                                      ? glMapBufferRange(target, (GLintptr)offset, (GLsizeiptr)length, access)
                                      : nullptr)
    return pointer;
}

void FunctionTableGLES::UnmapBuffer(uint32_t name, int32_t targetIndex)
{
    TORVO_BUFFER_UPDATE(if (glUnmapBuffer) glUnmapBuffer(target))
}

void FunctionTableGLES::FlushMappedBufferRange(uint32_t name, int32_t targetIndex, int64_t offset,
                                               int64_t length)
{
    TORVO_BUFFER_UPDATE(if (glFlushMappedBufferRange)
                            glFlushMappedBufferRange(target, (GLintptr)offset, (GLsizeiptr)length))
}

void FunctionTableGLES::ClearBuffer(uint32_t name, int32_t targetIndex)
{
    // One 32-bit zero is repeated over the whole buffer. Without the entry point nothing is
    // cleared.
    const uint32_t zero = 0;
    TORVO_BUFFER_UPDATE(if (glClearBufferData)
                            glClearBufferData(target, GL_R32UI, GL_RED, GL_UNSIGNED_INT, &zero))
}
#undef TORVO_BUFFER_UPDATE

void FunctionTableGLES::ClearBufferRange(uint32_t name, int32_t targetIndex, int64_t offset, int64_t length)
{
    if (length <= 0)
        return;
    if (m_Caps->hasClearBufferData && glClearBufferSubData)
    {
        const uint32_t zero = 0;
        BindBuffer(name, targetIndex);
        // GL requires offset and length to be multiples of 4 here, the size of one GL_R32UI
        // element.
        glClearBufferSubData(m_Translate->BufferTarget(UpdateTargetIndex(targetIndex)), GL_R32UI,
                             (GLintptr)offset, (GLsizeiptr)length, GL_RED, GL_UNSIGNED_INT, &zero);
        if (m_Caps->unbindBufferAfterUpdate)
            UnbindBuffer(targetIndex);
    }
    else if (m_Caps->hasMapBufferRange)
    {
        void* pointer = MapBufferRange(name, targetIndex, offset, length,
                                       GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
        // A failed map skips the clear and the unmap, and the caller is not told.
        if (pointer != nullptr)
        {
            // Zero 32-bit words; the bytes of a trailing partial word too.
            std::memset(pointer, 0, (size_t)length);
            UnmapBuffer(name, targetIndex);
        }
    }
}

void FunctionTableGLES::CopyBufferSubData(uint32_t source, uint32_t destination, int64_t readOffset,
                                          int64_t writeOffset, int64_t size)
{
    // Both copy targets are bound by their own index, without the fallback of UpdateTargetIndex,
    // so the context must have copy buffers. Within one buffer GL forbids overlapping ranges.
    BindBufferTarget(kTargetCopyWrite, destination);
    BindBufferTarget(kTargetCopyRead, source);
    glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, (GLintptr)readOffset,
                        (GLintptr)writeOffset, (GLsizeiptr)size);
}

// Clears each binding that the cache records before the name goes. GL may hand the same number out
// again: if name 7 were deleted but still recorded at a point, binding a new buffer 7 there would
// be skipped as already done.
void FunctionTableGLES::DeleteBuffer(uint32_t& name)
{
    if (!IsValidNameGLES(name))
        return;
    // GL is called only for points that the cache says hold this buffer.
    auto unbindTarget = [&](int32_t index)
    {
        if (m_Cache.buffers[index] == name)
        {
            m_Cache.buffers[index] = 0;
            glBindBuffer(m_Translate->BufferTarget(index), 0);
        }
    };
    unbindTarget(kTargetArray);
    // Losing the index buffer raises the same dirty bits as binding one in BindElementArrayBuffer.
    if (m_Cache.buffers[kTargetElementArray] == name)
    {
        unbindTarget(kTargetElementArray);
        if (m_DeviceState)
            m_DeviceState->flags |= kDeviceStateProgramDirtyBits;
    }
    // The remaining targets exist only with their feature, so each is touched only under its
    // capability.
    if (m_Caps->hasQueryBuffer)
        unbindTarget(kTargetQuery);
    if (m_Caps->hasIndirectParameters)
        unbindTarget(kTargetParameter);
    if (m_Caps->hasCopyBuffer)
    {
        unbindTarget(kTargetCopyRead);
        unbindTarget(kTargetCopyWrite);
    }
    if (m_Caps->hasComputeShader)
        unbindTarget(kTargetDispatchIndirect);
    if (m_Caps->hasDrawIndirect)
        unbindTarget(kTargetDrawIndirect);
    auto unbindPoints = [&](uint32_t* points, int32_t count, GLenum target)
    {
        for (int32_t i = 0; i < count; ++i)
            if (points[i] == name)
            {
                points[i] = 0;
                glBindBufferBase(target, i, 0);
            }
    };
    unbindPoints(m_Cache.uniformBufferBindings, kMaxUniformBufferBindingsGLES, GL_UNIFORM_BUFFER);
    unbindPoints(m_Cache.transformFeedbackBindings, kMaxTransformFeedbackBindingsGLES,
                 GL_TRANSFORM_FEEDBACK_BUFFER);
    unbindPoints(m_Cache.shaderStorageBindings, kMaxShaderStorageBindingsGLES, GL_SHADER_STORAGE_BUFFER);
    unbindPoints(m_Cache.atomicCounterBindings, kMaxAtomicCounterBindingsGLES, GL_ATOMIC_COUNTER_BUFFER);
    const GLuint glName = name;
    // When names are being forgotten, the bookkeeping above still runs but the GL object is not
    // deleted.
    if (!m_ForgetNames)
        glDeleteBuffers(1, &glName);
    // The caller's variable is overwritten. Code that uses 0 for no buffer, such as Destroy, has
    // to pass a copy or reset it.
    name = kInvalidNameGLES;
}

// ---- DataBufferGLES ----

DataBufferGLES::DataBufferGLES(BufferManagerGLES& pool, int32_t size, int32_t usage, bool clear)
    : m_Pool(pool), m_Size(size), m_Usage(usage)
{
    if (!IsValidBufferUsage(usage))
        LogConsolePrintf("ERROR: Invalid DataBufferGLES usage: %d", usage);
    m_Hint = BufferUsageHint(usage);
    // Without clear no GL buffer is made here: m_Name stays 0 until Update, Map, CopyFrom or
    // EnsureSize first needs storage.
    if (clear)
    {
        Allocate(size, nullptr);
        FunctionTableGLES& t = m_Pool.Table();
        if (t.GetCaps().hasClearBufferData)
            t.ClearBuffer(m_Name, TargetIndex());
        else
            t.ClearBufferRange(m_Name, TargetIndex(), 0, size);
    }
}

DataBufferGLES::~DataBufferGLES()
{
    Destroy();
}

// Follows the usage groups: 0 to 2 are arrays, 4 to 6 element arrays, and 3, 7 to 10 and invalid
// usages go to copy write. AcquireBuffer spells out the same choice and must change with it.
int32_t DataBufferGLES::TargetIndex() const
{
    if (m_Usage >= 0 && m_Usage <= 2)
        return 1; // array
    if (m_Usage >= 4 && m_Usage <= 6)
        return 0; // element array
    return 2;     // copy write (the update target falls back to array without copy buffers)
}

bool DataBufferGLES::IsInFlight() const
{
    // In flight means used in a frame that has begun but whose GPU work is not known to be done.
    // Last used in frame 12, with 13 current, the buffer is busy while 11 is the completed frame
    // and free once 12 is.
    return m_Pool.CurrentFrame() >= m_UseFrame && m_Pool.CompletedFrame() < m_UseFrame;
}

void DataBufferGLES::Allocate(int32_t size, const void* data)
{
    FunctionTableGLES& t = m_Pool.Table();
    // An existing name is kept and only its storage replaced, so the old contents are lost and
    // bindings by name still hold.
    if (m_Name != 0)
        t.BufferData(m_Name, TargetIndex(), size, data, m_Hint);
    else
        m_Name = t.CreateBuffer(TargetIndex(), size, data, m_Hint);
    m_Size = size;
    m_AllocFrame = m_Pool.CurrentFrame();
    m_Allocated = true;
}

void DataBufferGLES::EnsureSize(int32_t size)
{
    // Grows but never shrinks. Growing discards the contents, as no data is passed on.
    if (!m_Allocated || m_Size < size)
        Allocate(size, nullptr);
}

void DataBufferGLES::Update(int32_t offset, int32_t size, const void* data)
{
    if (!m_Allocated)
    {
        // A first write that covers the whole buffer allocates and fills it in one GL call. A
        // partial one needs storage for the full size first, because glBufferSubData cannot create
        // any.
        if (offset == 0 && size == m_Size)
        {
            Allocate(m_Size, data);
            m_WriteFrame = m_Pool.CurrentFrame();
            return;
        }
        Allocate(m_Size, nullptr);
    }
    // Null data uploads nothing, yet the buffer still counts as written in this frame.
    if (data != nullptr)
        m_Pool.Table().BufferSubData(m_Name, TargetIndex(), offset, size, data);
    m_WriteFrame = m_Pool.CurrentFrame();
}

void* DataBufferGLES::Map(int32_t offset, int32_t size, GLbitfield access)
{
    if (!m_Allocated)
        Allocate(m_Size, nullptr);
    // Remembered for Unmap, which leaves the write frame alone after a mapping that only read.
    // Read and write access together count as writing.
    m_MappedForReading = (access & GL_MAP_READ_BIT) && !(access & GL_MAP_WRITE_BIT);
    return m_Pool.Table().MapBufferRange(m_Name, TargetIndex(), offset, size, access);
}

void DataBufferGLES::FlushMapped(int32_t offset, int32_t size)
{
    FunctionTableGLES& t = m_Pool.Table();
    if (t.GetCaps().hasMapBufferRange)
        t.FlushMappedBufferRange(m_Name, TargetIndex(), offset, size);
}

void DataBufferGLES::Unmap()
{
    m_Pool.Table().UnmapBuffer(m_Name, TargetIndex());
    if (!m_MappedForReading)
        m_WriteFrame = m_Pool.CurrentFrame();
    m_MappedForReading = false;
}

void DataBufferGLES::CopyFrom(DataBufferGLES& source, int32_t readOffset, int32_t writeOffset, int32_t size)
{
    // Only the destination is allocated on demand. The source's name is used as it stands, so it
    // must already have storage.
    if (!m_Allocated)
        Allocate(m_Size, nullptr);
    m_Pool.Table().CopyBufferSubData(source.m_Name, m_Name, readOffset, writeOffset, size);
    m_WriteFrame = m_Pool.CurrentFrame();
}

void DataBufferGLES::MarkWritten()
{
    m_WriteFrame = m_Pool.CurrentFrame();
}

void DataBufferGLES::MarkUsedThisFrame()
{
    // IsInFlight relies on this mark: a buffer that a draw reads without it could be reused while
    // the GPU still needs it.
    m_UseFrame = m_Pool.CurrentFrame();
}

void DataBufferGLES::Release()
{
    // The pool may keep, reuse or delete the buffer from here on, so the caller must drop its
    // pointer.
    m_Pool.ReleaseBuffer(this);
}

void DataBufferGLES::Destroy()
{
    if (m_Name != 0)
    {
        // DeleteBuffer writes the invalid name into its argument, while this class uses 0 for no
        // buffer, hence the local copy.
        uint32_t name = m_Name;
        m_Pool.Table().DeleteBuffer(name);
    }
    m_Name = 0;
    m_Allocated = false;
}

// ---- BufferManagerGLES ----

BufferManagerGLES& BufferManagerGLES::Get()
{
    if (g_Pool == nullptr)
        g_Pool = new BufferManagerGLES;
    return *g_Pool;
}

void BufferManagerGLES::Shutdown()
{
    if (g_Pool == nullptr)
        return;
    // The GL names are deleted here, while the function table can still be used. The destructor
    // then finds the lists empty, as it would only forget names.
    g_Pool->DeleteAll(false);
    delete g_Pool;
    g_Pool = nullptr;
}

BufferManagerGLES::~BufferManagerGLES()
{
    DeleteAll(true);
}

FunctionTableGLES& BufferManagerGLES::Table()
{
    FunctionTableGLES* table = GetCurrentFunctionTableGLES();
    // The pool is not locked: every call must come from the thread that owns the GL context, which can change
    // when rendering moves to the render thread.
    if (!m_ReportedThread && table != nullptr && table->OwnerThread() != std::this_thread::get_id())
    {
        // The misuse is reported once per pool, not on each call.
        m_ReportedThread = true;
        ReportLogEntry("GLES: buffer pool used off the thread that owns the GL context", 0, "", __LINE__,
                       kLogModeError, 0, 0);
    }
    return *table;
}

size_t BufferManagerGLES::PooledCount(int32_t usage) const
{
    return IsValidBufferUsage(usage) ? m_Free[usage].size() : 0;
}

DataBufferGLES* BufferManagerGLES::AcquireBuffer(int32_t size, int32_t usage, bool clear)
{
    // Called only for its thread check, so that misuse shows up even when a pooled buffer is
    // found.
    Table();
    if (IsValidBufferUsage(usage))
    {
        auto& pool = m_Free[usage];
        // Finds the smallest free buffer that fits. If even that one is too large, the others are
        // too. For a request of 1000 bytes, 1499 is accepted and 1500 is not.
        auto it = pool.lower_bound(size);
        // Reuse only a buffer below three halves of the request (64-bit: sizes near 2 GB do not wrap).
        if (it != pool.end() && (int64_t)it->first < (int64_t)3 * (int64_t)size / 2)
        {
            // The buffer leaves the free list and belongs to the caller until it is released. It
            // may be larger than asked for, and without clear it keeps its old contents.
            DataBufferGLES* buffer = it->second;
            pool.erase(it);
            if (clear)
            {
                FunctionTableGLES& t = Table();
                if (t.GetCaps().hasClearBufferData)
                    t.ClearBuffer(buffer->GetName(), usage <= 2 ? 1 : (usage >= 4 && usage <= 6 ? 0 : 2));
                else
                    t.ClearBufferRange(buffer->GetName(), usage <= 2 ? 1 : (usage >= 4 && usage <= 6 ? 0 : 2),
                                       0, buffer->GetSize());
            }
            return buffer;
        }
    }
    return new DataBufferGLES(*this, size, usage, clear);
}

void BufferManagerGLES::ReleaseBuffer(DataBufferGLES* buffer)
{
    if (buffer == nullptr)
        return;
    Table();
    // A buffer the GPU may still read waits in m_Pending until EndFrame finds it finished.
    // Releasing one buffer twice would list it twice and hand it to two owners.
    if (buffer->IsInFlight())
        m_Pending.push_back(buffer);
    else if (IsValidBufferUsage(buffer->GetUsage()))
        m_Free[buffer->GetUsage()].emplace(buffer->GetSize(), buffer);
    else
        delete buffer; // no pool for an invalid usage
}

void BufferManagerGLES::EndFrame()
{
    FunctionTableGLES& t = Table();
    // Fences tell which frames the GPU has finished. Without them the completed frame simply moves
    // on by one per call, in step with the current one.
    if (t.GetCaps().hasFenceSync && t.glFenceSync && t.glClientWaitSync && t.glDeleteSync)
    {
        size_t done = 0;
        // The zero timeout makes this a poll that never waits. Fences are in frame order, so the
        // loop stops at the first that is not signalled.
        while (done < m_Fences.size() && t.glClientWaitSync(m_Fences[done].sync, 0, 0) == GL_ALREADY_SIGNALED)
        {
            m_CompletedFrame = m_Fences[done].frame;
            t.glDeleteSync(m_Fences[done].sync);
            ++done;
        }
        m_Fences.erase(m_Fences.begin(), m_Fences.begin() + (ptrdiff_t)done);
        // The new fence follows this frame's commands and carries its number, so it must be made
        // before m_CurrentFrame advances.
        m_Fences.push_back(Fence{t.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), m_CurrentFrame});
    }
    else
        ++m_CompletedFrame;
    ++m_CurrentFrame;

    for (size_t i = 0; i < m_Pending.size();)
    {
        DataBufferGLES* buffer = m_Pending[i];
        if (buffer->IsInFlight())
        {
            ++i;
            continue;
        }
        // The last element fills the gap, and i stays where it is so that the moved buffer is
        // checked too.
        m_Pending[i] = m_Pending.back();
        m_Pending.pop_back();
        if (IsValidBufferUsage(buffer->GetUsage()))
            m_Free[buffer->GetUsage()].emplace(buffer->GetSize(), buffer);
        else
            delete buffer;
    }

    // Free buffers are trimmed on every tenth frame only.
    if (m_CurrentFrame % 10 != 0)
        return;
    for (auto& pool : m_Free)
        for (auto it = pool.begin(); it != pool.end();)
        {
            DataBufferGLES* buffer = it->second;
            const int64_t idle = (int64_t)m_CurrentFrame - (int64_t)buffer->UseFrame();
            // Larger buffers go sooner: each 6000 bytes count as one idle frame, up to 50. From
            // 300,000 bytes on, 9 idle frames reach the limit of 59, while a buffer below 6000
            // bytes needs all 59.
            const int64_t sizeBonus = std::min<int64_t>(buffer->GetSize() / 6000, 50);
            const bool notInFlight =
                m_CurrentFrame < buffer->UseFrame() || m_CompletedFrame >= buffer->UseFrame();
            if (idle + sizeBonus >= 59 && notInFlight)
            {
                delete buffer;
                it = pool.erase(it);
            }
            else
                ++it;
        }
}

namespace
{
// Sizes of the shared buffers of one frame's short-lived contents (indices, vertices).
constexpr int32_t kStreamBufferSize[2] = {262144, 1048576};
// Their pool usages: dynamic element array, dynamic array.
constexpr int32_t kStreamBufferUsage[2] = {5, 1};
} // namespace

// Stamped into each stream range and raised when the frame's ranges end, so a range carrying an
// older number can be recognised as stale.
uint32_t BufferManagerGLES::s_StreamGeneration = 1;

bool BufferManagerGLES::AllocateStreamRange(int32_t kind, int32_t size, StreamRangeGLES& range)
{
    // The result is reset first, so a call that returns false leaves no old buffer or pointer in
    // it.
    range = StreamRangeGLES();
    if (kind < 0 || kind > 1 || size <= 0)
        return false;
    StreamRun& run = m_Stream[kind];
    // Starts are rounded up to a multiple of 4: position 10 gives 12. The 64-bit sum keeps a large
    // size from wrapping in the check below.
    int64_t start = ((int64_t)run.position + 3) & ~(int64_t)3;
    if (run.current.buffer == nullptr || start + size > run.current.buffer->GetSize())
    {
        // A filled block keeps its CPU copy (writes into it may still be open) until the frame ends.
        if (run.current.buffer != nullptr)
            run.filled.push_back(std::move(run.current));
        // Moving the block copies its raw buffer pointer, so it is reset here. Otherwise a failed
        // return below would leave the old buffer in both current and filled.
        run.current = StreamBlock();
        run.position = 0;
        start = 0;
        // Doubles until the request fits: 3,000,000 bytes of vertices take 1048576 to 4194304. The
        // bound stops at 0x40000000 before the next doubling would overflow, and a larger request
        // fails.
        int32_t wanted = kStreamBufferSize[kind];
        while (wanted < size && wanted <= 0x3FFFFFFF)
            wanted *= 2;
        if (wanted < size)
            return false;
        DataBufferGLES* buffer = AcquireBuffer(wanted, kStreamBufferUsage[kind], false);
        if (buffer == nullptr)
            return false;
        // A newly made buffer has no GL storage yet, while one from the pool usually needs nothing
        // here.
        buffer->EnsureSize(wanted);
        run.current.buffer = buffer;
        if (!run.spare.empty())
        {
            run.current.bytes = std::move(run.spare.back());
            run.spare.pop_back();
        }
        // The copy matches the real buffer size, which can exceed wanted when the pool supplied
        // the buffer. The capacity check above uses that size too.
        run.current.bytes.resize((size_t)buffer->GetSize());
    }
    range.buffer = run.current.buffer;
    range.offset = (int32_t)start;
    range.generation = s_StreamGeneration;
    // This pointer stays good when the block moves to filled, because moving a vector hands over
    // its storage.
    range.bytes = run.current.bytes.data() + start;
    run.position = (int32_t)(start + size);
    return true;
}

void BufferManagerGLES::EndStreamFrame()
{
    ++s_StreamGeneration;
    for (StreamRun& run : m_Stream)
    {
        // The current block is closed even if partly used, so no block is shared between two
        // frames.
        if (run.current.buffer != nullptr)
            run.filled.push_back(std::move(run.current));
        run.current = StreamBlock();
        run.position = 0;
        for (StreamBlock& block : run.filled)
        {
            // Each was marked by the draws that read it: one the GPU may still read waits among the pending.
            ReleaseBuffer(block.buffer);
            // A few copies are kept: a frame needs as many as it filled blocks.
            if (run.spare.size() < 4)
                run.spare.push_back(std::move(block.bytes));
        }
        run.filled.clear();
    }
}

size_t BufferManagerGLES::StreamBufferCount(int32_t kind) const
{
    if (kind < 0 || kind > 1)
        return 0;
    return m_Stream[kind].filled.size() + (m_Stream[kind].current.buffer != nullptr ? 1 : 0);
}

// Deletes what the pool itself holds: stream blocks, pending and free buffers. Buffers still in
// callers' hands are not touched. With forget, names are dropped first and no fence is deleted
// through GL.
void BufferManagerGLES::DeleteAll(bool forget)
{
    auto drop = [&](DataBufferGLES* buffer)
    {
        if (forget)
            buffer->ForgetName();
        delete buffer;
    };
    ++s_StreamGeneration;
    for (StreamRun& run : m_Stream)
    {
        if (run.current.buffer != nullptr)
            drop(run.current.buffer);
        for (StreamBlock& block : run.filled)
            drop(block.buffer);
        run = StreamRun();
    }
    for (DataBufferGLES* buffer : m_Pending)
        drop(buffer);
    m_Pending.clear();
    for (auto& pool : m_Free)
    {
        for (auto& [size, buffer] : pool)
            drop(buffer);
        pool.clear();
    }
    FunctionTableGLES* t = forget ? nullptr : GetCurrentFunctionTableGLES();
    for (const Fence& fence : m_Fences)
        if (t && t->glDeleteSync)
            t->glDeleteSync(fence.sync);
    m_Fences.clear();
}

void BufferManagerGLES::ForgetAll()
{
    DeleteAll(true);
}

// ---- ConstantBufferSetGLES ----

namespace
{
// A block is known by its full ID and its full size: neither is narrowed, so a block of 70,000 bytes or
// ID 65,536 never meets another block's entry.
uint64_t ConstantBufferKey(uint32_t blockId, int32_t size)
{
    // The size fills the upper half and the ID the lower: ID 5 with 256 bytes gives 0x10000000005.
    return (uint64_t)blockId | ((uint64_t)(uint32_t)size << 32);
}
} // namespace

void ConstantBufferSetGLES::GetOrCreate(uint32_t blockId, int32_t size, const void* initialData)
{
    const uint64_t key = ConstantBufferKey(blockId, size);
    for (size_t i = 0; i < m_Keys.size(); ++i)
        if (m_Keys[i] == key)
        {
            // For a known block, new data must hold the full size and replaces all of it. Null
            // data leaves the entry as it was.
            if (initialData != nullptr)
            {
                std::memcpy(m_Entries[i].data.data(), initialData, m_Entries[i].data.size());
                m_Entries[i].dirty = 1;
            }
            return;
        }
    Entry entry;
    entry.data.assign((size_t)std::max(size, 0), 0);
    if (initialData != nullptr && size > 0)
        std::memcpy(entry.data.data(), initialData, (size_t)size);
    // No clear is needed: the entry starts dirty, so the first UpdateAndBind overwrites any old
    // contents of a pooled buffer.
    entry.buffer = BufferManagerGLES::Get().AcquireBuffer(size, 8, false);
    entry.bindIndex = -1;
    entry.dirty = 1;
    // Keys and entries are parallel lists, so the two must grow and empty together.
    m_Keys.push_back(key);
    m_Entries.push_back(std::move(entry));
}

int32_t ConstantBufferSetGLES::FindIndex(uint32_t blockId, int32_t bindIndex, int32_t size)
{
    const uint64_t key = ConstantBufferKey(blockId, size);
    for (size_t i = 0; i < m_Keys.size(); ++i)
        if (m_Keys[i] == key)
        {
            // The search also assigns the binding point. A negative bindIndex only looks the block
            // up. The returned index stays good until Clear or Forget, because entries are
            // otherwise only appended.
            if (bindIndex >= 0)
                m_Entries[i].bindIndex = (int16_t)bindIndex;
            return (int32_t)i;
        }
    return -1;
}

void ConstantBufferSetGLES::ResetBindings()
{
    // Contents and buffers stay, but an entry is neither bound nor marked as used until FindIndex
    // gives it a point again.
    for (Entry& entry : m_Entries)
        entry.bindIndex = -1;
}

void ConstantBufferSetGLES::SetData(int32_t index, int32_t offset, const void* source, int32_t length)
{
    if (index < 0 || (size_t)index >= m_Entries.size() || offset < 0 || length <= 0)
        return;
    Entry& entry = m_Entries[index];
    // A write that reaches past the block is dropped whole, not cut to fit.
    if ((size_t)offset + (size_t)length > entry.data.size())
        return;
    uint8_t* target = entry.data.data() + offset;
    bool same;
    if (length == 4)
    {
        uint32_t a, b;
        std::memcpy(&a, target, 4);
        std::memcpy(&b, source, 4);
        same = a == b;
    }
    else
        same = std::memcmp(target, source, (size_t)length) == 0;
    // Unchanged bytes do not make the block dirty, which saves an upload and perhaps a new buffer.
    if (same)
        return;
    std::memcpy(target, source, (size_t)length);
    entry.dirty = 1;
}

void ConstantBufferSetGLES::UpdateAndBind()
{
    BufferManagerGLES& pool = BufferManagerGLES::Get();
    for (Entry& entry : m_Entries)
    {
        if (!entry.dirty)
            continue;
        if (entry.buffer->IsInFlight())
        {
            // The GPU still reads the old contents: take a fresh buffer rather than wait.
            pool.ReleaseBuffer(entry.buffer);
            entry.buffer = pool.AcquireBuffer((int32_t)entry.data.size(), 8, false);
        }
        // The whole block is sent even after a small change, since a buffer just swapped in holds
        // none of the earlier values.
        entry.buffer->Update(0, (int32_t)entry.data.size(), entry.data.data());
        entry.dirty = 0;
    }
    FunctionTableGLES& t = pool.Table();
    // Binding waits for the uploads, because those can replace a buffer or give it its GL name for
    // the first time. Unchanged blocks are bound as well.
    for (Entry& entry : m_Entries)
        if (entry.bindIndex >= 0)
            t.BindUniformBufferBase((uint32_t)entry.bindIndex, entry.buffer->GetName());
}

void ConstantBufferSetGLES::MarkUsedThisFrame()
{
    // Only bound blocks are marked. Without the mark, the next UpdateAndBind would overwrite a
    // buffer that the GPU is still reading.
    for (Entry& entry : m_Entries)
        if (entry.bindIndex >= 0)
            entry.buffer->MarkUsedThisFrame();
}

void ConstantBufferSetGLES::Clear()
{
    // The buffers go back to the pool for reuse, in contrast to Forget, which deletes them without
    // returning them.
    for (Entry& entry : m_Entries)
        if (entry.buffer != nullptr)
            entry.buffer->Release();
    m_Entries.clear();
    m_Keys.clear();
}

void ConstantBufferSetGLES::Forget()
{
    for (Entry& entry : m_Entries)
        if (entry.buffer != nullptr)
        {
            // The name is dropped before the delete, so that the destructor has no GL buffer to
            // remove.
            entry.buffer->ForgetName();
            delete entry.buffer;
        }
    m_Entries.clear();
    m_Keys.clear();
}
