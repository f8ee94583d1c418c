// The text layout engine and the generator cache:
//   Layout_Engine   Prepare and Layout of a 2,000-character paragraph wrapped at 400 pixels, size 16, with
//                   the default dynamic font (glyphs already in its texture after the first run)
//   Shape_HarfBuzz  hb_shape of the same text on a face of the same font bytes at 16 pixels per em
//   CacheHits_200   GetTextMeshGenerator of 200 different unchanged texts (every one a hit, no layout);
//                   the counter "frame_share" is the time per iteration over 16.67 ms
// Goals: Layout_Engine / Shape_HarfBuzz <= 1.0; CacheHits_200 frame_share under 0.01.
#include <benchmark/benchmark.h>

#include <hb.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/Mesh.h"
#include "engine/objects/NamedObject.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/shaders/Material.h"
#include "engine/text/Font.h"
#include "engine/text/FontResources.h"
#include "engine/text/TextLayout.h"
#include "engine/text/TextMeshGenerator.h"
#include "engine/textures/Texture2D.h"

using namespace TextRenderingPrivate;

namespace
{
// Times the engine's text layout, HarfBuzz shaping of the same paragraph, and repeated lookups in
// the text mesh generator cache. Get() starts the engine on its first call and builds one Fixture
// that the three benchmarks share: the font, the paragraph, the labels and the HarfBuzz objects
// over the same font bytes. A font that cannot be made leaves the paragraph empty, and each
// benchmark tests for that and skips itself.
constexpr int kParagraphLength = 2000;
constexpr int kCachedTexts = 200;

struct Fixture
{
    Font* font = nullptr;
    std::vector<uint16_t> paragraph;
    std::vector<std::vector<uint16_t>> labels;
    hb_blob_t* blob = nullptr;
    hb_face_t* face = nullptr;
    hb_font_t* hbFont = nullptr;
};

Fixture& Get()
{
    static Fixture* s_Fixture = nullptr;
    if (s_Fixture != nullptr)
        return *s_Fixture;
    // The pointer is set before the work below, so a failed font is not tried again: later calls
    // return the same half-filled fixture. It is held by plain pointer, so no destructor runs for
    // it at exit.
    s_Fixture = new Fixture();
    Fixture& f = *s_Fixture;
    PreInitializeEngine();
    EngineCoreStart start;
    // The classes are registered through this callback while the core starts; the objects below
    // are created only after that and after the class tables are built.
    start.registerClasses = []
    {
        RegisterNamedObjectClassCallbacks();
        RegisterTextureClassCallbacks();
        RegisterShadersClassCallbacks();
        RegisterMeshClassCallbacks();
        RegisterFontClass();
    };
    StartEngineCore(start);
    BuildEngineClassTables();

    Texture2D* texture = CreateObjectOfClass<Texture2D>();
    texture->Reset();
    f.font = CreateObjectOfClass<Font>();
    f.font->Reset();
    // This return comes before the text is built, and the empty paragraph it leaves is the sign of
    // failure the benchmarks look for.
    if (!MakeDefaultDynamicFont(*f.font, kDefaultFontFacePath))
        return f;
    f.font->m_Texture = PPtr<Texture>(texture);
    f.font->AfterLoad(3);

    const std::string words[] = {"the",  "quick", "brown", "fox",  "jumps",
                                 "over", "a",     "lazy",  "dog,", "Then"};
    std::string text;
    for (int i = 0; (int)text.size() < kParagraphLength; ++i)
    {
        // 7 and 10 share no factor, so the index runs through all ten words before it repeats: 0,
        // 7, 4, 1, 8, 5, 2, 9, 6, 3, which begins "the lazy jumps quick".
        text += words[(i * 7) % 10];
        text += ' ';
    }
    // The loop stops at or past the length, so the surplus is cut to give exactly 2,000
    // characters. They are ASCII, so each becomes one UTF-16 unit.
    text.resize(kParagraphLength);
    f.paragraph.assign(text.begin(), text.end());
    for (int i = 0; i < kCachedTexts; ++i)
    {
        // The factor keeps the labels different, from "Score 0" and "Score 37" up to "Score 7363",
        // so no two share a cache entry.
        const std::string label = "Score " + std::to_string(i * 37);
        f.labels.emplace_back(label.begin(), label.end());
    }

    // The blob refers to the font's own bytes without copying them, and no destroy callback is
    // given. m_FontData must therefore stay alive and unmoved as long as hbFont is used.
    f.blob = hb_blob_create((const char*)f.font->m_FontData.data(), (unsigned)f.font->m_FontData.size(),
                            HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    f.face = hb_face_create(f.blob, 0);
    f.hbFont = hb_font_create(f.face);
    // The scale is 64 units a pixel: 16 pixels per em become 1,024, and an advance of 8 pixels
    // reads as 512.
    hb_font_set_scale(f.hbFont, 16 * 64, 16 * 64);
    return f;
}

void Layout_Engine(benchmark::State& state)
{
    Fixture& f = Get();
    if (f.paragraph.empty())
    {
        state.SkipWithError("no default font");
        return;
    }
    // Four vertices a character and four to spare: 8,004 for the paragraph. They are allocated
    // once, outside the measured time.
    std::vector<UIVertex> vertices(4 * f.paragraph.size() + 4);
    TextLayoutSettings settings;
    settings.fontSize = 16;
    settings.width = 400;
    for (auto _ : state)
    {
        // A new layout object in each iteration makes Prepare start from nothing, so no result is
        // carried over from the iteration before.
        TextLayout layout(f.paragraph.data(), (int32_t)f.paragraph.size(), *f.font, settings, vertices.data(),
                          (int32_t)vertices.size());
        layout.Prepare();
        benchmark::DoNotOptimize(layout.Layout());
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)f.paragraph.size());
}
BENCHMARK(Layout_Engine);

void Shape_HarfBuzz(benchmark::State& state)
{
    Fixture& f = Get();
    if (f.paragraph.empty())
    {
        state.SkipWithError("no default font");
        return;
    }
    hb_buffer_t* buffer = hb_buffer_create();
    for (auto _ : state)
    {
        // Shaping replaces the characters in the buffer with glyphs, so it is emptied before text
        // is added again. That also drops the script, direction and language, which is why they
        // are guessed each time, while the buffer's memory can be reused.
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf16(buffer, f.paragraph.data(), (int)f.paragraph.size(), 0, (int)f.paragraph.size());
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(f.hbFont, buffer, nullptr, 0);
        unsigned count = 0;
        benchmark::DoNotOptimize(hb_buffer_get_glyph_positions(buffer, &count));
    }
    hb_buffer_destroy(buffer);
    state.SetItemsProcessed(state.iterations() * (int64_t)f.paragraph.size());
}
BENCHMARK(Shape_HarfBuzz);

void CacheHits_200(benchmark::State& state)
{
    Fixture& f = Get();
    if (f.paragraph.empty())
    {
        state.SkipWithError("no default font");
        return;
    }
    const ColorRGBA32 white(255, 255, 255, 255);
    // Fills the cache before the clock starts. The arguments must match those of the timed call
    // exactly, or the loop would measure layouts and not hits.
    for (const auto& label : f.labels)
        GetTextMeshGenerator(label.data(), (int32_t)label.size(), f.font, 0, 0, true, false, white, 0, 0, 4,
                             1, 1, 0);
    for (auto _ : state)
        for (const auto& label : f.labels)
            benchmark::DoNotOptimize(&GetTextMeshGenerator(label.data(), (int32_t)label.size(), f.font, 0, 0,
                                                           true, false, white, 0, 0, 4, 1, 1, 0));
    // seconds per iteration / 16.67 ms = 1 / (16.67 ms x iterations / seconds).
    state.counters["frame_share"] = benchmark::Counter(
        16.67e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Read before the generators are destroyed, so it shows how many the run held.
    state.counters["generators"] = (double)GetTextMeshGeneratorCount();
    // The player destroys its generators at its end; so does each run here.
    DestroyAllTextMeshGenerators();
}
BENCHMARK(CacheHits_200);
} // namespace

BENCHMARK_MAIN();
