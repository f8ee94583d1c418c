// torvo_imagediff EXPECTED.png ACTUAL.png [DIFFERENCE.png] [--max N] [--mean X]: prints the per-channel
// maximum and mean difference; exits 0 within the tolerances (default 0 and 0), 1 outside them, 2 on bad
// input.
#include "tools/imagediff/ImageDiff.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Reads two PNG files, compares them and turns the result into printed figures and an exit code.
// Paths fill the expected, actual and difference slots in the order they appear, with options
// allowed between them. A single Difference from Compare supplies the size check, the figures, the
// optional picture and the tolerance test.
int main(int argc, char** argv)
{
    std::string paths[3];
    int32_t count = 0;
    int32_t maxTolerance = 0;
    double meanTolerance = 0.0;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--max") == 0 && i + 1 < argc)
            maxTolerance = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--mean") == 0 && i + 1 < argc)
            meanTolerance = std::atof(argv[++i]);
        else if (count < 3)
            paths[count++] = argv[i];
        else
            count = 4;
    }
    // A fourth path sets count to 4, which no later argument lowers, so too many paths end here as
    // too few do.
    if (count < 2 || count > 3)
    {
        std::fprintf(
            stderr, "usage: torvo_imagediff EXPECTED.png ACTUAL.png [DIFFERENCE.png] [--max N] [--mean X]\n");
        return 2;
    }
    imagediff::Image expected, actual;
    std::string error;
    if (!imagediff::ReadPng(paths[0], expected, &error) || !imagediff::ReadPng(paths[1], actual, &error))
    {
        std::fprintf(stderr, "torvo_imagediff: %s\n", error.c_str());
        return 2;
    }
    const imagediff::Difference d = imagediff::Compare(expected, actual);
    if (!d.sameSize)
    {
        std::printf("sizes differ: %dx%d and %dx%d\n", expected.width, expected.height, actual.width,
                    actual.height);
        return 1;
    }
    std::printf("max %d mean %.4f\n", d.maxDifference, d.meanDifference);
    // The picture is written before the tolerances are tested, so it exists for a passing
    // comparison too. Pictures of different sizes have returned by now and leave none.
    if (count == 3 && !imagediff::WritePng(paths[2], d.image, &error))
    {
        std::fprintf(stderr, "torvo_imagediff: %s\n", error.c_str());
        return 2;
    }
    return imagediff::WithinTolerance(d, maxTolerance, meanTolerance) ? 0 : 1;
}
