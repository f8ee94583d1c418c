#pragma once
// Names that repeat endlessly: the static common-string buffer, a hash index
// over it, and reference-counted strings that point either into the buffer
// (never counted) or at a shared heap text.
#include <cstddef>
#include <cstdint>

#include "engine/core/memory/MemoryManager.h"

// The NUL-separated type-tree common strings ("AABB" first); the last byte is
// the common empty string. The same offsets are used in memory and in files.
constexpr size_t kCommonStringBufferSize = 1043;
extern const char CommonStringBuffer[kCommonStringBufferSize];
constexpr size_t kCommonStringCount = 100;

// True when text points into the common buffer.
bool IsCommonString(const char* text);
// The common empty string: the final NUL of the buffer.
const char* GetCommonEmptyString();

// Hash index over the common buffer: 19 buckets of (hash, text) in buffer order.
class CommonStringIndex
{
public:
    static constexpr uint32_t kBucketCount = 19;

    CommonStringIndex();
    ~CommonStringIndex();
    CommonStringIndex(const CommonStringIndex&) = delete;
    CommonStringIndex& operator=(const CommonStringIndex&) = delete;

    // Null for null; the text itself when it already points into the buffer;
    // otherwise the common copy with equal bytes, or null.
    const char* Lookup(const char* text) const;

    uint32_t GetBucketSize(uint32_t bucket) const { return m_BucketSizes[bucket]; }

private:
    struct Entry
    {
        uint32_t hash;
        const char* text;
    };
    Entry* m_Buckets[kBucketCount];
    uint32_t m_BucketSizes[kBucketCount];
};

// The ELF string hash.
uint32_t CommonStringHash(const char* text);

// The index, created by the start-up pass of the static callback list and
// freed by its shut-down pass; null outside that time.
const CommonStringIndex* GetCommonStringIndex();
// The registered start-up and shut-down functions.
void CreateCommonStringIndex();
void DestroyCommonStringIndex();

// One text pointer: null, a common string, or a shared heap text (a 32-bit
// count and a 32-bit label precede the text).
class RefCountedString
{
public:
    RefCountedString() = default;
    RefCountedString(const RefCountedString& other) { Copy(other); }
    RefCountedString& operator=(const RefCountedString& other)
    {
        Copy(other);
        return *this;
    }
    ~RefCountedString() { Release(); }

    // Points at the common copy when the index has one, else at a new heap
    // text with count 1 and the given label.
    void Assign(const char* text, MemoryLabel label);
    // Shares the other's text, counting it unless it is null or common.
    void Copy(const RefCountedString& other);
    // Drops this reference; the last one frees the heap text with its label.
    void Release();
    // Release, then the common empty string.
    void Reset();

    const char* GetText() const { return m_Text; }
    const char* c_str() const { return m_Text != nullptr ? m_Text : GetCommonEmptyString(); }
    bool IsNull() const { return m_Text == nullptr; }
    bool IsCommon() const { return IsCommonString(m_Text); }
    // The count of a heap text; 0 for null and common texts.
    int32_t GetRefCount() const;

private:
    const char* m_Text = nullptr;
};
