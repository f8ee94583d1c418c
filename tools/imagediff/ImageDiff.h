#pragma once
// PNG images in and out (8-bit RGBA, rows top first) and their comparison: the per-channel maximum and mean
// absolute difference, and a difference image that shows where they differ.
#include <cstdint>
#include <string>
#include <vector>

namespace imagediff
{
struct Image
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba; // width * height * 4, rows top first
};

// False (with the reason in `error`) when the file cannot be read or is not a PNG; any PNG colour type
// is expanded to RGBA8.
bool ReadPng(const std::string& path, Image& image, std::string* error = nullptr);
// `fast` trades the file's size for the writing's speed (some 2 to 3 times the bytes, the same pixels): for
// files that are read once and removed, such as every frame of a run.
bool WritePng(const std::string& path, const Image& image, std::string* error = nullptr, bool fast = false);
// The same PNG in memory: false (with the reason in `error`) when the image has no pixels or does not encode.
bool EncodePng(const Image& image, std::vector<uint8_t>& bytes, std::string* error = nullptr);

struct Difference
{
    bool sameSize = false;
    // Over the four channels: the largest absolute difference, and the mean over every channel value.
    int32_t maxDifference = 0;
    double meanDifference = 0.0;
    // Per pixel the largest channel difference, scaled up so that small differences show; opaque.
    Image image;
};
Difference Compare(const Image& expected, const Image& actual);

// Whether the difference is within the tolerances (in 0..255 units).
inline bool WithinTolerance(const Difference& d, int32_t maxTolerance, double meanTolerance)
{
    return d.sameSize && d.maxDifference <= maxTolerance && d.meanDifference <= meanTolerance;
}
} // namespace imagediff
