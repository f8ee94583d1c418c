#pragma once
// Text as 16-bit code units, built from UTF-8 with the labelled allocation UTF16String. An owning string
// frees its block; a borrowing one (assigned from a script string's characters) does not.
#include <cstdint>

class UTF16String
{
public:
    UTF16String() : data(nullptr), length(0), owns(false) {}
    explicit UTF16String(const char* utf8);
    UTF16String(const UTF16String& other);
    UTF16String& operator=(const UTF16String& other);
    ~UTF16String();

    // Copies UTF-8 text, replacing the current contents. Text that is not valid UTF-8 leaves length 0.
    void CopyString(const char* utf8);
    // Points at characters owned elsewhere (a script string); nothing is copied or freed.
    void BorrowString(const uint16_t* chars, int32_t count);

    uint16_t* data;
    int32_t length;
    bool owns;

private:
    void Release();
    void CopyUnits(const uint16_t* units, int32_t count);
};
