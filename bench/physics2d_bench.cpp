// The 2D step over one scene: 500 dynamic unit boxes in rows above 50 static ground boxes, and 20
// kinematic trigger boxes moving sideways through the pile. Each iteration builds the scene, runs 500
// fixed steps and tears it down; only the steps are timed.
//   Step2D_Engine   Physics2DManager::Step through its player-loop slot (Box2D step, trigger pairs,
//                   write-back to Transforms, collision and trigger dispatch)
//   Step2D_BareBox2D the same bodies (the static boxes on one ground body) in a b2World of their own,
//                   b2World::Step only, no listener and no filter
//   Step2D_EngineWorldOnly the engine's world stepped by b2World::Step alone (listener and filter
//                   installed): the share of the bridge's work after the step is Engine minus this
//   Step2D_TriggerPairs the trigger-pair search alone, after each b2World::Step of the engine's world
// Goals: Engine / BareBox2D <= 1.2; TriggerPairs <= 10% of Engine.
//   Decompose_Engine  DecomposePolygonPaths on 1,000 random 20-point stars (tessellation, convex merge,
//                     polygon checks, b2PolygonShape::Set)
//   Decompose_GluOnly GLU's triangulation of the same stars, nothing else
//   Outline_256       the outline of a 256 x 256 region (a disc with a notch and a hole) at detail 0.25
//   Raycast_Engine    10,000 Physics2DManager::Raycast calls (limit 1) into 500 static box colliders
//   Raycast_Box2DClosest the same rays through b2World::RayCast with a closest-hit callback
// Goals: Decompose_Engine / Decompose_GluOnly <= 1.5; Outline_256 <= 2 ms; Raycast_Engine /
// Raycast_Box2DClosest <= 1.5 (the engine never shortens the ray, to keep one hit per collider).
#include <benchmark/benchmark.h>

#include <GL/glu.h>
#include <box2d/box2d.h>

#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/Physics2DClasses.h"
#include "engine/physics2d/Physics2DManager.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/physics2d/PolygonCollider2D.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/textures/SpriteOutline.h"

namespace
{
constexpr int kDynamic = 500;
constexpr int kStatic = 50;
constexpr int kTriggers = 20;
// At 0.02 s a step this is 10 simulated seconds, in which a trigger box at 6 units per second
// travels 60 units and crosses the pile.
constexpr int kSteps = 500;
// Used both as the engine's fixed delta time and as the step passed directly to Box2D, so all the
// step benchmarks advance by the same amount of time.
constexpr float kDt = 0.02f;

void StartEngine2D()
{
    // Several benchmarks run in one process and each calls this function first. Only the first
    // call does the start-up; the engine then stays up for the rest.
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    PreInitializeEngine();
    EngineCoreStart start;
    start.registerClasses = []
    {
        RegisterObjectModelClassCallbacks();
        RegisterTransformClassCallbacks();
        RegisterBehaviourClassCallbacks();
        RegisterGameManagerClassCallbacks();
        RegisterTimeManagerClassCallbacks();
        RegisterPhysics2DClassCallbacks();
    };
    start.registerModules = []
    {
        RegisterPhysics2DModule();
        GetEngineInitCallbacks().initialize.Invoke();
    };
    StartEngineCore(start);
    BuildEngineClassTables();
    TimeManager* time = CreateObjectOfClass<TimeManager>();
    time->Reset();
    // Must equal the step given to b2World::Step in the other benchmarks, or their times would no
    // longer describe the same simulation.
    time->SetFixedDeltaTime(kDt);
    SetManagerPtrInContext(kTimeManager, time);
    Physics2DSettings* settings = CreateObjectOfClass<Physics2DSettings>();
    settings->Reset();
    SetManagerPtrInContext(kPhysics2DSettings, settings);
    settings->AfterLoad(0);
}

// Counts dynamic bodies that have not gone to sleep, from 0 to kDynamic. Static and kinematic
// bodies are left out. The result is a double because benchmark counters are doubles. Similar
// counts in two benchmarks show that their piles came to rest alike, which matters because
// sleeping bodies cost Box2D little.
double AwakeBodies(b2World& world)
{
    int n = 0;
    for (b2Body* b = world.GetBodyList(); b != nullptr; b = b->GetNext())
        n += b->GetType() == b2_dynamicBody && b->IsAwake() ? 1 : 0;
    return n;
}

// The centre of a box. The engine scene and the bare Box2D scene both take their positions from
// the three functions below, so a change there moves both layouts together.
struct Placement
{
    float x, y;
};
// Fills rows of 45 from the left, using integer division for the row: i = 46 is column 1 of row 1,
// at (-23.9, 3.1). The 500 boxes make 11 full rows and one of 5. A spacing of 1.1 leaves a gap of
// 0.1 between unit boxes, so none overlap at the start.
Placement DynamicAt(int i)
{
    return {-25.0f + 1.1f * static_cast<float>(i % 45), 2.0f + 1.1f * static_cast<float>(i / 45)};
}
// One row from x = -27.5 to 26.4, a little wider than the pile on both sides, with its top at y =
// 0.5.
Placement StaticAt(int i)
{
    return {-27.5f + 1.1f * static_cast<float>(i), 0.0f};
}
// Five columns by four rows, all left of the pile, whose first column is at x = -25. For i = 7 the
// result is (-36, 4).
Placement TriggerAt(int i)
{
    return {-30.0f - 3.0f * static_cast<float>(i % 5), 1.5f + 2.5f * static_cast<float>(i / 5)};
}

// No length is passed along with these lists, so the closing nullptr marks the end and must stay
// last.
const char* const kBody[] = {"Transform", "Rigidbody2D", "BoxCollider2D", nullptr};
// Without a Rigidbody2D the box has no body of its own and acts as static ground.
const char* const kGround[] = {"Transform", "BoxCollider2D", nullptr};

// Owns the boxes of one run: the constructor creates them in the engine's world and the destructor
// destroys them. The scope of the variable therefore decides whether set-up and teardown are
// timed.
struct EngineScene
{
    std::vector<GameObject*> objects;
    EngineScene()
    {
        for (int i = 0; i < kStatic; ++i)
            Add(kGround, StaticAt(i));
        for (int i = 0; i < kDynamic; ++i)
            Add(kBody, DynamicAt(i));
        for (int i = 0; i < kTriggers; ++i)
        {
            GameObject* go = Add(kBody, TriggerAt(i));
            go->QueryComponent<Rigidbody2D>()->SetIsKinematic(true);
            go->QueryComponent<BoxCollider2D>()->SetIsTrigger(true);
            // Set on the Box2D body after it was made kinematic. Gravity and contacts don't change
            // the velocity of a kinematic body, so setting it once lasts for the whole run.
            go->QueryComponent<Rigidbody2D>()->GetBody()->SetLinearVelocity(b2Vec2(6, 0));
        }
    }
    // Empties the shared engine world again, so the next iteration or benchmark does not meet
    // boxes left over from this one.
    ~EngineScene()
    {
        for (GameObject* go : objects)
            DestroyObject(go);
    }
    // Records the object for the destructor and returns it, so the caller can go on to configure
    // it, as the trigger loop does.
    GameObject* Add(const char* const* components, Placement at)
    {
        GameObject* go = CreateGameObject("Box", components);
        go->GetTransform()->SetPosition(Vector3f(at.x, at.y, 0));
        objects.push_back(go);
        return go;
    }
};

void Step2D_Engine(benchmark::State& state)
{
    StartEngine2D();
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            // The inner braces end the scene's life while the timer is paused, which keeps the
            // destructor out of the measurement.
            EngineScene scene;
            state.ResumeTiming();
            for (int s = 0; s < kSteps; ++s)
                CallPlayerLoopHook(kPhysics2DStepSlot);
            state.PauseTiming();
            // Read while the scene still exists. Each iteration overwrites the counter, so the
            // last one is reported.
            state.counters["awake"] = AwakeBodies(*GetPhysics2DWorld()->GetB2World());
        }
        // The timer has to be running again when the loop goes round, because the next iteration
        // begins by pausing it.
        state.ResumeTiming();
    }
}
BENCHMARK(Step2D_Engine)->Unit(benchmark::kMillisecond);

void Step2D_BareBox2D(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            b2World world(b2Vec2(0.0f, -9.81f));
            b2PolygonShape box;
            box.SetAsBox(0.5f, 0.5f);
            // All boxes can use the one local shape and fixture definition because CreateFixture
            // copies what it needs from them.
            auto add = [&](b2BodyType type, Placement at, bool sensor)
            {
                b2BodyDef def;
                def.type = type;
                def.position.Set(at.x, at.y);
                def.angularDamping = 0.05f;
                b2Body* body = world.CreateBody(&def);
                b2FixtureDef fixture;
                fixture.shape = &box;
                // With an area of 1 this gives each dynamic box a mass of 1.
                fixture.density = 1.0f;
                fixture.friction = 0.4f;
                fixture.isSensor = sensor;
                body->CreateFixture(&fixture);
                return body;
            };
            // The static boxes share one ground body, as colliders without a rigid body do in the engine.
            b2BodyDef groundDef;
            // A default b2BodyDef describes a static body at the origin, so positions local to
            // this body are also world positions.
            b2Body* ground = world.CreateBody(&groundDef);
            for (int i = 0; i < kStatic; ++i)
            {
                b2PolygonShape part;
                // The offset goes into the shape itself, so each ground box needs a shape of its
                // own. The density stays at its default of 0, since a static body has no mass.
                part.SetAsBox(0.5f, 0.5f, b2Vec2(StaticAt(i).x, StaticAt(i).y), 0.0f);
                b2FixtureDef fixture;
                fixture.shape = &part;
                fixture.friction = 0.4f;
                ground->CreateFixture(&fixture);
            }
            for (int i = 0; i < kDynamic; ++i)
                add(b2_dynamicBody, DynamicAt(i), false);
            for (int i = 0; i < kTriggers; ++i)
                add(b2_kinematicBody, TriggerAt(i), true)->SetLinearVelocity(b2Vec2(6, 0));
            state.ResumeTiming();
            // 8 velocity and 3 position iterations, the same as in the other direct b2World::Step
            // loops. More iterations would raise the cost per step.
            for (int s = 0; s < kSteps; ++s)
                world.Step(kDt, 8, 3);
            state.PauseTiming();
            state.counters["awake"] = AwakeBodies(world);
        }
        state.ResumeTiming();
    }
}
BENCHMARK(Step2D_BareBox2D)->Unit(benchmark::kMillisecond);

// The engine's world stepped by Box2D alone (listener and filter still installed): what the scene itself
// costs Box2D, apart from the bridge's work after the step.
void Step2D_EngineWorldOnly(benchmark::State& state)
{
    StartEngine2D();
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            EngineScene scene;
            b2World* world = GetPhysics2DWorld()->GetB2World();
            state.ResumeTiming();
            for (int s = 0; s < kSteps; ++s)
                world->Step(kDt, 8, 3);
            state.PauseTiming();
            // Runs with the timer stopped, so dispatch is not counted, and before the scene
            // closes, so the boxes involved in the callbacks still exist.
            GetPhysics2DWorld()->GetListener().DispatchCallbacks();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(Step2D_EngineWorldOnly)->Unit(benchmark::kMillisecond);

// Uses manual time: the scene set-up and the Box2D steps run inside the loop, but only the seconds
// passed to SetIterationTime count. A sum over 500 steps is reported, which can be compared
// directly with Step2D_Engine.
void Step2D_TriggerPairs(benchmark::State& state)
{
    StartEngine2D();
    for (auto _ : state)
    {
        EngineScene scene;
        Physics2DWorld* holder = GetPhysics2DWorld();
        double seconds = 0;
        for (int s = 0; s < kSteps; ++s)
        {
            // Has to come before the search, which works on the state of the world this step
            // leaves behind. It lies outside the two clock readings.
            holder->GetB2World()->Step(kDt, 8, 3);
            const auto t0 = std::chrono::steady_clock::now();
            holder->GetSensorPairs().Update(*holder->GetB2World(), holder->GetListener());
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        }
        // Drops the pairs while their boxes still exist, so none carry over into the next
        // iteration's scene.
        holder->GetSensorPairs().Clear();
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(Step2D_TriggerPairs)->UseManualTime()->Unit(benchmark::kMillisecond);
// ---------------------------------------------------------------------------------------------
// Polygon decomposition, outlines and ray casts

std::vector<Polygon2D::Path> MakeStars()
{
    // The fixed seed gives both decomposition benchmarks the same stars.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> centre(-50, 50), inner(0.3f, 0.7f);
    std::vector<Polygon2D::Path> stars(1000);
    for (Polygon2D::Path& star : stars)
    {
        const float cx = centre(rng), cy = centre(rng), r = inner(rng);
        for (int i = 0; i < 20; ++i)
        {
            // The step is a twentieth of a full turn, so the 20 points go round the centre once.
            const float a = i * 0.31415927f;
            // Even points lie on radius 1 and odd ones on the star's inner radius of 0.3 to 0.7.
            // That makes ten spikes, a concave outline that does not cross itself.
            const float radius = (i & 1) ? r : 1.0f;
            star.emplace_back(cx + radius * std::cos(a), cy + radius * std::sin(a));
        }
    }
    return stars;
}

void Decompose_Engine(benchmark::State& state)
{
    const std::vector<Polygon2D::Path> stars = MakeStars();
    // With the identity matrix and a zero offset, the engine decomposes the same coordinates that
    // GLU receives.
    const Matrix4x4f m(Matrix4x4f::kIdentity);
    std::vector<Polygon2D> polygons(stars.size());
    for (size_t i = 0; i < stars.size(); ++i)
    {
        polygons[i].Clear();
        polygons[i].AddPath(stars[i]);
    }
    std::vector<b2PolygonShape> pieces;
    size_t total = 0;
    for (auto _ : state)
        for (const Polygon2D& polygon : polygons)
        {
            DecomposePolygonPaths(polygon, Vector2f(0, 0), m, pieces);
            total += pieces.size();
        }
    // Using the total after the loop keeps the decomposition results from counting as unused.
    benchmark::DoNotOptimize(total);
}
BENCHMARK(Decompose_Engine)->Unit(benchmark::kMillisecond);

// GLU calls this for each vertex it emits. The first argument is the pointer given to
// gluTessVertex, the second the one given to gluTessBeginPolygon, here the counter.
void GluVertex(void* data, void* count)
{
    benchmark::DoNotOptimize(data);
    ++*static_cast<size_t*>(count);
}

void Decompose_GluOnly(benchmark::State& state)
{
    const std::vector<Polygon2D::Path> stars = MakeStars();
    // GLU reads each point as three doubles, so the floats are converted here, before the timed
    // loop. A star of 20 points becomes 60 values.
    std::vector<std::vector<GLdouble>> coords(stars.size());
    for (size_t i = 0; i < stars.size(); ++i)
        for (const Vector2f& p : stars[i])
            coords[i].insert(coords[i].end(), {p.x, p.y, 0.0});
    size_t count = 0;
    for (auto _ : state)
        for (std::vector<GLdouble>& c : coords)
        {
            GLUtesselator* tess = gluNewTess();
            gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
            // States that the points lie in the xy plane, which saves GLU from working out a
            // normal for each star.
            gluTessNormal(tess, 0, 0, 1);
            // No edge flag callback is set, so GLU may emit strips and fans as well as separate
            // triangles. The counter therefore holds emitted vertices, not three per triangle. No
            // combine callback is needed either, as the outlines don't cross themselves.
            gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&GluVertex));
            gluTessBeginPolygon(tess, &count);
            gluTessBeginContour(tess);
            // The same address serves as coordinates and as vertex data. GLU keeps using it until
            // gluTessEndPolygon, so the vector must not be resized in between.
            for (size_t k = 0; k < c.size(); k += 3)
                gluTessVertex(tess, &c[k], &c[k]);
            gluTessEndContour(tess);
            // GLU does the triangulation and makes the vertex calls here; the calls before it just
            // collect the contour.
            gluTessEndPolygon(tess);
            gluDeleteTess(tess);
        }
    benchmark::DoNotOptimize(count);
}
BENCHMARK(Decompose_GluOnly)->Unit(benchmark::kMillisecond);

void Outline_256(benchmark::State& state)
{
    const int32_t n = 256;
    std::vector<uint8_t> rgba(static_cast<size_t>(n) * n * 4, 0);
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x)
        {
            const float dx = x - 128.0f, dy = y - 128.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            // Solid inside radius 120, except within radius 30 and in a slot 20 pixels high to the
            // right of the centre. So (68, 128) is solid, while (188, 128) lies in the slot. The
            // slot runs from the middle out through the rim, leaving a ring that is open on the
            // right.
            const bool solid = r < 120 && !(r < 30) && !(dx > 0 && std::fabs(dy) < 10);
            // Writes the alpha byte, the fourth of each pixel; the colour bytes stay 0. Pixel (1,
            // 2) has its alpha at (2 * 256 + 1) * 4 + 3 = 2055.
            rgba[(static_cast<size_t>(y) * n + x) * 4 + 3] = solid ? 255 : 0;
        }
    OutlineSettings settings;
    // The alpha values above are either 0 or 255, so each pixel falls clearly on one side of this
    // limit.
    settings.alphaTolerance = 200;
    settings.extrude = 1;
    settings.detail = 0.75f; // the sprite code's detail 0.25
    std::vector<std::vector<Vector2f>> paths;
    for (auto _ : state)
        GenerateOutlineFromPixels(rgba.data(), rgba.size(), n, n, settings, paths);
    benchmark::DoNotOptimize(paths.data());
}
BENCHMARK(Outline_256)->Unit(benchmark::kMillisecond);

// Builds the targets and rays for both ray cast benchmarks. The fixed seed gives each the same 500
// boxes and 10,000 rays, so their times and hit counts can be compared. Each benchmark creates it
// before its loop, which leaves the set-up untimed.
struct RayScene
{
    std::vector<GameObject*> objects;
    std::vector<std::pair<Vector2f, Vector2f>> rays;
    RayScene()
    {
        const char* const components[] = {"Transform", "BoxCollider2D", nullptr};
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> pos(-100, 100), angle(0, 6.2831855f);
        for (int i = 0; i < 500; ++i)
        {
            GameObject* go = CreateGameObject("Target", components);
            go->GetTransform()->SetPosition(Vector3f(pos(rng), pos(rng), 0));
            objects.push_back(go);
        }
        for (int i = 0; i < 10000; ++i)
        {
            const float a = angle(rng);
            // The direction (cos a, sin a) has length 1, so a distance of 50 means 50 units in
            // both benchmarks.
            rays.emplace_back(Vector2f(pos(rng), pos(rng)), Vector2f(std::cos(a), std::sin(a)));
        }
    }
    ~RayScene()
    {
        for (GameObject* go : objects)
            DestroyObject(go);
    }
};

void Raycast_Engine(benchmark::State& state)
{
    StartEngine2D();
    RayScene scene;
    Physics2DManager& manager = *GetPhysics2DManager();
    std::vector<RaycastHit2D> hits;
    const float inf = std::numeric_limits<float>::infinity();
    size_t found = 0;
    // Each iteration casts all 10,000 rays, so the reported time is for the whole set and not for
    // a single ray.
    for (auto _ : state)
        for (const auto& ray : scene.rays)
            found += manager.Raycast(ray.first, ray.second, 50, -1, -inf, inf, false, hits, 1);
    benchmark::DoNotOptimize(found);
}
BENCHMARK(Raycast_Engine)->Unit(benchmark::kMillisecond);

// Finds the nearest fixture by shortening the ray. After a hit at fraction 0.6, Box2D looks no
// further than 0.6, so a fixture at 0.8 is no longer reported but one at 0.2 is and replaces it.
// The last fixture stored is therefore the closest.
struct ClosestHit : b2RayCastCallback
{
    b2Fixture* fixture = nullptr;
    float ReportFixture(b2Fixture* f, const b2Vec2&, const b2Vec2&, float fraction) override
    {
        fixture = f;
        // Returning 1 here would leave the ray at full length, and the last fixture reported need
        // not be the nearest.
        return fraction;
    }
};

void Raycast_Box2DClosest(benchmark::State& state)
{
    StartEngine2D();
    RayScene scene;
    b2World* world = GetPhysics2DWorld()->GetB2World();
    size_t found = 0;
    for (auto _ : state)
        for (const auto& ray : scene.rays)
        {
            // A new object for each ray, so a miss leaves the fixture null and is not counted with
            // the previous ray's hit.
            ClosestHit hit;
            const b2Vec2 from(ray.first.x, ray.first.y);
            // RayCast takes an end point instead of a direction and a distance, so the 50 units
            // are applied here.
            world->RayCast(&hit, from, from + 50.0f * b2Vec2(ray.second.x, ray.second.y));
            found += hit.fixture != nullptr;
        }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(Raycast_Box2DClosest)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
