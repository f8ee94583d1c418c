// The screenshot writer under ThreadSanitizer: several threads hand over captures while another waits for
// the writer; every file is written whole, one write at a time, and the writer is joined at the end.
#include "Classes/Torvo/ScreenshotWriter.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// The size and first pixel of a stored PNG, or width 0 when it cannot be read.
struct Stored
{
    uint32_t width = 0, height = 0;
    uint8_t red = 0;
};

Stored ReadBack(const std::string& path)
{
    Stored out;
    png_image image{};
    // libpng's simplified read API refuses an image whose version isn't set, and the zeroed struct
    // gives it the null opaque pointer it expects.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return out;
    // Must come before the buffer is sized, since PNG_IMAGE_SIZE depends on the format. RGB puts
    // the first pixel's red in byte 0.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return out;
    // Filled only once the pixels have decoded too, so a file cut off after a good header still
    // reads as width 0.
    out.width = image.width;
    out.height = image.height;
    out.red = pixels[0];
    return out;
}

TEST(ScreenshotWriterStress, CapturesFromSeveralThreadsAreStoredWholeOneAfterAnother)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("torvo-shot-stress-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    constexpr int kThreads = 4;
    constexpr int kShots = 6;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [t, &dir]
            {
                for (int i = 0; i < kShots; ++i)
                {
                    ScreenshotJob job;
                    job.path =
                        (dir / ("shot-" + std::to_string(t) + "-" + std::to_string(i) + ".png")).string();
                    // Size and fill identify the shot: thread 2, shot 3 is 18 x 11 filled with 23.
                    // With i below 10, no two shots share a fill value.
                    job.width = 16 + t;
                    job.height = 8 + i;
                    job.rgba.assign((size_t)job.width * job.height * 4, (uint8_t)(t * 10 + i));
                    StoreScreenshotAsync(std::move(job));
                }
            });
    threads.emplace_back(
        []
        {
            for (int i = 0; i < kShots; ++i)
                WaitForScreenshotWriter();
        });
    for (auto& thread : threads)
        thread.join();
    // The waits in the extra thread may return before later shots are handed over. Only a wait
    // after the joins covers all 24, so the files can be read.
    WaitForScreenshotWriter();

    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kShots; ++i)
        {
            SCOPED_TRACE(testing::Message() << "thread " << t << " shot " << i);
            const Stored s =
                ReadBack((dir / ("shot-" + std::to_string(t) + "-" + std::to_string(i) + ".png")).string());
            EXPECT_EQ(s.width, (uint32_t)(16 + t));
            EXPECT_EQ(s.height, (uint32_t)(8 + i));
            EXPECT_EQ(s.red, (uint8_t)(t * 10 + i));
        }
    std::filesystem::remove_all(dir);
}

TEST(ScreenshotWriterStress, AnUnwritablePathIsReportedAndTheNextShotIsStillStored)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::string good = (dir / ("torvo-shot-after-" + std::to_string(::getpid()) + ".png")).string();
    ScreenshotJob bad;
    bad.path = "/nonexistent-dir/shot.png";
    bad.width = bad.height = 2;
    // 2 x 2 pixels of 4 bytes.
    bad.rgba.assign(16, 1);
    // The direct call returns the failure, which the asynchronous one below doesn't show here.
    EXPECT_FALSE(WriteScreenshotPng(bad));
    StoreScreenshotAsync(bad);
    ScreenshotJob next = bad;
    next.path = good;
    StoreScreenshotAsync(next);
    WaitForScreenshotWriter();
    // Width 2 rather than 0 shows that the failed job didn't stop the one queued after it.
    EXPECT_EQ(ReadBack(good).width, 2u);
    std::filesystem::remove(good);
}
} // namespace
