#pragma once
// GL buffers of the OpenGL ES device: DataBufferGLES (one GL buffer with its size, usage and frame stamps),
// the process-wide pool BufferManagerGLES that recycles buffers only after the GPU finished with them, and
// ConstantBufferSetGLES, the uniform blocks of the programs, uploaded only when their bytes changed.
#include "engine/gfxdevices/opengles/FunctionTableGLES.h"

#include <cstdint>
#include <map>
#include <vector>

class BufferManagerGLES;

// The GL usage hint of a buffer usage (0 to 10); GL_DYNAMIC_DRAW for anything else.
GLenum BufferUsageHint(int32_t usage);
bool IsValidBufferUsage(int32_t usage);

class DataBufferGLES
{
public:
    // An invalid usage prints "ERROR: Invalid DataBufferGLES usage: %d" and takes the dynamic hint.
    DataBufferGLES(BufferManagerGLES& pool, int32_t size, int32_t usage, bool clear);
    ~DataBufferGLES();
    DataBufferGLES(const DataBufferGLES&) = delete;
    DataBufferGLES& operator=(const DataBufferGLES&) = delete;

    void Allocate(int32_t size, const void* data);
    void EnsureSize(int32_t size);
    void Update(int32_t offset, int32_t size, const void* data);
    void* Map(int32_t offset, int32_t size, GLbitfield access);
    void FlushMapped(int32_t offset, int32_t size);
    void Unmap();
    void CopyFrom(DataBufferGLES& source, int32_t readOffset, int32_t writeOffset, int32_t size);
    void MarkWritten();
    void MarkUsedThisFrame();
    // Back to the pool.
    void Release();
    // Deletes the GL buffer (none when the name was forgotten).
    void Destroy();

    uint32_t GetName() const { return m_Name; }
    int32_t GetSize() const { return m_Size; }
    int32_t GetUsage() const { return m_Usage; }
    GLenum GetHint() const { return m_Hint; }
    bool IsAllocated() const { return m_Allocated; }
    uint32_t AllocFrame() const { return m_AllocFrame; }
    uint32_t WriteFrame() const { return m_WriteFrame; }
    uint32_t UseFrame() const { return m_UseFrame; }
    // Whether the GPU may still read it: used in a frame the GPU has not completed.
    bool IsInFlight() const;
    void ForgetName() { m_Name = 0; }

private:
    int32_t TargetIndex() const;

    BufferManagerGLES& m_Pool;
    uint32_t m_Name = 0;
    int32_t m_Size = 0;
    int32_t m_Usage = 0;
    GLenum m_Hint = GL_DYNAMIC_DRAW;
    bool m_Allocated = false;
    bool m_MappedForReading = false;
    uint32_t m_AllocFrame = 0;
    uint32_t m_WriteFrame = 0;
    uint32_t m_UseFrame = 0;
};

// A range of a frame's shared buffer (see BufferManagerGLES::AllocateStreamRange).
struct StreamRangeGLES
{
    DataBufferGLES* buffer = nullptr;
    int32_t offset = 0;
    uint32_t generation = 0;
    // The range in the CPU copy of the buffer, where its bytes are written before they are sent.
    uint8_t* bytes = nullptr;
};

class BufferManagerGLES
{
public:
    // The process-wide pool, created on first use.
    static BufferManagerGLES& Get();
    // Deletes every pending and pooled buffer and the pool itself.
    static void Shutdown();

    DataBufferGLES* AcquireBuffer(int32_t size, int32_t usage, bool clear);
    void ReleaseBuffer(DataBufferGLES* buffer);
    void EndFrame();
    // The GL context is gone: frees every pending and pooled record without GL calls.
    void ForgetAll();

    uint32_t CurrentFrame() const { return m_CurrentFrame; }
    uint32_t CompletedFrame() const { return m_CompletedFrame; }
    size_t PendingCount() const { return m_Pending.size(); }
    size_t PooledCount(int32_t usage) const;
    size_t FenceCount() const { return m_Fences.size(); }

    // The table the pool's GL calls go through (the current one); reports once when called off its thread.
    FunctionTableGLES& Table();

    // Buffers whose contents live one frame share large pooled buffers, one run per kind (0: indices,
    // 1: vertices): each request takes the next `size` bytes (from a 4-byte boundary) of the kind's current
    // buffer, or of a new one when it is full, with the same bytes of a CPU copy that lasts the frame.
    // False when no GL buffer could be had.
    bool AllocateStreamRange(int32_t kind, int32_t size, StreamRangeGLES& range);
    // The frame's shared buffers go back to the pool (waiting there while the GPU may still read them); the
    // ranges handed out so far are void from now on.
    void EndStreamFrame();
    // The buffer of a range that is still valid, else null.
    DataBufferGLES* StreamBuffer(const StreamRangeGLES& range) const
    {
        return range.generation == s_StreamGeneration ? range.buffer : nullptr;
    }
    size_t StreamBufferCount(int32_t kind) const;

    BufferManagerGLES() = default;
    ~BufferManagerGLES();

private:
    void DeleteAll(bool forget);

    uint32_t m_CurrentFrame = 4;
    uint32_t m_CompletedFrame = 0;
    std::vector<DataBufferGLES*> m_Pending;
    std::multimap<int32_t, DataBufferGLES*> m_Free[11];
    struct Fence
    {
        GLsync sync;
        uint32_t frame;
    };
    std::vector<Fence> m_Fences;
    bool m_ReportedThread = false;

    struct StreamBlock
    {
        DataBufferGLES* buffer = nullptr;
        std::vector<uint8_t> bytes;
    };
    struct StreamRun
    {
        StreamBlock current;
        int32_t position = 0;
        std::vector<StreamBlock> filled;
        // CPU copies of earlier frames, kept for the next blocks.
        std::vector<std::vector<uint8_t>> spare;
    };
    StreamRun m_Stream[2];
    // Process-wide, so that a range from before a pool was shut down is never taken for one of a later pool.
    static uint32_t s_StreamGeneration;
};

class ConstantBufferSetGLES
{
public:
    ~ConstantBufferSetGLES() { Clear(); }

    void GetOrCreate(uint32_t blockId, int32_t size, const void* initialData);
    // The entry of (block id, size) or -1; a binding index of 0 or more is recorded.
    int32_t FindIndex(uint32_t blockId, int32_t bindIndex, int32_t size);
    void ResetBindings();
    void SetData(int32_t entry, int32_t offset, const void* source, int32_t length);
    void UpdateAndBind();
    void MarkUsedThisFrame();
    void Clear();
    // The context is gone: drops every block without GL calls.
    void Forget();

    struct Entry
    {
        std::vector<uint8_t> data;
        DataBufferGLES* buffer = nullptr;
        int16_t bindIndex = -1;
        uint8_t dirty = 0;
    };
    size_t Count() const { return m_Entries.size(); }
    const Entry& EntryAt(size_t i) const { return m_Entries[i]; }

private:
    std::vector<uint64_t> m_Keys;
    std::vector<Entry> m_Entries;
};
