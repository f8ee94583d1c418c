#pragma once
// UTF-8 and UTF-16 conversion in lenient mode: ill-formed UTF-16 is encoded as it stands, and characters
// outside the Basic Multilingual Plane and surrogate code points become U+FFFD in UTF-16. Byte sequences
// that are not UTF-8 at all make the conversion fail.
#include <cstddef>
#include <cstdint>

// The output holds at least one unit per source byte. A character cut by the end of the source ends the
// conversion with the units written so far (success). False, with a count of 0, for ill-formed UTF-8.
bool ConvertUTF8toUTF16(const char* source, size_t length, uint16_t* output, size_t* unitsWritten);
// The output holds four bytes per source unit. Always true.
bool ConvertUTF16toUTF8(const uint16_t* source, size_t count, char* output, size_t* bytesWritten);
