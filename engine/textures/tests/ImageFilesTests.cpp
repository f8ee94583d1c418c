// PNG and JPEG into textures and PNG out: exact PNG round trips, a quality-100 JPEG within its tolerance,
// the placeholder for empty, unknown and damaged data, gray and paletted PNGs written by libpng, row order,
// and the colour types the encoder picks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/objects/DestroyObject.h"
#include "platform/testsupport/KeptCorpus.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/textures/Image.h"
#include "engine/textures/ImageDecoding.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"
#include "engine/textures/tests/PixelTestSupport.h"

namespace
{
// A JPEG of width x height RGB pixels (rows top first) from the library's own compressor.
std::vector<uint8_t> CompressJpeg(const std::vector<uint8_t>& rgb, int width, int height, int quality,
                                  bool progressive = false)
{
    // The error manager has to be attached before jpeg_create_compress, which can already report
    // errors, and must live as long as info. The standard manager ends the process on a fatal
    // error.
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    // A null buffer makes jpeg_mem_dest allocate the output itself, and the caller then has to
    // free it.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = (JDIMENSION)width;
    info.image_height = (JDIMENSION)height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults are derived from in_color_space, so that is set first. They also overwrite
    // quality and scan settings, so both of those follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which therefore serves as both loop counter and
    // row index. With a width of 64, row 2 starts at byte 2 * 64 * 3 = 384.
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + (size_t)info.next_scanline * width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Finishing flushes the last bytes and stores the final pointer and size, so the copy into the
    // vector can only come afterwards.
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    // Destroying the compressor does not release the memory destination's buffer.
    free(buffer);
    return out;
}

// A PNG written by libpng itself in any colour type (rows top first, `channels` bytes a pixel).
std::vector<uint8_t> WriteLibPng(int width, int height, int colorType, int bitDepth,
                                 const std::vector<uint8_t>& rows, const std::vector<png_color>& palette = {},
                                 const std::vector<uint8_t>& trns = {})
{
    std::vector<uint8_t> out;
    // No error handlers are given, so libpng's own apply, and a misuse in a test stops the
    // program.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n)
        {
            // libpng calls this for each piece of output. The lambda must not capture anything to
            // convert to a function pointer, so the vector arrives through the I/O pointer.
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, bitDepth, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette goes before the transparency entries, and both before png_write_info, which
    // writes them out. The transparency list may be shorter than the palette; colours beyond its
    // end are opaque.
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), (int)palette.size());
    if (!trns.empty())
        png_set_tRNS(png, info, trns.data(), (int)trns.size(), nullptr);
    png_write_info(png, info);
    // The row length comes from the data, so rows must divide evenly by height. Six gray bytes in
    // 2 rows give 3 a row; one 16-bit RGB pixel gives 6.
    const size_t rowBytes = rows.size() / height;
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rows.data() + rowBytes * y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Owns the textures of a test: whatever Make returns is destroyed in TearDown, so the test bodies
// must not destroy it themselves.
class TextureImageFiles : public ::testing::Test
{
protected:
    void SetUp() override { SetGfxDevice(&m_Device); }
    void TearDown() override
    {
        // The textures are destroyed while the device they were uploaded to is still installed.
        for (Object* o : m_Objects)
            DestroyObject(o);
        SetGfxDevice(nullptr);
    }
    Texture2D* Make()
    {
        Texture2D* t = CreateObjectOfClass<Texture2D>();
        t->Reset();
        // Recorded at once, because a failed ASSERT leaves the test body early and TearDown still
        // has to find the texture.
        m_Objects.push_back(t);
        return t;
    }
    // The pixel (x, y) of memory row y as RGBA bytes.
    static std::vector<uint8_t> Pixel(Texture2D& t, int x, int y)
    {
        ColorRGBA32 c;
        // EXPECT rather than ASSERT, since ASSERT can only be used in functions that return void.
        EXPECT_TRUE(t.GetPixelsAsColor32(x, y, 1, 1, 0, &c, 0));
        return {c.r, c.g, c.b, c.a};
    }
    static bool IsPlaceholder(Texture2D& t)
    {
        // Format and size are compared first, so the memcmp below reads 8 * 8 * 3 = 192 bytes only
        // from a buffer of that shape.
        if (t.GetTextureFormat() != kTexFormatRGB24 || t.GetDataWidth() != 8 || t.GetDataHeight() != 8)
            return false;
        return std::memcmp(t.GetSharedData()->GetBuffer().data(), GetImagePlaceholderPixels(), 192) == 0;
    }
    pixels_test::RecordingTextureDevice m_Device;
    std::vector<Object*> m_Objects;
};

TEST_F(TextureImageFiles, GeneratedPictureRoundTripsThroughPngExactly)
{
    Texture2D* source = Make();
    ASSERT_TRUE(source->InitTexture(64, 48, kTexFormatARGB32));
    ImageView view;
    ASSERT_TRUE(source->GetWritableImageView(0, 0, &view));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
        {
            // Steps by the view's rowBytes, so the pattern does not depend on how long a row is in
            // memory.
            uint8_t* p = ViewData(view) + y * view.rowBytes + x * 4;
            p[0] = (uint8_t)(255 - x * 3); // alpha
            p[1] = (uint8_t)(x * 4);
            p[2] = (uint8_t)(y * 5);
            // The product reaches 63 * 47 = 2961 and is cut to its low byte. The other channels
            // stay within 0 to 255 over the whole picture.
            p[3] = (uint8_t)((x * y) & 0xFF);
        }
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodeImageToPNG(view, png));
    // The signature takes 8 bytes and the header chunk 25 (length 4, type 4, data 13, checksum 4),
    // 33 in all. The colour type follows width, height and bit depth, at 8 + 8 + 4 + 4 + 1 = 25.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png[25], PNG_COLOR_TYPE_RGB_ALPHA);
    Texture2D* loaded = Make();
    ASSERT_TRUE(LoadImageIntoTexture(*loaded, png.data(), png.size()));
    EXPECT_EQ(loaded->GetTextureFormat(), kTexFormatARGB32);
    ASSERT_EQ(loaded->GetDataWidth(), 64);
    ASSERT_EQ(loaded->GetDataHeight(), 48);
    // The encoder writes the highest memory row first and the loader puts the first file row back
    // on top. The two flips cancel, and the buffers can be compared byte for byte.
    EXPECT_EQ(std::memcmp(loaded->GetSharedData()->GetBuffer().data(),
                          source->GetSharedData()->GetBuffer().data(), 64 * 48 * 4),
              0);
    // Uploaded with the load.
    ASSERT_FALSE(m_Device.uploads.empty());
    EXPECT_EQ(m_Device.uploads.back().texture, loaded->GetTextureID().m_ID);
}

TEST_F(TextureImageFiles, QualityHundredJpegStaysWithinTolerance)
{
    // Smooth ramps keep the loss small. Even at quality 100 the compressor rounds, and its default
    // settings store colour at half resolution. The sine keeps blue between 68 and 188, clear of
    // clipping.
    std::vector<uint8_t> rgb(64 * 48 * 3);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
        {
            uint8_t* p = rgb.data() + (y * 64 + x) * 3;
            p[0] = (uint8_t)(x * 4);
            p[1] = (uint8_t)(y * 5);
            p[2] = (uint8_t)(128 + 60 * std::sin(x * 0.2));
        }
    // Progressive files only reorder the coefficients, so both kinds must meet the same limits.
    for (bool progressive : {false, true})
    {
        const std::vector<uint8_t> jpeg = CompressJpeg(rgb, 64, 48, 100, progressive);
        Texture2D* t = Make();
        ASSERT_TRUE(LoadImageIntoTexture(*t, jpeg.data(), jpeg.size()));
        ASSERT_EQ(t->GetTextureFormat(), kTexFormatRGB24);
        ASSERT_EQ(t->GetDataWidth(), 64);
        const uint8_t* got = t->GetSharedData()->GetBuffer().data();
        int maxDiff = 0;
        double sum = 0;
        for (int y = 0; y < 48; ++y)
            for (int i = 0; i < 64 * 3; ++i)
            {
                // The file's first row is the texture's top (memory row 47).
                const int d = std::abs((int)got[(47 - y) * 64 * 3 + i] - (int)rgb[y * 64 * 3 + i]);
                maxDiff = std::max(maxDiff, d);
                sum += d;
            }
        EXPECT_LE(maxDiff, 8) << progressive;
        // The mean runs over 64 * 48 * 3 = 9216 channel values. It catches a small error spread
        // over the whole picture, which the peak limit of 8 would let through.
        EXPECT_LE(sum / (64 * 48 * 3), 1.5) << progressive;
    }
}

// Data that is not a PNG or JPEG the decoders can read is refused: the call answers false with one error
// line, and the texture keeps its size, format and pixels (it never becomes the placeholder).
TEST_F(TextureImageFiles, EmptyUnknownAndDamagedDataAreRefusedAndLeaveTheTexture)
{
    Texture2D* source = Make();
    ASSERT_TRUE(source->InitTexture(32, 32, kTexFormatARGB32));
    ImageView view;
    ASSERT_TRUE(source->GetWritableImageView(0, 0, &view));
    // i >> 7 is the row number, as a row has 32 * 4 = 128 bytes. It makes the rows differ: row 0
    // starts with 0 and row 1 with 129.
    for (int i = 0; i < 32 * 32 * 4; ++i)
        ViewData(view)[i] = (uint8_t)(i * 31 + (i >> 7));
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodeImageToPNG(view, png));
    std::vector<uint8_t> rgb(64 * 64 * 3);
    // Noise compresses badly, which keeps the scan long enough for the cuts below.
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = (uint8_t)((i * 2654435761u) >> 13);
    const std::vector<uint8_t> jpeg = CompressJpeg(rgb, 64, 64, 90);
    size_t scan = 0; // the start-of-scan marker ends the header
    // Stops one byte before the end, because each step looks at a pair of bytes. The first match
    // is taken, and 0 remains when there is none, which the next check rejects.
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
        {
            scan = i;
            break;
        }
    // The case cut at 100 bytes must end before the scan begins.
    ASSERT_GT(scan, 100u);
    // The last load in this test reads up to scan + 300, so this guarantees that at least 100
    // bytes are really missing there.
    ASSERT_GT(jpeg.size(), scan + 400);
    const uint8_t unknown[4] = {'G', 'I', 'F', '8'};
    const uint8_t text[] = "not an image at all";

    // Holds borrowed pointers: png and jpeg must not change while the table is in use.
    struct Case
    {
        const char* what;
        const uint8_t* data;
        size_t size;
    };
    // Byte 30 falls inside the 33 bytes of signature and header. The closing chunk is 12 bytes
    // long, so dropping 13 also takes the last checksum byte of the chunk before it.
    const Case cases[] = {
        {"no data", nullptr, 0},
        {"a GIF signature", unknown, sizeof(unknown)},
        {"text", text, sizeof(text)},
        {"PNG cut after 1 byte", png.data(), 1},
        {"PNG cut after the signature", png.data(), 8},
        {"PNG cut in the header", png.data(), 30},
        {"PNG cut in half", png.data(), png.size() / 2},
        {"PNG without its last 13 bytes", png.data(), png.size() - 13},
        {"JPEG cut after 1 byte", jpeg.data(), 1},
        {"JPEG cut after 3 bytes", jpeg.data(), 3},
        {"JPEG cut in the tables", jpeg.data(), 100},
        {"JPEG cut at the scan", jpeg.data(), scan},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh texture for each case, so a change made by one load cannot hide or cause a
        // failure in the next.
        Texture2D* t = Make();
        ASSERT_TRUE(t->InitTexture(4, 2, kTexFormatARGB32));
        ImageView before;
        ASSERT_TRUE(t->GetWritableImageView(0, 0, &before));
        // A recognisable pattern: 17 is odd, so the 32 bytes are all different, and a cleared or
        // rewritten buffer would show.
        for (int i = 0; i < 4 * 2 * 4; ++i)
            ViewData(before)[i] = (uint8_t)(17 * i + 3);
        // A copy, not a pointer, because the load under test could write to or replace the buffer.
        const std::vector<uint8_t> pixels(t->GetSharedData()->GetBuffer().begin(),
                                          t->GetSharedData()->GetBuffer().end());
        objects_test::LogCapture log;
        EXPECT_FALSE(LoadImageIntoTexture(*t, c.data, c.size));
        // Counts the messages, so a silent refusal fails just as a repeated error would.
        EXPECT_EQ(1u, log.Count("not a PNG or JPEG image that can be decoded"));
        EXPECT_FALSE(IsPlaceholder(*t));
        EXPECT_EQ(t->GetDataWidth(), 4);
        EXPECT_EQ(t->GetDataHeight(), 2);
        EXPECT_EQ(t->GetTextureFormat(), kTexFormatARGB32);
        EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), t->GetSharedData()->GetBuffer().begin()));
    }
    // A cut inside the scan decodes what was read; the library decides the rest after the end marker.
    Texture2D* partial = Make();
    EXPECT_TRUE(LoadImageIntoTexture(*partial, jpeg.data(), scan + 300));
    EXPECT_EQ(partial->GetDataWidth(), 64);
    EXPECT_EQ(partial->GetTextureFormat(), kTexFormatRGB24);
}

TEST_F(TextureImageFiles, LibPngColourTypesExpandToARGB32)
{
    // Gray 8-bit: R = G = B = gray, A = 255; the file's first row is the texture's top.
    const std::vector<uint8_t> gray = {10, 20, 30, 40, 50, 60};
    std::vector<uint8_t> file = WriteLibPng(3, 2, PNG_COLOR_TYPE_GRAY, 8, gray);
    Texture2D* t = Make();
    ASSERT_TRUE(LoadImageIntoTexture(*t, file.data(), file.size()));
    ASSERT_EQ(t->GetTextureFormat(), kTexFormatARGB32);
    // With two rows, the file's first row lands in memory row 1. So (0, 1) is the first gray
    // value, 10, and (2, 0) the last, 60.
    EXPECT_EQ(Pixel(*t, 0, 1), (std::vector<uint8_t>{10, 10, 10, 255}));
    EXPECT_EQ(Pixel(*t, 2, 0), (std::vector<uint8_t>{60, 60, 60, 255}));

    // Palette with transparency, 16-bit RGB and gray with alpha.
    const std::vector<png_color> palette = {{255, 0, 0}, {0, 0, 255}};
    // The pixels are palette indices 0 and 1. Only entry 0 has a transparency value, 128; entry 1
    // has none and comes out with alpha 255. The texture is reused, so the load also has to change
    // its size from 3 x 2 to 2 x 1.
    file = WriteLibPng(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, palette, {128});
    ASSERT_TRUE(LoadImageIntoTexture(*t, file.data(), file.size()));
    EXPECT_EQ(Pixel(*t, 0, 0), (std::vector<uint8_t>{255, 0, 0, 128}));
    EXPECT_EQ(Pixel(*t, 1, 0), (std::vector<uint8_t>{0, 0, 255, 255}));
    // Each sample has two bytes, high byte first. 0x1234 becomes 0x12 and 0x8000 becomes 0x80,
    // whether the low byte is dropped or the value is rounded.
    file = WriteLibPng(1, 1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0x80, 0x00, 0xFF, 0xFF});
    ASSERT_TRUE(LoadImageIntoTexture(*t, file.data(), file.size()));
    EXPECT_EQ(Pixel(*t, 0, 0), (std::vector<uint8_t>{0x12, 0x80, 0xFF, 255}));
    file = WriteLibPng(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {77, 33});
    ASSERT_TRUE(LoadImageIntoTexture(*t, file.data(), file.size()));
    EXPECT_EQ(Pixel(*t, 0, 0), (std::vector<uint8_t>{77, 77, 77, 33}));
}

TEST_F(TextureImageFiles, EncoderColourTypesAndRowOrder)
{
    // 2 x 2 ARGB32: colour type 6, the first file row is image row 1.
    Image argb(2, 2, kTexFormatARGB32);
    // Four bytes a pixel, alpha first. Row 1 starts at byte 8 with 255, 7, 8, 9, which the check
    // below expects back as 7, 8, 9, 255.
    const uint8_t pixels[16] = {255, 1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12};
    std::memcpy(argb.GetData(), pixels, 16);
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodeImageToPNG(argb, png));
    EXPECT_EQ(png[25], PNG_COLOR_TYPE_RGB_ALPHA);
    Texture2D* t = Make();
    ASSERT_TRUE(LoadImageIntoTexture(*t, png.data(), png.size()));
    EXPECT_EQ(Pixel(*t, 0, 1), (std::vector<uint8_t>{7, 8, 9, 255}));
    // RGB565 and ABGR32 are written without alpha.
    Image rgb565(2, 2, kTexFormatRGB565);
    std::memset(rgb565.GetData(), 0xF8, 8);
    ASSERT_TRUE(EncodeImageToPNG(rgb565, png));
    // png still held the previous file, whose colour type had alpha. The different value here
    // shows that the encoder replaces the vector's contents instead of appending.
    EXPECT_EQ(png[25], PNG_COLOR_TYPE_RGB);
    Image abgr(2, 2, kTexFormatABGR32);
    std::memset(abgr.GetData(), 0x40, 16);
    ASSERT_TRUE(EncodeImageToPNG(abgr, png));
    EXPECT_EQ(png[25], PNG_COLOR_TYPE_RGB);
    // A default view has no pixels, and the encoder reports that by returning false.
    EXPECT_FALSE(EncodeImageToPNG(ImageView(), png));
}

// A plain DXT5 decoder for the test (the engine decodes no DXT: devices sample it): w x h RGBA32 pixels
// from the level's blocks, block rows in pixel-row order.
std::vector<uint8_t> DecodeDxt5(const uint8_t* blocks, int w, int h)
{
    std::vector<uint8_t> out((size_t)w * h * 4);
    // Rounds up to whole blocks: 30 x 20 pixels take 8 x 5. The pointer moves 16 bytes a block:
    // two alpha ends, six bytes of 3-bit alpha indices, two 16-bit colours and four bytes of 2-bit
    // colour indices.
    for (int by = 0; by < (h + 3) / 4; ++by)
        for (int bx = 0; bx < (w + 3) / 4; ++bx, blocks += 16)
        {
            int alpha[8] = {blocks[0], blocks[1]};
            // The order of the two ends selects the table. If the first is larger, six values lie
            // between them: 200 and 60 give (6 * 200 + 60) / 7 = 180 at index 2. Otherwise there
            // are four, so 60 and 200 give (4 * 60 + 200) / 5 = 88, and indices 6 and 7 are 0 and
            // 255.
            for (int i = 2; i < 8; ++i)
                alpha[i] = alpha[0] > alpha[1] ? ((8 - i) * alpha[0] + (i - 1) * alpha[1]) / 7
                           : i < 6             ? ((6 - i) * alpha[0] + (i - 1) * alpha[1]) / 5
                                               : (i == 6 ? 0 : 255);
            uint64_t alphaBits = 0;
            // Joins six bytes, lowest first, into 48 bits. The cast comes before the shift, which
            // reaches 40 and would not fit an int.
            for (int i = 0; i < 6; ++i)
                alphaBits |= (uint64_t)blocks[2 + i] << (8 * i);
            int colors[4][3];
            for (int e = 0; e < 2; ++e)
            {
                // A colour is 16 bits, low byte first: 5 bits of red, 6 of green and 5 of blue.
                // The scaling maps the largest value to 255, for example 31 * 255 / 31.
                const int c = blocks[8 + 2 * e] | blocks[9 + 2 * e] << 8;
                colors[e][0] = (c >> 11) * 255 / 31;
                colors[e][1] = (c >> 5 & 63) * 255 / 63;
                colors[e][2] = (c & 31) * 255 / 31;
            }
            // DXT5 has the two in-between colours whatever the order of the ends, unlike DXT1, so
            // nothing is compared here.
            for (int k = 0; k < 3; ++k)
            {
                colors[2][k] = (2 * colors[0][k] + colors[1][k]) / 3;
                colors[3][k] = (colors[0][k] + 2 * colors[1][k]) / 3;
            }
            // The top byte is made unsigned before it moves up 24 bits, since 128 or more would
            // overflow an int.
            const uint32_t colorBits =
                blocks[12] | blocks[13] << 8 | blocks[14] << 16 | (uint32_t)blocks[15] << 24;
            for (int i = 0; i < 16; ++i)
            {
                // Pixels run row by row within a block: i = 6 is column 2 of row 1.
                const int x = bx * 4 + i % 4, y = by * 4 + i / 4;
                // Blocks on the edge reach past the picture. At width 30 the last one covers
                // columns 28 to 31, and 30 and 31 are dropped.
                if (x >= w || y >= h)
                    continue;
                uint8_t* p = &out[((size_t)y * w + x) * 4];
                const int* c = colors[colorBits >> (2 * i) & 3];
                p[0] = (uint8_t)c[0];
                p[1] = (uint8_t)c[1];
                p[2] = (uint8_t)c[2];
                p[3] = (uint8_t)alpha[alphaBits >> (3 * i) & 7];
            }
        }
    return out;
}

TEST_F(TextureImageFiles, CompressedTargetHoldsTheDxt5OfEveryLevel)
{
    // A smooth 30 x 20 picture with alpha (sides not multiples of 4) and a mip chain.
    Image picture(30, 20, kTexFormatARGB32);
    // Red is always twice green and blue is fixed, so the colours of a block lie on one line,
    // which two end colours can express well. Alpha changes only from row to row, down to 255 - 19
    // * 6 = 141.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
        {
            uint8_t* p = picture.GetData() + (y * 30 + x) * 4;
            p[0] = (uint8_t)(255 - y * 6); // alpha
            p[1] = (uint8_t)(x * 8);
            p[2] = (uint8_t)(x * 4);
            p[3] = 90;
        }
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodeImageToPNG(picture, png));
    // A full copy, written back after the loop, because the capabilities are shared with other
    // tests.
    const GraphicsCaps saved = GetGraphicsCaps();
    for (bool dxt : {false, true})
    {
        SCOPED_TRACE(dxt);
        GetGraphicsCaps().hasDXTCompression = dxt;
        Texture2D* t = Make();
        // Starts at 4 x 4 with mip maps. The load must take the picture's size and still build the
        // smaller levels.
        ASSERT_TRUE(t->InitTexture(4, 4, kTexFormatARGB32, kTextureCreateMipMaps));
        // Counted after InitTexture, so only an upload made by the load itself satisfies the check
        // below.
        const size_t uploads = m_Device.uploads.size();
        ASSERT_TRUE(LoadImageIntoTexture(*t, png.data(), png.size(), true));
        // Without device support the compress request is dropped: plain ARGB32.
        ASSERT_EQ(t->GetTextureFormat(), dxt ? kTexFormatDXT5 : kTexFormatARGB32);
        EXPECT_EQ(t->GetDataWidth(), 30);
        ASSERT_GT(m_Device.uploads.size(), uploads);
        if (!dxt)
            continue;
        SharedTextureData* data = t->GetSharedData();
        ASSERT_GT(data->GetMipCount(), 1);
        for (int level = 0; level < data->GetMipCount(); ++level)
        {
            // Each side halves, rounding down, and stops at 1: 30, 15, 7, 3, 1 and 20, 10, 5, 2,
            // 1.
            const int w = std::max(1, 30 >> level), h = std::max(1, 20 >> level);
            // The bytes of all larger levels together give this level's start. Level 0 has 8 * 5
            // blocks of 16 bytes, so level 1 starts at 640.
            const size_t offset = CalculateMipChainSize(30, 20, kTexFormatDXT5, level);
            // Has to stop the test on failure, because the decoder takes a bare pointer and cannot
            // check the buffer's end.
            ASSERT_LE(offset + CalculateImageSize(w, h, kTexFormatDXT5), data->GetBuffer().size());
            const std::vector<uint8_t> decoded = DecodeDxt5(data->GetBuffer().data() + offset, w, h);
            if (level != 0)
            {
                // Smaller levels are halvings: the flat blue channel stays flat.
                EXPECT_NEAR(decoded[2], 90, 4) << level;
                continue;
            }
            int maxDiff = 0;
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 30; ++x)
                {
                    // Decoded RGBA against the picture's ARGB, rows in the same (memory) order.
                    const uint8_t* want = picture.GetData() + (y * 30 + x) * 4;
                    const uint8_t* got = decoded.data() + (y * 30 + x) * 4;
                    // Channel c of RGBA is byte (c + 1) % 4 of ARGB: red 0 is at 1, and alpha 3
                    // wraps round to 0.
                    for (int c = 0; c < 4; ++c)
                        maxDiff = std::max(maxDiff, std::abs((int)got[c] - (int)want[(c + 1) % 4]));
                }
            // Some loss is expected: 5-bit ends are about 8 apart on the 0 to 255 scale, and each
            // block offers only four colours.
            EXPECT_LE(maxDiff, 12);
        }
    }
    GetGraphicsCaps() = saved;
}
} // namespace

namespace
{
void ImageCorpusEntry(const std::string& name, const std::vector<uint8_t>& bytes)
{
    KeepCorpusEntry("TORVO_IMAGE_DECODE_CORPUS", KeptCorpusFolder(__FILE__, 3, "image_decode"), name, bytes);
}

// Works like WriteLibPng but takes interlacing and gamma instead of a palette.
std::vector<uint8_t> WriteLibPngWith(int width, int height, int colorType, int bitDepth,
                                     const std::vector<uint8_t>& rows, int interlace, double gamma)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n)
        {
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, bitDepth, colorType, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Zero leaves the gamma chunk out. A value must be set before png_write_info, which writes the
    // chunk.
    if (gamma > 0)
        png_set_gAMA(png, info, gamma);
    png_write_info(png, info);
    // Returns 7 for Adam7 and 1 without interlacing. All rows are passed in each time, and libpng
    // picks the pixels that belong to the current pass.
    const int passes = png_set_interlace_handling(png);
    const size_t rowBytes = rows.size() / height;
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y)
            png_write_row(png, const_cast<png_bytep>(rows.data() + rowBytes * y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> CompressJpegSpace(const std::vector<uint8_t>& pixels, int width, int height,
                                       int components, J_COLOR_SPACE space)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = (JDIMENSION)width;
    info.image_height = (JDIMENSION)height;
    // The number of components must fit the colour space: 1 for grayscale, 4 for CMYK. It also
    // sets the row length in the loop below.
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 80, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + (size_t)info.next_scanline * width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    free(buffer);
    return out;
}
} // namespace

// The fuzz corpus of image loading: our encoder's PNGs, libpng-written colour types, libjpeg-turbo-written
// JPEGs and truncated copies. It must equal the kept corpus; with TORVO_IMAGE_DECODE_CORPUS naming a folder
// it is written there instead.
TEST_F(TextureImageFiles, ImageDecodeCorpus)
{
    // The pictures come from fixed formulas without random numbers, so the encoded bytes can be
    // compared with kept ones from run to run. The vector is reused, so each entry is handed over
    // before the next encode.
    std::vector<uint8_t> png;
    Image rgba(16, 12, kTexFormatRGBA32);
    for (int i = 0; i < 16 * 12 * 4; ++i)
        rgba.GetData()[i] = (uint8_t)(i * 13);
    ASSERT_TRUE(EncodeImageToPNG(rgba, png));
    ImageCorpusEntry("ours_rgba.png", png);
    ImageCorpusEntry("ours_rgba_truncated.png",
                     std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2));
    Image rgb(9, 7, kTexFormatRGB24);
    for (int i = 0; i < 9 * 7 * 3; ++i)
        rgb.GetData()[i] = (uint8_t)(i * 5);
    ASSERT_TRUE(EncodeImageToPNG(rgb, png));
    ImageCorpusEntry("ours_rgb.png", png);
    std::vector<uint8_t> gray(8 * 6);
    for (size_t i = 0; i < gray.size(); ++i)
        gray[i] = (uint8_t)(i * 5);
    ImageCorpusEntry("gray.png", WriteLibPngWith(8, 6, PNG_COLOR_TYPE_GRAY, 8, gray, PNG_INTERLACE_NONE, 0));
    // The same 48 bytes serve again: at two bytes a pixel, a row of 4 pixels is also 8 bytes long.
    ImageCorpusEntry("gray_alpha.png",
                     WriteLibPngWith(4, 6, PNG_COLOR_TYPE_GRAY_ALPHA, 8, gray, PNG_INTERLACE_NONE, 0));
    ImageCorpusEntry("palette_trns.png",
                     WriteLibPng(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {{255, 0, 0}, {0, 0, 255}}, {128}));
    // Three samples of two bytes make 6 bytes a pixel.
    std::vector<uint8_t> rgb16(4 * 4 * 6);
    for (size_t i = 0; i < rgb16.size(); ++i)
        rgb16[i] = (uint8_t)(i * 7);
    ImageCorpusEntry("rgb16.png",
                     WriteLibPngWith(4, 4, PNG_COLOR_TYPE_RGB, 16, rgb16, PNG_INTERLACE_NONE, 0));
    const std::vector<uint8_t> adam7 =
        WriteLibPngWith(8, 6, PNG_COLOR_TYPE_GRAY, 8, gray, PNG_INTERLACE_ADAM7, 0);
    ImageCorpusEntry("adam7.png", adam7);
    // Cuts off the 12-byte closing chunk and the 8 bytes before it.
    ImageCorpusEntry("adam7_truncated.png", std::vector<uint8_t>(adam7.begin(), adam7.end() - 20));
    ImageCorpusEntry("gamma.png",
                     WriteLibPngWith(8, 6, PNG_COLOR_TYPE_GRAY, 8, gray, PNG_INTERLACE_NONE, 0.45455));
    // The game's promo banner (the sample's banner image, 300 x 100) and a damaged copy cut in its data.
    Image banner(300, 100, kTexFormatRGB24);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 300; ++x)
        {
            uint8_t* p = banner.GetData() + (y * 300 + x) * 3;
            const bool border = x < 4 || y < 4 || x >= 296 || y >= 96;
            // Squares of 20 pixels alternate: at (25, 5), 1 + 0 is odd, which gives 230, 120 and
            // 30 + 25 / 3 = 38.
            const bool stripe = ((x / 20) + (y / 20)) % 2 == 0;
            p[0] = border ? 250 : stripe ? 40 : 230;
            p[1] = border ? 250 : stripe ? (uint8_t)(120 + y) : 120;
            p[2] = border ? 250 : stripe ? 200 : (uint8_t)(30 + x / 3);
        }
    std::vector<uint8_t> bannerPng;
    ASSERT_TRUE(EncodeImageToPNG(banner, bannerPng));
    ImageCorpusEntry("promo_banner.png", bannerPng);
    ImageCorpusEntry("promo_banner_damaged.png",
                     std::vector<uint8_t>(bannerPng.begin(), bannerPng.begin() + bannerPng.size() / 2));

    std::vector<uint8_t> rgbPixels(16 * 16 * 3);
    // The multiplication overflows or leaves high bits that the cast drops; the result is noise
    // that repeats on each run.
    for (size_t i = 0; i < rgbPixels.size(); ++i)
        rgbPixels[i] = (uint8_t)((i * 2654435761u) >> 11);
    const std::vector<uint8_t> baseline = CompressJpeg(rgbPixels, 16, 16, 80);
    ImageCorpusEntry("baseline.jpg", baseline);
    ImageCorpusEntry("baseline_truncated.jpg", std::vector<uint8_t>(baseline.begin(), baseline.end() - 40));
    ImageCorpusEntry("progressive.jpg", CompressJpeg(rgbPixels, 16, 16, 80, true));
    ImageCorpusEntry("gray.jpg", CompressJpegSpace(gray, 8, 6, 1, JCS_GRAYSCALE));
    std::vector<uint8_t> cmyk(8 * 8 * 4, 90);
    ImageCorpusEntry("cmyk.jpg", CompressJpegSpace(cmyk, 8, 8, 4, JCS_CMYK));
    // Each of them loads without failing; CMYK has no RGB output and is refused, the texture as it was.
    Texture2D* t = Make();
    // A known 2 x 2 size, different from the 8 x 8 file, so a refused load that had resized the
    // texture would be noticed.
    ASSERT_TRUE(t->InitTexture(2, 2, kTexFormatARGB32));
    const std::vector<uint8_t> cmykJpeg = CompressJpegSpace(cmyk, 8, 8, 4, JCS_CMYK);
    EXPECT_FALSE(LoadImageIntoTexture(*t, cmykJpeg.data(), cmykJpeg.size()));
    EXPECT_FALSE(IsPlaceholder(*t));
    EXPECT_EQ(t->GetDataWidth(), 2);
    const std::vector<uint8_t> gammaPng =
        WriteLibPngWith(8, 6, PNG_COLOR_TYPE_GRAY, 8, gray, PNG_INTERLACE_NONE, 0.45455);
    // Uses the texture that has just refused the CMYK file, which shows that a refusal does not
    // block later loads.
    EXPECT_TRUE(LoadImageIntoTexture(*t, gammaPng.data(), gammaPng.size()));
    EXPECT_EQ(t->GetDataWidth(), 8);
    EXPECT_TRUE(LoadImageIntoTexture(*t, adam7.data(), adam7.size()));
    // The picture has 6 rows, so memory row 5 is the file's first and pixel 1 there is 1 * 5 = 5.
    // An interlaced file must come out in normal pixel order.
    EXPECT_EQ(Pixel(*t, 1, 5), (std::vector<uint8_t>{5, 5, 5, 255}));
}
