// The atlas sprites. BM_SpriteText1000Glyphs lays out a 1,000-character text through
// SpriteText::BuildMesh (measure, quads, UVs with borders, a new engine mesh); BM_HandWrittenGlyphQuads
// fills the same vertex, UV and index arrays in one loop into one engine mesh (goal: at most 2 times).
// BM_MenuSceneFrame is the script-side work of one menu frame: two sprite animations advanced, 300
// atlas sprites asked for their world size (the layout's question) and a counter text changed; its
// time is reported as a fraction of 16.67 ms (goal: below 5 %). Drawing is measured by the forward
// frame's own bench.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/BatchDelete.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/api/core/GameObject.h"
#include "bench/GameBenchEngine.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/shaders/Material.h"
#include "game/GameScripts.h"
#include "game/services/SharedLookupTable.h"
#include "game/sprites/ScreenRelativeSprite.h"
#include "game/sprites/SpriteAnimation.h"
#include "game/sprites/SpriteAtlasData.h"
#include "game/sprites/SpriteText.h"

namespace
{
namespace TE = TorvoEngine;
// World units per atlas pixel: a 48-pixel glyph comes out 48 * 0.026041666 = 1.25 units wide.
constexpr float kPixel = 0.026041666f;

// The engine with the texture, shader and mesh classes the sprites draw with.
void StartEngine()
{
    // Each benchmark in this file calls this before it touches a scripting object, because the
    // table, the texts and the sprites are all created through the runtime.
    gamebench::EngineStart start;
    start.registerClasses = []
    {
        RegisterTextureClassCallbacks();
        RegisterShadersClassCallbacks();
        RegisterMeshesClassCallbacks();
        RegisterMeshClassCallbacks();
    };
    gamebench::StartEngine(start);
}

// Ten glyphs of 48 × 48 pixels with a 2-pixel border, and menu sprites; the table singleton.
SharedLookupTable* Table()
{
    // The benchmark library may call a benchmark function several times while it settles on an
    // iteration count, so the table is built once and shared by later calls and by the other
    // benchmarks.
    static SharedLookupTable* s_table = nullptr;
    if (s_table != nullptr)
        return s_table;
    std::string sprites, uvs;
    for (int i = 0; i < 16; ++i)
    {
        // Both rows start with the same id, which ties a sprite's pixel data to its UV cell. The
        // sixteen cells are 0.0625 wide and lie side by side, so g0 starts at u = 0, g1 at 0.0625
        // and g15 at 0.9375, ending exactly at 1. The six decimals of std::to_string hold these
        // values without rounding.
        const std::string id = "g" + std::to_string(i);
        sprites += id + "\t\"" + id + "\"\tfont\t0\t0\t48\t48\t0\t0\t0\t0\t48\t48\t0\t2\n";
        uvs += id + "\t" + std::to_string(i * 0.0625) + "\t0\t0.0625\t0.0625\n";
    }
    auto* go = rt::NewObject<TE::GameObject>(rt::StringNew("AtlasTable"));
    rt::GCHandleNew(go);
    s_table = go->AddComponent<SharedLookupTable>();
    s_table->SetTables(rt::StringNew(sprites.c_str()), rt::StringNew(uvs.c_str()));
    // The singleton is set by hand once the rows are loaded. Fonts and animations are handed the
    // table through Initialize, but the sprites of BM_MenuSceneFrame get no table from the
    // benchmark.
    SharedLookupTable::s_instance = s_table;
    return s_table;
}

// Digits repeat in order from the variant: variant 0 gives "0123...", variant 1 gives "1234...".
// Two different variants below 10 differ at each position, and no character falls outside '0' to
// '9', which the glyph lookups rely on.
std::u16string Text(int n, int variant)
{
    std::u16string text;
    for (int i = 0; i < n; ++i)
        text += static_cast<char16_t>(u'0' + (i + variant) % 10);
    return text;
}

// Builds a font for the ten digits that Text can produce, then a text object using it. The
// character for digit i points at sprite "g" + i, so all its ids exist in the sixteen-row table.
SpriteText* MakeText(const std::u16string& initial)
{
    SharedLookupTable* table = Table();
    auto* fontObject = rt::NewObject<TE::GameObject>(rt::StringNew("Font"));
    rt::GCHandleNew(fontObject);
    auto* font = fontObject->AddComponent<SpriteFont>();
    for (int i = 0; i < 10; ++i)
    {
        auto* c = rt::NewObject<SpriteFont::Character>();
        const char16_t ch = static_cast<char16_t>(u'0' + i);
        c->m_text = rt::StringNewUtf16(&ch, 1);
        c->m_spriteId = rt::StringNew(("g" + std::to_string(i)).c_str());
        font->m_characters->Add(c);
    }
    // The font is initialised after its character list is complete and before a text refers to it.
    font->Initialize(table);
    auto* go = rt::NewObject<TE::GameObject>(rt::StringNew("Text"));
    rt::GCHandleNew(go);
    // The object stays inactive while its components and fields are set, so whatever runs on
    // activation finds the mesh filter, font, spacing and text in place.
    go->SetActive(false);
    go->AddComponent<TE::MeshFilter>();
    auto* text = go->AddComponent<SpriteText>();
    text->m_font = font;
    // The same 4 pixels are written into the cursor step of BM_HandWrittenGlyphQuads. Change both
    // together, or the two benchmarks lay out different quads.
    text->m_spacing = 4;
    text->m_text = rt::StringNewUtf16(initial.data(), static_cast<int32_t>(initial.size()));
    go->SetActive(true);
    return text;
}

void BM_SpriteText1000Glyphs(benchmark::State& state)
{
    StartEngine();
    SpriteText* text = MakeText(Text(1000, 0));
    // Variants 1 and 2 differ from each other and from the initial variant 0, so no iteration sets
    // the text that is already shown.
    rt::String* texts[2] = {rt::StringNewUtf16(Text(1000, 1).data(), 1000),
                            rt::StringNewUtf16(Text(1000, 2).data(), 1000)};
    rt::GCHandleNew(texts[0]);
    rt::GCHandleNew(texts[1]);
    auto* filter = text->get_gameObject()->GetComponent<TE::MeshFilter>();
    int i = 0;
    for (auto _ : state)
    {
        text->set_Text(texts[i++ & 1]);
        // The finished mesh is removed off the clock, as otherwise one 1,000-glyph mesh per
        // iteration would pile up. It is reached through the filter, so it has to be destroyed
        // before the filter is cleared.
        state.PauseTiming();
        TE::Object::DestroyImmediate(filter->get_sharedMesh());
        filter->set_sharedMesh(nullptr);
        state.ResumeTiming();
    }
    // One item is one glyph, which makes the rate comparable with the hand-written loop.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_SpriteText1000Glyphs)->Unit(benchmark::kMicrosecond);

// The same arrays (positions, UVs with the border inset, indices) written by one loop into one mesh.
void BM_HandWrittenGlyphQuads(benchmark::State& state)
{
    StartEngine();
    SharedLookupTable* table = Table();
    // The table entries are resolved once, before timing, so the loop below pays for no string
    // lookup and serves as the lower mark for the text component.
    SpriteAtlasData* entries[10];
    for (int i = 0; i < 10; ++i)
        entries[i] = table->TryGet(rt::StringNew(("g" + std::to_string(i)).c_str()));
    auto* go = rt::NewObject<TE::GameObject>(rt::StringNew("Hand"));
    rt::GCHandleNew(go);
    auto* filter = go->AddComponent<TE::MeshFilter>();
    const std::u16string chars[2] = {Text(1000, 1), Text(1000, 2)};
    int iteration = 0;
    for (auto _ : state)
    {
        const std::u16string& s = chars[iteration++ & 1];
        const int n = 1000;
        // The arrays are allocated inside the timed loop, with 4 corners and 6 indices per glyph:
        // 4,000 vertices, 4,000 UVs and 6,000 indices.
        auto* vertices = rt::NewArray<TE::Vector3>(4 * n);
        auto* uvs = rt::NewArray<TE::Vector2>(4 * n);
        auto* triangles = rt::NewArray<int32_t>(6 * n);
        float cursor = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            SpriteAtlasData* e = entries[s[i] - u'0'];
            const float cw = e->m_width * kPixel, ch = e->m_height * kPixel;
            TE::Vector3* v = vertices->Data() + 4 * i;
            // Corners run bottom left, top left, top right, bottom right. The UVs below use the
            // same order and must keep it, or the glyph is drawn turned or mirrored.
            v[0] = {cursor, 0, 0};
            v[1] = {cursor, ch, 0};
            v[2] = {cursor + cw, ch, 0};
            v[3] = {cursor + cw, 0, 0};
            const TE::Rect r = e->m_uvRect;
            // The border is converted from pixels to UV units and taken off each side. With a
            // border of 2, a width of 48 and a UV width of 0.0625, the inset is 2 * 0.0625 / 48,
            // about 0.0026.
            const float ix = e->m_border * r.width / e->m_width, iy = e->m_border * r.height / e->m_height;
            TE::Vector2* u = uvs->Data() + 4 * i;
            u[0] = {r.x + ix, r.y + iy};
            u[1] = {r.x + ix, r.y + r.height - iy};
            u[2] = {r.x + r.width - ix, r.y + r.height - iy};
            u[3] = {r.x + r.width - ix, r.y + iy};
            int32_t* t = triangles->Data() + 6 * i;
            const int32_t b = 4 * i;
            // Two triangles share the diagonal from corner 0 to corner 2. Glyph 1 has b = 4 and
            // gets 4, 5, 6 and 6, 7, 4.
            t[0] = b, t[1] = b + 1, t[2] = b + 2, t[3] = b + 2, t[4] = b + 3, t[5] = b;
            // The step is the glyph width plus the 4-pixel spacing, for a 48-pixel glyph 1.25 +
            // 0.104 = 1.354 units.
            cursor += 4 * kPixel + cw;
        }
        auto* mesh = rt::NewObject<TE::Mesh>();
        mesh->set_vertices(vertices);
        mesh->set_triangles(triangles);
        mesh->set_uv(uvs);
        filter->set_sharedMesh(mesh);
        // Normals and bounds are derived from the positions and indices, so they are computed
        // after those are set. Both calls are inside the timing.
        mesh->RecalculateNormals();
        mesh->RecalculateBounds();
        state.PauseTiming();
        TE::Object::DestroyImmediate(mesh);
        filter->set_sharedMesh(nullptr);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_HandWrittenGlyphQuads)->Unit(benchmark::kMicrosecond);

void BM_MenuSceneFrame(benchmark::State& state)
{
    StartEngine();
    SharedLookupTable* table = Table();
    ScreenRelativeSprite* sprites[300];
    for (int i = 0; i < 300; ++i)
    {
        auto* go = rt::NewObject<TE::GameObject>(rt::StringNew("Sprite"));
        rt::GCHandleNew(go);
        go->SetActive(false);
        go->AddComponent<TE::MeshFilter>();
        sprites[i] = go->AddComponent<ScreenRelativeSprite>();
        // The 300 sprites cycle through the sixteen table ids, so sprite 16 uses g0 again.
        sprites[i]->m_spriteId = rt::StringNew(("g" + std::to_string(i % 16)).c_str());
        go->SetActive(true);
    }
    SpriteAnimation* animators[2];
    for (int a = 0; a < 2; ++a)
    {
        // The two animations sit on the first two of the 300 sprites, so those objects are both
        // advanced and measured in each frame.
        animators[a] = sprites[a]->get_gameObject()->AddComponent<SpriteAnimation>();
        auto* animation = rt::NewObject<SpriteAnimation::Animation>(rt::StringNew("idle"));
        // Looping keeps the animation running however many iterations the library picks; one that
        // ended would leave later Update calls with less to do.
        animation->m_loop = true;
        for (int f = 0; f < 6; ++f)
            animation->m_frames->Add(rt::NewObject<SpriteAnimation::Frame>(
                rt::StringNew(("g" + std::to_string(f)).c_str()), 0.05f, TE::Rect{0, 0, 1, 1}));
        animators[a]->m_animations->Add(animation);
        // The animation is in the list before Initialize, and Play comes last because it asks for
        // the animation by name.
        animators[a]->Initialize(table);
        animators[a]->Play(rt::StringNew("idle"));
    }
    SpriteText* counter = MakeText(u"0");
    rt::String* counts[2] = {rt::StringNew("1234"), rt::StringNew("1235")};
    rt::GCHandleNew(counts[0]);
    rt::GCHandleNew(counts[1]);
    auto* filter = counter->get_gameObject()->GetComponent<TE::MeshFilter>();
    int frame = 0;
    float width = 0;
    for (auto _ : state)
    {
        for (SpriteAnimation* a : animators)
            a->Update();
        for (ScreenRelativeSprite* s : sprites)
            width += s->GetWorldSize().x;
        if ((frame++ % 30) == 0) // the counter changes twice a second
        {
            TE::Mesh* old = filter->get_sharedMesh();
            counter->set_Text(counts[frame & 1]);
            state.PauseTiming();
            TE::Object::DestroyImmediate(old);
            state.ResumeTiming();
        }
    }
    // The summed widths are handed to the library so that the compiler cannot drop the size
    // queries as unused work.
    benchmark::DoNotOptimize(width);
    // A rate counter is divided by the elapsed seconds and kInvert flips the result, which leaves
    // seconds / (iterations * 0.016667). For 1,000 iterations in 0.5 s that is 0.5 / 16.667 =
    // 0.03, or 3 % of a frame.
    state.counters["frame_fraction"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 0.016667,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MenuSceneFrame)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
