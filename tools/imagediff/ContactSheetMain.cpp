// torvo_contact_sheet OUT.png COLUMNS TILE_WIDTH IN.png...: the pictures in a grid of COLUMNS a row, each
// scaled to TILE_WIDTH pixels wide (the README's contact sheet of the window test's stored frames).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/imagediff/ContactSheet.h"

int main(int argc, char** argv)
{
    if (argc < 5)
    {
        std::fprintf(stderr, "usage: torvo_contact_sheet OUT.png COLUMNS TILE_WIDTH IN.png...\n");
        return 2;
    }
    const int32_t columns = std::atoi(argv[2]), tileWidth = std::atoi(argv[3]);
    std::vector<imagediff::Image> pictures;
    for (int i = 4; i < argc; ++i)
    {
        imagediff::Image picture;
        std::string error;
        if (!imagediff::ReadPng(argv[i], picture, &error))
        {
            std::fprintf(stderr, "torvo_contact_sheet: %s: %s\n", argv[i], error.c_str());
            return 1;
        }
        pictures.push_back(std::move(picture));
    }
    imagediff::Image sheet;
    std::string error;
    if (!imagediff::MakeContactSheet(pictures, columns, tileWidth, 8, sheet, &error) ||
        !imagediff::WritePng(argv[1], sheet, &error))
    {
        std::fprintf(stderr, "torvo_contact_sheet: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::printf("%s: %d pictures in %d x %d pixels\n", argv[1], int(pictures.size()), sheet.width, sheet.height);
    return 0;
}
