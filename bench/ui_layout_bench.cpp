// Rebuilding a vertical group of 50 horizontal groups of 20 fixed-size elements (1,000 rects) through
// the layout rebuild task, against a hand-written two-pass computation of the same rects in plain C++
// (sizes bottom-up, positions top-down). Goal: 3x or less.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "bench/UIBenchEngine.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/ui/Canvas.h"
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

// The engine's core and its script runtime with the UI library and this program's classes.
struct Setup
{
    Setup() { uibench::StartEngine("UILayoutBench", &RegisterBenchClasses); }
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

// The same rects by hand: each line's totals from its elements, the root's from its lines, then the
// shares of the lines in the root and of the elements in each line.
struct Box
{
    float x, y, w, h;
};

void BM_HandWrittenTwoPass(benchmark::State& state)
{
    std::vector<Box> boxes(static_cast<size_t>(kRows * kColumns + kRows));
    for (auto _ : state)
    {
        const float lineMinW = kColumns * kMin + (kColumns - 1) * kSpacing;
        const float linePrefW = kColumns * kPreferred + (kColumns - 1) * kSpacing;
        const float lineFlexW = kColumns;
        const float rootPrefH = kRows * kPreferred + (kRows - 1) * kSpacing;
        const float unitH = (2000.0f - rootPrefH) / kRows;
        float y = 0.0f;
        for (int row = 0; row < kRows; ++row)
        {
            const float lineW = 1000.0f;
            const float lineH = kPreferred + unitH;
            boxes[static_cast<size_t>(kRows * kColumns + row)] = Box{0.0f, y, lineW, lineH};
            const float unitW = lineW > linePrefW ? (lineW - linePrefW) / lineFlexW : 0.0f;
            const float lerp = lineW >= linePrefW ? 1.0f : (lineW - lineMinW) / (linePrefW - lineMinW);
            float x = 0.0f;
            for (int column = 0; column < kColumns; ++column)
            {
                const float w = kMin + (kPreferred - kMin) * lerp + unitW;
                boxes[static_cast<size_t>(row * kColumns + column)] = Box{x, 0.0f, w, lineH};
                x += w + kSpacing;
            }
            y += lineH + kSpacing;
        }
        benchmark::DoNotOptimize(boxes.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}

BENCHMARK(BM_RebuildNestedGroups)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandWrittenTwoPass)->Unit(benchmark::kMicrosecond);
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
