// Reads arbitrary bytes as a Sprite or a SpriteRenderer record. The first byte picks the record (bit 2:
// sprite renderer) and the reader (bits 0-1: streamed, byte-swapped streamed, by the current record's type
// tree plain or swapped); the rest is the record.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/meshes/RendererClasses.h"
#include "engine/meshes/SpriteRenderer.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/serialize/TypeTreeWriter.h"
#include "engine/textures/Sprite.h"
#include "fuzz/EngineObjects.h"
#include "fuzz/QuietLog.h"
#include "fuzz/RecordReaders.h"

namespace
{
// Builds one type tree per record type at start-up, then fills a fresh object from each input
// through fuzz::ReadRecord with the tree of its type. A sprite has its triangle indices checked
// before its derived geometry is computed; a renderer has its cached sprite and local bounds
// updated. The object is destroyed before the input ends, so the two trees are the state here that
// inputs share.
constexpr size_t kMaxInput = 256 * 1024;
TypeTree* g_spriteTree = nullptr;
TypeTree* g_rendererTree = nullptr;

void CheckSprite(Sprite& sprite)
{
    const SharedSpriteRenderData& data = *sprite.GetRenderData().AcquireSharedData();
    // Three indices make one triangle: 7 indices leave a remainder of 1 and trap, while an empty
    // list passes.
    if (data.indices.size() % 3 != 0)
    {
        std::fprintf(stderr, "a read left a partial triangle\n");
        __builtin_trap();
    }
    for (uint16_t index : data.indices)
    {
        // With 4 vertices the indices 0 to 3 pass and 4 traps; with no vertices any index traps.
        if (index >= data.vertices.size())
        {
            std::fprintf(stderr, "a read left an index past the vertices\n");
            __builtin_trap();
        }
    }
    sprite.GenerateTextureCoordinates();
    sprite.GetBounds(Vector2f(0, 0), true, true);
    sprite.GetOuterUV();
    sprite.GetInnerUV();
    sprite.GetPadding();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartEngineObjects(
        {RegisterTransformClassCallbacks, RegisterMeshesClassCallbacks, RegisterSpriteClassCallbacks});
    RegisterDefaultSafeBinaryConversions();
    fuzz::QuietEngineLog();
    Sprite* sprite = CreateObjectOfClass<Sprite>();
    g_spriteTree = new TypeTree();
    GenerateTypeTree(*sprite, "Sprite", *g_spriteTree);
    DestroyObject(sprite);
    SpriteRenderer* renderer = CreateObjectOfClass<SpriteRenderer>();
    g_rendererTree = new TypeTree();
    GenerateTypeTree(*renderer, "SpriteRenderer", *g_rendererTree);
    DestroyObject(renderer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxInput)
        return 0;
    const uint8_t mode = data[0];
    // The whole byte also goes to ReadRecord: mode 6 has bit 2 set, so it takes the renderer
    // branch, and its low bits, 2, pick the plain type tree.
    if ((mode & 4) == 0)
    {
        Sprite* sprite = CreateObjectOfClass<Sprite>();
        fuzz::ReadRecord(*sprite, *g_spriteTree, mode, data + 1, size - 1);
        CheckSprite(*sprite);
        DestroyObject(sprite);
    }
    else
    {
        SpriteRenderer* renderer = CreateObjectOfClass<SpriteRenderer>();
        fuzz::ReadRecord(*renderer, *g_rendererTree, mode, data + 1, size - 1);
        renderer->UpdateCachedSprite();
        renderer->UpdateLocalAABB();
        DestroyObject(renderer);
    }
    return 0;
}
