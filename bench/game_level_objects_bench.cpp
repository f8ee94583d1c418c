// The level objects' two per-step computations, each against a hand-written loop of the same work in
// the same binary:
// (a) BM_BirdAimSearch: 100 birds on the slingshot each choose their launch vector once (up to 13
//     simulated launches of the band phase and the flight) through `Bird::ChooseLaunchVector`, which
//     reads the band force, its body's mass and drag and its boost; BM_BirdAimByHand runs the same
//     search with the same steps as plain float arithmetic on values read once. Goal: at most 1.3 times.
// (b) BM_RoundedCapRebuild: the rounded cap mesh rebuilt at 101 segments (the shape changed each time)
//     into its engine mesh; BM_RoundedCapByHand fills the same 202 vertices, uvs and 600 indices into one
//     engine mesh directly. Goal: at most 1.5 times.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "bench/GameBenchEngine.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/shaders/Material.h"
#include "game/level/creatures/Bird.h"
#include "game/vehicle/level/RoundedCapMesh.h"
#include "platform/runtime/Runtime.h"

void RegisterMeshClassCallbacks();

namespace
{
namespace TE = TorvoEngine;

constexpr int kBirds = 100;

// The handles are strong, so the birds, the cap and the mesh stay alive between benchmarks with no
// other reference to them.
struct Scene
{
    std::vector<uint32_t> birds; // strong handles of the birds
    uint32_t cap = 0;            // the rounded cap
    uint32_t mesh = 0;           // the hand-filled mesh
};
// Null until Setup has run. The benchmark bodies dereference it without a check, so none of them
// may run before the setup.
Scene* g_scene = nullptr;

using gamebench::Held;

// The target of bird i, ahead of the slingshot and moving.
TE::Vector3 TargetOf(int i)
{
    // The division of i by 10 is an integer one, which lays the birds' targets out as a 10 by 10
    // grid, x from 8 to 17 and y from -2 to 2.5. Bird 37 gets x = 8 + 7 = 15 and y = -2 + 3 * 0.5
    // = -0.5. As x is never 0, the search by hand can divide by the target's distance.
    return TE::Vector3{8.0f + static_cast<float>(i % 10), -2.0f + static_cast<float>(i / 10) * 0.5f, 0.0f};
}

struct Setup
{
    Setup()
    {
        static Scene scene;
        g_scene = &scene;
        // The engine has to be up before the first object below is made.
        gamebench::EngineStart start;
        start.physics = true;
        start.registerClasses = &gamebench::RegisterRenderClasses;
        gamebench::StartEngine(start);
        for (int i = 0; i < kBirds; ++i)
        {
            auto* object = rt::NewObject<TE::GameObject>(RT_STR("Bird"));
            auto* body = object->AddComponent<TE::Rigidbody>();
            // Masses run from 1.00 to 1.99, so the birds' searches differ.
            body->set_mass(1.0f + 0.01f * static_cast<float>(i));
            body->set_drag(0.1f);
            body->set_isKinematic(true);
            auto* bird = object->AddComponent<Bird>();
            // BM_BirdAimByHand repeats this force (75) and the drag above (0.1) as literals;
            // change them together or the two searches no longer do the same work.
            bird->m_launchForce = 75.0f;
            scene.birds.push_back(rt::GCHandleNew(bird));
        }
        auto* capObject = rt::NewObject<TE::GameObject>(RT_STR("Cap"));
        auto* cap = capObject->AddComponent<RoundedCapMesh>();
        cap->m_mesh = rt::NewObject<TE::Mesh>();
        try
        {
            // Building the cap once here ends the program with a message if it fails, before
            // anything is timed.
            cap->Refresh();
        }
        catch (const rt::ManagedException& e)
        {
            std::fprintf(stderr, "the cap does not build: %s\n", e.Message().c_str());
            std::exit(1);
        }
        scene.cap = rt::GCHandleNew(cap);
        scene.mesh = rt::GCHandleNew(rt::NewObject<TE::Mesh>());
    }
};

void BM_BirdAimSearch(benchmark::State& state)
{
    // The sum is handed to DoNotOptimize after the loop, so the compiler can't drop the searches
    // as unused.
    float sum = 0.0f;
    for (auto _ : state)
        for (int i = 0; i < kBirds; ++i)
        {
            Bird* bird = Held<Bird>(g_scene->birds[static_cast<size_t>(i)]);
            const TE::Vector3 v = bird->ChooseLaunchVector(TargetOf(i), TE::Vector3{-1.0f, 0.0f, 0.0f},
                                                           TE::Vector3{0.0f, 0.0f, 0.0f});
            sum += v.x;
        }
    benchmark::DoNotOptimize(sum);
    state.counters["birds"] = kBirds;
}
BENCHMARK(BM_BirdAimSearch)->Unit(benchmark::kMicrosecond);

// The same simulation and search in plain floats, the bird's values read once.
struct Plain
{
    float x, y;
};
// Simulates one shot from the pull point v, with the slingshot at the origin, and returns how near
// it comes to the target t moving at velocity u. Only v's direction counts, because it is rescaled
// to a length of 3.2; v must not be zero. The target is passed by value, so moving it here leaves
// the caller's copy alone.
float MissByHand(float k, float m, float drag, float boost, Plain v, Plain t, Plain u)
{
    const float len = std::sqrt(v.x * v.x + v.y * v.y);
    Plain p{v.x / len * 3.2f, v.y / len * 3.2f}, vel{0.0f, 0.0f};
    const Plain s{-p.x, -p.y};
    // Band phase: the pull grows with the distance from the origin and there is no drag. With k =
    // 75 and m = 1 the first step accelerates by 75 * 3.2 = 240, giving a speed of 4.8 and a move
    // of 0.096, gravity aside.
    for (int i = 0; i < 1000; ++i)
    {
        const float pl = std::sqrt(p.x * p.x + p.y * p.y);
        // Positive while the bird is still on the side it was pulled to, zero or less once it has
        // passed the origin. It is taken before the move, so the step that notices the crossing is
        // still carried out in full.
        const float d = (s.x * -p.x + s.y * -p.y) / pl;
        vel.x += (k * -p.x) / m * 0.02f;
        vel.y += (k * -p.y - m * 9.81f) / m * 0.02f;
        p.x += vel.x * 0.02f;
        p.y += vel.y * 0.02f;
        t.x += u.x * 0.02f;
        t.y += u.y * 0.02f;
        if (d <= 0.0f)
            break;
    }
    // Distances are compared squared; the only root is taken on return. The release point counts
    // as the first candidate.
    float best = (p.x - t.x) * (p.x - t.x) + (p.y - t.y) * (p.y - t.y);
    bool boosted = false;
    for (int i = 0; i < 10000; ++i)
    {
        vel.x += (-vel.x * drag) / m * 0.02f;
        vel.y += (-9.81f * m - vel.y * drag) / m * 0.02f;
        p.x += vel.x * 0.02f;
        p.y += vel.y * 0.02f;
        t.x += u.x * 0.02f;
        t.y += u.y * 0.02f;
        const float d2 = (p.x - t.x) * (p.x - t.x) + (p.y - t.y) * (p.y - t.y);
        // The boost fires at most once, when the bird is nearer to the target than about 0.71 of
        // the target's distance from the origin. For a target at (8, -2) that is 34 against 68
        // squared, or about 5.83 units. It changes the speed from the next step on.
        if (boost > 0.0f && !boosted && d2 < 0.5f * (t.x * t.x + t.y * t.y))
        {
            vel.x *= boost;
            vel.y *= boost;
            boosted = true;
        }
        // The flight ends at the first step that gets no nearer, so a later, closer pass is not
        // looked for. Written as a negation, the test also stops on NaN, which a plain
        // greater-than would let through.
        if (!(d2 <= best))
            break;
        best = d2;
    }
    return std::sqrt(best);
}
// The pull point at angle a, on the same 3.2 radius that MissByHand rescales to.
Plain At(float a)
{
    return Plain{3.2f * std::cos(a), 3.2f * std::sin(a)};
}
// Two opening shots and six rounds of one or two shots each; the last round never takes its
// second, so the most is 2 + 5 * 2 + 1 = 13 simulations.
Plain SearchByHand(float k, float m, float drag, float boost, Plain t, Plain u)
{
    const float tl = std::sqrt(t.x * t.x + t.y * t.y);
    // The pull points away from the target: for (8, -2) it starts near (-3.10, 0.78).
    const float a0 = std::atan2(-t.y / tl, -t.x / tl);
    const float o = MissByHand(k, m, drag, boost, At(a0 + 0.04363323f), t, u);
    const float w = MissByHand(k, m, drag, boost, At(a0 - 0.04363323f), t, u);
    float dir = o < w ? 1.0f : -1.0f, angle = o < w ? a0 - 0.04363323f : a0, bestMiss = o < w ? w : o;
    Plain best = At(o < w ? a0 + 0.04363323f : a0 - 0.04363323f);
    // 10 degrees in radians; the opening shots lie 2.5 degrees either side of a0. A round that
    // improves keeps the step, any other halves it.
    float step = 0.17453292f;
    for (int i = 0; i < 6; ++i)
    {
        const float theta = angle + step * dir;
        const float miss = MissByHand(k, m, drag, boost, At(theta), t, u);
        if (miss < bestMiss)
        {
            bestMiss = miss;
            best = At(theta);
            angle = theta;
            continue;
        }
        step /= 2.0f;
        // The probe only decides the direction of the next round, so the last round skips it.
        if (i < 5)
        {
            const Plain probe{3.2f * std::cos(angle + step * 0.1f * dir * 0.017453292f),
                              3.2f * std::sin(angle + step * dir * 0.017453292f)};
            if (MissByHand(k, m, drag, boost, probe, t, u) > bestMiss)
                dir = -dir;
        }
    }
    return best;
}

void BM_BirdAimByHand(benchmark::State& state)
{
    std::vector<float> masses;
    // Read before the timed loop, so that the loop itself is arithmetic with no engine access.
    for (int i = 0; i < kBirds; ++i)
        masses.push_back(Held<Bird>(g_scene->birds[static_cast<size_t>(i)])->GetComponent<TE::Rigidbody>()->get_mass());
    float sum = 0.0f;
    for (auto _ : state)
        for (int i = 0; i < kBirds; ++i)
        {
            const TE::Vector3 t = TargetOf(i);
            sum += SearchByHand(75.0f, masses[static_cast<size_t>(i)], 0.1f, 1.0f, Plain{t.x, t.y}, Plain{-1.0f, 0.0f}).x;
        }
    benchmark::DoNotOptimize(sum);
    state.counters["birds"] = kBirds;
}
BENCHMARK(BM_BirdAimByHand)->Unit(benchmark::kMicrosecond);

void BM_RoundedCapRebuild(benchmark::State& state)
{
    RoundedCapMesh* cap = Held<RoundedCapMesh>(g_scene->cap);
    float angle = 90.0f;
    for (auto _ : state)
    {
        // A changed shape each time, so every refresh rebuilds.
        angle = angle == 90.0f ? 89.0f : 90.0f;
        cap->m_wedgeAngle = angle;
        cap->Refresh();
    }
    state.counters["vertices"] = cap->m_mesh->get_vertexCount();
}
BENCHMARK(BM_RoundedCapRebuild)->Unit(benchmark::kMicrosecond);

void BM_RoundedCapByHand(benchmark::State& state)
{
    TE::Mesh* mesh = Held<TE::Mesh>(g_scene->mesh);
    constexpr int32_t n = 101;
    float angle = 90.0f;
    for (auto _ : state)
    {
        angle = angle == 90.0f ? 89.0f : 90.0f;
        // The arrays are allocated anew in each iteration, so their cost is part of the measured
        // time.
        auto* vertices = rt::NewArray<TE::Vector3>(2 * n);
        auto* uvs = rt::NewArray<TE::Vector2>(2 * n);
        auto* triangles = rt::NewArray<int32_t>(6 * n - 6);
        // h is half the wedge angle in radians. At 90 degrees the straight edge runs from x = -1
        // to 1 at y = 1, and the arc has its centre at y = 1.414 and a radius of 1.
        const float h = angle * 0.017453292f * 0.5f, c = std::cos(h);
        const float ax = -std::sin(h) / c, bx = std::sin(h) / c, cy = 1.0f / c, radius = std::tan(h);
        for (int32_t l = 0; l < n; ++l)
            (*vertices)[l] = TE::Vector3{ax + (bx - ax) * static_cast<float>(l) / static_cast<float>(n - 1), 1.0f, 0.0f};
        // The arc runs from pi + h down to -h, over the top: at 90 degrees from 225 to -45
        // degrees, starting at (-0.707, 0.707) and ending at (0.707, 0.707).
        for (int32_t j = 0; j < n; ++j)
        {
            const float a = 3.14159265f + h - static_cast<float>(j) * (2.0f * h + 3.14159265f) / static_cast<float>(n - 1);
            (*vertices)[n + j] = TE::Vector3{radius * std::cos(a), cy + radius * std::sin(a), 0.0f};
        }
        for (int32_t i = 0; i < 2 * n; ++i)
            (*uvs)[i] = TE::Vector2{(*vertices)[i].x, (*vertices)[i].y};
        int32_t k = 0;
        // One triangle per piece of the straight edge, its tip on the arc. From the middle on the
        // tip moves one vertex further: j = 49 gives 49, 150, 50 and j = 50 gives 50, 152, 51.
        for (int32_t j = 0; j <= n - 2; ++j)
        {
            (*triangles)[k++] = j;
            (*triangles)[k++] = n + j + (j >= n / 2 ? 1 : 0);
            (*triangles)[k++] = j + 1;
        }
        // One triangle per piece of the arc fills the gaps between those. Around the middle, 150,
        // 151, 50 and 151, 152, 50 share vertex 50, which closes the gap the shift leaves. Both
        // loops add 300 indices, exactly the array's 600.
        for (int32_t t = 0; t <= n - 2; ++t)
        {
            (*triangles)[k++] = n + t;
            (*triangles)[k++] = n + t + 1;
            (*triangles)[k++] = t < n / 2 ? t + 1 : t;
        }
        // The mesh is reused, so the old shape is cleared first; the vertices then go in before
        // the triangles that index them, and the normals and bounds are worked out from the
        // finished shape.
        mesh->Clear();
        mesh->set_vertices(vertices);
        mesh->set_uv(uvs);
        mesh->set_triangles(triangles);
        mesh->RecalculateNormals();
        mesh->RecalculateBounds();
        mesh->Optimize();
    }
    state.counters["vertices"] = mesh->get_vertexCount();
}
BENCHMARK(BM_RoundedCapByHand)->Unit(benchmark::kMicrosecond);
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
