// Lays out arbitrary text with arbitrary settings. The input is a 16-byte settings header and the text as
// little-endian UTF-16 units:
//   byte 0: bit 0 rich text, bit 1 pixel correct, bit 2 vertical overflow, bit 3 align by geometry,
//           bit 4 the dynamic font (DejaVu Sans) instead of the synthetic static font
//   byte 1: alignment (signed), byte 2: tab size (signed), byte 3: font size, byte 4: style,
//   bytes 5-6: wrap width (signed 16-bit), bytes 7-8: maximum height (unsigned 16-bit, 0 for none),
//   byte 9: line spacing in tenths (signed), bytes 10-15: kept for later settings.
// The vertex array is one guard record longer than 4n + 4; the guard must stay untouched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/objects/DestroyObject.h"
#include "engine/shaders/Material.h"
#include "engine/text/Font.h"
#include "engine/text/FontResources.h"
#include "engine/text/TextLayout.h"
#include "engine/text/tests/SyntheticFont.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureClasses.h"
#include "fuzz/EngineObjects.h"

using namespace TextRenderingPrivate;

namespace
{
constexpr size_t kMaxInput = 64 * 1024;
constexpr size_t kHeader = 16;
Font* g_Static = nullptr;
Font* g_Dynamic = nullptr;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartEngineObjects({RegisterTextureClassCallbacks, RegisterShadersClassCallbacks, RegisterFontClass});
    g_Static = CreateObjectOfClass<Font>();
    g_Static->Reset();
    text_test::MakeSyntheticFont(*g_Static);
    g_Dynamic = CreateObjectOfClass<Font>();
    g_Dynamic->Reset();
    if (MakeDefaultDynamicFont(*g_Dynamic, kDefaultFontFacePath))
    {
        Texture2D* texture = CreateObjectOfClass<Texture2D>();
        texture->Reset();
        g_Dynamic->m_Texture = PPtr<Texture>(texture);
        g_Dynamic->AfterLoad(3);
    }
    else
    {
        DestroyObject(g_Dynamic);
        g_Dynamic = nullptr;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHeader || size > kMaxInput)
        return 0;
    const uint8_t flags = data[0];
    Font* font = (flags & 16) != 0 && g_Dynamic != nullptr ? g_Dynamic : g_Static;
    TextLayoutSettings settings;
    settings.richText = (flags & 1) != 0;
    settings.pixelCorrect = (flags & 2) != 0;
    settings.allowVerticalOverflow = (flags & 4) != 0;
    settings.alignByGeometry = (flags & 8) != 0;
    settings.alignment = (int8_t)data[1];
    settings.tabSize = (int8_t)data[2];
    settings.fontSize = data[3];
    settings.style = data[4] & 3;
    int16_t width;
    std::memcpy(&width, data + 5, 2);
    settings.width = (float)width;
    uint16_t height;
    std::memcpy(&height, data + 7, 2);
    if (height != 0)
        settings.height = (float)height;
    settings.lineSpacing = (float)(int8_t)data[9] / 10.0f;

    const size_t n = (size - kHeader) / 2;
    std::vector<uint16_t> text(n);
    if (n != 0)
        std::memcpy(text.data(), data + kHeader, n * 2);
    const size_t capacity = 4 * n + 4;
    std::vector<UIVertex> vertices(capacity + 1);
    UIVertex guard;
    std::memset(&guard, 0xA5, sizeof(guard));
    vertices[capacity] = guard;

    TextLayout layout(text.data(), (int32_t)n, *font, settings, vertices.data(), (int32_t)capacity);
    layout.Prepare();
    layout.Layout();
    float x, y, w, h;
    layout.GetBounds(x, y, w, h);

    const int32_t written = layout.GetVertexCount();
    Check(written >= 0 && (size_t)written <= capacity && written <= 65536);
    Check(std::memcmp(&vertices[capacity], &guard, sizeof(guard)) == 0);
    Check(layout.GetMaterialCount() >= 1 && layout.GetMaterialCount() <= kTextLayoutMaxMaterials);
    for (int32_t m = 0; m < kTextLayoutMaxMaterials; ++m)
    {
        int32_t count = 0;
        const uint16_t* list = layout.GetIndices(m, count);
        Check(count % 6 == 0);
        for (int32_t i = 0; i < count; ++i)
            Check((int32_t)list[i] < written);
    }
    Check(layout.GetCursorPositions().size() <= n + 1);
    return 0;
}
