#include "engine/core/utilities/EngineString.h"

#include <cstdlib>

#include "engine/core/utilities/Logging.h"

namespace engine_string_detail
{
char* AllocateBlock(uint64_t blockSize, MemoryLabel label)
{
    return static_cast<char*>(LabeledAllocate(blockSize, 16, label, kAllocateOptionNone, "", __LINE__));
}

void FreeBlock(char* block, MemoryLabel label)
{
    LabeledFree(block, label);
}

void LengthError()
{
    ReportLogEntry("String length exceeds the maximum engine string length", __LINE__, kLogModeFatalError);
    std::abort();
}
} // namespace engine_string_detail

LabeledString::LabeledString(LabeledString&& other) noexcept
    : m_Length(other.m_Length), m_Label(other.m_Label)
{
    if (other.IsInline())
    {
        std::memcpy(m_Inline, other.m_Inline, sizeof(m_Inline));
        m_Data = m_Inline;
    }
    else
    {
        m_Data = other.m_Data;
        m_Capacity = other.m_Capacity;
    }
    other.m_Data = other.m_Inline;
    other.m_Inline[0] = '\0';
    other.m_Length = 0;
}

LabeledString& LabeledString::operator=(LabeledString&& other) noexcept
{
    if (this == &other)
        return *this;
    if (m_Label != other.m_Label)
    {
        // The block must be freed with the label it was taken with: copy.
        Assign(other.m_Data, static_cast<size_t>(other.m_Length));
        return *this;
    }
    FreeOwned();
    m_Length = other.m_Length;
    if (other.IsInline())
    {
        std::memcpy(m_Inline, other.m_Inline, sizeof(m_Inline));
        m_Data = m_Inline;
    }
    else
    {
        m_Data = other.m_Data;
        m_Capacity = other.m_Capacity;
    }
    other.m_Data = other.m_Inline;
    other.m_Inline[0] = '\0';
    other.m_Length = 0;
    return *this;
}

void LabeledString::FreeOwned()
{
    if (!IsInline() && m_Capacity != 0)
        LabeledFree(m_Data, m_Label);
}

void LabeledString::Assign(const char* text, size_t n)
{
    if (n > engine_string_detail::kMaxLength)
        engine_string_detail::LengthError();
    const bool owned = IsOwned();
    if (owned && n <= capacity())
    {
        std::memmove(m_Data, text, n);
        m_Data[n] = '\0';
        m_Length = n;
        return;
    }
    if (n < 8)
    {
        char copy[8];
        std::memcpy(copy, text, n);
        FreeOwned();
        std::memcpy(m_Inline, copy, n);
        m_Inline[n] = '\0';
        m_Data = m_Inline;
        m_Length = n;
        return;
    }
    char* block = static_cast<char*>(LabeledAllocate(n + 1, 16, m_Label, kAllocateOptionNone, "", __LINE__));
    std::memcpy(block, text, n); // the source may be the block about to be freed
    block[n] = '\0';
    FreeOwned();
    m_Data = block;
    m_Capacity = n;
    m_Length = n;
}

void LabeledString::AssignBorrowed(const char* text, size_t n)
{
    FreeOwned();
    m_Data = const_cast<char*>(text);
    m_Capacity = 0;
    m_Length = n;
}
