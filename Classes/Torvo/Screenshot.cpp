/*
 * Holds one screenshot request until a frame is captured, reads the frame back from OpenGL ES and
 * passes the pixels to the writer. RequestScreenshot fills a mutex-guarded slot and
 * CaptureScreenshotNow empties it. A plain capture moves the read pixels into the job; a
 * super-sized one goes through n x n tiles and interleaves them into a larger picture.
 * CaptureScreenshotNow needs a current GL context with the frame's buffer bound for reading.
 */
#include "Classes/Torvo/Screenshot.h"

#include <GLES3/gl3.h>

#include <cstdio>
#include <mutex>
#include <vector>

#include "Classes/Torvo/DisplaySurfaceGLES.h"
#include "Classes/Torvo/ScreenshotWriter.h"
#include "engine/core/utilities/Logging.h"
#include "engine/textures/screen/ScreenManager.h"

#include <algorithm>

namespace
{
struct ScreenshotState
{
    std::mutex mutex;
    bool pending = false;
    std::string path;
    int superSize = 1;
};

ScreenshotState& State()
{
    static ScreenshotState s;
    return s;
}

// The bound read framebuffer's (0, 0, w, h), rows top first.
bool ReadTopFirst(int32_t w, int32_t h, std::vector<uint8_t>& out)
{
    std::vector<uint8_t> bottomFirst((size_t)w * (size_t)h * 4);
    // Drops errors left by earlier calls, so that the check after glReadPixels speaks for the read
    // alone.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    // The buffer has no room for row padding: at w = 5 a row is 20 bytes, which an alignment of 8
    // would stretch to 24.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomFirst.data());
    if (glGetError() != GL_NO_ERROR)
        return false;
    const size_t row = (size_t)w * 4;
    out.resize(bottomFirst.size());
    for (int32_t y = 0; y < h; ++y)
        std::copy_n(bottomFirst.data() + (size_t)(h - 1 - y) * row, row, out.data() + (size_t)y * row);
    return true;
}

ScreenshotTileRenderer g_TileRenderer;

} // namespace

// A second request before the capture replaces the first.
void RequestScreenshot(const std::string& path, int superSize)
{
    ScreenshotState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.pending = true;
    s.path = path;
    s.superSize = superSize < 1 ? 1 : superSize;
}

bool IsScreenshotPending()
{
    ScreenshotState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.pending;
}

void SetScreenshotTileRenderer(const ScreenshotTileRenderer& renderer)
{
    g_TileRenderer = renderer;
}

void InterleaveScreenshotTile(const uint8_t* tile, int width, int height, int column, int row, int n,
                              uint8_t* result)
{
    // At width 100 and n = 2 a result row is 800 bytes; pixel (3, 5) of tile column 1, row 0 lands
    // at (7, 10), byte 10 * 800 + 7 * 4 = 8028.
    const size_t resultRow = (size_t)width * (size_t)n * 4;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* from = tile + ((size_t)y * (size_t)width + (size_t)x) * 4;
            uint8_t* to = result + (size_t)(y * n + row) * resultRow + (size_t)(x * n + column) * 4;
            std::copy_n(from, 4, to);
        }
}

void CaptureScreenshotNow(const std::function<void()>& bindForRead)
{
    ScreenshotState& s = State();
    ScreenshotJob job;
    int n = 1;
    {
        // The request is taken and cleared under the lock, which is let go before the slow
        // read-back; a request made meanwhile waits for the next capture.
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.pending)
            return;
        s.pending = false;
        job.path = s.path;
        n = s.superSize;
    }
    // The screen's size from the screen manager (the rendering size the bound framebuffer holds).
    int32_t w = 0, h = 0;
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        w = screen->GetWidth();
        h = screen->GetHeight();
    }
    std::vector<uint8_t> tile;
    // For n >= 2 this first read also fills the tile that is used n x n times when no renderTile
    // is set.
    bool ok = w > 0 && h > 0 && ReadTopFirst(w, h, tile);
    if (ok && n >= 2)
    {
        job.width = w * n;
        job.height = h * n;
        job.rgba.assign((size_t)job.width * (size_t)job.height * 4, 0);
        if (g_TileRenderer.begin != nullptr)
            g_TileRenderer.begin(n);
        for (int r = 0; r < n && ok; ++r)
            for (int c = 0; c < n && ok; ++c)
            {
                if (g_TileRenderer.renderTile != nullptr)
                {
                    g_TileRenderer.renderTile(c, r, n);
                    if (bindForRead)
                        bindForRead();
                    ok = ReadTopFirst(w, h, tile);
                }
                if (ok)
                    InterleaveScreenshotTile(tile.data(), w, h, c, r, n, job.rgba.data());
            }
        // Restored on every path, a failed read-back included.
        if (g_TileRenderer.end != nullptr)
            g_TileRenderer.end();
    }
    else if (ok)
    {
        job.width = w;
        job.height = h;
        job.rgba = std::move(tile);
    }
    if (!ok)
    {
        // pending is already false, so a failed capture is not tried again.
        TORVO_ERROR("Failed to capture screen shot");
        return;
    }
    // A capture waits for the previous write, so that one file is written at a time.
    StoreScreenshotAsync(std::move(job));
}
