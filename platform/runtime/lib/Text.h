// System.String operations (as free functions over rt::String), the culture setting of the class
// library, and System.Text.StringBuilder. Searches are ordinal or ordinal ignoring case; the
// culture forms of upper and lower case follow the library's current culture (never the
// process locale).
#pragma once

#include "platform/runtime/Runtime.h"

#include <string_view>

namespace rt
{

// System.StringComparison
enum class StringComparison : int32_t
{
    CurrentCulture = 0,
    CurrentCultureIgnoreCase = 1,
    InvariantCulture = 2,
    InvariantCultureIgnoreCase = 3,
    Ordinal = 4,
    OrdinalIgnoreCase = 5,
};
// System.StringSplitOptions
enum class StringSplitOptions : int32_t
{
    None = 0,
    RemoveEmptyEntries = 1,
};

// --- culture -------------------------------------------------------------------------------

// The library's current culture by name ("" or "invariant": the invariant culture, "en-US",
// "de-DE", "fr-FR", "tr-TR" ...). Its decimal and group separators serve the culture forms of
// number formatting and parsing; tr and az change the case of i.
void CultureSetCurrent(const char* name);
const char* CultureGetCurrent();
struct NumberFormatInfo
{
    char16_t decimalSeparator;
    char16_t groupSeparator;
    char16_t negativeSign;
};
NumberFormatInfo CultureNumberFormat(bool invariant);

char16_t CharToUpperInvariant(char16_t c);
char16_t CharToLowerInvariant(char16_t c);
bool CharIsWhiteSpace(char16_t c);
bool CharIsDigit(char16_t c);
bool CharIsLetter(char16_t c);
bool CharIsLetterOrDigit(char16_t c);

// --- strings -------------------------------------------------------------------------------

String* StringFromUtf16(std::u16string_view text);
std::u16string_view StringView(const String* s); // empty for null

// Ordinal comparison (by UTF-16 code unit; with ignoreCase by invariant upper case).
int32_t StringCompareOrdinal(const String* a, const String* b, bool ignoreCase = false);
bool StringEqualsComparison(const String* a, const String* b, StringComparison comparison);
// Comparison by `comparison`. The culture forms (CurrentCulture, InvariantCulture: one rule for
// every culture) compare letters case-insensitively first (by the lower case of the upper case of
// each UTF-16 unit, so punctuation between 'Z' and 'a' sorts before letters), a shorter prefix
// first; only then, without IgnoreCase, the first difference in case decides, lower before upper
// ("a" < "A" < "b"); remaining ties go by code unit. Null sorts first. Result -1, 0 or 1.
int32_t StringCompare(const String* a, const String* b, StringComparison comparison);

int32_t StringIndexOf(String* s, String* value, int32_t startIndex = 0,
                      StringComparison comparison = StringComparison::Ordinal);
int32_t StringIndexOfChar(String* s, char16_t c, int32_t startIndex = 0);
int32_t StringIndexOfAny(String* s, Array<char16_t>* anyOf, int32_t startIndex = 0);
int32_t StringLastIndexOf(String* s, String* value, StringComparison comparison = StringComparison::Ordinal);
int32_t StringLastIndexOfChar(String* s, char16_t c);
bool StringContains(String* s, String* value);
bool StringStartsWith(String* s, String* value, StringComparison comparison = StringComparison::Ordinal);
bool StringEndsWith(String* s, String* value, StringComparison comparison = StringComparison::Ordinal);

String* StringSubstring(String* s, int32_t startIndex);
String* StringSubstring(String* s, int32_t startIndex, int32_t length);
// Trim: whitespace when trimChars is null or empty, else the given characters.
String* StringTrim(String* s, Array<char16_t>* trimChars = nullptr);
String* StringTrimStart(String* s, Array<char16_t>* trimChars = nullptr);
String* StringTrimEnd(String* s, Array<char16_t>* trimChars = nullptr);
// Every ordinal occurrence of oldValue (not empty: ArgumentException) becomes newValue (null: "").
String* StringReplace(String* s, String* oldValue, String* newValue);
String* StringReplaceChar(String* s, char16_t oldChar, char16_t newChar);
String* StringRemove(String* s, int32_t startIndex, int32_t count = -1);
String* StringInsert(String* s, int32_t startIndex, String* value);
// Split at any of the separator characters (null or empty: whitespace).
Array<String*>* StringSplit(String* s, Array<char16_t>* separators,
                            StringSplitOptions options = StringSplitOptions::None, int32_t count = INT32_MAX);
Array<String*>* StringSplitString(String* s, String* separator,
                                  StringSplitOptions options = StringSplitOptions::None);
String* StringToUpperInvariant(String* s);
String* StringToLowerInvariant(String* s);
String* StringToUpper(String* s); // current culture
String* StringToLower(String* s); // current culture
String* StringPadLeft(String* s, int32_t totalWidth, char16_t padding = u' ');
String* StringPadRight(String* s, int32_t totalWidth, char16_t padding = u' ');
String* StringJoin(String* separator, Array<String*>* values);
String* StringConcat(String* a, String* b);
bool StringIsNullOrEmpty(String* s);
bool StringIsNullOrWhiteSpace(String* s);
Array<char16_t>* StringToCharArray(String* s);
Array<char16_t>* CharArray(std::u16string_view chars);

// Registers System.StringComparison and System.StringSplitOptions (part of RegisterClassLibrary).
void RegisterTextEnums();

// --- StringBuilder -------------------------------------------------------------------------

// System.Text.StringBuilder
struct StringBuilder : Object
{
    Array<char16_t>* m_chars; // "m_ChunkChars"
    int32_t m_length;         // "m_ChunkLength"

    void Ctor() {}
    void CtorCapacity(int32_t capacity);
    void CtorString(String* value);
    // NewObject<StringBuilder>(capacity) / (text)
    void Ctor(int32_t capacity) { CtorCapacity(capacity); }
    void Ctor(String* value) { CtorString(value); }
    int32_t get_Length() { return m_length; }
    void set_Length(int32_t length);
    char16_t get_Chars(int32_t index);
    void set_Chars(int32_t index, char16_t c);
    StringBuilder* Append(String* value);
    StringBuilder* AppendChar(char16_t c);
    StringBuilder* AppendCharRepeat(char16_t c, int32_t count);
    StringBuilder* AppendInt(int32_t value);
    StringBuilder* AppendObject(Object* value);
    StringBuilder* AppendLine(String* value = nullptr); // value then "\n"
    StringBuilder* AppendUtf16(std::u16string_view text);
    StringBuilder* Insert(int32_t index, String* value);
    StringBuilder* Remove(int32_t startIndex, int32_t length);
    StringBuilder* Replace(String* oldValue, String* newValue);
    StringBuilder* Clear();
    String* ToString();
    static Class* RtInstantiate();

private:
    void Reserve(int32_t needed);
};

} // namespace rt
