// TorvoEngine.WWWEncoder: the byte-level URL and Q (RFC 2047) encoders of web requests and forms.
// One escaping routine serves both; there is no decoder.
#pragma once

#include "platform/runtime/Runtime.h"

namespace rt
{
struct Encoding;
}

namespace TorvoEngine
{
struct WWWEncoder : rt::Object
{
    static inline rt::Array<uint8_t>* qHexDigits = nullptr;
    static inline rt::Array<uint8_t>* urlHexDigits = nullptr;
    static inline uint8_t urlEscapeChar = 0x25;
    static inline uint8_t urlSpace = 0x2B;
    static inline rt::Array<uint8_t>* urlForbidden = nullptr;
    static inline uint8_t qEscapeChar = 0x3D;
    static inline uint8_t qSpace = 0x5F;
    static inline rt::Array<uint8_t>* qForbidden = nullptr;

    static void StaticCtor();

    static rt::String* EncodeUrlText(rt::String* text, rt::Encoding* encoding);
    static rt::Array<uint8_t>* EncodeUrlBytes(rt::Array<uint8_t>* bytes);
    static rt::String* EncodeQText(rt::String* text, rt::Encoding* encoding);
    // Blank -> space byte; below 0x20, above 0x7E or forbidden -> escape byte and two digits.
    static rt::Array<uint8_t>* EscapeBytes(rt::Array<uint8_t>* input, uint8_t escapeChar, uint8_t space,
                                           rt::Array<uint8_t>* forbidden, bool useQDigits);
    static bool ContainsByte(rt::Array<uint8_t>* array, uint8_t b);
    static rt::Array<uint8_t>* HexPair(uint8_t b, rt::Array<uint8_t>* digits);
    static bool IsPrintableAscii(rt::Array<uint8_t>* bytes);
    static bool IsPrintableAscii(rt::String* text, rt::Encoding* encoding);

private:
    static void EnsureInitialized();
};

void RegisterWWWEncoderClass(rt::Image* image);
} // namespace TorvoEngine
