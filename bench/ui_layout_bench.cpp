// Rebuilding a vertical group of 50 horizontal groups of 20 fixed-size elements (1,000 rects) through
// the layout rebuild task, against a hand-written two-pass computation of the same rects in plain C++
// (sizes bottom-up, positions top-down) that then places the 1,050 rect transforms of a hierarchy of the
// same shape as it laid them out, as the groups place their children. Goal: 3x or less.
// One frame of a scroll view of 200 rows under a rect mask on an overlay canvas, dragged every frame: the
// drag, the view's late update and the canvases' update (clipping, culling and the moved rows), as a share
// of a 60 Hz frame ("frame_pct"). Goal: under 2 %.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "bench/UIBenchEngine.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/objects/transform/Transform.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/ui/Canvas.h"
#include "engine/meshes/Mesh.h"
#include "engine/objects/NamedObject.h"
#include "engine/shaders/Material.h"
#include "engine/ui/UIClasses.h"
#include "engine/ui/canvas/Canvas.h"
#include "engine/ui/canvas/CanvasRenderer.h"
#include "engine/ui/guisystem/controls/ScrollRect.h"
#include "engine/ui/guisystem/core/RawImage.h"
#include "engine/ui/guisystem/core/RectMask2D.h"
#include "engine/ui/guisystem/events/EventRecords.h"
#include "engine/ui/guisystem/layout/LayoutGroup.h"
#include "engine/ui/guisystem/layout/LayoutRebuildTask.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;
using guisystem::HorizontalLayoutGroup;
using guisystem::LayoutRebuildTask;
using guisystem::VerticalLayoutGroup;

constexpr int kRows = 50;
constexpr int kColumns = 20;
constexpr float kMin = 10.0f, kPreferred = 30.0f, kSpacing = 2.0f;

// An element of fixed sizes on both axes.
struct Fixed : guisystem::UIComponent
{
    void Ctor() { UIComponent::Ctor(); }
    void Compute() {}
    float Min() { return kMin; }
    float Preferred() { return kPreferred; }
    float Flexible() { return 1.0f; }
    int32_t Priority() { return 0; }
};

void RegisterBenchClasses()
{
    rt::Image* image = rt::ImageGetOrCreate("UILayoutBench.dll");
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual | rt::MethodAttr::Final;
    rt::ClassBuilder<Fixed, guisystem::UIComponent>(image, "Bench", "Fixed")
        .implements<guisystem::ILayoutSizeProvider>()
        .constructor<&Fixed::Ctor>()
        .method<&Fixed::Compute>("ComputeHorizontalSizes", V)
        .method<&Fixed::Compute>("ComputeVerticalSizes", V)
        .method<&Fixed::Min>("get_MinWidth", V)
        .method<&Fixed::Preferred>("get_PreferredWidth", V)
        .method<&Fixed::Flexible>("get_FlexibleWidth", V)
        .method<&Fixed::Min>("get_MinHeight", V)
        .method<&Fixed::Preferred>("get_PreferredHeight", V)
        .method<&Fixed::Flexible>("get_FlexibleHeight", V)
        .method<&Fixed::Priority>("get_LayoutPriority", V);
    rt::ImageSetupAll(image);
}

// The canvas classes the scroll view's rows draw through.
void RegisterCanvasClasses()
{
    RegisterNamedObjectClassCallbacks();
    RegisterShadersClassCallbacks();
    RegisterMeshClassCallbacks();
    RegisterTextureClassCallbacks();
    RegisterUIClassCallbacks();
}

// The engine's core and its script runtime with the UI library and this program's classes.
struct Setup
{
    Setup() { uibench::StartEngine("UILayoutBench", &RegisterBenchClasses, &RegisterCanvasClasses); }
};

TE::RectTransform* MakeRect(TE::RectTransform* parent)
{
    static const char* const kComponents[] = {"RectTransform", nullptr};
    ::GameObject* native = CreateGameObject("Element", kComponents);
    auto* go = reinterpret_cast<TE::GameObject*>(Scripting::GetOrCreateScriptingObject(native));
    auto* rect = rt::As<TE::RectTransform>(go->get_transform());
    if (parent != nullptr)
        rect->SetParent(parent, false);
    return rect;
}

// The vertical group of horizontal groups of fixed elements, 1000 x 2000.
::GameObject* MakeWorld(TE::RectTransform** root)
{
    TE::RectTransform* r = MakeRect(nullptr);
    r->set_sizeDelta(TE::Vector2{1000.0f, 2000.0f});
    r->get_gameObject()->AddComponent<VerticalLayoutGroup>()->set_spacing(kSpacing);
    for (int row = 0; row < kRows; ++row)
    {
        TE::RectTransform* line = MakeRect(r);
        line->get_gameObject()->AddComponent<HorizontalLayoutGroup>()->set_spacing(kSpacing);
        for (int column = 0; column < kColumns; ++column)
            MakeRect(line)->get_gameObject()->AddComponent<Fixed>();
    }
    *root = r;
    return static_cast<::GameObject*>(r->get_gameObject()->GetNativePointer());
}

void BM_RebuildNestedGroups(benchmark::State& state)
{
    TE::RectTransform* root = nullptr;
    ::GameObject* world = nullptr;
    {
        rt::Frame frame;
        world = MakeWorld(&root);
        for (auto _ : state)
            LayoutRebuildTask::RebuildLayoutNow(root);
        // The rebuild the groups queued when they were enabled.
        TE::Canvas::SendWillRenderCanvases();
    }
    DestroyObject(world);
    // The groups' padding records are freed by their finalizers.
    rt::GCWaitForPendingFinalizers();
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}

// The same rects by hand, in the two passes a layout makes, reading every element's sizes: on each axis
// the sizes go bottom-up (a line sums its elements along its axis and takes their largest across it,
// the root the other way round), then the rects top-down (the root's height shared among the lines by
// preferred size and flexible share, each line's width among its elements; across its axis a flexible
// child fills its parent).
struct Box
{
    float x, y, w, h;
};

// One element's or one line's sizes on an axis.
struct Sizes
{
    float min, preferred, flexible;
};

// The sizes of a group's children combined along the group's axis (summed, with the spacing) or across
// it (the largest).
Sizes Along(const Sizes* children, int count)
{
    Sizes total{0.0f, 0.0f, 0.0f};
    for (int i = 0; i < count; ++i)
    {
        const Sizes& c = children[i];
        total.min += c.min;
        total.preferred += c.preferred;
        total.flexible += c.flexible;
    }
    const float spacing = kSpacing * static_cast<float>(count - 1);
    total.min += spacing;
    total.preferred += spacing;
    return total;
}

Sizes Across(const Sizes* children, int count)
{
    Sizes largest{0.0f, 0.0f, 0.0f};
    for (int i = 0; i < count; ++i)
    {
        const Sizes& c = children[i];
        largest.min = std::max(largest.min, c.min);
        largest.preferred = std::max(largest.preferred, c.preferred);
        largest.flexible = std::max(largest.flexible, c.flexible);
    }
    return largest;
}

// A child's size across its group's axis in `available`: flexible children fill it.
float CrossSize(const Sizes& child, float available)
{
    return child.flexible > 0.0f ? std::max(child.min, available)
                                 : std::clamp(available, child.min, child.preferred);
}

// Shares `available` among children along the axis: from min towards preferred, then the rest by
// flexible share; writes each child's size and place.
void Share(const Sizes& total, const Sizes* children, int count, float available, Box* boxes,
           float Box::*size, float Box::*place)
{
    const float unit = available > total.preferred && total.flexible > 0.0f
                           ? (available - total.preferred) / total.flexible
                           : 0.0f;
    const float lerp = available >= total.preferred  ? 1.0f
                       : total.preferred > total.min ? (available - total.min) / (total.preferred - total.min)
                                                     : 0.0f;
    float at = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const Sizes& c = children[i];
        const float s = c.min + (c.preferred - c.min) * lerp + c.flexible * unit;
        boxes[i].*size = s;
        boxes[i].*place = at;
        at += s + kSpacing;
    }
}

// The hierarchy the hand-written pass places: a root of the group's size, its lines and their
// elements, plain rect transforms without layout components.
struct PlainWorld
{
    ::GameObject* root = nullptr;
    std::vector<UI::RectTransform*> elements; // row by row
    std::vector<UI::RectTransform*> lines;
};

UI::RectTransform* MakePlainRect(UI::RectTransform* parent, ::GameObject** made)
{
    static const char* const kComponents[] = {"RectTransform", nullptr};
    ::GameObject* native = CreateGameObject("Element", kComponents);
    auto* rect = static_cast<UI::RectTransform*>(native->GetTransform());
    if (parent != nullptr)
        rect->SetParent(parent, kKeepLocalPose);
    if (made != nullptr)
        *made = native;
    return rect;
}

PlainWorld MakePlainWorld()
{
    PlainWorld w;
    UI::RectTransform* root = MakePlainRect(nullptr, &w.root);
    root->SetSizeDelta(Vector2f(1000.0f, 2000.0f));
    for (int row = 0; row < kRows; ++row)
    {
        UI::RectTransform* line = MakePlainRect(root, nullptr);
        w.lines.push_back(line);
        for (int column = 0; column < kColumns; ++column)
            w.elements.push_back(MakePlainRect(line, nullptr));
    }
    return w;
}

// A rect placed from its parent's left and top edges, as a group places a child on each axis.
void PlaceRect(UI::RectTransform* rect, const Box& box)
{
    rect->PlaceAtParentEdge(0, false, box.x, box.w);
    rect->PlaceAtParentEdge(1, true, box.y, box.h);
}

void BM_HandWrittenTwoPass(benchmark::State& state)
{
    constexpr int kElements = kRows * kColumns;
    PlainWorld world = MakePlainWorld();
    // Every element's sizes on both axes, element by element, row by row.
    std::vector<Sizes> width(kElements, Sizes{kMin, kPreferred, 1.0f});
    std::vector<Sizes> height(kElements, Sizes{kMin, kPreferred, 1.0f});
    std::vector<Sizes> lineWidth(kRows), lineHeight(kRows);
    std::vector<Box> boxes(static_cast<size_t>(kElements + kRows));
    Box* lines = boxes.data() + kElements;
    for (auto _ : state)
    {
        benchmark::ClobberMemory();
        // Horizontal: sizes bottom-up, then widths and x top-down.
        for (int row = 0; row < kRows; ++row)
            lineWidth[row] = Along(&width[static_cast<size_t>(row * kColumns)], kColumns);
        for (int row = 0; row < kRows; ++row)
        {
            Box& line = lines[row];
            line.x = 0.0f;
            line.w = CrossSize(lineWidth[row], 1000.0f);
            Share(lineWidth[row], &width[static_cast<size_t>(row * kColumns)], kColumns, line.w,
                  &boxes[static_cast<size_t>(row * kColumns)], &Box::w, &Box::x);
        }
        // Vertical: the same, the root's axis now the lines'.
        for (int row = 0; row < kRows; ++row)
            lineHeight[row] = Across(&height[static_cast<size_t>(row * kColumns)], kColumns);
        const Sizes rootHeight = Along(lineHeight.data(), kRows);
        Share(rootHeight, lineHeight.data(), kRows, 2000.0f, lines, &Box::h, &Box::y);
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
            {
                const size_t e = static_cast<size_t>(row * kColumns + column);
                boxes[e].y = 0.0f;
                boxes[e].h = CrossSize(height[e], lines[row].h);
            }
        // The rects placed as laid out, each line before its elements.
        for (int row = 0; row < kRows; ++row)
        {
            PlaceRect(world.lines[static_cast<size_t>(row)], lines[row]);
            for (int column = 0; column < kColumns; ++column)
            {
                const size_t e = static_cast<size_t>(row * kColumns + column);
                PlaceRect(world.elements[e], boxes[e]);
            }
        }
        benchmark::DoNotOptimize(boxes.data());
        benchmark::ClobberMemory();
    }
    if (world.elements.back()->GetRect().width != boxes[kElements - 1].w)
        state.SkipWithError("the last element was not placed as laid out");
    DestroyObject(world.root);
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}

constexpr int kScrollRows = 200;
constexpr float kRowHeight = 30.0f;

// A script object of a new rect-transform game object under `parent`, placed by its bottom-left corner.
TE::GameObject* MakePlaced(::GameObject* parent, float x, float y, float w, float h, bool renderer)
{
    static const char* const kComponents[] = {"RectTransform", nullptr};
    ::GameObject* native = CreateGameObject("Scroll Part", kComponents);
    if (parent != nullptr)
        native->GetTransform()->SetParent(parent->GetTransform(), kKeepLocalPose);
    if (renderer)
        AddComponent(*native, UI::CanvasRenderer::kClassID);
    auto* go = reinterpret_cast<TE::GameObject*>(Scripting::GetOrCreateScriptingObject(native));
    auto* rect = rt::As<TE::RectTransform>(go->get_transform());
    rect->set_anchorMin(TE::Vector2{0, 0});
    rect->set_anchorMax(TE::Vector2{0, 0});
    rect->set_pivot(TE::Vector2{0, 0});
    rect->set_anchoredPosition(TE::Vector2{x, y});
    rect->set_sizeDelta(TE::Vector2{w, h});
    return go;
}

void BM_ScrollViewFrame(benchmark::State& state)
{
    ::GameObject* canvas = nullptr;
    {
        rt::Frame frame;
        static const char* const kComponents[] = {"RectTransform", nullptr};
        canvas = CreateGameObject("Canvas", kComponents);
        AddComponent(*canvas, UI::Canvas::kClassID);
        TE::GameObject* view = MakePlaced(canvas, 100, 100, 300, 400, false);
        view->AddComponent<guisystem::RectMask2D>();
        auto* scroll = view->AddComponent<guisystem::ScrollRect>();
        auto* viewNative = static_cast<::GameObject*>(view->GetNativePointer());
        TE::GameObject* content = MakePlaced(viewNative, 0, 400 - kScrollRows * kRowHeight, 300,
                                             kScrollRows * kRowHeight, false);
        auto* contentNative = static_cast<::GameObject*>(content->GetNativePointer());
        for (int i = 0; i < kScrollRows; ++i)
            MakePlaced(contentNative, 0, i * kRowHeight, 300, kRowHeight - 2, true)
                ->AddComponent<guisystem::RawImage>();
        scroll->set_content(rt::As<TE::RectTransform>(content->get_transform()));
        scroll->set_movement(guisystem::ScrollMovement::Unrestricted);
        TE::Canvas::SendWillRenderCanvases();

        auto* record = rt::NewObject<guisystem::PointerEventRecord>(nullptr);
        record->pointerPosition = TE::Vector2{250, 300};
        scroll->HandleDragStart(record);
        int step = 0;
        for (auto _ : state)
        {
            // Up and down over 100 pixels, a pixel a frame.
            const int phase = step++ % 200;
            record->pointerPosition.y = 300.0f + static_cast<float>(phase < 100 ? phase : 200 - phase);
            scroll->HandleDrag(record);
            scroll->LateUpdate();
            TE::Canvas::SendWillRenderCanvases();
        }
        scroll->HandleDragEnd(record);
    }
    DestroyObject(canvas);
    rt::GCWaitForPendingFinalizers();
    // Seconds a frame over a 60 Hz frame's 1/60 s, in percent.
    state.counters["frame_pct"] = benchmark::Counter(1.0 / 60.0 / 100.0,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

BENCHMARK(BM_RebuildNestedGroups)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandWrittenTwoPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollViewFrame)->Unit(benchmark::kMicrosecond);
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
