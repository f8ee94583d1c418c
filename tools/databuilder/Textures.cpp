/*
 * Turns numbered sample lines into textures, lightmaps, sprites and atlases. The four stages share
 * the `textures` map: three add to it through AddTexture and refuse a name already there, while
 * WriteSprites only looks names up, so a texture or atlas must be written before the sprites cut
 * from it. The stages work alike: blank keys are skipped, an else-if chain of checks fills
 * `problem`, and the first problem is printed and ends the stage with 2. Atlas tables and resource
 * sprites are only collected here, for the caller to list.
 */
#include "tools/databuilder/Textures.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <sys/stat.h>

#include "engine/textures/Image.h"
#include "engine/textures/Sprite.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"
#include "tools/atlasmaker/AtlasMaker.h"
#include "tools/databuilder/BundleFiles.h"
#include "tools/databuilder/GeneratedPictures.h"
#include "tools/databuilder/SampleKeys.h"
#include "tools/databuilder/SampleObjectLines.h"

std::string AddTexture(const ObjectFileBuild& to, std::map<std::string, Texture2D*>& textures,
                       const std::string& name, const imagediff::Image& picture)
{
    Texture2D* texture = AddFileObject<Texture2D>(to);
    texture->SetName(name.c_str());
    // RGBA32 without mipmaps, as pictures drawn at their own size (sprites, atlases) are made; the
    // texture's rows start at the bottom.
    ImageView view;
    if (!texture->InitTexture(picture.width, picture.height, kTexFormatRGBA32, 0, 1, -1) ||
        !texture->GetWritableImageView(0, 0, &view))
        return "the picture makes no texture";
    // The rows are copied in reverse. For a picture 2 pixels wide and 3 high, y = 0 reads from
    // byte (3 - 1 - 0) * 2 * 4 = 16, the last row, and y = 2 from byte 0. The target steps by
    // view.rowBytes, which need not equal width * 4, so the copy goes row by row. The casts come
    // before the multiplications, which are then done in size_t and not in 32 bits.
    for (int32_t y = 0; y < picture.height; ++y)
        std::memcpy(ViewData(view) + (size_t)y * view.rowBytes,
                    &picture.rgba[(size_t)(picture.height - 1 - y) * picture.width * 4],
                    (size_t)picture.width * 4);
    texture->UpdateImageData();
    textures[name] = texture;
    return std::string();
}

int WriteTextures(const std::map<std::string, std::string>& sample, const ObjectFileBuild& to,
                  std::map<std::string, Texture2D*>& textures)
{
    // The drawn textures' rasterising, for the timing line below.
    atlasmaker::RasterStats drawings;
    double drawingSeconds = 0.0;
    for (int i = 1; i <= kTextureCount; ++i)
    {
        const std::string key = "texture." + std::to_string(i);
        const std::string text = Get(sample, key.c_str());
        if (text.empty())
            continue;
        const std::vector<std::string> f = SplitFields(text, '|');
        std::string problem;
        imagediff::Image picture;
        int32_t anisotropy = -1; // the texture's own default
        // "anisotropy N" with N from 0 to 16, and nothing after it.
        const auto readAnisotropy = [&anisotropy](const std::string& field)
        {
            std::istringstream words(field);
            std::string word, rest;
            // "anisotropy 4 x" leaves something for `rest` and is refused, as is "anisotropy 4.5",
            // where the integer read stops at 4 and ".5" remains. fail() is asked before `rest` is
            // read, because on a good line that read itself fails.
            words >> word >> anisotropy;
            return word == "anisotropy" && !words.fail() && !(words >> rest) && anisotropy >= 0 &&
                   anisotropy <= 16;
        };
        // f[1] is needed before the field count is checked below, so a line with too few fields
        // gets an empty pair here and not an access past the end.
        const auto [generator, size] =
            f.size() >= 2 ? SplitOption(f[1]) : std::pair<std::string, std::string>();
        float tiles[2] = {};
        // The order of the branches matters: the count check guards the indexing in the later
        // ones, and "sheet", "radial" and ".svg" are recognised before the last branch, which
        // takes any other text as a PNG file name.
        if (f.size() < 2 || f.size() > 3 || f[0].empty() || f[1].empty())
            problem = "expected \"name | file.png\", \"name | drawing.svg W H\", \"name | sheet X Y\" or "
                      "\"name | radial\", each optionally followed by \"| anisotropy N\"";
        else if (f.size() == 3 && !readAnisotropy(f[2]))
            problem = "expected \"anisotropy N\" (0 to 16), got \"" + f[2] + "\"";
        else if (textures.count(f[0]) != 0)
            problem = "a texture \"" + f[0] + "\" is listed twice";
        else if (generator == "sheet")
        {
            // The counts are read as floats, so the comparison with floor refuses fractions:
            // "sheet 4 2" passes, "sheet 2.5 2" does not.
            if (!ParseFloats(size, tiles, 2) || tiles[0] < 1 || tiles[1] < 1 || tiles[0] > 16 ||
                tiles[1] > 16 || tiles[0] != std::floor(tiles[0]) || tiles[1] != std::floor(tiles[1]))
                problem = "expected \"sheet X Y\" with 1 to 16 whole tiles a side";
            else
                picture = MakeNumberedSheet(int32_t(tiles[0]), int32_t(tiles[1]));
        }
        else if (f[1] == "radial")
            picture = MakeRadialSprite();
        else if (generator.size() > 4 && generator.compare(generator.size() - 4, 4, ".svg") == 0)
        {
            // A drawing rasterised to "W H" pixels, at the density the game's screens draw it at.
            const std::string file = generator[0] == '/' ? generator : s_SampleFolder + "/" + generator;
            std::string error;
            // `tiles` serves as width and height here: "icon.svg 64 32" asks for 64 by 32 pixels.
            if (!ParseFloats(size, tiles, 2) || tiles[0] < 1 || tiles[1] < 1 || tiles[0] > 4096 ||
                tiles[1] > 4096 || tiles[0] != std::floor(tiles[0]) || tiles[1] != std::floor(tiles[1]))
                problem = "expected \"drawing.svg W H\" with 1 to 4096 whole pixels a side";
            else
            {
                // Times the rasteriser alone, cached drawings included, and adds up over all the
                // lines.
                const auto start = std::chrono::steady_clock::now();
                if (!atlasmaker::RasteriseSvg(file, int32_t(tiles[0]), int32_t(tiles[1]),
                                              atlasmaker::DefaultCacheFolder(), picture, &error, &drawings))
                    problem = error;
                drawingSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            }
        }
        else
        {
            // The file's own pixels, as an import takes them (the player's LoadImage path would correct
            // them for a display gamma the file names).
            const std::string file = f[1][0] == '/' ? f[1] : s_SampleFolder + "/" + f[1];
            std::string error;
            if (!imagediff::ReadPng(file, picture, &error))
                problem = file + ": " + error;
            else if (picture.width < 1 || picture.height < 1 || picture.width > 4096 || picture.height > 4096)
                problem = file + " is no picture of 1 to 4096 pixels a side";
        }
        if (problem.empty())
            problem = AddTexture(to, textures, f[0], picture);
        // Set after AddTexture, because the lookup by name needs the entry that it makes. The
        // value is still -1 when the line gave no anisotropy, and the texture then keeps its
        // default.
        if (problem.empty() && anisotropy >= 0)
            textures[f[0]]->GetSettings().m_Aniso = anisotropy;
        if (!problem.empty())
        {
            std::fprintf(stderr, "torvo_databuilder: %s: %s\n", PlaceOf(key).c_str(), problem.c_str());
            return 2;
        }
    }
    if (drawings.drawn + drawings.cached > 0)
        std::printf("  textures: %d drawings rasterised, %d from the art cache, in %.3f s\n", drawings.drawn,
                    drawings.cached, drawingSeconds);
    return 0;
}

int WriteLightmaps(const std::map<std::string, std::string>& sample, const ObjectFileBuild& to,
                   std::map<std::string, Texture2D*>& textures, std::vector<Texture2D*>& lightmapTextures)
{
    for (int i = 1; i <= kLightmapCount; ++i)
    {
        const std::string key = "lightmap." + std::to_string(i);
        const std::string text = Get(sample, key.c_str());
        if (text.empty())
            continue;
        std::string problem;
        imagediff::Image picture;
        const std::vector<std::string> f = SplitFields(text, '|');
        float centre[3] = {}, rim[3] = {};
        // The number of textures so far must equal the slot. With only "lightmap.1" and
        // "lightmap.3" filled in, i = 3 finds 1 texture where 2 are needed and is refused. The
        // list must also be empty on entry, or "lightmap.1" itself fails.
        if (lightmapTextures.size() != size_t(i - 1))
            problem = "the lightmap slots are numbered from \"lightmap.1\" on without a gap";
        else if (f.size() == 2 && f[0].compare(0, 5, "spot ") == 0)
        {
            if (!ParseFloats(f[0].substr(5), centre, 3) || !ParseFloats(f[1], rim, 3))
                problem = "expected \"spot r g b | r g b\", got \"" + text + "\"";
            else
                picture = MakeLightmapSpot(centre, rim);
        }
        else if (f.size() == 1 && !f[0].empty())
        {
            const std::string file = f[0][0] == '/' ? f[0] : s_SampleFolder + "/" + f[0];
            std::string error;
            if (!imagediff::ReadPng(file, picture, &error))
                problem = file + ": " + error;
            else if (picture.width < 1 || picture.height < 1 || picture.width > 4096 || picture.height > 4096)
                problem = file + " is no picture of 1 to 4096 pixels a side";
        }
        else
            problem = "expected \"spot r g b | r g b\" or \"file.png\"";
        // Keys count from 1 and slots from 0, so "lightmap.1" becomes "Lightmap-0_comp_light". A
        // "texture.N" line may have taken that name already, hence the check.
        const std::string name = "Lightmap-" + std::to_string(i - 1) + "_comp_light";
        if (problem.empty() && textures.count(name) != 0)
            problem = "a texture \"" + name + "\" is listed twice";
        if (problem.empty())
            problem = AddTexture(to, textures, name, picture);
        if (!problem.empty())
        {
            std::fprintf(stderr, "torvo_databuilder: %s: %s\n", PlaceOf(key).c_str(), problem.c_str());
            return 2;
        }
        // Clamped, so that the lightmap's edge texels do not blend with the opposite edge.
        textures[name]->GetSettings().m_WrapMode = 1;
        // Appending in key order makes the list index the slot number, which the gap check of the
        // next round relies on.
        lightmapTextures.push_back(textures[name]);
    }
    return 0;
}

int WriteSprites(const std::map<std::string, std::string>& sample, const ObjectFileBuild& to,
                 std::map<std::string, Texture2D*>& textures, std::map<std::string, Sprite*>& sprites,
                 std::vector<std::pair<std::string, Sprite*>>& resourceSprites)
{
    for (int i = 1; i <= kSpriteCount; ++i)
    {
        const std::string key = "sprite." + std::to_string(i);
        const std::string text = Get(sample, key.c_str());
        if (text.empty())
            continue;
        const std::vector<std::string> f = SplitFields(text, '|');
        std::string problem;
        // A sprite without options has no border and 100 pixels to the unit.
        float rect[4] = {}, border[4] = {}, ppu = 100.0f;
        std::string resourcePath;
        // The tests build on each other: the last one uses textures[f[1]], where operator[] would
        // insert a null pointer for an unknown name, so the count test has to come first. A
        // rectangle may touch the texture's edge: in a 64 by 64 texture "48 0 16 16" passes with
        // 48 + 16 = 64, while "56 0 16 16" reaches 72 and is refused.
        if (f.size() < 3 || f.size() > 6 || f[0].empty())
            problem =
                "expected \"name | texture | x y w h\", optionally followed by \"| border l b r t\", "
                "\"| ppu P\" and \"| resource PATH\"";
        else if (sprites.count(f[0]) != 0)
            problem = "a sprite \"" + f[0] + "\" is listed twice";
        else if (textures.count(f[1]) == 0)
            problem = "no texture \"" + f[1] + "\" (a \"texture.N\" name)";
        else if (!ParseFloats(f[2], rect, 4) || rect[0] < 0 || rect[1] < 0 || rect[2] <= 0 || rect[3] <= 0 ||
                 rect[0] + rect[2] > float(textures[f[1]]->GetDataWidth()) ||
                 rect[1] + rect[3] > float(textures[f[1]]->GetDataHeight()))
            problem = "expected a rectangle \"x y w h\" inside the texture, got \"" + f[2] + "\"";
        // Options may come in any order. The loop runs only while there is no problem, because the
        // border limits need a valid rectangle; an option that meets none of the cases falls
        // through to the message and ends the loop.
        for (size_t k = 3; k < f.size() && problem.empty(); ++k)
        {
            const auto [option, values] = SplitOption(f[k]);
            // Opposite sides are added up: left + right against the width, bottom + top against
            // the height. For a 20 by 10 rectangle "border 8 4 8 4" fits (16 and 8), while "border
            // 12 0 12 0" does not (24).
            if (option == "border" && ParseFloats(values, border, 4) && border[0] >= 0 && border[1] >= 0 &&
                border[2] >= 0 && border[3] >= 0 && border[0] + border[2] <= rect[2] &&
                border[1] + border[3] <= rect[3])
                continue;
            if (option == "ppu" && ParseFloats(values, &ppu, 1) && ppu > 0)
                continue;
            // A second "resource" option is refused, as resourcePath is then filled.
            if (option == "resource" && !Trim(values).empty() && resourcePath.empty())
            {
                resourcePath = Trim(values);
                continue;
            }
            problem = "expected \"border l b r t\" (within the rectangle), \"ppu P\" (above 0) or "
                      "\"resource PATH\", got \"" + f[k] + "\"";
        }
        if (!problem.empty())
        {
            std::fprintf(stderr, "torvo_databuilder: %s: %s\n", PlaceOf(key).c_str(), problem.c_str());
            return 2;
        }
        Sprite* sprite = AddFileObject<Sprite>(to);
        sprite->SetName(f[0].c_str());
        sprite->m_Rect = {rect[0], rect[1], rect[2], rect[3]};
        sprite->m_Border = Vector4f(border[0], border[1], border[2], border[3]);
        sprite->m_Pivot = Vector2f(0.5f, 0.5f);
        sprite->m_PixelsToUnits = ppu;
        sprite->GetRenderData().texture = textures[f[1]];
        // The render rectangle equals the sprite's own, so nothing is trimmed off its edges.
        sprite->GetRenderData().textureRect = sprite->m_Rect;
        sprites[f[0]] = sprite;
        if (!resourcePath.empty())
            resourceSprites.emplace_back(resourcePath, sprite);
    }
    return 0;
}

int WriteAtlases(const std::map<std::string, std::string>& sample, const ObjectFileBuild& to,
                 std::map<std::string, Texture2D*>& textures,
                 std::vector<std::pair<std::string, std::string>>& atlasTables)
{
    for (int i = 1; i <= kAtlasCount; ++i)
    {
        const std::string key = "atlas." + std::to_string(i);
        const std::string text = Get(sample, key.c_str());
        if (text.empty())
            continue;
        const std::vector<std::string> f = SplitFields(text, '|');
        std::string problem;
        atlasmaker::Atlas atlas;
        atlasmaker::RasterStats stats;
        // Unlike the clock in WriteTextures, this one also covers reading the description, packing
        // and making the texture, since it is read again only in the last print.
        const auto start = std::chrono::steady_clock::now();
        if (f.size() != 4 || f[0].empty() || f[1].empty() || f[2].empty() || f[3].empty())
            problem = "expected \"name | description.txt | sprite table path | UV table path\"";
        else if (textures.count(f[0]) != 0)
            problem = "a texture \"" + f[0] + "\" is listed twice";
        else
        {
            const std::string file = f[1][0] == '/' ? f[1] : s_SampleFolder + "/" + f[1];
            struct stat st;
            std::vector<atlasmaker::SpriteSpec> sprites;
            std::string error;
            atlasmaker::BuildOptions options;
            // The description's own folder: "/art/ui" for "/art/ui/atlas.txt". rfind has a slash
            // to find in both cases, as an absolute name starts with one and any other gets one
            // from the join above.
            options.folder = file.substr(0, file.rfind('/'));
            options.cacheFolder = atlasmaker::DefaultCacheFolder();
            options.stats = &stats;
            // A missing file or a folder is reported here, before any text is read. Build runs
            // only when the description parsed, so `error` comes from whichever of the two failed.
            if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                problem = "cannot read " + file;
            else if (!atlasmaker::ParseDescription(ReadTextFile(file), sprites, &error) ||
                     !atlasmaker::Build(sprites, atlas, &error, options))
                problem = file + ": " + error;
        }
        if (problem.empty())
            problem = AddTexture(to, textures, f[0], atlas.image);
        if (!problem.empty())
        {
            std::fprintf(stderr, "torvo_databuilder: %s: %s\n", PlaceOf(key).c_str(), problem.c_str());
            return 2;
        }
        // Added only once the texture is made. Table paths are not compared here: WriteTextAssets
        // refuses one that occurs twice, be it within one atlas or between two.
        atlasTables.emplace_back(f[2], atlas.spriteTable);
        atlasTables.emplace_back(f[3], atlas.uvTable);
        std::printf("  atlas %s: %zu sprites in %d x %d pixels\n", f[0].c_str(), atlas.sprites.size(),
                    atlas.image.width, atlas.image.height);
        if (stats.drawn + stats.cached > 0)
            std::printf("  atlas %s: %d drawings rasterised, %d from the art cache, in %.3f s\n",
                        f[0].c_str(), stats.drawn, stats.cached,
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return 0;
}
