/*
 * Takes a snapshot in one synchronous pass: saveSnapshot reads the pixels, EncodePng turns them
 * into PNG bytes in memory, and saveToAlbum writes those bytes under a free file name. A step that
 * fails answers with false or an empty vector, which stops the later steps and ends as the failure
 * text in the log. The shared object keeps only the path of the last file written.
 */
#include "game/services/CameraRoll.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/gfx/GfxDevice.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Logging.h"
#include "platform/appkit/UIKit.h"

namespace game
{
namespace
{
void Log(const char* text)
{
    TorvoEngine::Debug::Log(rt::StringNew(text));
}

// libpng calls this with each piece of output it produces; the io pointer is the vector that
// EncodePng registered with png_set_write_fn.
void WriteToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
} // namespace

CameraRoll& CameraRoll::Shared()
{
    static CameraRoll plugin;
    return plugin;
}

std::vector<uint8_t> CameraRoll::EncodePng(const uint8_t* rgba, int32_t width, int32_t height, bool flipRows)
{
    std::vector<uint8_t> out;
    if (rgba == nullptr || width <= 0 || height <= 0)
        return out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return out;
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this setjmp, which then answers non-zero. The
    // branch frees both structures and returns a new empty vector, so a half-written image never
    // reaches the caller.
    if (info == nullptr || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return std::vector<uint8_t>();
    }
    png_set_write_fn(png, &out, &WriteToVector, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The rows are RGBA: libpng drops the fourth byte of every pixel as it writes them.
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    // Rows are tightly packed at four bytes a pixel: a width of 640 gives 2560 bytes. The cast
    // comes first so that the product is computed in size_t.
    const size_t stride = static_cast<size_t>(width) * 4;
    for (int32_t y = 0; y < height; ++y)
    {
        // With flipRows and a height of 3, output rows 0, 1, 2 come from source rows 2, 1, 0.
        const int32_t source = flipRows ? height - 1 - y : y;
        png_write_row(png, rgba + static_cast<size_t>(source) * stride);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string CameraRoll::AlbumFolder()
{
    // A variable that is set but empty counts as unset.
    if (const char* folder = std::getenv("TORVO_PHOTO_ALBUM"); folder != nullptr && folder[0] != '\0')
        return folder;
    rt::String* data = TorvoEngine::Application::get_persistentDataPath();
    return (std::filesystem::path(data == nullptr ? std::string(".") : rt::StringToUtf8(data)) / "PhotoAlbum")
        .string();
}

bool CameraRoll::saveToAlbum(const std::vector<uint8_t>& png)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path folder = AlbumFolder();
    fs::create_directories(folder, error);
    // The first free number wins, so a gap is filled: with 00001 and 00003 present, the next file
    // is 00002. After 99999 the search gives up with false.
    for (int n = 1; n < 100000; ++n)
    {
        char name[32];
        std::snprintf(name, sizeof name, "snapshot-%05d.png", n);
        const fs::path path = folder / name;
        if (fs::exists(path, error))
            continue;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        // A folder that could not be created also ends here, because the stream never opened and
        // the write leaves it in a failed state.
        if (!out)
            return false;
        m_lastPath = path.string();
        return true;
    }
    return false;
}

void CameraRoll::saveSnapshot()
{
    ak::Window* window = ak::Application::Shared().KeyWindow();
    const std::shared_ptr<ak::Screen> screen = ak::Screen::Main();
    // The scale is cut to a whole number: 2.5 becomes 2, and 0.5 becomes 0, which the next test
    // raises to 1.
    int32_t scale = screen != nullptr && screen->scale > 0.0 ? static_cast<int32_t>(screen->scale) : 1;
    if (scale <= 0)
        scale = 1;
    bool saved = false;
    if (window != nullptr && !window->Subviews().empty() && IsGfxDevice())
    {
        const ak::Rect bounds = window->Subviews().front()->Bounds();
        // The view's width is cut to a whole number before scaling: 320.5 at scale 2 gives 640
        // pixels, not 641.
        const int32_t width = scale * static_cast<int32_t>(bounds.size.width);
        const int32_t height = scale * static_cast<int32_t>(bounds.size.height);
        if (width > 0 && height > 0)
        {
            std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
            // The device reads the frame bottom row first; the image wants the top row first.
            if (GetGfxDevice().CaptureScreenshot(0, 0, width, height, pixels.data()))
            {
                const std::vector<uint8_t> png = EncodePng(pixels.data(), width, height, true);
                saved = !png.empty() && saveToAlbum(png);
            }
        }
    }
    Log(saved ? kSavedText : kFailedText);
}
} // namespace game

extern "C" void CameraRollSaveSnapshot(const char*)
{
    game::CameraRoll::Shared().saveSnapshot();
}
