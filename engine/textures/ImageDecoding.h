#pragma once
// PNG and JPEG data decoded into textures (over libpng and libjpeg-turbo), the placeholder picture a
// failed decode leaves, and the PNG encoder.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/gfx/GfxDeviceTypes.h"

class Texture2D;

// A decoder over a reader. A failure of any step sets `failed` and zero sizes; a failed decoder does
// nothing more. Library errors never unwind through C++ frames: they jump back into the decoder.
class ImageDecoder
{
public:
    typedef size_t (*ReadFunction)(void* context, uint8_t* destination, size_t count);

    ImageDecoder() = default;
    virtual ~ImageDecoder() = default;
    ImageDecoder(const ImageDecoder&) = delete;
    ImageDecoder& operator=(const ImageDecoder&) = delete;

    // Stores the reader and reads the header.
    virtual void SetReader(void* context, ReadFunction read);
    virtual void ReadHeader() = 0;
    // Writes the picture into memory in `format`; rows are written last-first when flipping.
    virtual void Decode(uint8_t* destination, int32_t rowBytes, bool flipVertically, int32_t format) = 0;

    // Decodes from memory; without data the decoder fails.
    void SetSource(const uint8_t* data, size_t size);

    bool HasFailed() const { return m_Failed; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }

    // Used by the library callbacks.
    size_t Read(uint8_t* destination, size_t count)
    {
        return m_Read != nullptr ? m_Read(m_Context, destination, count) : 0;
    }

protected:
    void Fail()
    {
        m_Failed = true;
        m_Width = 0;
        m_Height = 0;
    }

    bool m_Failed = false;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    void* m_Context = nullptr;
    ReadFunction m_Read = nullptr;
    struct MemorySource
    {
        const uint8_t* data = nullptr;
        size_t remaining = 0;
    } m_Memory;
    void* m_State[2] = {nullptr, nullptr};
};

class PngDecoder : public ImageDecoder
{
public:
    ~PngDecoder() override;
    void ReadHeader() override;
    void Decode(uint8_t* destination, int32_t rowBytes, bool flipVertically, int32_t format) override;

private:
    void DestroyState();
    // Set: CRC errors in chunks fail the decode; clear (the default): they are ignored and the data used.
    bool m_StrictCRC = false;
    int32_t m_Passes = 0;
};

class JpegDecoder : public ImageDecoder
{
public:
    ~JpegDecoder() override;
    void ReadHeader() override;
    void Decode(uint8_t* destination, int32_t rowBytes, bool flipVertically, int32_t format) override;

private:
    void DestroyState();
};

// Copies min(count, remaining) bytes from a memory source (the reader context of SetSource).
size_t MemoryRead(void* memorySource, uint8_t* destination, size_t count);

// The 8 x 8 RGB24 question mark that replaces what could not be decoded (rows in memory order).
const uint8_t* GetImagePlaceholderPixels();

// PNG (first byte 0x89) into ARGB32, JPEG (0xFF) into RGB24. Uploads with UpdateImageData. The picture is
// decoded in full before the texture changes: anything else, or a failed decode, is refused with one
// error line, the texture left as it was, and answers false; so does a texture that cannot be created
// or that ends up in a DXT format (decoded pixels are not compressed).
bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress = false,
                          bool makeNonReadable = false);

// Encodes as 8-bit RGB (no alpha in the format) or RGBA, the image's last row first; false on a library
// error or an image without pixels.
bool EncodeImageToPNG(const ImageView& image, std::vector<uint8_t>& out);
bool WriteImageToPNGFile(const ImageView& image, const char* path);
