/*
 * Keeps a block of 16-bit units that a string either owns or merely points at; the owns flag
 * decides whether Release frees it. Copying allocates a block of its own, while borrowing stores
 * only the pointer. Contents are replaced by calling Release first, so an owned block is freed
 * before its pointer is overwritten.
 */
#include "engine/core/utilities/UTF16String.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/UnicodeConversion.h"

#include <cstring>

UTF16String::UTF16String(const char* utf8) : data(nullptr), length(0), owns(false)
{
    CopyString(utf8);
}

// Copying a borrowing string gives an owning one, which no longer depends on the lender's
// characters.
UTF16String::UTF16String(const UTF16String& other) : data(nullptr), length(0), owns(false)
{
    CopyUnits(other.data, other.length);
}

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    if (this != &other)
    {
        // Build the copy first so assigning a string that borrows from this one stays valid.
        UTF16String copy(other);
        Release();
        data = copy.data;
        length = copy.length;
        owns = copy.owns;
        // The block now belongs to this string; left in place, the pointer would be freed by
        // copy's destructor.
        copy.data = nullptr;
        copy.owns = false;
    }
    return *this;
}

UTF16String::~UTF16String()
{
    Release();
}

void UTF16String::Release()
{
    if (owns && data)
        LabeledFree(data, kMemUTF16String);
    data = nullptr;
    length = 0;
    owns = false;
}

// Overwrites the fields without freeing, so the string must be empty on entry. A failed allocation
// leaves it empty.
void UTF16String::CopyUnits(const uint16_t* units, int32_t count)
{
    if (!units || count <= 0)
        return;
    data = static_cast<uint16_t*>(TORVO_MALLOC(kMemUTF16String, (uint64_t)count * 2));
    if (!data)
        return;
    std::memcpy(data, units, (size_t)count * 2);
    length = count;
    owns = true;
}

void UTF16String::CopyString(const char* utf8)
{
    Release();
    size_t bytes = utf8 ? std::strlen(utf8) : 0;
    if (bytes == 0)
        return;
    // Two bytes of output per input byte: every UTF-8 byte yields at most one code unit.
    data = static_cast<uint16_t*>(TORVO_MALLOC(kMemUTF16String, (uint64_t)bytes * 2));
    if (!data)
        return;
    owns = true;
    size_t units = 0;
    if (ConvertUTF8toUTF16(utf8, bytes, data, &units))
        length = (int32_t)units;
    else
        length = 0;
}

void UTF16String::BorrowString(const uint16_t* chars, int32_t count)
{
    Release();
    data = const_cast<uint16_t*>(chars);
    length = chars ? count : 0;
    owns = false;
}
