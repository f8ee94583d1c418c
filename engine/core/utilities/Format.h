#pragma once
// printf-style formatting into a standard string, truncated at 10239 characters,
// and the small text helpers around it.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class LabeledString;
template <int32_t kLabel> class BasicEngineString;
typedef BasicEngineString<1> TempString; // label TempAlloc

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormat(const char* format, va_list args);
// As Format, into a LabeledString with label TempAlloc.
LabeledString FormatLabeled(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string IntToString(int32_t value);
std::string UnsignedToString(uint32_t value);
// "511 B", "0.5 KB", "0.5 MB", "0.50 GB"; "Unknown" below 0.
LabeledString FormatBytes(int64_t count);

// 2n lowercase hex digits, high nibble first.
std::string BytesToHex(const void* bytes, size_t n);
// n bytes from 2n hex digits, high nibble first; nothing is validated.
void HexToBytes(const char* text, size_t n, void* out);
// 32 lowercase hex digits of a 16-byte hash.
std::string Hash128ToHex(const uint8_t* bytes16);

int64_t StringToInt(const char* text);
// Optional sign, digits, optional point and fraction digits; no exponent.
// Stores the count of consumed characters when consumed is given.
float StringToFloat(const char* text, size_t* consumed = nullptr);

bool BeginsWith(const char* text, const char* prefix);
bool EndsWith(const char* text, size_t textLength, const char* suffix, size_t suffixLength);
bool EndsWithCaseInsensitive(const char* text, size_t textLength, const char* suffix, size_t suffixLength);
// Difference of the first differing bytes as unsigned values; 0 when equal.
int StrCmp(const char* a, const char* b);
// As StrCmp with ASCII letters mapped to lower case.
int StrICmp(const char* a, const char* b);

std::string Concat(const char* a, const char* b);
std::string Concat(const std::string& a, const char* b);
// a, then separator when both a and b are non-empty, then b.
TempString JoinWithSeparator(std::string_view a, std::string_view separator, std::string_view b);

// The text without leading and trailing bytes that occur in characters.
std::string Trim(std::string_view text, std::string_view characters);
// The non-empty pieces between separators.
std::vector<std::string> SplitString(const char* text, size_t length, char separator);
// Appends the non-empty pieces to out. With maxPieces m >= 2, after m - 1
// pieces the rest of the text is the last piece; 0 or below means no limit.
void Split(std::string_view text, char separator, std::vector<std::string>& out, int32_t maxPieces = 0);
