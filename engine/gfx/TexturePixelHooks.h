#pragma once
// The pixel code a device calls when the GPU cannot take a texture format as it stands: software decoding of
// block-compressed levels into RGBA32 and conversion of uncompressed levels between texture formats. The
// texture code lives above the device layer, so it installs these at start-up; without them such uploads
// are refused.
#include <cstddef>
#include <cstdint>

struct TexturePixelHooks
{
    // Bytes one level of width x height of a block format needs to decode (0: not decodable at that size).
    uint64_t (*decompressedSourceBytes)(int32_t format, int32_t width, int32_t height) = nullptr;
    // Decodes one level into width x height RGBA32 pixels; false, with nothing written, for a format it does
    // not decode or a source shorter than the level needs.
    bool (*decompress)(int32_t format, int32_t width, int32_t height, const uint8_t* source,
                       size_t sourceBytes, uint8_t* rgba32) = nullptr;
    // Converts width x height tightly packed pixels between two uncompressed formats; false when the pair
    // cannot be converted.
    bool (*convert)(int32_t sourceFormat, const uint8_t* source, int32_t destinationFormat,
                    uint8_t* destination, int32_t width, int32_t height) = nullptr;
    // The console warning of a decompressed format.
    void (*reportDecompression)(int32_t format) = nullptr;
};

void SetTexturePixelHooks(const TexturePixelHooks& hooks);
const TexturePixelHooks& GetTexturePixelHooks();
