#pragma once
// Software decoding of GPU block formats into RGBA32 (bytes R, G, B, A): DXT, ETC1/ETC2/EAC, PVRTC1 and
// ASTC.
#include <cstddef>
#include <cstdint>

// The ETC family decoders: (destination pixels, source blocks, width, height, destination width,
// destination height). The caller guarantees the source holds ceil(width / 4) x ceil(height / 4) blocks;
// pixels outside the destination are never written.
void DecodeETC2RGB(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height,
                   int32_t destinationWidth, int32_t destinationHeight);
void DecodeETC2RGBA1(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height,
                     int32_t destinationWidth, int32_t destinationHeight);
void DecodeETC2RGBA8(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height,
                     int32_t destinationWidth, int32_t destinationHeight);
// The alpha values of one EAC block, in pixel order x * 4 + y.
void DecodeEACAlphaBlock(const uint8_t block[8], uint8_t alpha[16]);

// Bytes the decoder reads for a level of that size (0 when the format is not decodable here or the size
// is not acceptable, e.g. a PVRTC side that is not a power of two).
uint64_t GetDecompressionSourceBytes(int32_t format, int32_t width, int32_t height);

// Decodes one level. False, with nothing written, for formats other than DXT 10-12, PVRTC 30-33, ETC 34,
// ETC2 45-47 and ASTC 48-59, and for a source shorter than the level needs. Destination pitch =
// destination width x 4.
bool DecompressToRGBA32(int32_t format, int32_t width, int32_t height, const uint8_t* source,
                        size_t sourceBytes, int32_t destinationWidth, int32_t destinationHeight,
                        uint8_t* destination);

// The console warning the upload paths print once per upload of a format the device lacks.
void ReportDecompressionWarning(int32_t format);

// Installs the decoding and conversion above as the device layer's texture pixel hooks (the start-up does
// this before any texture is uploaded).
void InstallTexturePixelHooks();
