// Image files into textures, and a texture upload, each against a bare library call doing the same work:
//   PNG_EngineIntoTexture2D   LoadImageIntoTexture of a 1024 x 1024 RGB PNG from our encoder (ARGB32)
//   PNG_LibpngARGB            libpng reading the same file into one buffer as ARGB (filler first, rows
//                             flipped): the same output as the engine's decode
//   PNG_LibpngRGB             libpng reading it as stored (RGB, no transforms)
//   PNG_SpngRGBA8 / RGB8      libspng decoding it to RGBA8 / RGB8
//   JPEG_EngineIntoTexture2D  LoadImageIntoTexture of a 1024 x 1024 JPEG (quality 90, RGB24)
//   JPEG_TurboJpeg            tjDecompress2 of the same file to RGB, bottom row first
//   Upload_EngineTexture2D    Texture2D::UploadTexture of 1024 x 1024 RGBA32 through the OpenGL ES device
//   Upload_DirectGLES         glTexImage2D of the same bytes through the device's function table
// Goals: PNG_EngineIntoTexture2D / PNG_LibpngARGB <= 1.1; JPEG_EngineIntoTexture2D / JPEG_TurboJpeg <= 1.1;
// Upload_EngineTexture2D / Upload_DirectGLES <= 1.1. Uploads end with glFinish in both rows.
#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <spng.h>
#include <turbojpeg.h>

#include "engine/gfx/GfxDevice.h"
#include "engine/gfxdevices/opengles/FunctionTableGLES.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/NamedObject.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/textures/Image.h"
#include "engine/textures/ImageDecoding.h"
#include "engine/textures/Texture2D.h"

namespace
{
// Encodes one generated picture as PNG and JPEG, then times how fast different decoders and upload
// paths handle it. PngFile and JpegFile encode on first use and keep the bytes, so the decoders of
// a format read the same file and encoding stays outside the timed loops. The engine decode rows
// share IntoTexture, which starts the engine first, while the upload rows share one device that
// Uploads creates on demand. A failed decode or a missing context marks the row as an error.
// Decode rows count 3 bytes a pixel whatever their output format, which keeps their rates
// comparable; upload rows count 4.
constexpr int kSide = 1024;

void StartEngine()
{
    // Several rows call this, in whatever order the benchmark filter leaves them, so the flag
    // makes the start-up run just once per process.
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    PreInitializeEngine();
    EngineCoreStart start;
    // Registration is handed over as a callback rather than called here. BuildEngineClassTables
    // comes after StartEngineCore has returned.
    start.registerClasses = []
    {
        RegisterNamedObjectClassCallbacks();
        RegisterTextureClassCallbacks();
    };
    StartEngineCore(start);
    BuildEngineClassTables();
}

// A photo-like RGB picture: smooth gradients with a little noise, so both codecs see realistic data.
std::vector<uint8_t> MakePicture()
{
    std::vector<uint8_t> rgb((size_t)kSide * kSide * 3);
    uint32_t seed = 12345;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            // A linear congruential step in unsigned arithmetic, where overflow wraps. The noise
            // comes from the top four bits because the low bits of such a generator repeat after
            // short periods. The shift gives 0 to 15, so noise runs from -8 to 7.
            seed = seed * 1664525u + 1013904223u;
            const int noise = (int)(seed >> 28) - 8;
            uint8_t* p = &rgb[((size_t)y * kSide + x) * 3];
            // x / 4 spans 0 to 255, so noise can push it out at both ends: x = 1023 with noise 7
            // gives 262, clamped to 255, and x = 0 with noise -8 is clamped to 0. Without the
            // clamp the cast would wrap.
            p[0] = (uint8_t)std::clamp(x / 4 + noise, 0, 255);
            p[1] = (uint8_t)std::clamp(y / 4 + noise, 0, 255);
            // The shift binds tighter than the mask, so the second term is ((x * y) >> 12) & 63.
            // At x = y = 1023 this is 255 ^ 63 = 192. Both terms stay below 256, so the result
            // fits a byte before the clamp.
            p[2] = (uint8_t)std::clamp(((x + y) / 8) ^ ((x * y) >> 12 & 63), 0, 255);
        }
    return rgb;
}

// The reference stays valid for the whole process, since the vector is static and is filled only
// while it is empty. The stride passed to the encoder is kSide * 3, as MakePicture packs its rows
// without padding.
const std::vector<uint8_t>& PngFile()
{
    static std::vector<uint8_t> s_File;
    if (s_File.empty())
    {
        std::vector<uint8_t> rgb = MakePicture();
        EncodeImageToPNG(ImageView(kSide, kSide, kSide * 3, kTexFormatRGB24, rgb.data()), s_File);
    }
    return s_File;
}

const std::vector<uint8_t>& JpegFile()
{
    static std::vector<uint8_t> s_File;
    if (s_File.empty())
    {
        std::vector<uint8_t> rgb = MakePicture();
        jpeg_compress_struct info;
        jpeg_error_mgr error;
        // The error manager has to be in place before jpeg_create_compress, which already reports
        // its errors through it. The standard one ends the process on a fatal error, so no failure
        // path follows here.
        info.err = jpeg_std_error(&error);
        jpeg_create_compress(&info);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        // With a null buffer libjpeg allocates the output itself and grows it as needed. The
        // pointer and size are final only after jpeg_finish_compress, which is why the copy into
        // s_File waits until then.
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = kSide;
        info.image_height = kSide;
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        // The defaults depend on in_color_space, so that field must be set before this call, and
        // the quality after it, or the defaults would replace it.
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 90, TRUE);
        jpeg_start_compress(&info, TRUE);
        // jpeg_write_scanlines advances next_scanline, so the loop needs no counter of its own and
        // the row pointer follows the library's position.
        while (info.next_scanline < info.image_height)
        {
            JSAMPROW row = rgb.data() + (size_t)info.next_scanline * kSide * 3;
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        s_File.assign(buffer, buffer + size);
        jpeg_destroy_compress(&info);
        // jpeg_destroy_compress doesn't release the memory destination's buffer; it belongs to the
        // caller and came from malloc.
        free(buffer);
    }
    return s_File;
}

// One texture serves all iterations, so creating and destroying it stays out of the timing. `file`
// must outlive the call, as only its pointer and size are passed on.
void IntoTexture(benchmark::State& state, const std::vector<uint8_t>& file)
{
    StartEngine();
    Texture2D* texture = CreateObjectOfClass<Texture2D>();
    texture->Reset();
    for (auto _ : state)
    {
        // The width test also catches a decode that reports success but leaves the texture at
        // another size.
        if (!LoadImageIntoTexture(*texture, file.data(), file.size()) || texture->GetDataWidth() != kSide)
        {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kSide * kSide * 3);
    DestroyObject(texture);
}

void PNG_EngineIntoTexture2D(benchmark::State& state)
{
    IntoTexture(state, PngFile());
}

// A read cursor over a file in memory: `data` points at the next unread byte and `left` counts the
// bytes from there to the end. It doesn't own the bytes.
struct PngMemory
{
    const uint8_t* data;
    size_t left;
};

// A bare libpng read of the whole file into `out`; with argb the rows get an opaque filler first and
// are written bottom row first, as the engine's decode does.
bool LibpngRead(const std::vector<uint8_t>& file, std::vector<uint8_t>& out, bool argb)
{
    // With null handlers libpng uses its defaults, which print the message and then longjmp to the
    // point set below. `out` must hold 1024 * 1024 * 4 bytes with argb and * 3 without; the size
    // isn't checked here.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    PngMemory memory{file.data(), file.size()};
    std::vector<png_bytep> rows(kSide);
    // An error inside any later libpng call lands here a second time with a non-zero value, and
    // both structures are released. `rows` is constructed before this point so that the jump
    // doesn't bypass its destructor.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &memory,
                    [](png_structp p, png_bytep to, png_size_t n)
                    {
                        PngMemory& m = *static_cast<PngMemory*>(png_get_io_ptr(p));
                        // png_error doesn't return, so a truncated file never reaches the memcpy
                        // with more bytes than remain.
                        if (n > m.left)
                            png_error(p, "Read Error");
                        std::memcpy(to, m.data, n);
                        m.data += n;
                        m.left -= n;
                    });
    png_read_info(png, info);
    const int channels = argb ? 4 : 3;
    if (argb)
        png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
    // Has to follow the filler request: it applies the chosen transforms to the row layout, and
    // png_read_image then delivers 4 bytes a pixel instead of 3.
    png_read_update_info(png, info);
    const size_t stride = (size_t)kSide * channels;
    // The flip is done through the row pointers alone, with no extra copy. With argb the stride is
    // 4096, so file row 0 goes to offset 1023 * 4096 and file row 1023 to offset 0.
    for (int y = 0; y < kSide; ++y)
        rows[y] = out.data() + stride * (argb ? kSide - 1 - y : y);
    png_read_image(png, rows.data());
    // Reads the chunks after the image data up to the end of the file, so the time covers the
    // whole PNG.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

void PngLibpng(benchmark::State& state, bool argb)
{
    const std::vector<uint8_t>& file = PngFile();
    // Sized for four channels in both modes; the RGB read fills only the first three quarters.
    std::vector<uint8_t> out((size_t)kSide * kSide * 4);
    for (auto _ : state)
    {
        if (!LibpngRead(file, out, argb))
        {
            state.SkipWithError("libpng failed");
            break;
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kSide * kSide * 3);
}

void PNG_LibpngARGB(benchmark::State& state)
{
    PngLibpng(state, true);
}

void PNG_LibpngRGB(benchmark::State& state)
{
    PngLibpng(state, false);
}

void PngSpng(benchmark::State& state, int format, size_t channels)
{
    const std::vector<uint8_t>& file = PngFile();
    std::vector<uint8_t> out((size_t)kSide * kSide * channels);
    for (auto _ : state)
    {
        // A libspng context decodes a single image, so each iteration needs a new one and its
        // set-up counts towards the time.
        spng_ctx* ctx = spng_ctx_new(0);
        spng_set_png_buffer(ctx, file.data(), file.size());
        const int result = spng_decode_image(ctx, out.data(), out.size(), format, 0);
        // Freed before the result is examined, so the error path below has nothing left to
        // release.
        spng_ctx_free(ctx);
        if (result != 0)
        {
            state.SkipWithError("libspng failed");
            break;
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kSide * kSide * 3);
}

void PNG_SpngRGBA8(benchmark::State& state)
{
    PngSpng(state, SPNG_FMT_RGBA8, 4);
}

void PNG_SpngRGB8(benchmark::State& state)
{
    PngSpng(state, SPNG_FMT_RGB8, 3);
}

void JPEG_EngineIntoTexture2D(benchmark::State& state)
{
    IntoTexture(state, JpegFile());
}

void JPEG_TurboJpeg(benchmark::State& state)
{
    const std::vector<uint8_t>& file = JpegFile();
    std::vector<uint8_t> out((size_t)kSide * kSide * 3);
    // Unlike the libspng context, the handle can be used for any number of images, so it is made
    // once outside the loop.
    tjhandle handle = tjInitDecompress();
    for (auto _ : state)
    {
        // The pitch is kSide * 3 = 3072 bytes, rows without padding. TJFLAG_BOTTOMUP makes the
        // decoder itself write the last picture row first, so no separate flip is timed.
        if (tjDecompress2(handle, file.data(), (unsigned long)file.size(), out.data(), kSide, kSide * 3,
                          kSide, TJPF_RGB, TJFLAG_BOTTOMUP) != 0)
        {
            state.SkipWithError("tjDecompress2 failed");
            break;
        }
        benchmark::ClobberMemory();
    }
    tjDestroy(handle);
    state.SetBytesProcessed((int64_t)state.iterations() * kSide * kSide * 3);
}

// The OpenGL ES device on the software driver, made current for the upload rows.
struct UploadBench
{
    std::unique_ptr<GfxDeviceGLES> device;

    UploadBench()
    {
        // The last argument 0 keeps a value that the user has already set. Both variables have to
        // be set before Init creates the context, because the driver reads them from the
        // environment.
        setenv("GALLIUM_DRIVER", "llvmpipe", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        StartEngine();
        device = std::make_unique<GfxDeviceGLES>();
        // A failed Init leaves `device` null, and the upload rows take that as the sign to skip
        // themselves.
        if (!device->Init(kContextLevelES30))
            device.reset();
        else
            SetGfxDevice(device.get());
    }
    ~UploadBench()
    {
        // The global pointer is cleared first, so it never refers to a freed device.
        SetGfxDevice(nullptr);
        device.reset();
    }
};

UploadBench& Uploads()
{
    // Built on the first call, so a run limited to the decode rows creates no context. The
    // destructor runs at process exit.
    static UploadBench s_Bench;
    return s_Bench;
}

std::vector<uint8_t> Rgba32Pixels()
{
    std::vector<uint8_t> rgb = MakePicture();
    std::vector<uint8_t> rgba((size_t)kSide * kSide * 4);
    for (size_t i = 0; i < (size_t)kSide * kSide; ++i)
    {
        // Pixel 1 moves from bytes 3 to 5 of the RGB data to bytes 4 to 6 here, and byte 7 gets
        // the opaque alpha.
        std::memcpy(&rgba[i * 4], &rgb[i * 3], 3);
        rgba[i * 4 + 3] = 255;
    }
    return rgba;
}

void Upload_EngineTexture2D(benchmark::State& state)
{
    UploadBench& bench = Uploads();
    if (bench.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    Texture2D* texture = CreateObjectOfClass<Texture2D>();
    texture->Reset();
    // The memcpy below overwrites the whole level, so the texture asks for no initial fill.
    texture->InitTexture(kSide, kSide, kTexFormatRGBA32, kTextureCreateNoFill);
    ImageView view;
    texture->GetWritableImageView(0, 0, &view);
    const std::vector<uint8_t> pixels = Rgba32Pixels();
    // Copies 1024 * 1024 * 4 = 4,194,304 bytes in one go, which relies on the view's rows
    // following each other without padding, 4096 bytes apart.
    std::memcpy(const_cast<void*>(static_cast<const void*>(view.data)), pixels.data(), pixels.size());
    FunctionTableGLES& gl = bench.device->Api();
    for (auto _ : state)
    {
        texture->UploadTexture(false);
        // GL may return before the work is done; waiting here puts the upload itself inside the
        // iteration.
        gl.glFinish();
    }
    // Checked once after the loop, since an upload that never reached the device would otherwise
    // show up as a very fast time.
    const TextureRecordGLES* record = bench.device->FindTextureRecord(texture->GetTextureID());
    if (record == nullptr || record->width != kSide || record->height != kSide)
        state.SkipWithError("the texture did not reach the device");
    state.SetBytesProcessed((int64_t)state.iterations() * kSide * kSide * 4);
    DestroyObject(texture);
}

void Upload_DirectGLES(benchmark::State& state)
{
    UploadBench& bench = Uploads();
    if (bench.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    const std::vector<uint8_t> pixels = Rgba32Pixels();
    FunctionTableGLES& gl = bench.device->Api();
    GLuint name = 0;
    gl.glGenTextures(1, &name);
    for (auto _ : state)
    {
        gl.glBindTexture(GL_TEXTURE_2D, name);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                        pixels.data());
        // The default minifying filter expects mipmaps, and a texture with just level 0 would be
        // incomplete under it.
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glFinish();
    }
    gl.glDeleteTextures(1, &name);
    state.SetBytesProcessed((int64_t)state.iterations() * kSide * kSide * 4);
}
} // namespace

BENCHMARK(PNG_EngineIntoTexture2D)->Unit(benchmark::kMillisecond);
BENCHMARK(PNG_LibpngARGB)->Unit(benchmark::kMillisecond);
BENCHMARK(PNG_LibpngRGB)->Unit(benchmark::kMillisecond);
BENCHMARK(PNG_SpngRGBA8)->Unit(benchmark::kMillisecond);
BENCHMARK(PNG_SpngRGB8)->Unit(benchmark::kMillisecond);
BENCHMARK(JPEG_EngineIntoTexture2D)->Unit(benchmark::kMillisecond);
BENCHMARK(JPEG_TurboJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(Upload_EngineTexture2D)->Unit(benchmark::kMillisecond);
BENCHMARK(Upload_DirectGLES)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
