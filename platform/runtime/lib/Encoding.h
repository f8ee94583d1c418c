// System.Text.Encoding (ASCII 20127, UTF-8 65001, UTF-16 1200/1201, Latin-1 28591) and
// System.Convert's Base64. UTF-8 decoding replaces each invalid sequence with U+FFFD; encoding
// replaces lone surrogates the same way. ASCII replaces anything outside 0..127 with '?'.
#pragma once

#include "platform/runtime/Runtime.h"

#include <string_view>

namespace rt
{

struct Encoding : Object
{
    int32_t m_codePage; // "codePage"
    bool m_emitBom;     // "emitIdentifier": GetPreamble gives the byte-order mark

    static Encoding* get_UTF8();      // with a byte-order mark in GetPreamble
    static Encoding* get_UTF8NoBom(); // new UTF8Encoding(false)
    static Encoding* get_ASCII();
    static Encoding* get_Unicode(); // UTF-16 little endian
    static Encoding* get_BigEndianUnicode();
    static Encoding* get_Default(); // UTF-8
    // By code page or by name ("utf-8", "us-ascii", "ascii", "utf-16", "iso-8859-1" ..., any
    // case); an unknown one raises ArgumentException (NotSupportedException for code pages).
    static Encoding* GetEncoding(int32_t codePage);
    static Encoding* GetEncodingByName(String* name);

    int32_t get_CodePage() { return m_codePage; }
    String* get_WebName();
    Array<uint8_t>* GetBytes(String* s);
    Array<uint8_t>* GetBytesFromChars(Array<char16_t>* chars);
    int32_t GetByteCount(String* s);
    String* GetString(Array<uint8_t>* bytes);
    String* GetStringRange(Array<uint8_t>* bytes, int32_t index, int32_t count);
    Array<uint8_t>* GetPreamble();
    static Class* RtInstantiate();

    // Native forms over spans.
    std::string EncodeToBytes(std::u16string_view text);
    String* DecodeBytes(const uint8_t* data, size_t size);
};

// Decodes bytes into text by the byte-order mark (UTF-8, UTF-16 LE/BE, skipped), else with
// `fallback` (null: UTF-8), as StreamReader and File.ReadAllText do.
String* DecodeWithBomDetection(const uint8_t* data, size_t size, Encoding* fallback = nullptr);

namespace Convert
{
String* ToBase64String(Array<uint8_t>* bytes);
String* ToBase64String(Array<uint8_t>* bytes, int32_t offset, int32_t length);
// Whitespace is ignored; bad characters, lengths or padding raise FormatException.
Array<uint8_t>* FromBase64String(String* s);
} // namespace Convert

Array<uint8_t>* ByteArray(const void* data, size_t size);

} // namespace rt
