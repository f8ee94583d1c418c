// Arbitrary bytes as a dynamic font's embedded font file: its faces are opened (the font library refuses
// or half-reads truncated, lying and bitmap-only data), the metrics computed and a few glyphs rasterised
// in every rendering mode and packed into the font's texture.
#include <cstddef>
#include <cstdint>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/NamedObject.h"
#include "engine/shaders/Material.h"
#include "engine/text/Font.h"
#include "engine/textures/Texture2D.h"
#include "fuzz/EngineObjects.h"

using namespace TextRenderingPrivate;

namespace
{
constexpr size_t kMaxInput = 1024 * 1024;
Texture2D* g_texture = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartEngineObjects({RegisterTextureClassCallbacks, RegisterShadersClassCallbacks, RegisterFontClass});
    g_texture = CreateObjectOfClass<Texture2D>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxInput)
        return 0;
    Font* font = CreateObjectOfClass<Font>();
    font->m_ConvertCase = kDynamicFontConvertCase;
    font->m_FontSize = 16;
    font->m_FontRenderingMode = data[0] & 3;
    font->m_FontData.assign(data + 1, data + size);
    font->m_FontNames.emplace_back("Fuzzed");
    font->m_Texture = PPtr<Texture>(g_texture);
    font->AfterLoad(3);
    const uint16_t text[] = {'A', 'g', ' ', '.', 0x2014};
    for (int32_t style : {0, 3})
        font->PrepareGlyphs(text, 5, 12 + style, style, nullptr, 1.0f);
    DestroyObject(font);
    return 0;
}
