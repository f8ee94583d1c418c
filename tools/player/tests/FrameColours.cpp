// torvo_frame_colours MIN FRAME.png...: prints each frame's count of distinct colours ("FRAME: N colours")
// and exits 1 when a frame cannot be read or has fewer than MIN, so a blank or single-colour frame fails a
// rendering check even where its stored image was blank too.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

#include "tools/imagediff/ImageDiff.h"

int main(int argc, char** argv)
{
    if (argc < 3 || std::atoi(argv[1]) < 1)
    {
        std::fprintf(stderr, "usage: torvo_frame_colours MIN FRAME.png...\n");
        return 2;
    }
    const size_t minimum = static_cast<size_t>(std::atoi(argv[1]));
    int status = 0;
    for (int i = 2; i < argc; ++i)
    {
        imagediff::Image image;
        std::string error;
        if (!imagediff::ReadPng(argv[i], image, &error))
        {
            std::printf("%s: %s\n", argv[i], error.c_str());
            status = 1;
            continue;
        }
        std::unordered_set<uint32_t> colours;
        for (size_t p = 0; p + 3 < image.rgba.size(); p += 4)
        {
            uint32_t colour = 0;
            std::memcpy(&colour, &image.rgba[p], 4);
            colours.insert(colour);
        }
        std::printf("%s: %zu colours%s\n", argv[i], colours.size(),
                    colours.size() < minimum ? " (too few: a blank frame)" : "");
        if (colours.size() < minimum)
            status = 1;
    }
    return status;
}
