/*
 * Turns a captured RGBA frame into a PNG file through libpng, either on the calling thread or on a
 * background one. A store moves its job into a fresh thread, which clears the writing flag under
 * the mutex when the file is done. The next store and the final wait both sleep on that flag, take
 * over the old thread handle and join it outside the lock. The PNG code itself touches none of
 * that shared state.
 */
#include "Classes/Torvo/ScreenshotWriter.h"

#include <png.h>

#include <algorithm>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <mutex>
#include <thread>

#include "engine/core/utilities/Logging.h"

namespace
{
struct WriterState
{
    std::mutex mutex;
    std::condition_variable ended;
    bool writing = false; // a writer holds a job
    std::thread writer;   // the last writer; it owns its job
};

WriterState& State()
{
    // Allocated and not freed, so a writer still running during process exit does not meet a
    // destroyed mutex, and no joinable std::thread is destroyed, which would terminate the
    // process.
    static WriterState* s = new WriterState;
    return *s;
}

void WriteJob(ScreenshotJob job)
{
    if (!WriteScreenshotPng(job))
        TORVO_ERROR("Failed to store screen shot");
    WriterState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.writing = false;
    s.ended.notify_all();
}
} // namespace

bool WriteScreenshotPng(const ScreenshotJob& job)
{
    // A 2 by 3 frame must bring exactly 2 * 3 * 4 = 24 bytes; the row loop below relies on this
    // and does no further bounds checks.
    if (job.width <= 0 || job.height <= 0 || job.rgba.size() != (size_t)job.width * (size_t)job.height * 4)
        return false;
    FILE* file = std::fopen(job.path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = png != nullptr && info != nullptr;
    // Made before the error jump point: a jump out of the writer must not skip a destructor.
    std::vector<png_byte> rgb((size_t)job.width * 3);
    if (ok && setjmp(png_jmpbuf(png)) == 0)
    {
        png_init_io(png, file);
        // Written as RGB: the alpha of the displayed frame carries nothing.
        png_set_IHDR(png, info, (png_uint_32)job.width, (png_uint_32)job.height, 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int32_t y = 0; y < job.height; ++y)
        {
            const uint8_t* from = job.rgba.data() + (size_t)y * (size_t)job.width * 4;
            for (int32_t x = 0; x < job.width; ++x)
                std::copy_n(from + (size_t)x * 4, 3, rgb.data() + (size_t)x * 3);
            png_write_row(png, rgb.data());
        }
        png_write_end(png, nullptr);
    }
    else
        ok = false;
    png_destroy_write_struct(&png, &info);
    // The close runs first so that the file is closed after an error too, and a failed last flush
    // counts as a failed write.
    return std::fclose(file) == 0 && ok;
}

void StoreScreenshotAsync(ScreenshotJob job)
{
    WriterState& s = State();
    std::thread finished;
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        s.ended.wait(lock, [&s] { return !s.writing; });
        // Moving the old handle out leaves s.writer empty; assigning a new thread over a joinable
        // one would terminate the process.
        finished = std::move(s.writer);
        s.writing = true;
        s.writer = std::thread(&WriteJob, std::move(job));
    }
    if (finished.joinable())
        finished.join();
}

void WaitForScreenshotWriter()
{
    WriterState& s = State();
    std::thread writer;
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        s.ended.wait(lock, [&s] { return !s.writing; });
        writer = std::move(s.writer);
    }
    if (writer.joinable())
        writer.join();
}
