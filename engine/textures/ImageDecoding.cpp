// PNG and JPEG decoding into textures and PNG encoding. The library calls run in functions that hold no
// C++ object with a destructor between their setjmp and any long jump back to it.
#include "engine/textures/ImageDecoding.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <png.h>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/textures/DXTEncoder.h"
#include "engine/textures/Image.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"

namespace
{
// Picks a decoder by the first input byte, decodes the whole picture bottom row first into a
// scratch buffer, then copies or DXT5-compresses it into the texture and uploads it. A decoder is
// used in a fixed order: SetSource stores the reader and parses the header, which gives the size,
// and Decode then writes the pixels. Both steps share the library state in m_State[0], and a
// library error returns to the setjmp of the step that is running. Encoding goes the other way,
// from an image view through RGB24 or RGBA32 to PNG bytes in a vector. Neither side of a decoded
// picture may exceed the limit below.
constexpr uint32_t kMaxDecodedSide = 16384;

// ---- PNG ----

struct PngErrorState
{
    jmp_buf jump;
};

// Drops the message and jumps to the latest setjmp on this record. It must not return, because
// libpng does not expect control back after an error.
void PngError(png_structp png, png_const_charp)
{
    PngErrorState* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
    longjmp(state->jump, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// Pulls bytes through the decoder's reader. libpng needs the exact count, so a short read becomes
// a library error and ends the decode through PngError.
void PngReadData(png_structp png, png_bytep destination, png_size_t count)
{
    ImageDecoder* decoder = static_cast<ImageDecoder*>(png_get_io_ptr(png));
    if (decoder->Read(destination, count) < count)
        png_error(png, "Read Error");
}

// The read structures and the jump record the decoder keeps.
struct PngReadState
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngErrorState error;
};

// ---- JPEG ----

constexpr size_t kJpegBufferSize = 65536;

// `pub` must stay the first member: libjpeg only knows the address of `pub`, and JpegErrorExit
// casts that address back to the whole record to reach `jump`.
struct JpegErrorManager
{
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// Replaces libjpeg's default handler, which would end the process. The text is logged before the
// jump, while the library state that it is formatted from still exists.
void JpegErrorExit(j_common_ptr info)
{
    JpegErrorManager* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    char message[JMSG_LENGTH_MAX];
    info->err->format_message(info, message);
    LogConsolePrintf("%s\n", message);
    longjmp(manager->jump, 1);
}

void JpegOutputMessage(j_common_ptr) {}

// `pub` comes first for the same cast as in the error manager: the callbacks get info->src and
// treat it as a JpegSource.
struct JpegSource
{
    jpeg_source_mgr pub;
    ImageDecoder* decoder;
    // Room for a full read plus the end-of-image marker appended after a short one.
    JOCTET* buffer;
};

void JpegInitSource(j_decompress_ptr) {}

// Refills the buffer from its start and never asks libjpeg to wait for more data. After a short
// read an end-of-image marker follows the data, so even an exhausted reader yields 2 bytes.
// Picture data that is cut short therefore ends as a finished stream instead of stalling the
// library.
boolean JpegFillInputBuffer(j_decompress_ptr info)
{
    JpegSource* source = reinterpret_cast<JpegSource*>(info->src);
    size_t got = source->decoder->Read(source->buffer, kJpegBufferSize);
    if (got < kJpegBufferSize)
    {
        // The largest short read is 65535 bytes, which puts the marker at indexes 65535 and 65536,
        // inside the kJpegBufferSize + 2 bytes allocated in ReadHeader.
        source->buffer[got] = 0xFF;
        source->buffer[got + 1] = JPEG_EOI;
        got += 2;
    }
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = got;
    return TRUE;
}

void JpegSkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    JpegSource* source = reinterpret_cast<JpegSource*>(info->src);
    size_t n = static_cast<size_t>(count);
    // Uses up whole buffers until the rest of the skip lies inside the current one. With 100 bytes
    // buffered and 70000 to skip, 69900 remain after the first step and 4364 after a full refill
    // of 65536. Each refill supplies at least 2 bytes, so the loop ends even past the end of the
    // input.
    while (n > source->pub.bytes_in_buffer)
    {
        n -= source->pub.bytes_in_buffer;
        JpegFillInputBuffer(info);
    }
    source->pub.next_input_byte += n;
    source->pub.bytes_in_buffer -= n;
}

void JpegTermSource(j_decompress_ptr) {}

// Allocated with calloc and released with free, so no constructor or destructor runs for it. It
// lives on the heap because `info` points into `error` from ReadHeader through to Decode.
struct JpegState
{
    jpeg_decompress_struct info;
    JpegErrorManager error;
};

// The placeholder: rows in memory order, row 0 the bottom row, so it shows an upright question mark.
const char* const kPlaceholderRows[8] = {
    "...RR...", "...RR...", "........", "...RR...", "....RR..", ".RR..RR.", ".RR..RR.", "..RRRR..",
};

// Expands the character rows to tightly packed RGB24: 'R' becomes 255, 0, 0 and other characters
// become white. The first 'R' of row 0 is at x = 3, so its pixel starts at byte (0 * 8 + 3) * 3 =
// 9.
struct PlaceholderPixels
{
    uint8_t pixels[8 * 8 * 3];
    PlaceholderPixels()
    {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                uint8_t* p = pixels + (y * 8 + x) * 3;
                const bool red = kPlaceholderRows[y][x] == 'R';
                p[0] = 255;
                p[1] = red ? 0 : 255;
                p[2] = red ? 0 : 255;
            }
    }
};
} // namespace

// The reader has to be stored before ReadHeader runs, because the header parse already pulls bytes
// through Read.
void ImageDecoder::SetReader(void* context, ReadFunction read)
{
    m_Context = context;
    m_Read = read;
    ReadHeader();
}

// Keeps only the pointer, so the caller's bytes must stay in place until Decode has finished. The
// reader context is m_Memory inside this decoder, which stays valid because decoders cannot be
// copied.
void ImageDecoder::SetSource(const uint8_t* data, size_t size)
{
    if (data == nullptr)
    {
        Fail();
        return;
    }
    m_Memory.data = data;
    m_Memory.remaining = size;
    SetReader(&m_Memory, &MemoryRead);
}

size_t MemoryRead(void* memorySource, uint8_t* destination, size_t count)
{
    // Mirrors the protected ImageDecoder::MemorySource, whose address SetSource passes as the
    // context. The two must keep the same fields in the same order.
    struct Source
    {
        const uint8_t* data;
        size_t remaining;
    };
    Source* source = static_cast<Source*>(memorySource);
    const size_t n = count < source->remaining ? count : source->remaining;
    if (n != 0)
        std::memcpy(destination, source->data, n);
    source->data += n;
    source->remaining -= n;
    return n;
}

const uint8_t* GetImagePlaceholderPixels()
{
    // Built on the first call and shared by later ones. The caller gets a pointer to static
    // storage of 192 bytes and must not free it.
    static const PlaceholderPixels s_Placeholder;
    return s_Placeholder.pixels;
}

// ---- PngDecoder ----

PngDecoder::~PngDecoder()
{
    DestroyState();
}

// Can be called repeatedly and after a partly completed ReadHeader: the null checks cover each
// stage. The libpng structures go before the state block, since they refer to the jump record
// inside it.
void PngDecoder::DestroyState()
{
    PngReadState* state = static_cast<PngReadState*>(m_State[0]);
    if (state == nullptr)
        return;
    if (state->png != nullptr)
        png_destroy_read_struct(&state->png, state->info != nullptr ? &state->info : nullptr, nullptr);
    std::free(state);
    m_State[0] = nullptr;
}

void PngDecoder::ReadHeader()
{
    if (m_Failed)
        return;
    // The zeroed block stands in for constructing the struct, so `png` and `info` start out null
    // and DestroyState can tell how far the setup got.
    PngReadState* state = static_cast<PngReadState*>(std::calloc(1, sizeof(PngReadState)));
    if (state == nullptr)
    {
        Fail();
        return;
    }
    m_State[0] = state;
    state->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state->error, PngError, PngWarning);
    if (state->png == nullptr)
    {
        Fail();
        DestroyState();
        return;
    }
    state->info = png_create_info_struct(state->png);
    if (state->info == nullptr)
    {
        Fail();
        DestroyState();
        return;
    }
    // From here on libpng calls may jump back to this point. `state` is not changed after the
    // setjmp, so its value is still reliable when the error branch runs.
    if (setjmp(state->error.jump) != 0)
    {
        Fail();
        DestroyState();
        return;
    }
    // The limits must be set before png_read_info: a larger picture is then rejected while its
    // header is read, before its size is used for an allocation.
    png_set_user_limits(state->png, kMaxDecodedSide, kMaxDecodedSide);
    png_set_read_fn(state->png, this, PngReadData);
    png_read_info(state->png, state->info);
    m_Width = (int32_t)png_get_image_width(state->png, state->info);
    m_Height = (int32_t)png_get_image_height(state->png, state->info);
}

// Needs a successful ReadHeader. It sets up the conversions to 4 bytes per pixel, checks the
// resulting row size, and then reads all rows. After success the library state stays until the
// destructor; on failure it is released at once.
void PngDecoder::Decode(uint8_t* destination, int32_t rowBytes, bool flipVertically, int32_t format)
{
    PngReadState* state = static_cast<PngReadState*>(m_State[0]);
    if (m_Failed || state == nullptr || destination == nullptr)
    {
        Fail();
        DestroyState();
        return;
    }
    png_structp png = state->png;
    png_infop info = state->info;
    // Volatile because it changes between the setjmp and a possible jump. Without it the error
    // branch could see a stale value and leak the table or free the wrong pointer.
    png_bytep* volatile rows = nullptr;
    // The jump target has to be set again here, since the one from ReadHeader belongs to a
    // function that has already returned.
    if (setjmp(state->error.jump) != 0)
    {
        std::free(rows);
        Fail();
        DestroyState();
        return;
    }
    const int colorType = png_get_color_type(png, info);
    // A tRNS chunk counts as alpha because png_set_expand below turns it into a real alpha
    // channel. Only pictures without either need the 0xFF filler to reach 4 bytes per pixel.
    const bool hasAlpha =
        (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (format == kTexFormatBGRA32)
    {
        png_set_bgr(png);
        if (!hasAlpha)
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    else if (format == kTexFormatARGB32)
    {
        // The filler is placed in front directly and is not treated as alpha by libpng, so the
        // swap below moves only a real alpha channel from last to first.
        if (!hasAlpha)
            png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
        png_set_swap_alpha(png);
    }
    else if (format == kTexFormatRGBA32)
    {
        if (!hasAlpha)
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    else
    {
        Fail();
        DestroyState();
        return;
    }
    // This and the following conversions bring the PNG color types to 8-bit RGB plus alpha or
    // filler: 16-bit samples are reduced, smaller ones widened, palettes expanded and gray copied
    // to three channels. libpng applies them in its own fixed order, not in the order of these
    // calls.
    png_set_strip_16(png);
    png_set_packing(png);
    if (!m_StrictCRC)
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    double gamma = 0.0;
    // Only files that carry a gAMA chunk are corrected. A stored value of 0.5 gives 2.0 * 0.5 = 1
    // and so leaves the samples as they are.
    if (png_get_gAMA(png, info, &gamma) != 0)
        png_set_gamma(png, 2.0, gamma);
    m_Passes = png_set_interlace_handling(png);
    // Must follow all the conversion calls and precede the row size check: only then does
    // png_get_rowbytes report the converted size, for example 400 bytes for a picture 100 pixels
    // wide.
    png_read_update_info(png, info);
    // The decoded rows must fit the destination's rows.
    if (png_get_rowbytes(png, info) > (size_t)rowBytes || m_Width <= 0 || m_Height <= 0)
    {
        Fail();
        DestroyState();
        return;
    }
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * (size_t)m_Height));
    if (rows == nullptr)
    {
        Fail();
        DestroyState();
        return;
    }
    // libpng delivers the top row first. When flipping a picture of height 3, rows 0, 1 and 2 go
    // to destination rows 2, 1 and 0. The table covers the whole picture because interlaced files
    // visit rows in several passes.
    for (int32_t k = 0; k < m_Height; ++k)
        rows[k] = destination + (size_t)rowBytes * (size_t)(flipVertically ? m_Height - 1 - k : k);
    png_read_image(png, rows);
    std::free(rows);
    // png_read_end can still raise an error, and the error branch frees `rows`. Clearing it
    // prevents a second free.
    rows = nullptr;
    png_read_end(png, nullptr);
}

// ---- JpegDecoder ----

JpegDecoder::~JpegDecoder()
{
    DestroyState();
}

void JpegDecoder::DestroyState()
{
    JpegState* state = static_cast<JpegState*>(m_State[0]);
    if (state == nullptr)
        return;
    jpeg_destroy_decompress(&state->info);
    std::free(state);
    m_State[0] = nullptr;
}

void JpegDecoder::ReadHeader()
{
    if (m_Failed)
        return;
    JpegState* state = static_cast<JpegState*>(std::calloc(1, sizeof(JpegState)));
    if (state == nullptr)
    {
        Fail();
        return;
    }
    // The error manager must be in place before jpeg_CreateDecompress, which can already report an
    // error through it, such as a library version mismatch.
    state->info.err = jpeg_std_error(&state->error.pub);
    state->error.pub.error_exit = JpegErrorExit;
    state->error.pub.output_message = JpegOutputMessage;
    if (setjmp(state->error.jump) != 0)
    {
        // An error inside jpeg_CreateDecompress arrives before m_State[0] is set below. Storing
        // the block here lets DestroyState find and free it.
        m_State[0] = state;
        Fail();
        DestroyState();
        return;
    }
    jpeg_CreateDecompress(&state->info, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
    m_State[0] = state;
    // The source record and its buffer come from the decompressor's permanent pool, so
    // jpeg_destroy_decompress releases both and DestroyState needs no separate free for them.
    JpegSource* source = static_cast<JpegSource*>(
        (*state->info.mem->alloc_small)((j_common_ptr)&state->info, JPOOL_PERMANENT, sizeof(JpegSource)));
    source->buffer = static_cast<JOCTET*>(
        (*state->info.mem->alloc_small)((j_common_ptr)&state->info, JPOOL_PERMANENT, kJpegBufferSize + 2));
    source->decoder = this;
    source->pub.init_source = JpegInitSource;
    source->pub.fill_input_buffer = JpegFillInputBuffer;
    source->pub.skip_input_data = JpegSkipInputData;
    source->pub.resync_to_restart = jpeg_resync_to_restart;
    source->pub.term_source = JpegTermSource;
    // An empty buffer makes the first access by libjpeg call JpegFillInputBuffer.
    source->pub.bytes_in_buffer = 0;
    source->pub.next_input_byte = nullptr;
    state->info.src = &source->pub;
    const int result = jpeg_read_header(&state->info, TRUE);
    if (result != JPEG_HEADER_OK || state->info.image_height == 0 ||
        state->info.image_width > kMaxDecodedSide || state->info.image_height > kMaxDecodedSide)
    {
        Fail();
        DestroyState();
        return;
    }
    m_Width = (int32_t)state->info.image_width;
    m_Height = (int32_t)state->info.image_height;
}

// Works once per header: the state is released after success as well as after failure, so a second
// call fails. The width and height stay available after success, and DecodeToScratch's caller
// relies on that.
void JpegDecoder::Decode(uint8_t* destination, int32_t rowBytes, bool flipVertically, int32_t format)
{
    JpegState* state = static_cast<JpegState*>(m_State[0]);
    if (m_Failed || state == nullptr || destination == nullptr)
    {
        Fail();
        DestroyState();
        return;
    }
    J_COLOR_SPACE space;
    // The JCS_EXT color spaces are libjpeg-turbo extensions that write the wanted byte order
    // directly, so no separate conversion pass is needed. The choice is made before
    // jpeg_start_decompress, which fixes the output layout.
    switch (format)
    {
    case kTexFormatRGB24:
        space = JCS_RGB;
        break;
    case kTexFormatRGBA32:
        space = JCS_EXT_RGBA;
        break;
    case kTexFormatARGB32:
        space = JCS_EXT_ARGB;
        break;
    case kTexFormatBGR24:
        space = JCS_EXT_BGR;
        break;
    case kTexFormatBGRA32:
        space = JCS_EXT_BGRA;
        break;
    default:
        Fail();
        DestroyState();
        return;
    }
    if (setjmp(state->error.jump) != 0)
    {
        Fail();
        DestroyState();
        return;
    }
    state->info.out_color_space = space;
    if (!jpeg_start_decompress(&state->info))
    {
        Fail();
        DestroyState();
        return;
    }
    // The output must be the header's size and fit the destination's rows.
    if ((int32_t)state->info.output_width != m_Width || (int32_t)state->info.output_height != m_Height ||
        (size_t)state->info.output_width * (size_t)state->info.output_components > (size_t)rowBytes)
    {
        Fail();
        DestroyState();
        return;
    }
    while (state->info.output_scanline < state->info.output_height)
    {
        // Taken before the read because jpeg_read_scanlines advances output_scanline. With height
        // 4 and flipping, scanline 0 goes to destination row 3.
        const JDIMENSION k = state->info.output_scanline;
        JSAMPROW row = destination +
                       (size_t)rowBytes * (size_t)(flipVertically ? m_Height - 1 - (int32_t)k : (int32_t)k);
        jpeg_read_scanlines(&state->info, &row, 1);
    }
    jpeg_finish_decompress(&state->info);
    DestroyState();
}

// ---- loading into textures ----

namespace
{
// Decodes the whole picture into `pixels` (RGBA32 with room for the full mip chain when compressing,
// else the target format) before the texture is touched: data that does not decode leaves it as it was.
bool DecodeToScratch(ImageDecoder& decoder, const uint8_t* data, size_t size, int32_t targetFormat,
                     bool mipMaps, std::vector<uint8_t>& pixels)
{
    decoder.SetSource(data, size);
    if (decoder.HasFailed())
        return false;
    const int32_t width = decoder.GetWidth();
    const int32_t height = decoder.GetHeight();
    if (width <= 0 || height <= 0)
        return false;
    const bool compressed = IsCompressedTextureFormat(targetFormat);
    const int32_t format = compressed ? kTexFormatRGBA32 : targetFormat;
    const uint64_t bytes = compressed && mipMaps ? CalculateFullMipChainSize(width, height, format)
                                                 : CalculateImageSize(width, height, format);
    // Zero or 2 GiB and more is refused. At 4 bytes per pixel the largest permitted picture, 16384
    // x 16384, takes 1 GiB for its first level.
    if (bytes == 0 || bytes >= 0x80000000ull)
        return false;
    pixels.assign((size_t)bytes, 0);
    // The picture is flipped because texture memory starts with the bottom row, while both file
    // formats start with the top one. The row size passed here has no padding, and the copy into
    // the texture relies on the same size.
    decoder.Decode(pixels.data(), (int32_t)(CalculateImageSize(width, 1, format)), true, format);
    return !decoder.HasFailed();
}

bool DecodeImageIntoTexture(Texture2D& texture, ImageDecoder& decoder, const uint8_t* data, size_t size,
                            int32_t targetFormat)
{
    const bool mipMaps = (texture.GetCreationFlags() & kTextureCreateMipMaps) != 0 || texture.HasMipMap();
    std::vector<uint8_t> scratch;
    if (!DecodeToScratch(decoder, data, size, targetFormat, mipMaps, scratch))
        return false;
    const int32_t width = decoder.GetWidth();
    const int32_t height = decoder.GetHeight();
    SharedTextureData* existing = texture.GetSharedData();
    // Existing storage is reused only if it has a buffer and its size and format already match.
    // Otherwise the texture is created anew, which happens only after the decode has succeeded.
    const bool keep = existing != nullptr && !existing->GetBuffer().empty() &&
                      texture.GetDataWidth() == width && texture.GetDataHeight() == height &&
                      texture.GetTextureFormat() == targetFormat;
    if (!keep && !texture.InitTexture(width, height, targetFormat,
                                      (mipMaps ? kTextureCreateMipMaps : 0) | kTextureCreateNoFill, 1, -1))
        return false;
    if (IsCompressedTextureFormat(targetFormat))
    {
        // The scratch buffer holds RGBA32 pixels: every level of the texture is compressed from it (the
        // smaller levels from halvings of the picture).
        const uint64_t bytes = scratch.size();
        texture.UnshareTextureData();
        // Fetched after UnshareTextureData rather than taken from `existing`, so the writes go to
        // the record the texture holds now.
        SharedTextureData* record = texture.GetSharedData();
        if (record == nullptr || record->GetFormat() != targetFormat)
            return false;
        const int32_t levels = std::max(1, record->GetMipCount());
        const uint64_t needed = CalculateMipChainSize(width, height, targetFormat, levels);
        if (record->GetBuffer().size() < needed)
            return false;
        uint8_t* source = scratch.data();
        int32_t w = width, h = height;
        for (int32_t level = 0; level < levels; ++level)
        {
            if (level > 0)
            {
                const int32_t pw = std::max(1, w), ph = std::max(1, h);
                w = std::max(1, pw / 2);
                h = std::max(1, ph / 2);
                // Each level sits directly behind the previous one in the scratch buffer. A 5 x 3
                // picture takes 60 bytes, its 2 x 1 level starts at byte 60 and its 1 x 1 level at
                // byte 68. Sides are halved rounding down, but never below 1.
                uint8_t* next = source + (size_t)pw * (size_t)ph * 4;
                if ((uint64_t)(next - scratch.data()) + (uint64_t)w * (uint64_t)h * 4 > bytes)
                    break;
                BlitImage(ImageView(pw, ph, pw * 4, kTexFormatRGBA32, source),
                          ImageView(w, h, w * 4, kTexFormatRGBA32, next), kBlitBilinear);
                source = next;
            }
            // The size of the levels before this one is its offset in the texture. For an 8 x 8
            // picture, level 0 is four DXT5 blocks of 16 bytes, so level 1 starts at byte 64.
            CompressRGBA32ToDXT5(source, w, h,
                                 record->GetBuffer().data() +
                                     CalculateMipChainSize(width, height, targetFormat, level));
        }
        return true;
    }
    ImageView view;
    if (!texture.GetWritableImageView(0, 0, &view) || view.format != targetFormat)
        return false;
    const size_t rowBytes = (size_t)CalculateImageSize(width, 1, targetFormat);
    // Copied row by row because the view's row stride may differ from the unpadded rows of the
    // scratch buffer.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(ViewData(view) + (size_t)y * (size_t)view.rowBytes, scratch.data() + (size_t)y * rowBytes,
                    rowBytes);
    return true;
}
} // namespace

bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress,
                          bool makeNonReadable)
{
    // Without DXT support on the device the request is dropped, and the picture is stored
    // uncompressed instead of being refused.
    compress = compress && GetGraphicsCaps().hasDXTCompression;
    bool decoded = false;
    if (data != nullptr && size != 0)
    {
        // One byte only selects the decoder. The library then checks the rest of the signature, so
        // other data starting with the same byte still fails in the header parse.
        if (data[0] == 0xFF)
        {
            JpegDecoder decoder;
            decoded = DecodeImageIntoTexture(texture, decoder, data, size,
                                             compress ? kTexFormatDXT5 : kTexFormatRGB24);
        }
        else if (data[0] == 0x89)
        {
            PngDecoder decoder;
            decoded = DecodeImageIntoTexture(texture, decoder, data, size,
                                             compress ? kTexFormatDXT5 : kTexFormatARGB32);
        }
    }
    if (!decoded)
    {
        TORVO_ERROR_OBJ("LoadImage: the data is not a PNG or JPEG image that can be decoded; the texture is "
                        "left unchanged",
                        texture.GetInstanceID());
        return false;
    }
    const int32_t format = texture.GetTextureFormat();
    // A range test on the format numbers: it holds only while no uncompressed format has a value
    // between those of DXT1 and DXT5.
    const bool compressed = format >= kTexFormatDXT1 && format <= kTexFormatDXT5;
    // Only a picture compressed here may stay in a DXT format.
    if (compressed && !(compress && format == kTexFormatDXT5))
        return false;
    // Both marks are set before the upload, so the update calls below run with them already in
    // place.
    if (makeNonReadable)
    {
        texture.SetIsReadable(false);
        texture.MarkNotReloadable();
    }
    // Compressed levels were all made from the picture: they are uploaded as they are.
    if (compressed)
        texture.UpdateImageDataKeepMipmaps();
    else
        texture.UpdateImageData();
    return true;
}

// ---- PNG encoding ----

namespace
{
// Holds only a pointer to the vector, which belongs to the caller. A long jump out of the encoder
// therefore skips no destructor.
struct PngWriteTarget
{
    std::vector<uint8_t>* out;
    PngErrorState error;
};

void PngWriteData(png_structp png, png_bytep data, png_size_t count)
{
    PngWriteTarget* target = static_cast<PngWriteTarget*>(png_get_io_ptr(png));
    std::vector<uint8_t>& out = *target->out;
    const size_t needed = out.size() + count;
    // Grows by at least half the capacity, so many small writes do not each reallocate. With 4000
    // bytes held, a capacity of 4096 and 200 more to add, 4200 are needed and 6144 are reserved.
    if (needed > out.capacity())
        out.reserve(std::max(needed, out.capacity() + out.capacity() / 2));
    out.insert(out.end(), data, data + count);
}

void PngFlushData(png_structp) {}

// No C++ object lives in this frame: a library error jumps straight back here.
bool EncodeRowsPNG(const ImageView& image, bool alpha, std::vector<uint8_t>* out)
{
    PngWriteTarget target;
    target.out = out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &target.error, PngError, PngWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(target.error.jump) != 0)
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &target, PngWriteData, PngFlushData);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, (png_uint_32)image.width, (png_uint_32)image.height, 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows in memory run from bottom to top and PNG stores the top row first, so the last row is
    // written first. This undoes the flip made when loading.
    for (int32_t y = image.height - 1; y >= 0; --y)
        png_write_row(png, const_cast<png_bytep>(image.data + (size_t)image.rowBytes * (size_t)y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return !out->empty();
}
} // namespace

bool EncodeImageToPNG(const ImageView& image, std::vector<uint8_t>& out)
{
    if (image.data == nullptr || image.width <= 0 || image.height <= 0)
        return false;
    const bool alpha = HasAlphaTextureFormat(image.format);
    const int32_t working = alpha ? kTexFormatRGBA32 : kTexFormatRGB24;
    // Owns the converted pixels that `source` may point to, so it has to outlive the EncodeRowsPNG
    // call.
    Image converted;
    ImageView source = image;
    // The PNG writer takes bytes in R, G, B and optional A order, 8 bits each. Images already in
    // that layout are encoded in place; others are converted first.
    if (image.format != working)
    {
        converted.Reformat(image.width, image.height, working, true);
        if (converted.data == nullptr)
            return false;
        BlitImage(image, converted, kBlitCopy);
        source = converted;
    }
    // Earlier contents are discarded only once the input has passed the checks. If the library
    // fails after this, `out` can hold part of a PNG, so it is meaningful only when the result is
    // true.
    out.clear();
    out.reserve(4096);
    return EncodeRowsPNG(source, alpha, &out);
}

bool WriteImageToPNGFile(const ImageView& image, const char* path)
{
    std::vector<uint8_t> bytes;
    // Encoding is finished before the file is opened, so a failed encode does not truncate an
    // existing file.
    if (path == nullptr || !EncodeImageToPNG(image, bytes))
        return false;
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the expression so that the file is closed even after a short write.
    // Its result matters too, because buffered bytes may only reach the disk, or fail to, at that
    // point.
    return std::fclose(file) == 0 && ok;
}
