#pragma once
// CPU-side pixel work: the owning Image over the device layer's ImageView, byte sizes of image data,
// sub-views, conversion and blitting, filtered resizing, mip generation and edge padding.
#include <cstdint>

#include "engine/gfx/GfxDeviceTypes.h"
#include "engine/textures/TextureFormat.h"

// Blit modes of BlitFrom.
enum BlitMode : int32_t
{
    kBlitCopy = 0,
    kBlitPoint = 1,
    kBlitBilinear = 2,
    kBlitFiltered = 3
};

// Writable pointer of a view (views describe memory that their owner may write through them).
inline uint8_t* ViewData(const ImageView& view)
{
    return const_cast<uint8_t*>(view.data);
}

// An image that owns its pixels: rows of width x bytes per pixel, then 16 zero bytes, 16-aligned.
// Images whose byte size would reach 2^31 hold no data.
class Image : public ImageView
{
public:
    Image() = default;
    Image(int32_t width, int32_t height, int32_t format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    uint8_t* GetData() const { return ViewData(*this); }
    void Reformat(int32_t width, int32_t height, int32_t format, bool exact);
    void CopyFrom(const ImageView& source);
    void RebuildFrom(const ImageView& source, int32_t width, int32_t height, int32_t format, int32_t mode);
    void ResizeTo(int32_t width, int32_t height, int32_t format, int32_t mode);

private:
    // Allocates a buffer for the current fields when they pass the validity rule.
    void Allocate();
    void Free();
};

// Largest byte size an image, a level or a chain may have (sizes at and above are refused).
constexpr uint64_t kMaxImageBytes = 0x80000000ull;

// The size rules, computed in 64 bits (a 16384 x 16384 RGBAFloat level is 2^32 bytes).
int32_t CalculateMipCount(int32_t width, int32_t height, int32_t depth);
uint64_t CalculateImageSize(int32_t width, int32_t height, int32_t format);
uint64_t CalculateMipChainSize(int32_t width, int32_t height, int32_t format, int32_t mipCount);
uint64_t CalculateFullMipChainSize(int32_t width, int32_t height, int32_t format);
// True when sides are positive and the level's byte size is below kMaxImageBytes.
bool IsImageSizeAcceptable(int32_t width, int32_t height, int32_t format);

ImageView SubView(const ImageView& view, int32_t x, int32_t y, int32_t width, int32_t height);
// Modes 0-2 blit through BlitImage, mode 3 resizes with the filter; nothing without data on both sides.
void BlitFrom(const ImageView& destination, const ImageView& source, int32_t mode);
void BlitAt(const ImageView& destination, int32_t x, int32_t y, const ImageView& source);

// The blitter.
void BlitImage(const ImageView& source, const ImageView& destination, int32_t mode);
void BlitImageAt(const ImageView& source, const ImageView& destination, int32_t x, int32_t y);
// Colour bytes r, g, b, a; mask bit 0 colour channels, bit 1 alpha.
void ClearImage(const ImageView& view, const uint8_t color[4], uint32_t channelMask);
void FlipImageVertically(const ImageView& view);

// Row routines and converters.
struct BlitRowJob
{
    uint8_t* destination;
    const uint8_t* source0;
    const uint8_t* source1;
    uint64_t count;
    uint32_t x;
    int32_t xStep;
    uint32_t weight;   // integer routines: 0..65535
    float weightFloat; // float routines: [0, 1)
    // Pixels of the source rows: the bilinear neighbour at the right edge is the last pixel itself.
    uint32_t sourceWidth;
};
typedef void (*BlitRowRoutine)(const BlitRowJob& job);

enum RowRoutineKind : int32_t
{
    kRowConvert = 0,
    kRowPoint = 1,
    kRowBilinear = 2
};
BlitRowRoutine GetIntegerRowRoutine(int32_t formatA, int32_t formatB, int32_t kind);
BlitRowRoutine GetFloatConversionRoutine(int32_t sourceFormat, int32_t destinationFormat);

class PixelConverter
{
public:
    PixelConverter() = default;
    ~PixelConverter();
    PixelConverter(const PixelConverter&) = delete;
    PixelConverter& operator=(const PixelConverter&) = delete;

    bool IsValid() const { return m_First != nullptr; }
    bool IsTwoStep() const { return m_TwoStep; }
    // Converts count pixels from source to destination.
    void Convert(uint8_t* destination, const uint8_t* source, uint64_t count);

    bool m_TwoStep = false;
    BlitRowRoutine m_First = nullptr;
    BlitRowRoutine m_Second = nullptr;
    uint8_t* m_Buffer = nullptr;
    uint64_t m_Capacity = 0;
    int32_t m_IntermediateBytes = 4;
};
// Direct routine when one exists, else through ARGB32; the converter stays invalid for formats outside
// the integer blit formats.
void MakePixelConverter(int32_t sourceFormat, int32_t destinationFormat, PixelConverter& out);
void ConvertRows(const ImageView& destination, const ImageView& source, PixelConverter& converter);

// The float and half path. Half formats 15, 16, 17 and float formats 6, 18, 19, 20, 23. BlitFloatImage
// resamples (modes 1 and 2 with differing sizes) only with the bilinear float resampler, which needs the
// same format on both sides; an integer side is converted through a temporary image in the float
// side's format. BlitToFloatFormat converts an integer image row by row, through ARGB32 unless the
// source is ARGB32.
void BlitFloatImage(const ImageView& source, const ImageView& destination, int32_t mode);
void BlitToFloatFormat(const ImageView& source, const ImageView& destination);
void BlitBilinearFloat(const ImageView& source, const ImageView& destination);
void BlitFloatToInteger(const ImageView& source, const ImageView& destination);
bool IsIntegerBlitFormat(int32_t format);
bool IsFloatBlitFormat(int32_t format);

// Rounding float-to-half conversion (the dropped bits round half up).
uint16_t FloatToHalfRounded(uint32_t floatBits);
uint16_t FloatToHalfRounded(float value);

// Filtered scaling and whole-image processing. BlitImageFiltered picks the working format (mode 3).
void BlitImageFiltered(const ImageView& source, const ImageView& destination);
void ResizeImageFiltered(const ImageView& source, const ImageView& destination, bool sRGB);
void GenerateMipMaps(uint8_t* data, int32_t width, int32_t height, int32_t depth, int32_t format);
void PadImageEdges(const ImageView& view, int32_t sourceWidth, int32_t sourceHeight);
// Refuses (false, nothing written) a destination smaller than the source.
bool CopyCompressedImagePadded(int32_t format, const uint8_t* source, int32_t sourceWidth,
                               int32_t sourceHeight, uint8_t* destination, int32_t destinationWidth,
                               int32_t destinationHeight, bool clearPadding);
void UnpackNormalMap(const ImageView& view);
