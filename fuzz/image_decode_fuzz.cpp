// Loads arbitrary bytes as image data into a texture. Whatever the bytes, the load must leave a readable
// texture: the decoded picture in ARGB32 or RGB24 of the header's size, or the 8 x 8 placeholder.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/NamedObject.h"
#include "engine/textures/ImageDecoding.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"
#include "fuzz/EngineObjects.h"

namespace
{
constexpr size_t kMaxInput = 1024 * 1024;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartEngineObjects({RegisterTextureClassCallbacks});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    Texture2D* texture = CreateObjectOfClass<Texture2D>();
    texture->Reset();
    const int32_t widthBefore = texture->GetDataWidth();
    const int32_t heightBefore = texture->GetDataHeight();
    const int32_t formatBefore = texture->GetTextureFormat();
    if (!LoadImageIntoTexture(*texture, data, size))
    {
        // Bytes that are no decodable picture are refused and leave the texture as it was.
        if (texture->GetDataWidth() != widthBefore || texture->GetDataHeight() != heightBefore ||
            texture->GetTextureFormat() != formatBefore)
        {
            std::fprintf(stderr, "a refused image load changed the texture\n");
            __builtin_trap();
        }
        DestroyObject(texture);
        return 0;
    }
    const int32_t format = texture->GetTextureFormat();
    SharedTextureData* pixels = texture->GetSharedData();
    if (pixels == nullptr || (format != kTexFormatARGB32 && format != kTexFormatRGB24) ||
        pixels->GetBuffer().size() < (size_t)texture->GetDataWidth() * (size_t)texture->GetDataHeight() *
                                         (format == kTexFormatRGB24 ? 3u : 4u))
    {
        std::fprintf(stderr, "an image load left no picture\n");
        __builtin_trap();
    }
    ColorRGBA32 corner;
    texture->GetPixelsAsColor32(texture->GetDataWidth() - 1, texture->GetDataHeight() - 1, 1, 1, 0, &corner,
                                0);
    DestroyObject(texture);
    return 0;
}
