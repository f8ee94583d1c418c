// The canvas UI's text. Rebuilding a text of 500 characters (wrapped in a 300-unit-wide rect, with rich
// text tags) through the text graphic's populate step, the generator invalidated each pass, against the
// engine's text generator populating the same text with the same settings alone. Goal: 1.3x or less.
// Pasting 10,000 characters (names, spaces, digits and doubled spaces) into a person-name input field,
// each character through the field's filter and insertion, against a hand-written filter loop over the
// same text with the same rules. Goal: 3x or less.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/runtime/lib/Text.h"

#include "bench/BenchMainWithSetup.h"
#include "bench/UIBenchEngine.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/meshes/Mesh.h"
#include "engine/shaders/Material.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/text/Font.h"
#include "engine/text/tests/SyntheticFont.h"
#include "engine/ui/UIClasses.h"
#include "engine/ui/canvas/Canvas.h"
#include "engine/ui/canvas/CanvasRenderer.h"
#include "engine/player/PlatformInfo.h"
#include "engine/ui/guisystem/controls/InputField.h"
#include "engine/ui/guisystem/core/Text.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;
using guisystem::Text;

// StartEngine takes two registration functions, and this program has nothing to add through the
// first.
void RegisterNoBenchClasses() {}

struct Setup
{
    Setup() { uibench::StartEngine("UITextBench", &RegisterNoBenchClasses, &uibench::RegisterTextEngineClasses); }
};

// 500 characters of words, every tenth word tinted.
std::string FiveHundredCharacters()
{
    std::string s;
    for (int word = 0; s.size() < 500; ++word)
    {
        const std::string w = word % 10 == 0 ? "<color=#ff8000ff>tint</color> " : "words ";
        s += w;
    }
    s.resize(500);
    return s;
}

// One benchmark run's objects. Unlike a shared static world, it is made by MakeWorld at the start
// of a run and has to be handed to Destroy at its end.
struct World
{
    ::GameObject* canvas = nullptr;
    TextRenderingPrivate::Font* font = nullptr;
    Text* text = nullptr;
};

World MakeWorld()
{
    static const char* const kComponents[] = {"RectTransform", nullptr};
    World w;
    w.font = CreateObjectOfClass<TextRenderingPrivate::Font>();
    // The font is reset and filled with its synthetic glyphs before the text component is given it
    // further down.
    w.font->Reset();
    text_test::MakeSyntheticFont(*w.font);
    w.canvas = CreateGameObject("Canvas", kComponents);
    AddComponent(*w.canvas, UI::Canvas::kClassID);
    ::GameObject* go = CreateGameObject("Text", kComponents);
    // Being a child of the canvas ties the text to it; Destroy relies on this and names only the
    // canvas and the font.
    go->GetTransform()->SetParent(w.canvas->GetTransform(), kKeepLocalPose);
    AddComponent(*go, UI::CanvasRenderer::kClassID);
    w.text = reinterpret_cast<TE::GameObject*>(Scripting::GetOrCreateScriptingObject(go))->AddComponent<Text>();
    w.text->get_CachedRectTransform()->set_sizeDelta(TE::Vector2{300, 2000});
    w.text->set_font(reinterpret_cast<TE::Font*>(Scripting::GetOrCreateScriptingObject(w.font)));
    w.text->set_fontSize(10);
    w.text->set_text(rt::StringNew(FiveHundredCharacters().c_str()));
    // Runs the pending canvas update here, so that this first build of the text falls outside the
    // timed loops.
    TE::Canvas::SendWillRenderCanvases();
    return w;
}

// The canvas goes first and takes the text below it along, so the font is destroyed only after its
// user.
void Destroy(World& w)
{
    DestroyObject(w.canvas);
    DestroyObject(w.font);
}

void BM_RebuildTheText(benchmark::State& state)
{
    rt::Frame frame;
    World w = MakeWorld();
    auto* vh = rt::NewObject<guisystem::VertexHelper>();
    int64_t vertices = 0;
    for (auto _ : state)
    {
        // Text and settings are the same on every pass, so without this the generator could answer
        // from its last result and the layout work would go unmeasured.
        w.text->get_renderGenerator()->Invalidate();
        w.text->OnPopulateMesh(vh);
        vertices += vh->VertexCount();
    }
    // The average over all passes. The generator's benchmark reports under the same name, which
    // lets the two amounts of output be compared.
    state.counters["vertices_per_pass"] = double(vertices) / double(state.iterations());
    vh->Release();
    Destroy(w);
}

// The baseline for BM_RebuildTheText. Rect, settings and string come from an identical text
// component but are fetched before the loop, so only the generator's own work is timed, without
// the step that fills a VertexHelper.
void BM_GeneratorPopulateAlone(benchmark::State& state)
{
    rt::Frame frame;
    World w = MakeWorld();
    const TE::Rect rect = w.text->get_CachedRectTransform()->get_rect();
    const TE::TextGenerationSettings settings = w.text->MakeGenerationSettings(TE::Vector2{rect.width, rect.height});
    rt::String* string = w.text->get_text();
    // A generator separate from the component's own; the 500 equals the length of the text.
    auto* generator = rt::NewObject<TE::TextGenerator>(500);
    for (auto _ : state)
    {
        generator->Invalidate();
        benchmark::DoNotOptimize(generator->Populate(string, settings));
    }
    state.counters["vertices_per_pass"] = double(generator->get_vertexCount());
    generator->Dispose();
    Destroy(w);
}

// 10,000 characters of names: words of letters in mixed case, single and doubled spaces, digits and
// apostrophes, which the person-name rules partly refuse.
std::u16string TenThousandNameCharacters()
{
    // Eight units per row hold the longest piece, the seven characters of o'neil with its space,
    // plus the terminating zero. One round of the six pieces is 31 characters; 322 rounds give
    // 9,982 and the next three pieces add 18, so the loop ends on exactly 10,000 and the resize
    // cuts nothing.
    static const char16_t kPieces[][8] = {u"jOHN ", u"mary  ", u"o'neil ", u"x7 ", u"ANNE ", u"b''c "};
    std::u16string s;
    for (int i = 0; s.size() < 10000; ++i)
        s += kPieces[i % 6];
    s.resize(10000);
    return s;
}

// The person-name rules written out over a growing buffer.
std::u16string HandWrittenNameFilter(const std::u16string& in)
{
    std::u16string out;
    out.reserve(in.size());
    // Set once and never cleared, so the whole output holds at most one apostrophe. From the
    // second round on, o'neil comes out as Oneil.
    bool apostrophe = false;
    for (char16_t c : in)
    {
        // An empty output counts as ending in a space, so the first letter becomes a capital and a
        // leading space or apostrophe is refused.
        const char16_t prev = out.empty() ? u' ' : out.back();
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
        {
            // The enclosing test has already limited c to the two letter ranges, so one comparison
            // tells them apart.
            const bool lower = c >= u'a';
            if (lower && prev == u' ')
                c = static_cast<char16_t>(c - 32);
            else if (!lower && prev != u' ' && prev != u'\'')
                c = static_cast<char16_t>(c + 32);
            out.push_back(c);
        }
        else if (c == u' ')
        {
            if (prev != u' ' && prev != u'\'')
                out.push_back(c);
        }
        else if (c == u'\'' && !apostrophe && prev != u' ' && prev != u'\'')
        {
            apostrophe = true;
            out.push_back(c);
        }
    }
    return out;
}

void BM_PasteIntoAPersonNameField(benchmark::State& state)
{
    rt::Frame frame;
    // A platform without an on-screen keyboard: pastes edit in place.
    SetRuntimePlatformOverride(2);
    static const char* const kComponents[] = {"RectTransform", nullptr};
    ::GameObject* go = CreateGameObject("Field", kComponents);
    auto* field = reinterpret_cast<TE::GameObject*>(Scripting::GetOrCreateScriptingObject(go))
                      ->AddComponent<guisystem::InputField>();
    field->set_contentKind(guisystem::InputContentKind::PersonName);
    const std::u16string paste = TenThousandNameCharacters();
    rt::String* pasted = rt::StringFromUtf16(paste);
    int64_t kept = 0;
    for (auto _ : state)
    {
        // Each pass has to start from an empty field. The caret's two ends go back to 0 with it,
        // as they would otherwise still hold positions from the previous paste, beyond the end of
        // the empty text.
        field->text = rt::StringEmpty();
        field->anchorIndex = field->focusIndex = 0;
        field->AppendText(pasted);
        kept += rt::StringLength(field->get_text());
    }
    // Shows how much of the paste survived, for comparison with the same counter of the
    // hand-written loop.
    state.counters["characters_kept"] = double(kept) / double(state.iterations());
    DestroyObject(go);
    SetRuntimePlatformOverride(-1);
}

void BM_HandWrittenNameFilterLoop(benchmark::State& state)
{
    const std::u16string paste = TenThousandNameCharacters();
    int64_t kept = 0;
    for (auto _ : state)
    {
        std::u16string out = HandWrittenNameFilter(paste);
        benchmark::DoNotOptimize(out.data());
        kept += static_cast<int64_t>(out.size());
    }
    state.counters["characters_kept"] = double(kept) / double(state.iterations());
}

BENCHMARK(BM_RebuildTheText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PasteIntoAPersonNameField)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandWrittenNameFilterLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GeneratorPopulateAlone)->Unit(benchmark::kMicrosecond);
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
