// The canvas UI's text. Rebuilding a text of 500 characters (wrapped in a 300-unit-wide rect, with rich
// text tags) through the text graphic's populate step, the generator invalidated each pass, against the
// engine's text generator populating the same text with the same settings alone. Goal: 1.3x or less.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchMainWithSetup.h"
#include "bench/UIBenchEngine.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/meshes/Mesh.h"
#include "engine/shaders/Material.h"
#include "engine/textures/TextureClasses.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/text/Font.h"
#include "engine/text/tests/SyntheticFont.h"
#include "engine/ui/UIClasses.h"
#include "engine/ui/canvas/Canvas.h"
#include "engine/ui/canvas/CanvasRenderer.h"
#include "engine/ui/guisystem/core/Text.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;
using guisystem::Text;

void RegisterNoBenchClasses() {}

void RegisterTextBenchClasses()
{
    RegisterNamedObjectClassCallbacks();
    RegisterShadersClassCallbacks();
    RegisterMeshClassCallbacks();
    RegisterTextureClassCallbacks();
    RegisterFontClass();
    RegisterUIClassCallbacks();
}

struct Setup
{
    Setup() { uibench::StartEngine("UITextBench", &RegisterNoBenchClasses, &RegisterTextBenchClasses); }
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
    w.font->Reset();
    text_test::MakeSyntheticFont(*w.font);
    w.canvas = CreateGameObject("Canvas", kComponents);
    AddComponent(*w.canvas, UI::Canvas::kClassID);
    ::GameObject* go = CreateGameObject("Text", kComponents);
    go->GetTransform()->SetParent(w.canvas->GetTransform(), kKeepLocalPose);
    AddComponent(*go, UI::CanvasRenderer::kClassID);
    w.text = reinterpret_cast<TE::GameObject*>(Scripting::GetOrCreateScriptingObject(go))->AddComponent<Text>();
    w.text->get_CachedRectTransform()->set_sizeDelta(TE::Vector2{300, 2000});
    w.text->set_font(reinterpret_cast<TE::Font*>(Scripting::GetOrCreateScriptingObject(w.font)));
    w.text->set_fontSize(10);
    w.text->set_text(rt::StringNew(FiveHundredCharacters().c_str()));
    TE::Canvas::SendWillRenderCanvases();
    return w;
}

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
        w.text->get_renderGenerator()->Invalidate();
        w.text->OnPopulateMesh(vh);
        vertices += vh->VertexCount();
    }
    state.counters["vertices_per_pass"] = double(vertices) / double(state.iterations());
    vh->Release();
    Destroy(w);
}

void BM_GeneratorPopulateAlone(benchmark::State& state)
{
    rt::Frame frame;
    World w = MakeWorld();
    const TE::Rect rect = w.text->get_CachedRectTransform()->get_rect();
    const TE::TextGenerationSettings settings = w.text->MakeGenerationSettings(TE::Vector2{rect.width, rect.height});
    rt::String* string = w.text->get_text();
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

BENCHMARK(BM_RebuildTheText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GeneratorPopulateAlone)->Unit(benchmark::kMicrosecond);
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
