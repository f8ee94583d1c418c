#pragma once
// Engine text types whose heap storage carries a memory label.
//
// EngineString and TempString keep up to 22 characters inline; longer text
// lives in one heap block of the label (String or TempAlloc), whose size is
// rounded up to a multiple of 16. LabeledString keeps up to 7 characters
// inline and may borrow text it does not own.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/core/memory/MemoryManager.h"

namespace engine_string_detail
{
constexpr uint64_t kInlineCapacity = 22;
constexpr uint64_t kMaxLength = 0x7FFFFFEF;
constexpr uint64_t kLargeCapacity = 0x3FFFFFE7;

char* AllocateBlock(uint64_t blockSize, MemoryLabel label);
void FreeBlock(char* block, MemoryLabel label);
// Length errors are programming errors of the caller: reported, then the
// process ends.
[[noreturn]] void LengthError();

// Block size for a text of n characters (n above the inline capacity).
inline uint64_t CreationBlockSize(uint64_t n)
{
    return (n + 1 + 15) & ~uint64_t(15);
}
// Block size when growing from capacity c by at least k characters.
inline uint64_t GrowthBlockSize(uint64_t c, uint64_t k)
{
    if (c >= kLargeCapacity)
        return kMaxLength;
    const uint64_t required = (c + k > 2 * c) ? c + k : 2 * c;
    if (required > kMaxLength)
        LengthError();
    return CreationBlockSize(required);
}
} // namespace engine_string_detail

template <MemoryLabel kLabel> class BasicEngineString
{
public:
    typedef char value_type;
    typedef size_t size_type;
    typedef char* iterator;
    typedef const char* const_iterator;
    static constexpr size_t npos = static_cast<size_t>(-1);
    static constexpr MemoryLabel kMemoryLabel = kLabel;

    BasicEngineString() { SetInlineLength(0); }
    BasicEngineString(const char* text) { InitFrom(text, std::strlen(text)); }
    BasicEngineString(const char* text, size_t n) { InitFrom(text, n); }
    explicit BasicEngineString(std::string_view text) { InitFrom(text.data(), text.size()); }
    BasicEngineString(const std::string& text) { InitFrom(text.data(), text.size()); }
    BasicEngineString(size_t count, char c)
    {
        InitFrom(nullptr, count);
        std::memset(MutableData(), c, count);
    }
    BasicEngineString(const BasicEngineString& other) { InitFrom(other.data(), other.size()); }
    BasicEngineString(BasicEngineString&& other) noexcept
    {
        std::memcpy(&m_Rep, &other.m_Rep, sizeof(m_Rep));
        other.SetInlineLength(0);
    }
    ~BasicEngineString()
    {
        if (IsHeap())
            engine_string_detail::FreeBlock(m_Rep.heap.data, kLabel);
    }

    BasicEngineString& operator=(const BasicEngineString& other)
    {
        if (this != &other)
            assign(other.data(), other.size());
        return *this;
    }
    BasicEngineString& operator=(BasicEngineString&& other) noexcept
    {
        if (this != &other)
        {
            if (IsHeap())
                engine_string_detail::FreeBlock(m_Rep.heap.data, kLabel);
            std::memcpy(&m_Rep, &other.m_Rep, sizeof(m_Rep));
            other.SetInlineLength(0);
        }
        return *this;
    }
    BasicEngineString& operator=(const char* text) { return assign(text); }
    BasicEngineString& operator=(std::string_view text) { return assign(text.data(), text.size()); }
    BasicEngineString& operator=(const std::string& text) { return assign(text.data(), text.size()); }

    // Reuses the current storage when n fits its capacity, else grows.
    BasicEngineString& assign(const char* text, size_t n)
    {
        if (n > engine_string_detail::kMaxLength)
            engine_string_detail::LengthError();
        const uint64_t cap = capacity();
        if (n <= cap)
        {
            char* buffer = MutableData();
            std::memmove(buffer, text, n);
            SetLength(n);
            return *this;
        }
        const uint64_t blockSize = engine_string_detail::GrowthBlockSize(cap, n - cap);
        char* block = engine_string_detail::AllocateBlock(blockSize, kLabel);
        std::memcpy(block, text, n); // the source may lie in the old storage
        ReplaceStorage(block, blockSize - 1, n);
        return *this;
    }
    BasicEngineString& assign(const char* text) { return assign(text, std::strlen(text)); }

    BasicEngineString& append(const char* text, size_t n)
    {
        const uint64_t length = size();
        if (n > engine_string_detail::kMaxLength - length)
            engine_string_detail::LengthError();
        const uint64_t cap = capacity();
        if (length + n <= cap)
        {
            char* buffer = MutableData();
            std::memmove(buffer + length, text, n);
            SetLength(length + n);
            return *this;
        }
        const uint64_t blockSize = engine_string_detail::GrowthBlockSize(cap, length + n - cap);
        char* block = engine_string_detail::AllocateBlock(blockSize, kLabel);
        std::memcpy(block, data(), length);
        std::memcpy(block + length, text, n); // the source may lie in the old storage
        ReplaceStorage(block, blockSize - 1, length + n);
        return *this;
    }
    BasicEngineString& append(const char* text) { return append(text, std::strlen(text)); }
    BasicEngineString& append(std::string_view text) { return append(text.data(), text.size()); }
    BasicEngineString& append(size_t count, char c)
    {
        const size_t length = size();
        resize(length + count, c);
        return *this;
    }
    BasicEngineString& operator+=(const char* text) { return append(text); }
    BasicEngineString& operator+=(std::string_view text) { return append(text.data(), text.size()); }
    BasicEngineString& operator+=(const BasicEngineString& text) { return append(text.data(), text.size()); }
    BasicEngineString& operator+=(char c) { return append(&c, 1); }
    void push_back(char c) { append(&c, 1); }
    void pop_back() { SetLength(size() - 1); }

    // Sets the capacity to max(n, size()), rounded as for creation; may shrink a
    // heap block or move the text back inline.
    void reserve(size_t n)
    {
        const uint64_t length = size();
        const uint64_t wanted = n > length ? n : length;
        if (wanted > engine_string_detail::kMaxLength)
            engine_string_detail::LengthError();
        if (wanted <= engine_string_detail::kInlineCapacity)
        {
            if (!IsHeap())
                return;
            char* old = m_Rep.heap.data;
            std::memcpy(m_Rep.inlineBuffer, old, length);
            SetInlineLength(length);
            engine_string_detail::FreeBlock(old, kLabel);
            return;
        }
        const uint64_t blockSize = engine_string_detail::CreationBlockSize(wanted);
        if (IsHeap() && blockSize - 1 == capacity())
            return;
        char* block = engine_string_detail::AllocateBlock(blockSize, kLabel);
        std::memcpy(block, data(), length);
        ReplaceStorage(block, blockSize - 1, length);
    }

    void resize(size_t n, char c = '\0')
    {
        const uint64_t length = size();
        if (n <= length)
        {
            SetLength(n);
            return;
        }
        if (n > engine_string_detail::kMaxLength)
            engine_string_detail::LengthError();
        const uint64_t cap = capacity();
        if (n > cap)
        {
            const uint64_t blockSize = engine_string_detail::GrowthBlockSize(cap, n - cap);
            char* block = engine_string_detail::AllocateBlock(blockSize, kLabel);
            std::memcpy(block, data(), length);
            std::memset(block + length, c, n - length);
            ReplaceStorage(block, blockSize - 1, n);
            return;
        }
        std::memset(MutableData() + length, c, n - length);
        SetLength(n);
    }
    void clear() { SetLength(0); }

    BasicEngineString& erase(size_t pos = 0, size_t n = npos)
    {
        const size_t length = size();
        if (pos >= length)
            return *this;
        if (n > length - pos)
            n = length - pos;
        char* buffer = MutableData();
        std::memmove(buffer + pos, buffer + pos + n, length - pos - n);
        SetLength(length - n);
        return *this;
    }

    void swap(BasicEngineString& other) noexcept
    {
        Rep tmp;
        std::memcpy(&tmp, &m_Rep, sizeof(Rep));
        std::memcpy(&m_Rep, &other.m_Rep, sizeof(Rep));
        std::memcpy(&other.m_Rep, &tmp, sizeof(Rep));
    }

    const char* c_str() const { return data(); }
    const char* data() const { return IsHeap() ? m_Rep.heap.data : m_Rep.inlineBuffer; }
    char* data() { return MutableData(); }
    size_t size() const
    {
        return IsHeap()
                   ? m_Rep.heap.length
                   : engine_string_detail::kInlineCapacity - static_cast<uint8_t>(m_Rep.inlineBuffer[23]);
    }
    size_t length() const { return size(); }
    size_t capacity() const
    {
        return IsHeap() ? (m_Rep.heap.capacity & ~kHeapFlag) : engine_string_detail::kInlineCapacity;
    }
    bool empty() const { return size() == 0; }
    bool IsInline() const { return !IsHeap(); }

    char& operator[](size_t i) { return MutableData()[i]; }
    const char& operator[](size_t i) const { return data()[i]; }
    char& front() { return MutableData()[0]; }
    char& back() { return MutableData()[size() - 1]; }
    const char& front() const { return data()[0]; }
    const char& back() const { return data()[size() - 1]; }
    iterator begin() { return MutableData(); }
    iterator end() { return MutableData() + size(); }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size(); }

    size_t find(char c, size_t pos = 0) const { return view().find(c, pos); }
    size_t find(std::string_view text, size_t pos = 0) const { return view().find(text, pos); }
    size_t rfind(char c, size_t pos = npos) const { return view().rfind(c, pos); }
    size_t find_first_of(std::string_view chars, size_t pos = 0) const
    {
        return view().find_first_of(chars, pos);
    }
    size_t find_last_of(std::string_view chars, size_t pos = npos) const
    {
        return view().find_last_of(chars, pos);
    }
    BasicEngineString substr(size_t pos = 0, size_t n = npos) const
    {
        std::string_view v = view();
        if (pos > v.size())
            pos = v.size();
        v = v.substr(pos, n);
        return BasicEngineString(v.data(), v.size());
    }
    int compare(std::string_view other) const { return view().compare(other); }

    std::string_view view() const { return std::string_view(data(), size()); }
    operator std::string_view() const { return view(); }
    std::string ToStdString() const { return std::string(data(), size()); }

    friend bool operator==(const BasicEngineString& a, const BasicEngineString& b)
    {
        return a.view() == b.view();
    }
    friend bool operator==(const BasicEngineString& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const BasicEngineString& a, const char* b)
    {
        return a.view() == std::string_view(b);
    }
    friend bool operator<(const BasicEngineString& a, const BasicEngineString& b)
    {
        return a.view() < b.view();
    }
    friend BasicEngineString operator+(const BasicEngineString& a, std::string_view b)
    {
        BasicEngineString result;
        result.reserve(a.size() + b.size());
        result.append(a.data(), a.size());
        result.append(b.data(), b.size());
        return result;
    }

private:
    static constexpr uint64_t kHeapFlag = uint64_t(1) << 63;

    // 24 bytes: a heap record, or 23 inline bytes followed by (22 - length),
    // which is the terminating zero when the inline text is full. A heap
    // record's last byte holds the top byte of its capacity word, marked.
    union Rep
    {
        struct
        {
            char* data;
            uint64_t length;
            uint64_t capacity;
        } heap;
        char inlineBuffer[24];
    };
    static_assert(sizeof(Rep) == 24, "engine string layout");

    // Creation: inline up to 22 characters, else a block of n + 1 rounded to 16.
    void InitFrom(const char* text, uint64_t n)
    {
        if (n <= engine_string_detail::kInlineCapacity)
        {
            if (text != nullptr)
                std::memcpy(m_Rep.inlineBuffer, text, n);
            SetInlineLength(n);
            return;
        }
        if (n > engine_string_detail::kMaxLength)
            engine_string_detail::LengthError();
        const uint64_t blockSize = engine_string_detail::CreationBlockSize(n);
        char* block = engine_string_detail::AllocateBlock(blockSize, kLabel);
        if (text != nullptr)
            std::memcpy(block, text, n);
        block[n] = '\0';
        m_Rep.heap.data = block;
        m_Rep.heap.length = n;
        m_Rep.heap.capacity = (blockSize - 1) | kHeapFlag;
    }

    bool IsHeap() const { return (static_cast<uint8_t>(m_Rep.inlineBuffer[23]) & 0x80) != 0; }
    char* MutableData() { return IsHeap() ? m_Rep.heap.data : m_Rep.inlineBuffer; }
    void SetInlineLength(uint64_t n)
    {
        // Inline text never exceeds 22 characters; saying so keeps the
        // compiler from reasoning about heap-sized lengths on this path.
        if (n > engine_string_detail::kInlineCapacity)
            __builtin_unreachable();
        m_Rep.inlineBuffer[n] = '\0';
        m_Rep.inlineBuffer[23] = static_cast<char>(engine_string_detail::kInlineCapacity - n);
    }
    void SetLength(uint64_t n)
    {
        if (IsHeap())
        {
            m_Rep.heap.length = n;
            m_Rep.heap.data[n] = '\0';
        }
        else
        {
            SetInlineLength(n);
        }
    }
    // Takes a filled block; the old heap block (never the inline buffer) is freed.
    void ReplaceStorage(char* block, uint64_t capacity, uint64_t length)
    {
        if (IsHeap())
            engine_string_detail::FreeBlock(m_Rep.heap.data, kLabel);
        block[length] = '\0';
        m_Rep.heap.data = block;
        m_Rep.heap.length = length;
        m_Rep.heap.capacity = capacity | kHeapFlag;
    }

    Rep m_Rep;
};

typedef BasicEngineString<kMemString> EngineString;
typedef BasicEngineString<kMemTempAlloc> TempString;

// A string that keeps its memory label: 7 characters inline, otherwise an owned
// heap block of exactly length + 1 bytes, or borrowed text (capacity 0) that is
// never freed and is replaced on the next assignment.
class LabeledString
{
public:
    explicit LabeledString(MemoryLabel label = kMemString) : m_Data(m_Inline), m_Length(0), m_Label(label)
    {
        m_Inline[0] = '\0';
    }
    LabeledString(const char* text, size_t n, MemoryLabel label) : LabeledString(label) { Assign(text, n); }
    LabeledString(const LabeledString& other) : LabeledString(other.m_Label)
    {
        Assign(other.m_Data, other.m_Length);
    }
    LabeledString(LabeledString&& other) noexcept;
    ~LabeledString() { FreeOwned(); }
    LabeledString& operator=(const LabeledString& other)
    {
        if (this != &other)
            Assign(other.m_Data, other.m_Length);
        return *this;
    }
    LabeledString& operator=(LabeledString&& other) noexcept;

    void Assign(const char* text, size_t n);
    void Assign(const char* text) { Assign(text, std::strlen(text)); }
    // Points at text the string does not own; it must outlive the string or the
    // next assignment.
    void AssignBorrowed(const char* text, size_t n);

    const char* c_str() const { return m_Data; }
    const char* data() const { return m_Data; }
    size_t size() const { return static_cast<size_t>(m_Length); }
    size_t length() const { return size(); }
    bool empty() const { return m_Length == 0; }
    MemoryLabel GetLabel() const { return m_Label; }
    bool IsInline() const { return m_Data == m_Inline; }
    bool IsOwned() const { return IsInline() || m_Capacity != 0; }
    // The inline capacity (7), the heap block's capacity, or 0 for borrowed text.
    size_t capacity() const { return IsInline() ? 7 : static_cast<size_t>(m_Capacity); }

    std::string_view view() const { return std::string_view(m_Data, static_cast<size_t>(m_Length)); }
    operator std::string_view() const { return view(); }
    friend bool operator==(const LabeledString& a, std::string_view b) { return a.view() == b; }

private:
    void FreeOwned();

    char* m_Data;
    uint64_t m_Length;
    union
    {
        uint64_t m_Capacity;
        char m_Inline[8];
    };
    MemoryLabel m_Label;
};
