#pragma once
// Text functions: number to text, printf into standard strings, unsigned parsing, case mapping,
// splitting and UTF-8 to UTF-16 conversion.
#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lang
{

std::string toString(int value);
std::string toString(long value);
std::string toString(long long value);
std::string toString(unsigned value);
std::string toString(unsigned long value);
std::string toString(unsigned long long value);

// The printf-style result as a new string.
std::string printfToString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string vprintfToString(const char* format, va_list args);
// Formats into an existing string, using its current length as the first room, and returns the printf
// length; on an encoding error the string ends empty and the result is negative.
int printfIntoString(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
int vprintfIntoString(std::string& out, const char* format, va_list args);

// Parses with the C library's unsigned-long parser. Raises std::invalid_argument "could not convert '%s'
// to number" when nothing was consumed and std::out_of_range "data type cannot represent '%s'" when the
// value is too large. consumed, when given, receives the number of characters parsed.
unsigned long toUnsignedLong(const std::string& text, size_t* consumed = nullptr, int base = 10);

// Copies with every byte passed through the C library's tolower / toupper.
std::string toLower(std::string_view text);
std::string toUpper(std::string_view text);

// Splits at every occurrence of the separator; leading, doubled and trailing separators give empty
// elements. A text without the separator (or an empty separator) gives the whole text alone.
std::vector<std::string> split(const std::string& text, const std::string& separator);

// UTF-8 to UTF-16 code units (little-endian device order); bytes that start no decodable sequence are
// skipped.
std::u16string toUTF16(std::string_view text);

} // namespace lang
