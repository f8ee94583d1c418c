#pragma once
// The GI kit's base types: the 16-byte GUID of a system, probe set, light or environment; the kit's
// allocator (every kit object and data block goes through it, so a counted allocator shows what is still
// held); the releasable base of objects the kit owns; and the stream interface the kit's readers read from.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

namespace Geo
{
// Two unsigned 64-bit words, compared first word first.
struct GeoGuid
{
    uint64_t a = 0;
    uint64_t b = 0;

    friend bool operator==(const GeoGuid& x, const GeoGuid& y) { return x.a == y.a && x.b == y.b; }
    friend bool operator!=(const GeoGuid& x, const GeoGuid& y) { return !(x == y); }
    friend bool operator<(const GeoGuid& x, const GeoGuid& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; }
};

// The kit's allocator. The default one wraps aligned malloc and free and counts what it holds.
class AnsiAllocator
{
public:
    virtual ~AnsiAllocator() = default;
    virtual void* Allocate(size_t size, size_t alignment);
    virtual void Free(void* p);
    // Blocks allocated and not yet freed.
    int64_t GetLiveAllocationCount() const;

private:
    std::atomic<int64_t> m_Live{0};
};

// The allocator every kit allocation goes through; SetAllocator(nullptr) restores the default one.
AnsiAllocator& GetAllocator();
void SetAllocator(AnsiAllocator* allocator);

// Installs a fresh counting allocator for its lifetime (tests, and checks that a shutdown freed all).
class ScopedCountingAllocator
{
public:
    ScopedCountingAllocator() { SetAllocator(&m_Allocator); }
    ~ScopedCountingAllocator() { SetAllocator(nullptr); }
    ScopedCountingAllocator(const ScopedCountingAllocator&) = delete;
    ScopedCountingAllocator& operator=(const ScopedCountingAllocator&) = delete;
    int64_t Live() const { return m_Allocator.GetLiveAllocationCount(); }

private:
    AnsiAllocator m_Allocator;
};

// Alignment is rounded up to at least alignof(void*) and to a power of two; null for size 0 or failure.
void* GeoAlignedMalloc(size_t size, size_t alignment);
void GeoAlignedFree(void* p);

// Constructs T in kit memory (alignment at least 8); null when the allocation fails.
template <class T, class... Args>
T* GeoNew(Args&&... args)
{
    void* p = GeoAlignedMalloc(sizeof(T), alignof(T) < 8 ? 8 : alignof(T));
    return p ? new (p) T(static_cast<Args&&>(args)...) : nullptr;
}

template <class T>
void GeoDelete(T* object)
{
    if (!object)
        return;
    object->~T();
    GeoAlignedFree(object);
}

// Objects handed to the kit (or by it) are given back with Release, which destroys and frees them.
class IGeoReleasable
{
public:
    virtual void Release() = 0;

protected:
    virtual ~IGeoReleasable() = default;
};

// The stream the kit's readers read from and its writers write to.
class IGeoStream
{
public:
    virtual ~IGeoStream() = default;
    // Returns the number of whole elements written (count on success, 0 on failure).
    virtual size_t Write(const void* data, size_t elementSize, size_t count) = 0;
    // Returns the number of whole elements read.
    virtual size_t Read(void* data, size_t elementSize, size_t count) = 0;
    // Reads 1024-byte pieces into `data` until IsEof, at most `capacity` bytes; returns the bytes read.
    virtual size_t ReadAllRemaining(void* data, size_t capacity);
    virtual int64_t Tell() = 0;
    virtual bool Seek(int64_t position) = 0;
    virtual bool IsEof() = 0;
    virtual bool IsOk() = 0;
    // The stream's whole length in bytes, -1 when it does not know. Readers cap lengths they read by it.
    virtual int64_t GetSize() { return -1; }
};

// Bytes after the stream's position, -1 when the stream does not know its size.
int64_t GetBytesLeft(IGeoStream& stream);

// The kit's error channel: messages a reader reports ("... failed : invalid data format"). The default
// sink prints to stderr; tests and the engine install their own.
typedef void (*GeoErrorSink)(const char* message);
void SetErrorSink(GeoErrorSink sink);
void GeoError(const char* format, ...) __attribute__((format(printf, 1, 2)));
} // namespace Geo
