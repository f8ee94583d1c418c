// torvo_frame_probe FRAME.png PROBE...: checks single pixels of a frame against colours worked out from
// the scene. A probe "x,y=r,g,b" passes when each channel of pixel (x, y) (from the top left) is within 2
// of the given one; "x,y!=r,g,b" when some channel differs from it by more than 2 (something other than
// that colour, the background, is drawn there). Prints each failing probe and exits 1 when any fails, 2
// on bad arguments or an unreadable frame.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/imagediff/ImageDiff.h"

namespace
{
constexpr int kTolerance = 2;

struct Probe
{
    int x = 0, y = 0;
    bool equal = true;
    int rgb[3] = {};
};

bool Parse(const char* text, Probe& p)
{
    char op[3] = {};
    if (std::sscanf(text, "%d,%d%2[!=]%d,%d,%d", &p.x, &p.y, op, &p.rgb[0], &p.rgb[1], &p.rgb[2]) != 6)
        return false;
    const std::string o = op;
    if (o != "=" && o != "!=")
        return false;
    p.equal = o == "=";
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: torvo_frame_probe FRAME.png x,y=r,g,b|x,y!=r,g,b...\n");
        return 2;
    }
    imagediff::Image image;
    std::string error;
    if (!imagediff::ReadPng(argv[1], image, &error))
    {
        std::printf("%s: %s\n", argv[1], error.c_str());
        return 2;
    }
    int failed = 0;
    for (int i = 2; i < argc; ++i)
    {
        Probe p;
        if (!Parse(argv[i], p) || p.x < 0 || p.y < 0 || p.x >= image.width || p.y >= image.height)
        {
            std::fprintf(stderr, "torvo_frame_probe: bad probe \"%s\"\n", argv[i]);
            return 2;
        }
        const unsigned char* px = &image.rgba[(static_cast<size_t>(p.y) * image.width + p.x) * 4];
        bool near = true;
        for (int c = 0; c < 3; ++c)
            near = near && std::abs(px[c] - p.rgb[c]) <= kTolerance;
        if (near != p.equal)
        {
            std::printf("%s: probe %s failed: the pixel is %d,%d,%d\n", argv[1], argv[i], px[0], px[1], px[2]);
            ++failed;
        }
    }
    std::printf("%s: %d of %d probes hold\n", argv[1], argc - 2 - failed, argc - 2);
    return failed == 0 ? 0 : 1;
}
