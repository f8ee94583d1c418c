#pragma once
// Conversion between bytes and Unicode code points, one code point at a time.
#include "Vortel/modules/lang/Object.h"

#include <cstddef>
#include <cstdint>

namespace lang
{

class Converter : public Object
{
public:
    ~Converter() override;
    // Decodes one code point from [begin, end): consumed receives the bytes used (also on some failures).
    virtual bool decode(const uint8_t* begin, const uint8_t* end, size_t& consumed,
                        uint32_t& codePoint) const = 0;
    // Encodes one code point into [begin, end): written receives the bytes written (0 on failure).
    virtual bool encode(uint8_t* begin, uint8_t* end, size_t& written, uint32_t codePoint) const = 0;
};

class UTFConverter : public Converter
{
public:
    enum Encoding : int32_t
    {
        None = 0,
        ASCII = 1,
        UTF8 = 2,
        UTF16 = 3, // device order: stored as UTF16LE
        UTF16BE = 4,
        UTF16LE = 5,
        UTF32 = 6, // device order: stored as UTF32LE
        UTF32BE = 7,
        UTF32LE = 8
    };

    explicit UTFConverter(Encoding encoding) noexcept;
    ~UTFConverter() override;

    Encoding getEncoding() const noexcept { return m_encoding; }

    bool decode(const uint8_t* begin, const uint8_t* end, size_t& consumed,
                uint32_t& codePoint) const override;
    bool encode(uint8_t* begin, uint8_t* end, size_t& written, uint32_t codePoint) const override;

private:
    Encoding m_encoding;
};

} // namespace lang
