/*
 * Turns an SVG file into straight-alpha RGBA pixels at a requested size, going to a folder of
 * earlier results before drawing. RasteriseSvg checks the size and the file, reads the whole
 * source into memory and derives a cache path from those bytes. A matching cache file ends the
 * work there; otherwise librsvg draws through cairo, the pixels are converted, and the result is
 * stored for the next call. Cache trouble never fails a call: an unusable entry leads to drawing,
 * and a failed store goes unreported.
 */
#include "tools/atlasmaker/SvgSource.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace atlasmaker
{
namespace
{
// Bumped when the way pictures are drawn changes, so that older cached pictures are not taken.
constexpr char kCacheMagic[8] = {'T', 'S', 'V', 'G', 'R', 'A', 'S', '1'};

uint64_t Fnv1a(const std::string& bytes, uint64_t h = 1469598103934665603ull)
{
    for (unsigned char c : bytes)
    {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string CachePath(const std::string& folder, const std::string& svg, int32_t width, int32_t height)
{
    // The hash of the SVG bytes seeds the hash of the size and librsvg version, so a change in any
    // of them leads to another file name. The separators matter: without the x, sizes 1 by 23 and
    // 12 by 3 would both read 123.
    const uint64_t key = Fnv1a(std::to_string(width) + "x" + std::to_string(height) + "|" +
                                   std::to_string(LIBRSVG_MAJOR_VERSION * 10000 +
                                                  LIBRSVG_MINOR_VERSION * 100 + LIBRSVG_MICRO_VERSION),
                               Fnv1a(svg));
    // Sixteen hex digits, the five characters of the suffix and the terminator take 22 of the 32
    // bytes.
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.rgba", static_cast<unsigned long long>(key));
    return folder + "/" + name;
}

// Accepts a file only if its magic, its size and its exact length all fit. A 16 x 16 picture is 16
// header bytes plus 1024 pixel bytes; cut to 20 bytes it passes the header check but yields 4
// pixel bytes and is refused. By then out has already been resized and partly filled, so after
// false its contents mean nothing.
bool ReadCached(const std::string& path, int32_t width, int32_t height, imagediff::Image& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    char magic[8];
    int32_t size[2] = {};
    in.read(magic, sizeof magic);
    in.read(reinterpret_cast<char*>(size), sizeof size);
    if (!in || std::memcmp(magic, kCacheMagic, sizeof magic) != 0 || size[0] != width || size[1] != height)
        return false;
    out.width = width;
    out.height = height;
    out.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    in.read(reinterpret_cast<char*>(out.rgba.data()), static_cast<std::streamsize>(out.rgba.size()));
    // A picture cut short (a writer that stopped) is drawn again.
    return static_cast<size_t>(in.gcount()) == out.rgba.size() && in.peek() == EOF;
}

void WriteCached(const std::string& folder, const std::string& path, const imagediff::Image& image)
{
    ::mkdir(folder.c_str(), 0755);
    // Written beside its place and renamed into it, so that builds running at once never read half a
    // picture.
    const std::string partial = path + "." + std::to_string(::getpid()) + ".part";
    {
        // The inner block closes the stream, and so flushes it, before the rename below gives the
        // file its final name.
        std::ofstream out(partial, std::ios::binary);
        const int32_t size[2] = {image.width, image.height};
        out.write(kCacheMagic, sizeof kCacheMagic);
        out.write(reinterpret_cast<const char*>(size), sizeof size);
        out.write(reinterpret_cast<const char*>(image.rgba.data()),
                  static_cast<std::streamsize>(image.rgba.size()));
        if (!out)
        {
            out.close();
            std::remove(partial.c_str());
            return;
        }
    }
    if (std::rename(partial.c_str(), path.c_str()) != 0)
        std::remove(partial.c_str());
}

bool Draw(const std::string& file, const std::string& svg, int32_t width, int32_t height,
          imagediff::Image& out, std::string* error)
{
    auto fail = [&](const std::string& why)
    {
        if (error)
            *error = file + ": " + why;
        return false;
    };
    // GLib expects an error pointer to be null before a call that may set it. It is still null
    // when rendering reuses it, because a load that set it has returned by then.
    GError* problem = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &problem);
    if (handle == nullptr)
    {
        const std::string why = problem ? problem->message : "unknown reason";
        if (problem)
            g_error_free(problem);
        return fail("no SVG that draws (" + why + ")");
    }
    // Cairo reports a failed creation through the surface's status rather than a null pointer,
    // which is why the status is tested after drawing.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport = {0, 0, static_cast<double>(width), static_cast<double>(height)};
    const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &problem);
    // The message is copied because freeing the error frees its text too.
    std::string why;
    if (!drawn)
        why = problem ? problem->message : "unknown reason";
    if (problem)
        g_error_free(problem);
    cairo_destroy(cr);
    g_object_unref(handle);
    if (!drawn || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(surface);
        return fail("no SVG that draws (" + (why.empty() ? std::string("drawing failed") : why) + ")");
    }
    // Cairo requires a flush before its pixel memory is read directly.
    cairo_surface_flush(surface);
    // Cairo's pixels are premultiplied 0xAARRGGBB words; the atlas holds straight RGBA bytes.
    out.width = width;
    out.height = height;
    out.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Rows are stepped by cairo's own stride in bytes, not by an assumed width times 4.
    const int stride = cairo_image_surface_get_stride(surface);
    for (int32_t y = 0; y < height; ++y)
    {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int32_t x = 0; x < width; ++x)
        {
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            uint8_t* o = &out.rgba[(static_cast<size_t>(y) * width + x) * 4];
            // Clear pixels keep the zeros from assign, and the division by alpha below never sees
            // zero.
            if (a == 0)
                continue;
            const uint32_t c[3] = {(p >> 16) & 255, (p >> 8) & 255, p & 255};
            // Undoes the premultiplication, rounding to nearest by adding half of alpha: a stored
            // 64 at alpha 128 gives (16320 + 64) / 128 = 128. The cap keeps the result within a
            // byte.
            for (int k = 0; k < 3; ++k)
                o[k] = static_cast<uint8_t>(std::min<uint32_t>(255, (c[k] * 255 + a / 2) / a));
            o[3] = static_cast<uint8_t>(a);
        }
    }
    cairo_surface_destroy(surface);
    return true;
}
} // namespace

bool RasteriseSvg(const std::string& file, int32_t width, int32_t height, const std::string& cacheFolder,
                  imagediff::Image& out, std::string* error, RasterStats* stats)
{
    auto fail = [&](const std::string& why)
    {
        if (error)
            *error = file + ": " + why;
        return false;
    };
    // The upper bound also limits the pixel buffer to 4096 x 4096 x 4 bytes, 64 MiB.
    if (width < 1 || height < 1 || width > 4096 || height > 4096)
        return fail("a picture must be 1 to 4096 pixels a side");
    struct stat st;
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return fail("no such file");
    // Tested before reading, so an oversized file is not loaded just to be refused.
    if (static_cast<uint64_t>(st.st_size) > kMaxSvgBytes)
        return fail("the file has " + std::to_string(st.st_size) + " bytes, more than the " +
                    std::to_string(kMaxSvgBytes) + " a drawn sprite may have");
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (!in)
        return fail("cannot read the file");
    const std::string svg = bytes.str();
    // The file may have grown between the stat and the read, so the bytes actually held are
    // measured again.
    if (svg.size() > kMaxSvgBytes)
        return fail("the file is larger than the " + std::to_string(kMaxSvgBytes) +
                    " bytes a drawn sprite may have");
    // An empty path stands for no cache in the steps below.
    const std::string cached =
        cacheFolder.empty() ? std::string() : CachePath(cacheFolder, svg, width, height);
    if (!cached.empty() && ReadCached(cached, width, height, out))
    {
        if (stats)
            ++stats->cached;
        return true;
    }
    // Draw sizes and clears out afresh, so leftovers of a refused cache file do not show. A failed
    // drawing is neither counted nor stored.
    if (!Draw(file, svg, width, height, out, error))
        return false;
    if (stats)
        ++stats->drawn;
    if (!cached.empty())
        WriteCached(cacheFolder, cached, out);
    return true;
}

std::string DefaultCacheFolder()
{
    // A variable set to an empty string counts as unset, here and for TMPDIR.
    if (const char* folder = std::getenv("TORVO_ART_CACHE"); folder != nullptr && *folder != '\0')
        return folder;
    const char* tmp = std::getenv("TMPDIR");
    // The user id in the name gives each user a separate folder under a shared temporary folder.
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/torvo-art-cache-" + std::to_string(::getuid());
}
} // namespace atlasmaker
