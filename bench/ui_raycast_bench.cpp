// GraphicRaycaster.Raycast over 1,000 graphics of one overlay canvas (600 x 600 raw images on a 40 x 25
// grid over 1000 x 1000 pixels; about a third lie under the pointer) against a hand-written loop that tests
// the same corners and sorts the hits by depth with std::sort. Goal: 2x or less.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "bench/UIBenchEngine.h"
#include "engine/textures/screen/ScreenManager.h"
#include "engine/meshes/Mesh.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/ui/RectTransform.h"
#include "engine/ui/UIClasses.h"
#include "engine/ui/canvas/Canvas.h"
#include "engine/ui/canvas/CanvasManager.h"
#include "engine/ui/canvas/CanvasRenderer.h"
#include "engine/ui/guisystem/core/RawImage.h"
#include "engine/ui/guisystem/events/GraphicRaycaster.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;
using guisystem::GraphicRaycaster;
using guisystem::PointerEventRecord;
using guisystem::RawImage;
using guisystem::RaycastResult;

constexpr int kColumns = 40;
constexpr int kRows = 25;
constexpr float kScreen = 1000.0f;
constexpr float kSize = 600.0f;
// The screen's centre. The graphics' centres start at (12.5, 20) and lie 25 pixels apart in x and
// 40 in y, and each graphic reaches 300 pixels to either side of its centre. Columns 8 to 31 and
// rows 5 to 19 therefore cover this point, which makes 24 x 15 = 360 hits for the corner test.
const TE::Vector2 kPointer{500.0f, 500.0f};

// Gives the same 1000 x 1000 as the Screen calls registered in RegisterBenchClasses. Both read
// kScreen, so the size stays the same whichever way it is asked for.
class BenchScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return static_cast<int32_t>(kScreen); }
    int32_t GetHeight() const override { return static_cast<int32_t>(kScreen); }
};

void RegisterBenchClasses()
{
    // The player's screen and display bodies, for this program's one screen.
    namespace icall = TE::icall;
    icall::Register<icall::Id::Screen_get_width>([]() -> int32_t { return static_cast<int32_t>(kScreen); });
    icall::Register<icall::Id::Screen_get_height>([]() -> int32_t { return static_cast<int32_t>(kScreen); });
    // Ignores the position passed in: the coordinates come back as zero and the result is 0 for
    // every call.
    icall::Register<icall::Id::Display_RelativeMouseAtImpl>(
        [](int32_t, int32_t, int32_t* x, int32_t* y)
        {
            *x = 0;
            *y = 0;
            return 0;
        });
}

// The canvas's classes and the mesh the graphics build into.
void RegisterCanvasEngineClasses()
{
    RegisterUIClassCallbacks();
    RegisterMeshClassCallbacks();
}

struct Setup
{
    Setup()
    {
        // Static because SetScreenManager receives its address, which has to stay valid after this
        // constructor returns and while the benchmarks run.
        static BenchScreen screen;
        uibench::StartEngine("UIRaycastBench", &RegisterBenchClasses, &RegisterCanvasEngineClasses);
        SetScreenManager(&screen);
        UI::CanvasManager::Initialize();
    }
};

// One hit of the hand-written loop.
struct PlainHit
{
    int32_t depth;
    int32_t index;
};

// Filled once by TheWorld and shared by all three benchmarks. Entry i of x0, y0, x1, y1 and depths
// describes one graphic, in creation order, row by row. Nothing refreshes these copies, so code
// that moves a graphic has to put it back for them to stay true.
struct World
{
    GraphicRaycaster* raycaster = nullptr;
    PointerEventRecord* record = nullptr;
    rt::List<RaycastResult>* results = nullptr;
    // Per graphic: its corners' x and y range and its depth, read once.
    std::vector<float> x0, y0, x1, y1;
    std::vector<int32_t> depths;
    RawImage* moved = nullptr; // the graphic the moving variant shifts back and forth
};

// Builds the canvas and its graphics on the first call and returns the same world afterwards. Each
// benchmark calls it ahead of its timed loop, so the building is not measured. The world is never
// deleted, which keeps the returned reference valid until the program ends.
World& TheWorld()
{
    static World* world = []
    {
        auto* w = new World();
        static const char* const kComponents[] = {"RectTransform", nullptr};
        ::GameObject* canvasObject = CreateGameObject("Canvas", kComponents);
        auto* canvas = static_cast<UI::Canvas*>(AddComponent(*canvasObject, UI::Canvas::kClassID));
        canvas->SetRenderModeInternal(static_cast<int32_t>(TE::RenderMode::ScreenSpaceOverlay));
        canvas->UpdateCanvasRect(true);
        auto* script = reinterpret_cast<TE::GameObject*>(Scripting::GetOrCreateScriptingObject(canvasObject));
        w->raycaster = script->AddComponent<GraphicRaycaster>();
        // World is an ordinary new allocation, so a handle is what keeps this runtime object alive
        // between benchmarks. The record and the result list get one for the same reason.
        rt::GCHandleNew(w->raycaster, true);
        std::vector<RawImage*> images;
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
            {
                ::GameObject* go = CreateGameObject("Image", kComponents);
                go->GetTransform()->SetParent(canvasObject->GetTransform(), kKeepLocalPose);
                AddComponent(*go, UI::CanvasRenderer::kClassID);
                auto* image =
                    reinterpret_cast<TE::GameObject*>(Scripting::GetOrCreateScriptingObject(go))->AddComponent<RawImage>();
                TE::RectTransform* rect = image->get_CachedRectTransform();
                // With both anchors on the same point, sizeDelta is the full size of the rect
                // rather than a margin around it, and the position counts from the parent's
                // lower-left corner.
                rect->set_anchorMin(TE::Vector2{0, 0});
                rect->set_anchorMax(TE::Vector2{0, 0});
                rect->set_sizeDelta(TE::Vector2{kSize, kSize});
                // The half puts each centre in the middle of its grid cell: column 0, row 0 gives
                // (1000 x 0.5 / 40, 1000 x 0.5 / 25) = (12.5, 20), and column 39, row 24 gives
                // (987.5, 980).
                rect->set_anchoredPosition(
                    TE::Vector2{kScreen * (column + 0.5f) / kColumns, kScreen * (row + 0.5f) / kRows});
                images.push_back(image);
            }
        // The first graphic is centred on (12.5, 20), so its right edge is at 312.5. A shift of
        // one pixel keeps it well short of the pointer at x = 500, and the set of hits does not
        // change.
        w->moved = images.front();
        // The canvas update and the batching run before corners and depths are read, because the
        // loop below copies both once and later changes would not reach the copies.
        TE::Canvas::SendWillRenderCanvases();
        UI::GetCanvasManager()->PrepareBatches();
        auto* corners = rt::NewArray<TE::Vector3>(4);
        for (RawImage* image : images)
        {
            // One array of four serves every graphic and is overwritten each time, so the values
            // are copied out at once. Corners 0 and 2 are opposite ones and serve as the low and
            // high ends of both ranges, which is enough for rects that are not rotated.
            image->get_CachedRectTransform()->FillWorldCorners(corners);
            w->x0.push_back((*corners)[0].x);
            w->y0.push_back((*corners)[0].y);
            w->x1.push_back((*corners)[2].x);
            w->y1.push_back((*corners)[2].y);
            w->depths.push_back(image->get_Depth());
        }
        w->record = rt::NewObject<PointerEventRecord>(static_cast<guisystem::EventSystem*>(nullptr));
        rt::GCHandleNew(w->record, true);
        w->record->pointerPosition = kPointer;
        w->results = rt::NewList<RaycastResult>();
        rt::GCHandleNew(w->results, true);
        return w;
    }();
    return *world;
}

void BM_GraphicRaycasterRaycast(benchmark::State& state)
{
    rt::Frame frame;
    World& w = TheWorld();
    for (auto _ : state)
    {
        // Emptying the list on each pass makes the count after the loop that of the last raycast
        // alone.
        w.results->Clear();
        w.raycaster->Raycast(w.record, w.results);
        benchmark::DoNotOptimize(w.results->get_Count());
    }
    // A raycast without hits would skip the sorting work and look fast, so it is reported as an
    // error instead of a time.
    if (w.results->get_Count() == 0)
        state.SkipWithError("the raycast hit nothing");
    state.counters["hits"] = static_cast<double>(w.results->get_Count());
    // Items are graphics tested, 1,000 per pass, not hits.
    state.SetItemsProcessed(state.iterations() * kColumns * kRows);
}

// The same raycast while one graphic far from the pointer moves by a pixel before each one: every raycast
// then finds the canvas's hierarchy changed since the last.
void BM_GraphicRaycasterRaycastAfterAMove(benchmark::State& state)
{
    rt::Frame frame;
    World& w = TheWorld();
    TE::RectTransform* rect = w.moved->get_CachedRectTransform();
    const TE::Vector2 home = rect->get_anchoredPosition();
    int32_t step = 0;
    for (auto _ : state)
    {
        // The lowest bit of the step alternates 1, 0, 1, 0, so x switches between home + 1 and
        // home. Each pass thus sets a position different from the one before, and the graphic
        // never drifts away.
        rect->set_anchoredPosition(TE::Vector2{home.x + static_cast<float>(++step & 1), home.y});
        w.results->Clear();
        w.raycaster->Raycast(w.record, w.results);
        benchmark::DoNotOptimize(w.results->get_Count());
    }
    // Puts the shared graphic back where the stored corners were read, and where the next run of
    // this function takes its home position from.
    rect->set_anchoredPosition(home);
    state.counters["hits"] = static_cast<double>(w.results->get_Count());
    state.SetItemsProcessed(state.iterations() * kColumns * kRows);
}

// The baseline works on the stored ranges and depths only and makes no engine calls inside the
// loop. The buffer is reserved for all graphics up front and clear keeps its capacity, so the
// timed passes do not allocate for hits.
void BM_HandWrittenCornerTestAndSort(benchmark::State& state)
{
    World& w = TheWorld();
    std::vector<PlainHit> hits;
    hits.reserve(w.depths.size());
    for (auto _ : state)
    {
        hits.clear();
        // A depth of -1 rules a graphic out before its corners are looked at. Both ends of each
        // range count as inside, so a pointer exactly on an edge is a hit.
        for (size_t i = 0; i < w.depths.size(); ++i)
            if (w.depths[i] != -1 && kPointer.x >= w.x0[i] && kPointer.x <= w.x1[i] && kPointer.y >= w.y0[i] &&
                kPointer.y <= w.y1[i])
                hits.push_back(PlainHit{w.depths[i], static_cast<int32_t>(i)});
        // The highest depth comes first. The sort is not stable, so hits of equal depth may end up
        // in either order.
        std::sort(hits.begin(), hits.end(), [](const PlainHit& a, const PlainHit& b) { return a.depth > b.depth; });
        benchmark::DoNotOptimize(hits.data());
        // Together with the line above, this makes the compiler treat the sorted hits as read, so
        // it cannot drop the writes.
        benchmark::ClobberMemory();
    }
    state.counters["hits"] = static_cast<double>(hits.size());
    state.SetItemsProcessed(state.iterations() * kColumns * kRows);
}

BENCHMARK(BM_GraphicRaycasterRaycast)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandWrittenCornerTestAndSort)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GraphicRaycasterRaycastAfterAMove)->Unit(benchmark::kMicrosecond);
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
