// torvo_atlasmaker DESCRIPTION OUTPUT_FOLDER NAME: generates the described sprites, packs them into
// NAME.png and writes NAME_sprites.txt and NAME_uvs.txt (the two atlas tables). Drawings are found
// beside the description and their pictures kept in the art cache (atlasmaker::DefaultCacheFolder).
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/atlasmaker/AtlasMaker.h"

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s DESCRIPTION OUTPUT_FOLDER NAME\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<atlasmaker::SpriteSpec> sprites;
    atlasmaker::Atlas atlas;
    std::string error;
    const std::string description = argv[1];
    const size_t slash = description.rfind('/');
    atlasmaker::BuildOptions options;
    options.folder = slash == std::string::npos ? std::string(".") : description.substr(0, slash);
    options.cacheFolder = atlasmaker::DefaultCacheFolder();
    if (!atlasmaker::ParseDescription(text.str(), sprites, &error) ||
        !atlasmaker::Build(sprites, atlas, &error, options) ||
        !atlasmaker::WriteFiles(atlas, argv[2], argv[3], &error))
    {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::printf("%zu sprites in a %d x %d atlas\n", sprites.size(), atlas.image.width, atlas.image.height);
    return 0;
}
