// The map carousel's frame over 60 items: the pivot scrolled by the frame's velocity (the item nearest the
// centre selected) and every item scaled by its distance (collider on at 0.98 and above), against a
// hand-written loop over the same transforms that reads their positions, finds the nearest and computes
// the same scales into an array. Goal: at most 1.5x.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "bench/GameBenchEngine.h"
#include "engine/scripting/api/animation/AnimationCurve.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "game/map/MapCarousel.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;
using gamebench::Held;

constexpr int kItems = 60;
constexpr float kSpacing = 6.0f;
constexpr float kStep = 0.05f;
constexpr int kFramesPerSweep = 2000;

struct Scene
{
    uint32_t carousel = 0;
    uint32_t pivot = 0;
    uint32_t plainPivot = 0;
    std::vector<uint32_t> plainItems;
    uint32_t curve = 0;
};
Scene* g_scene = nullptr;

TE::GameObject* MakeItem(TE::Transform* pivot, int i)
{
    auto* item = rt::NewObject<TE::GameObject>(rt::StringNew("Episode"));
    item->AddComponent<TE::BoxCollider>();
    item->get_transform()->set_parent(pivot);
    item->get_transform()->set_localPosition(TE::Vector3{3.0f + kSpacing * static_cast<float>(i), 0.0f, 0.0f});
    return item;
}

struct Setup
{
    Setup()
    {
        static Scene scene;
        g_scene = &scene;
        gamebench::EngineStart start;
        start.physics = true;
        gamebench::StartEngine(start);
        // The carousel as its first layout leaves it, without its scene's camera and input.
        auto* object = rt::NewObject<TE::GameObject>(rt::StringNew("Map"));
        object->SetActive(false);
        auto* carousel = object->AddComponent<MapCarousel>();
        auto* pivot = rt::NewObject<TE::GameObject>(rt::StringNew(MapCarousel::kPivotName));
        carousel->m_pivot = pivot;
        carousel->m_itemWidth = 4.0f;
        carousel->m_nearDistance = 0.0f;
        carousel->m_farDistance = 60.0f;
        for (int i = 0; i < kItems; ++i)
            carousel->m_firstItems->Add(MakeItem(pivot->get_transform(), i));
        scene.carousel = rt::GCHandleNew(carousel);
        scene.pivot = rt::GCHandleNew(pivot);
        auto* plainPivot = rt::NewObject<TE::GameObject>(rt::StringNew("Plain Pivot"));
        scene.plainPivot = rt::GCHandleNew(plainPivot);
        for (int i = 0; i < kItems; ++i)
            scene.plainItems.push_back(rt::GCHandleNew(MakeItem(plainPivot->get_transform(), i)->get_transform()));
        scene.curve = rt::GCHandleNew(TE::AnimationCurve::CreateLinear(0.0f, 0.0f, 1.0f, 1.0f));
    }
    ~Setup()
    {
        // The curves' native parts: the carousel's goes with its object (OnDestroy), the loop's here.
        auto* carousel = Held<MapCarousel>(g_scene->carousel);
        carousel->OnDestroy();
        Held<TE::AnimationCurve>(g_scene->curve)->Cleanup();
    }
};

// The pivot back at the sweep's start: the middle item at the centre.
void Rewind(TE::Transform* pivot)
{
    pivot->set_localPosition(TE::Vector3{-(3.0f + kSpacing * 30.0f), 0.0f, 0.0f});
}

void BM_MapCarouselFrame(benchmark::State& state)
{
    auto* carousel = Held<MapCarousel>(g_scene->carousel);
    TE::Transform* pivot = Held<TE::GameObject>(g_scene->pivot)->get_transform();
    int frame = 0;
    for (auto _ : state)
    {
        if (frame++ % kFramesPerSweep == 0)
            Rewind(pivot);
        carousel->Scroll(true, kStep);
        carousel->UpdateItemScales();
        benchmark::DoNotOptimize(carousel->m_selected);
    }
}
BENCHMARK(BM_MapCarouselFrame)->Unit(benchmark::kMicrosecond);

void BM_HandWrittenCarouselLoop(benchmark::State& state)
{
    TE::Transform* pivot = Held<TE::GameObject>(g_scene->plainPivot)->get_transform();
    std::vector<TE::Transform*> items;
    for (uint32_t h : g_scene->plainItems)
        items.push_back(Held<TE::Transform>(h));
    auto* curve = Held<TE::AnimationCurve>(g_scene->curve);
    std::vector<float> scales(kItems);
    std::vector<bool> touchable(kItems);
    int frame = 0;
    for (auto _ : state)
    {
        if (frame++ % kFramesPerSweep == 0)
            Rewind(pivot);
        const TE::Vector3 p = pivot->get_localPosition();
        pivot->set_localPosition(TE::Vector3{p.x + kStep, p.y, p.z});
        int nearest = 0;
        float nearestX = 0.0f;
        for (int i = 0; i < kItems; ++i)
        {
            const float x = std::fabs(items[i]->get_position().x);
            if (i == 0 || x < nearestX)
            {
                nearest = i;
                nearestX = x;
            }
            const float s = MapCarouselSpacing::ScaleAt(curve->Evaluate(x / 60.0f));
            scales[i] = s;
            touchable[i] = s >= MapCarouselSpacing::kTouchScale;
        }
        benchmark::DoNotOptimize(nearest);
        benchmark::DoNotOptimize(scales.data());
    }
}
BENCHMARK(BM_HandWrittenCarouselLoop)->Unit(benchmark::kMicrosecond);

} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
