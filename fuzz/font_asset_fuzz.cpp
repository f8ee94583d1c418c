// Reads arbitrary bytes as a font record. The first byte picks the reader: streamed, byte-swapped
// streamed, or by the current record's type tree (plain or swapped); the rest is the record. The font is
// then loaded (faces from whatever font data it carries, the glyph texture rebuilt) and asked for a few
// glyphs, so every field a damaged record leaves behind is used once.
#include <cstddef>
#include <cstdint>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/NamedObject.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/TransferFlags.h"
#include "engine/serialize/TypeTreeWriter.h"
#include "engine/shaders/Material.h"
#include "engine/text/Font.h"
#include "fuzz/EngineObjects.h"
#include "fuzz/ReadByMode.h"

using namespace TextRenderingPrivate;

namespace
{
constexpr size_t kMaxInput = 1024 * 1024;
TypeTree* g_tree = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartEngineObjects(
        {RegisterTextureClassCallbacks, RegisterShadersClassCallbacks, RegisterFontClass});
    RegisterDefaultSafeBinaryConversions();
    Font* font = CreateObjectOfClass<Font>();
    g_tree = new TypeTree();
    GenerateTypeTree(*font, "Font", *g_tree);
    DestroyObject(font);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxInput)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 1, data + size);
    Font* font = CreateObjectOfClass<Font>();
    fuzz::ReadByMode(mode, bytes, *g_tree, nullptr, [&](auto& reader) { fuzz::ReadObject(*font, reader); });
    font->AfterLoad(3);
    const uint16_t text[] = {'A', 'g', ' ', 0x2014, 0x4f60};
    font->PrepareGlyphs(text, 5, 0, 0, nullptr, 1.0f);
    FontRect glyph, uv;
    bool flipped = false;
    for (uint16_t c : text)
    {
        font->GetGlyphRects(c, 0, 0, glyph, uv, flipped, 1.0f);
        font->GetGlyphAdvance(c, 0, 0, 1.0f);
    }
    DestroyObject(font);
    return 0;
}
