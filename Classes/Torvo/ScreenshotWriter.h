#pragma once
// The screenshot writer: one thread at a time stores a captured frame as a PNG file. A new store waits
// for the previous write, so files are written one after another and every job has one owner.
#include <cstdint>
#include <string>
#include <vector>

struct ScreenshotJob
{
    std::string path;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba; // rows top first
};

// Hands the job to a new writer thread once the previous write has ended; safe from any thread.
// A file that cannot be written logs "Failed to store screen shot".
void StoreScreenshotAsync(ScreenshotJob job);
// Waits until the writer has stored every job handed to it.
void WaitForScreenshotWriter();
// Writes the job at once on the calling thread; false when the file could not be written.
bool WriteScreenshotPng(const ScreenshotJob& job);
