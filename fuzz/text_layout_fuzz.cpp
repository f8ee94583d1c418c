// Lays out arbitrary text with arbitrary settings. The input is a 16-byte settings header and the text as
// little-endian UTF-16 units:
//   byte 0: bit 0 rich text, bit 1 pixel correct, bit 2 vertical overflow, bit 3 align by geometry,
//           bit 4 the dynamic font (DejaVu Sans) instead of the synthetic static font
//   byte 1: alignment (signed), byte 2: tab size (signed), byte 3: font size, byte 4: style,
//   bytes 5-6: wrap width (signed 16-bit), bytes 7-8: maximum height (unsigned 16-bit, 0 for none),
//   byte 9: line spacing in tenths (signed), bytes 10-15: kept for later settings.
// The vertex array is one guard record longer than 4n + 4; the guard must stay untouched.
// With bit 5 of byte 0 set the bytes after the header are instead a stored text mesh (bit 6 clear) or GUI
// text (bit 6 set) record, read by the reader byte 1 picks (streamed, byte-swapped, by type tree plain or
// swapped), then the component is asked for its mesh or its screen rectangle.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/TransferFlags.h"
#include "engine/serialize/TypeTreeWriter.h"
#include "engine/shaders/Material.h"
#include "engine/text/Font.h"
#include "engine/text/FontResources.h"
#include "engine/text/GUIText.h"
#include "engine/text/TextClasses.h"
#include "engine/text/TextLayout.h"
#include "engine/text/TextMesh.h"
#include "engine/text/TextMeshGenerator.h"
#include "engine/text/tests/SyntheticFont.h"
#include "engine/textures/Texture2D.h"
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
TypeTree* g_TextMeshTree = nullptr;
TypeTree* g_GUITextTree = nullptr;

template <class T>
void ReadRecord(T& object, uint8_t mode, const uint8_t* data, size_t size, const TypeTree& tree)
{
    dynamic_array<uint8_t> bytes;
    bytes.assign(data, data + size);
    MemoryCacheReader cache(bytes);
    switch (mode & 3)
    {
    case 0:
    {
        StreamedBinaryReader reader(0, kMemDefault);
        reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
        object.TransferStreamRead(reader);
        reader.GetCachedReader().EndReading();
        break;
    }
    case 1:
    {
        StreamedBinaryReaderSwapped reader(TransferSwapBytes, kMemDefault);
        reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
        object.TransferStreamReadSwapped(reader);
        reader.GetCachedReader().EndReading();
        break;
    }
    default:
    {
        SafeBinaryReader reader((mode & 3) == 3 ? TransferSwapBytes : kNoTransferInstructionFlags,
                                kMemDefault, tree.Root(), 0, static_cast<int32_t>(bytes.size()), &cache);
        object.TransferSafeRead(reader);
        reader.EndReading();
        break;
    }
    }
}

template <class T> TypeTree* TreeOf(const char* name)
{
    T* object = CreateObjectOfClass<T>();
    TypeTree* tree = new TypeTree();
    GenerateTypeTree(*object, name, *tree);
    DestroyObject(object);
    return tree;
}

// A stored component record: read, then used as the player would use it.
void FuzzComponentRecord(const uint8_t* data, size_t size)
{
    const uint8_t flags = data[0], mode = data[1];
    if ((flags & 64) == 0)
    {
        TextMesh* text = CreateObjectOfClass<TextMesh>();
        text->Reset();
        ReadRecord(*text, mode, data + kHeader, size - kHeader, *g_TextMeshTree);
        text->AfterLoad(3);
        // The record's font reference is not trusted: the font is the synthetic one.
        text->SetFont(g_Static->GetInstanceID());
        text->ApplyToMesh();
        if (Mesh* mesh = text->GetMesh())
            Check(mesh->GetVertexCount() <= 4 * text->GetText().size() + 4);
        DestroyObject(text);
    }
    else
    {
        GUIText* text = CreateObjectOfClass<GUIText>();
        text->Reset();
        ReadRecord(*text, mode, data + kHeader, size - kHeader, *g_GUITextTree);
        text->SetFont(g_Static->GetInstanceID());
        (void)text->GetScreenRect();
        DestroyObject(text);
    }
    DestroyAllTextMeshGenerators();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartEngineObjects({RegisterTransformClassCallbacks, RegisterBehaviourClassCallbacks,
                              RegisterTextureClassCallbacks, RegisterShadersClassCallbacks,
                              RegisterMeshesClassCallbacks, RegisterMeshClassCallbacks,
                              RegisterTextClassCallbacks});
    RegisterDefaultSafeBinaryConversions();
    g_TextMeshTree = TreeOf<TextMesh>("TextMesh");
    g_GUITextTree = TreeOf<GUIText>("GUIText");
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
    if ((flags & 32) != 0)
    {
        FuzzComponentRecord(data, size);
        return 0;
    }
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
