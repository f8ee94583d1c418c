// The canvas UI's graphics. Populating 500 images (125 each stretched, nine-sliced, tiled 4 x 4 and
// filled Radial360 to 0.375) through the shared vertex builder, against a hand-written emitter of the
// same quads into a std::vector of 60-byte vertices and a vector of indices. Goal: 1.5x or less.
// An idle frame over 500 static images: the canvases' will-render event with nothing dirty, reported as a
// share of a 60 Hz frame ("frame_pct"); goal under 1 %, with "queued_rebuilds" 0.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "bench/UIBenchEngine.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/ui/Canvas.h"
#include "engine/meshes/Mesh.h"
#include "engine/objects/NamedObject.h"
#include "engine/shaders/Material.h"
#include "engine/textures/Sprite.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"
#include "engine/ui/UIClasses.h"
#include "engine/ui/canvas/Canvas.h"
#include "engine/ui/canvas/CanvasRenderer.h"
#include "engine/ui/guisystem/core/CanvasRebuildRegistry.h"
#include "engine/ui/guisystem/core/Image.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;
using guisystem::FillShape;
using guisystem::Image;
using guisystem::ImageMode;

// A multiple of 4 keeps the mix of kinds even, since each image takes its kind from i % 4: 500
// gives 125 of each. Both populating benchmarks loop over this count, so they stay comparable when
// it changes.
constexpr int kImages = 500;

// Empty because StartEngine is handed a function for script classes and this program defines none
// of its own.
void RegisterNoBenchClasses() {}

// Handed to StartEngine as a callback. MakeWorld creates native textures, sprites, canvases and
// canvas renderers, so a native class newly used there may need its registration added here.
void RegisterGraphicsClasses()
{
    RegisterNamedObjectClassCallbacks();
    RegisterShadersClassCallbacks();
    RegisterMeshClassCallbacks();
    RegisterTextureClassCallbacks();
    RegisterSpriteClassCallbacks();
    RegisterUIClassCallbacks();
}

// All the work is in the constructor, so a Setup has to exist before a benchmark builds its world.
struct Setup
{
    Setup() { uibench::StartEngine("UIGraphicsBench", &RegisterNoBenchClasses, &RegisterGraphicsClasses); }
};

// A 32 x 32 sprite with an 8-pixel border on a 32 x 32 texture.
::Sprite* MakeSprite()
{
    Texture2D* texture = CreateObjectOfClass<Texture2D>();
    texture->Reset();
    // Ending the program here means no caller has to check for a null sprite or a texture without
    // storage.
    if (!texture->InitTexture(32, 32, kTexFormatRGBA32))
        std::abort();
    ::Sprite* sprite = CreateObjectOfClass<::Sprite>();
    sprite->m_Rect = {0, 0, 32, 32};
    // 8 of 32 pixels is a quarter, which puts the inner texture coordinates at 0.25 and 0.75, the
    // values BM_HandWrittenQuads uses. The middle left between the borders is 16 pixels wide, the
    // size of one tile.
    sprite->m_Border = Vector4f(8, 8, 8, 8);
    sprite->GetRenderData().texture = texture;
    sprite->GetRenderData().textureRect = sprite->m_Rect;
    return sprite;
}

// Holds plain pointers and frees no engine object when it goes out of scope, so whoever calls
// MakeWorld must also call Destroy.
struct World
{
    ::GameObject* canvas = nullptr;
    std::vector<Image*> images;
    ::Sprite* sprite = nullptr;
};

// A canvas of 500 images of the four kinds, each 64 x 64 (the tiled ones 4 x 4 tiles of 16).
World MakeWorld()
{
    // The null entry ends the list, as the call is given no count.
    static const char* const kComponents[] = {"RectTransform", nullptr};
    World w;
    w.sprite = MakeSprite();
    // The cast is unchecked: it holds only because the native object behind the wrapper is a
    // sprite.
    auto* sprite = reinterpret_cast<TE::Sprite*>(Scripting::GetOrCreateScriptingObject(w.sprite));
    w.canvas = CreateGameObject("Canvas", kComponents);
    AddComponent(*w.canvas, UI::Canvas::kClassID);
    for (int i = 0; i < kImages; ++i)
    {
        ::GameObject* go = CreateGameObject("Image", kComponents);
        go->GetTransform()->SetParent(w.canvas->GetTransform(), kKeepLocalPose);
        AddComponent(*go, UI::CanvasRenderer::kClassID);
        auto* image = reinterpret_cast<TE::GameObject*>(Scripting::GetOrCreateScriptingObject(go))->AddComponent<Image>();
        image->get_CachedRectTransform()->set_sizeDelta(TE::Vector2{64, 64});
        image->set_SourceSprite(sprite);
        // The order of the cases must match the switch in BM_HandWrittenQuads, or the two
        // benchmarks emit different mixes. Case 0 leaves the image in its default mode, which the
        // other side writes as a single quad.
        switch (i % 4)
        {
        case 0: break;
        case 1: image->set_Mode(ImageMode::NineSlice); break;
        case 2: image->set_Mode(ImageMode::Tile); break;
        default:
            image->set_Mode(ImageMode::Fill);
            image->set_FillShape(FillShape::Radial360);
            image->set_FillFraction(0.375f);
            break;
        }
        w.images.push_back(image);
    }
    // Sent once here so that the work caused by building the images is done before any timing
    // starts; BM_IdleFrame relies on this to find nothing dirty.
    TE::Canvas::SendWillRenderCanvases();
    return w;
}

// Users go before what they use: the canvas with the images parented under it, then the sprite,
// then the texture. The pointers in w are not cleared, so w must not be used afterwards.
void Destroy(World& w)
{
    DestroyObject(w.canvas);
    // Read before the sprite is destroyed, because the sprite's render data holds the only pointer
    // to the texture kept here.
    Texture2D* texture = w.sprite->GetRenderData().texture;
    DestroyObject(w.sprite);
    DestroyObject(texture);
}

void BM_PopulateThroughTheVertexBuilder(benchmark::State& state)
{
    rt::Frame frame;
    World w = MakeWorld();
    // Fetched once outside the timed loop, which then measures only the populating.
    guisystem::VertexHelper* vh = Image::SharedVertexHelper();
    int64_t vertices = 0;
    for (auto _ : state)
        for (Image* image : w.images)
        {
            image->OnPopulateMesh(vh);
            vertices += vh->VertexCount();
        }
    // An average over the passes, to be held against the counter of the same name in
    // BM_HandWrittenQuads: equal values show that both sides emit equally many vertices.
    state.counters["vertices_per_pass"] = double(vertices) / double(state.iterations());
    Destroy(w);
    state.SetItemsProcessed(state.iterations() * kImages);
}

// The vertex builder's seven channels in one record: 60 bytes.
struct Vertex60
{
    float position[3];
    float normal[3];
    float tangent[4];
    uint32_t colour;
    float uv0[2];
    float uv1[2];
};
// 12 + 12 + 16 + 4 + 8 + 8 bytes; every member is aligned to 4, so no padding is added.
static_assert(sizeof(Vertex60) == 60);

struct Emitter
{
    std::vector<Vertex60> vertices;
    std::vector<int32_t> indices;
    // Clearing keeps the capacity. Once the first tiled image has grown the vectors to 100
    // vertices and 150 indices, later images cause no allocation.
    void Clear()
    {
        vertices.clear();
        indices.clear();
    }
    void Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1)
    {
        // Taken before the corners are appended, so the indices are relative to this quad's first
        // vertex: the second quad after a Clear has s = 4 and writes 4, 5, 6, 6, 7, 4.
        const int32_t s = static_cast<int32_t>(vertices.size());
        const float corners[4][4] = {{x0, y0, u0, v0}, {x0, y1, u0, v1}, {x1, y1, u1, v1}, {x1, y0, u1, v0}};
        for (const auto& c : corners)
            vertices.push_back(Vertex60{{c[0], c[1], 0}, {0, 0, -1}, {1, 0, 0, -1}, 0xFFFFFFFFu, {c[2], c[3]}, {0, 0}});
        for (int32_t i : {s, s + 1, s + 2, s + 2, s + 3, s})
            indices.push_back(i);
    }
};

// Four consecutive images make 1 + 9 + 25 + 2 = 37 quads, or 148 vertices, so a pass over 500
// images gives 125 * 148 = 18,500.
void BM_HandWrittenQuads(benchmark::State& state)
{
    Emitter e;
    // A 64-unit rect centred on 0 runs from -32 to 32, and its 8-unit borders put the inner lines
    // at -24 and 24. Each line has its texture coordinate at the same index in uv.
    const float grid[4] = {-32, -24, 24, 32}, uv[4] = {0, 0.25f, 0.75f, 1};
    int64_t vertices = 0;
    for (auto _ : state)
        for (int i = 0; i < kImages; ++i)
        {
            e.Clear();
            switch (i % 4)
            {
            case 0: e.Quad(-32, -32, 32, 32, 0, 0, 1, 1); break;
            case 1:
                for (int x = 0; x < 3; ++x)
                    for (int y = 0; y < 3; ++y)
                        e.Quad(grid[x], grid[y], grid[x + 1], grid[y + 1], uv[x], uv[y], uv[x + 1], uv[y + 1]);
                break;
            case 2:
                // The 48 units between the borders hold three tiles of 16 each way: x = 0, 1, 2
                // start at -24, -8 and 8. Each tile repeats the sprite's middle, 0.25 to 0.75,
                // instead of continuing it.
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < 3; ++x)
                        e.Quad(-24 + 16 * x, -24 + 16 * y, -8 + 16 * x, -8 + 16 * y, 0.25f, 0.25f, 0.75f, 0.75f);
                // The left and right borders, repeated for each row of tiles; the next loop does
                // the bottom and top ones. With 9 tiles, 12 border pieces and 4 corners a tiled
                // image takes 25 quads.
                for (int k = 0; k < 3; ++k)
                {
                    e.Quad(-32, -24 + 16 * k, -24, -8 + 16 * k, 0, 0.25f, 0.25f, 0.75f);
                    e.Quad(24, -24 + 16 * k, 32, -8 + 16 * k, 0.75f, 0.25f, 1, 0.75f);
                }
                for (int k = 0; k < 3; ++k)
                {
                    e.Quad(-24 + 16 * k, -32, -8 + 16 * k, -24, 0.25f, 0, 0.75f, 0.25f);
                    e.Quad(-24 + 16 * k, 24, -8 + 16 * k, 32, 0.25f, 0.75f, 0.75f, 1);
                }
                e.Quad(-32, -32, -24, -24, 0, 0, 0.25f, 0.25f);
                e.Quad(24, -32, 32, -24, 0.75f, 0, 1, 0.25f);
                e.Quad(-32, 24, -24, 32, 0, 0.75f, 0.25f, 1);
                e.Quad(24, 24, 32, 32, 0.75f, 0.75f, 1, 1);
                break;
            default:
                // 0.375 of a full turn is 1.5 quarters, so the fill reaches into two quarters of
                // the rect, one quad for each.
                e.Quad(-32, -32, 0, 0, 0, 0, 0.5f, 0.5f);
                e.Quad(-32, 0, 0, 32, 0, 0.5f, 0.5f, 1);
                break;
            }
            vertices += static_cast<int64_t>(e.vertices.size());
            // Exposes the vertex buffer and, with the clobber after it, makes the compiler treat
            // its contents as read, so the stores are not removed as dead.
            benchmark::DoNotOptimize(e.vertices.data());
            benchmark::ClobberMemory();
        }
    state.counters["vertices_per_pass"] = double(vertices) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kImages);
}

// The percentage counter divides the time per iteration by 1/6000 s, one percent of a 60 Hz frame:
// an event taking 10 microseconds reports 0.06.
void BM_IdleFrame(benchmark::State& state)
{
    rt::Frame frame;
    World w = MakeWorld();
    guisystem::CanvasRebuildRegistry* registry = guisystem::CanvasRebuildRegistry::Instance();
    int64_t queued = 0;
    for (auto _ : state)
    {
        // Counted before the event, which may empty the queues; counting after it could hide a
        // rebuild that was waiting.
        queued += registry->graphicQueue->get_Count() + registry->layoutQueue->get_Count();
        TE::Canvas::SendWillRenderCanvases();
    }
    // A sum over all iterations, not an average, so even one queued rebuild in a long run shows.
    state.counters["queued_rebuilds"] = double(queued);
    // Seconds a frame over a 60 Hz frame's 1/60 s, in percent.
    state.counters["frame_pct"] = benchmark::Counter(1.0 / 60.0 / 100.0,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
    Destroy(w);
}

// The first two rows report the time of a whole pass over the 500 images, the idle row that of one
// event.
BENCHMARK(BM_PopulateThroughTheVertexBuilder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandWrittenQuads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
