// The pure parts of particle rendering: the sort of a store for drawing, the render-time colour, size and
// sheet passes, the size limits and the billboard vertices of every mode, the shared quad indices and the
// grouping of billboard runs into draws.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/particles/ParticleStore.h"
#include "engine/particles/rendering/ParticleGeometry.h"
#include "engine/particles/rendering/MeshParticles.h"
#include "engine/particles/rendering/ParticleSorting.h"

namespace
{
// A store of particles at the given positions, size 1, white, with their index as seed and age.
void Fill(ParticleStore& store, const std::vector<Vector3f>& positions)
{
    store.Reserve(positions.size());
    store.Resize(positions.size());
    for (size_t i = 0; i < positions.size(); ++i)
    {
        store.positionX[i] = positions[i].x;
        store.positionY[i] = positions[i].y;
        store.positionZ[i] = positions[i].z;
        store.velocityX[i] = store.velocityY[i] = store.velocityZ[i] = 0.0f;
        store.animatedVelocityX[i] = store.animatedVelocityY[i] = store.animatedVelocityZ[i] = 0.0f;
        store.rotationZ[i] = 0.0f;
        store.sizeX[i] = 1.0f;
        store.color[i] = ColorRGBA32(255, 255, 255, 255);
        store.randomSeed[i] = uint32_t(i);
        store.agePercent[i] = float(i);
        store.invStartLifetime[i] = 1.0f;
    }
}

// A camera at the origin looking down -z: world and view space are the same.
const Matrix4x4f kIdentity(Matrix4x4f::kIdentity);

std::vector<float> Depths(const ParticleStore& store)
{
    std::vector<float> out;
    for (size_t i = 0; i < store.array_size(); ++i)
        out.push_back(store.positionZ[i]);
    return out;
}

std::vector<float> Ages(const ParticleStore& store)
{
    std::vector<float> out;
    for (size_t i = 0; i < store.array_size(); ++i)
        out.push_back(store.agePercent[i]);
    return out;
}

// The parameters of a perspective-free setup: identity camera, sizes unlimited, sheet off.
ParticleRenderParams BasicParams(const ParticleRendererSettings& settings)
{
    ParticleRenderParams params;
    params.maxSizeOrtho = 1e30f;
    CompleteRenderParams(settings, 0, false, params);
    return params;
}

struct Generated
{
    ParticleRenderSnapshot snapshot;
    std::vector<ParticleBillboardVertex> vertices;
    ~Generated() { snapshot.Free(); }
};

void Generate(Generated& out, const ParticleRenderParams& params, const ParticleRendererSettings& settings,
              const ParticleStore& store, ParticleRenderModules& modules, bool sheet = false)
{
    out.snapshot.Allocate(store.array_size(), store.uses3DSize, sheet);
    RenderModulePass(modules, store, out.snapshot);
    out.vertices.assign(store.array_size() * 4, ParticleBillboardVertex{});
    GenerateBillboardVertices(params, settings, store, out.snapshot, out.vertices.data());
}

void ExpectPosition(const ParticleBillboardVertex& v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v.position[0], x, 1e-5f) << what;
    EXPECT_NEAR(v.position[1], y, 1e-5f) << what;
    EXPECT_NEAR(v.position[2], z, 1e-5f) << what;
}
} // namespace

// Distance: back to front along the viewing axis, a particle behind the camera last; by age: oldest or
// youngest last. The store keeps its new order and every attribute moves with its particle.
TEST(ParticleSortingTests, DistanceAndAgeOrdersPermuteTheStoreInPlace)
{
    ParticleStore store;
    Fill(store, {{0, 0, -10}, {0, 0, -2}, {0, 0, -5}});
    SortParticles(kIdentity, kIdentity, store, kParticleSortDistance);
    EXPECT_EQ(Depths(store), (std::vector<float>{-10, -5, -2}));
    // Seeds and ages travelled with their particles.
    EXPECT_EQ(store.randomSeed[1], 2u);
    EXPECT_EQ(store.agePercent[2], 1.0f);
    // Sorting again changes nothing.
    SortParticles(kIdentity, kIdentity, store, kParticleSortDistance);
    EXPECT_EQ(Depths(store), (std::vector<float>{-10, -5, -2}));

    ParticleStore behind;
    Fill(behind, {{0, 0, 3}, {0, 0, -4}, {0, 0, -1}});
    SortParticles(kIdentity, kIdentity, behind, kParticleSortDistance);
    EXPECT_EQ(Depths(behind), (std::vector<float>{-4, -1, 3}));

    // A camera moved to z = 10: distances are measured from it.
    Matrix4x4f worldToView(Matrix4x4f::kIdentity), viewToWorld(Matrix4x4f::kIdentity);
    worldToView.SetTranslate(Vector3f(0, 0, -10));
    viewToWorld.SetTranslate(Vector3f(0, 0, 10));
    ParticleStore moved;
    Fill(moved, {{0, 0, 8}, {0, 0, 0}, {0, 0, 5}});
    SortParticles(worldToView, viewToWorld, moved, kParticleSortDistance);
    EXPECT_EQ(Depths(moved), (std::vector<float>{0, 5, 8}));

    const float ages[3] = {10, 80, 40};
    for (uint16_t mode : {kParticleSortOldestInFront, kParticleSortYoungestInFront})
    {
        ParticleStore aged;
        Fill(aged, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
        for (size_t i = 0; i < 3; ++i)
            aged.agePercent[i] = ages[i];
        SortParticles(kIdentity, kIdentity, aged, mode);
        EXPECT_EQ(Ages(aged), mode == kParticleSortOldestInFront ? (std::vector<float>{10, 40, 80})
                                                                  : (std::vector<float>{80, 40, 10}));
    }

    // Modes without a key rule leave the order alone.
    for (uint16_t mode : {uint16_t(0), uint16_t(4), uint16_t(999)})
    {
        ParticleStore kept;
        Fill(kept, {{0, 0, -1}, {0, 0, -9}, {0, 0, -3}});
        SortParticles(kIdentity, kIdentity, kept, mode);
        EXPECT_EQ(Depths(kept), (std::vector<float>{-1, -9, -3})) << mode;
    }
}

// A swap exchanges every present array, the optional ones included, and the trigger bits.
TEST(ParticleSortingTests, SwapParticlesMovesOptionalAttributesAndTriggerBits)
{
    ParticleStore store;
    Fill(store, {{1, 0, 0}, {2, 0, 0}});
    store.EnableAxisOfRotation();
    store.EnableEmitterVelocity();
    store.Enable3DSize();
    store.SetUsesTriggerBits(true);
    store.axisOfRotationX[0] = 7.0f;
    store.emitterVelocityAtBirthY[1] = 3.0f;
    store.sizeZ[0] = 4.0f;
    store.triggerBits.Set(0, true);
    store.triggerBits.Set(1, false);
    store.SwapParticles(0, 1);
    EXPECT_EQ(store.positionX[0], 2.0f);
    EXPECT_EQ(store.axisOfRotationX[1], 7.0f);
    EXPECT_EQ(store.emitterVelocityAtBirthY[0], 3.0f);
    EXPECT_EQ(store.sizeZ[1], 4.0f);
    EXPECT_FALSE(store.triggerBits.Get(0));
    EXPECT_TRUE(store.triggerBits.Get(1));
}

// Stores past the stack scratch sort through heap scratch, and past 250 particles gather every array into
// the sorted order instead of swapping: either way the store ends back to front with every attribute, the
// optional ones and the trigger bits included, still with its particle.
TEST(ParticleSortingTests, LargeStoresEndBackToFrontWithEveryAttribute)
{
    for (const int count : {250, 251, 5000})
    {
        ParticleStore store;
        std::vector<Vector3f> positions;
        for (int i = 0; i < count; ++i)
            positions.push_back(Vector3f(0, 0, -float((i * 7919) % count) - 1.0f));
        Fill(store, positions);
        store.EnableAxisOfRotation();
        store.SetUsesTriggerBits(true);
        for (int i = 0; i < count; ++i)
        {
            store.randomSeed[i] = uint32_t(i);
            store.axisOfRotationX[i] = 2.0f * store.positionZ[i];
            store.triggerBits.Set(size_t(i), i % 3 == 0);
        }
        SortParticles(kIdentity, kIdentity, store, kParticleSortDistance);
        for (size_t i = 0; i < store.array_size(); ++i)
        {
            if (i > 0)
            {
                ASSERT_LE(store.positionZ[i - 1], store.positionZ[i]) << count << " " << i;
            }
            const uint32_t seed = store.randomSeed[i];
            ASSERT_LT(seed, uint32_t(count));
            ASSERT_EQ(store.positionZ[i], positions[seed].z) << count << " " << i;
            ASSERT_EQ(store.axisOfRotationX[i], 2.0f * positions[seed].z) << count << " " << i;
            ASSERT_EQ(store.triggerBits.Get(i), seed % 3 == 0) << count << " " << i;
        }
    }
}

// The colour passes multiply per channel by (g + 1) >> 8; the size factor never goes below 0; the sheet
// positions of the whole-sheet and single-row passes.
TEST(ParticleRenderModuleTests, ColourSizeAndSheetPasses)
{
    ParticleStore store;
    Fill(store, {{0, 0, 0}, {0, 0, 0}});
    store.agePercent[0] = 50.0f;
    store.agePercent[1] = 75.0f;
    store.color[1] = ColorRGBA32(200, 100, 50, 255);
    ParticleRenderModules modules;
    modules.color.enabled = true;
    modules.color.gradient.minMaxState = kGradientOneColor;
    modules.color.gradient.maxColor = ColorRGBA32(128, 255, 0, 255);
    modules.size.enabled = true;
    modules.size.curve.minMaxState = kMinMaxScalar;
    modules.size.curve.scalar = -1.0f;
    modules.uv.enabled = true;
    modules.uv.tilesX = 4;
    ParticleRenderSnapshot snapshot;
    snapshot.Allocate(store.array_size(), false, true);
    RenderModulePass(modules, store, snapshot);
    EXPECT_EQ(snapshot.colors[0], ColorRGBA32(128, 255, 0, 255));
    EXPECT_EQ(snapshot.colors[1], ColorRGBA32(100, 100, 0, 255));
    EXPECT_EQ(snapshot.sizeX[0], 0.0f);
    // Half its life on the default ramp: 0.49995, frame 1 of 4 (1.9998).
    EXPECT_NEAR(snapshot.sheetFrame[0], 0.49995f, 1e-6f);
    // Two cycles at 75 %: the fraction of 1.49985.
    modules.uv.cycles = 2.0f;
    modules.uv.ComputeSheetFrames(store, snapshot.sheetFrame);
    EXPECT_NEAR(snapshot.sheetFrame[1], 0.49985f, 1e-5f);
    // The stored colours and sizes are untouched.
    EXPECT_EQ(store.color[1], ColorRGBA32(200, 100, 50, 255));
    EXPECT_EQ(store.sizeX[0], 1.0f);

    // One row of four: every value inside the third row; with 5 x 5 tiles the row formula lands a row
    // lower for row 3 (the float row height times 5 is just below 3).
    modules.uv.animationType = kUVSingleRow;
    modules.uv.randomRow = false;
    modules.uv.cycles = 1.0f;
    modules.uv.tilesX = 1;
    modules.uv.tilesY = 4;
    modules.uv.rowIndex = 2;
    modules.uv.ComputeSheetFrames(store, snapshot.sheetFrame);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_GE(snapshot.sheetFrame[i], 0.5f);
        EXPECT_LT(snapshot.sheetFrame[i], 0.75f);
    }
    modules.uv.tilesX = 5;
    modules.uv.tilesY = 5;
    modules.uv.rowIndex = 3;
    modules.uv.ComputeSheetFrames(store, snapshot.sheetFrame);
    EXPECT_GE(snapshot.sheetFrame[0], 0.4f - 1e-6f);
    EXPECT_LT(snapshot.sheetFrame[0], 0.6f);
    snapshot.Free();
}

// Colour by speed maps the speed range onto the gradient; size by speed likewise.
TEST(ParticleRenderModuleTests, BySpeedPassesMapTheSpeedRange)
{
    ParticleStore store;
    Fill(store, {{0, 0, 0}, {0, 0, 0}});
    store.velocityX[0] = 5.0f;
    store.velocityX[1] = 20.0f;
    ParticleRenderModules modules;
    modules.sizeBySpeed.enabled = true;
    modules.sizeBySpeed.range = Vector2f(10.0f, 10.0f);
    modules.sizeBySpeed.CheckConsistency();
    EXPECT_FLOAT_EQ(modules.sizeBySpeed.range.x, 9.999f);
    // A ramp from 0 at t 0 to 1 at t 1.
    SetCurveToRamp(modules.sizeBySpeed.curve.maxCurve, modules.sizeBySpeed.curve.maxFast);
    modules.sizeBySpeed.curve.minMaxState = kMinMaxOneCurve;
    modules.sizeBySpeed.curve.scalar = 1.0f;
    modules.sizeBySpeed.curve.Rebuild();
    ParticleRenderSnapshot snapshot;
    snapshot.Allocate(store.array_size(), false, false);
    RenderModulePass(modules, store, snapshot);
    EXPECT_NEAR(snapshot.sizeX[0], 0.0f, 1e-6f);
    EXPECT_NEAR(snapshot.sizeX[1], 1.0f, 1e-5f);
    snapshot.Free();
}

// Colour by speed reads the gradient at the speed mapped through its range (clamped to its ends); with the
// lifetime colour on too the two tints multiply, lifetime first. A random pick between two colours hangs on
// the particle's random state only, so a particle keeps its tint as it ages.
TEST(ParticleRenderModuleTests, ColourBySpeedAndTheTwoTintsTogether)
{
    ParticleStore store;
    Fill(store, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    store.velocityX[1] = 0.5f;
    store.velocityX[2] = 3.0f;
    store.animatedVelocityY[2] = 4.0f;
    ParticleRenderModules modules;
    modules.colorBySpeed.enabled = true;
    modules.colorBySpeed.gradient.maxGradient.keys[1] = ColorRGBA32(0, 0, 0, 255);
    ParticleRenderSnapshot snapshot;
    snapshot.Allocate(store.array_size(), false, false);
    RenderModulePass(modules, store, snapshot);
    EXPECT_EQ(snapshot.colors[0].r, 255);
    EXPECT_NEAR(snapshot.colors[1].r, 128, 2);
    EXPECT_EQ(snapshot.colors[2].r, 0);

    // A range (5, 5) is loaded as (4.999, 5): a speed of 4.999 is the gradient's start.
    modules.colorBySpeed.range = Vector2f(5.0f, 5.0f);
    modules.colorBySpeed.CheckConsistency();
    store.velocityX[1] = 4.999f;
    store.velocityX[2] = 0.0f;
    store.animatedVelocityY[2] = 6.0f;
    modules.color.enabled = true;
    modules.color.gradient.minMaxState = kGradientOneColor;
    modules.color.gradient.maxColor = ColorRGBA32(128, 255, 0, 255);
    RenderModulePass(modules, store, snapshot);
    EXPECT_EQ(snapshot.colors[1], ColorRGBA32(128, 255, 0, 255));
    EXPECT_EQ(snapshot.colors[2], ColorRGBA32(0, 0, 0, 255));
    EXPECT_EQ(store.color[1], ColorRGBA32(255, 255, 255, 255));

    modules.colorBySpeed.enabled = false;
    modules.color.gradient.minMaxState = kGradientRandomBetweenColors;
    modules.color.gradient.minColor = ColorRGBA32(0, 0, 0, 255);
    modules.color.gradient.maxColor = ColorRGBA32(255, 255, 255, 255);
    RenderModulePass(modules, store, snapshot);
    const ColorRGBA32 young = snapshot.colors[2];
    store.agePercent[2] = 90.0f;
    RenderModulePass(modules, store, snapshot);
    EXPECT_EQ(snapshot.colors[2], young);
    snapshot.Free();
}

// Separate size axes: a store without 3D sizes takes only the first curve; with them each axis its own.
// The lifetime and speed factors multiply.
TEST(ParticleRenderModuleTests, SizeAxesAndTheTwoSizeFactors)
{
    ParticleStore store;
    Fill(store, {{0, 0, 0}});
    store.velocityX[0] = 20.0f;
    ParticleRenderModules modules;
    modules.size.enabled = true;
    modules.size.separateAxes = true;
    const float scalars[3] = {2.0f, 3.0f, 5.0f};
    MinMaxCurve* axes[3] = {&modules.size.curve, &modules.size.y, &modules.size.z};
    for (int a = 0; a < 3; ++a)
    {
        axes[a]->minMaxState = kMinMaxScalar;
        axes[a]->scalar = scalars[a];
    }
    ParticleRenderSnapshot flat;
    flat.Allocate(store.array_size(), false, false);
    RenderModulePass(modules, store, flat);
    EXPECT_FLOAT_EQ(flat.sizeX[0], 2.0f);
    flat.Free();

    store.Enable3DSize();
    store.sizeY[0] = 10.0f;
    store.sizeZ[0] = 100.0f;
    modules.sizeBySpeed.enabled = true;
    modules.sizeBySpeed.curve.minMaxState = kMinMaxScalar;
    modules.sizeBySpeed.curve.scalar = 0.5f;
    ParticleRenderSnapshot solid;
    solid.Allocate(store.array_size(), true, false);
    RenderModulePass(modules, store, solid);
    EXPECT_FLOAT_EQ(solid.sizeX[0], 1.0f);
    EXPECT_FLOAT_EQ(solid.sizeY[0], 15.0f);
    EXPECT_FLOAT_EQ(solid.sizeZ[0], 250.0f);
    EXPECT_FLOAT_EQ(store.sizeY[0], 10.0f);
    solid.Free();
}

// The size limits as fractions of the view width at the particle's depth.
TEST(ParticleGeometryTests, SizeLimitsFollowTheDepthAndCollapseBehindTheCamera)
{
    ParticleRendererSettings settings;
    settings.minParticleSize = 0.1f;
    settings.maxParticleSize = 0.5f;
    ParticleRenderParams params;
    // A perspective view 20 wide at the far plane 10: at depth -5 the view is 10 wide.
    ComputeParticleSizeLimits(settings, false, 20.0f, 10.0f, params);
    CompleteRenderParams(settings, 0, false, params);
    // A tiny particle is drawn at 0.1 of 10 (half size 0.5), a huge one at 0.5 of 10.
    EXPECT_NEAR(ClampedCornerScale(params, Vector3f(0, 0, -5), 0.01f, 0.01f) * 0.01f, 0.5f, 1e-5f);
    EXPECT_NEAR(ClampedCornerScale(params, Vector3f(0, 0, -5), 100.0f, 100.0f) * 100.0f, 2.5f, 1e-4f);
    EXPECT_NEAR(ClampedCornerScale(params, Vector3f(0, 0, -5), 1.0f, 1.0f), 0.5f, 1e-6f);
    // Behind the camera a positive minimum collapses the particle.
    EXPECT_EQ(ClampedCornerScale(params, Vector3f(0, 0, 3), 1.0f, 1.0f), 0.0f);
    // With minimum 0 it does not (0 times the depth is not below 0); the maximum limit is then negative
    // and does not apply.
    settings.minParticleSize = 0.0f;
    ComputeParticleSizeLimits(settings, false, 20.0f, 10.0f, params);
    EXPECT_EQ(ClampedCornerScale(params, Vector3f(0, 0, 3), 1.0f, 1.0f), 0.5f);

    // Orthographic: fixed limits.
    settings.minParticleSize = 0.1f;
    ComputeParticleSizeLimits(settings, true, 10.0f, 100.0f, params);
    EXPECT_EQ(params.minSizePerDepth, 0.0f);
    EXPECT_FLOAT_EQ(params.minSizeOrtho, 1.0f);
    EXPECT_FLOAT_EQ(params.maxSizeOrtho, 5.0f);
    // A non-finite factor becomes the largest minimum or the smallest maximum.
    settings.minParticleSize = INFINITY;
    settings.maxParticleSize = INFINITY;
    ComputeParticleSizeLimits(settings, true, 10.0f, 100.0f, params);
    EXPECT_EQ(params.minSizeOrtho, 3.4028235e38f);
    EXPECT_EQ(params.maxSizeOrtho, 1.1754944e-38f);
}

// Camera-facing quads: corner order, default uvs, rotation by -r in the view plane, the normal spread.
// One rotation for all particles only while no module varies it and the store's rotations agree; the quads
// turned by that one matrix are the quads turned particle by particle.
TEST(ParticleGeometryTests, UniformRotationsTurnEveryQuadByTheFirstParticlesMatrix)
{
    ParticleStore store;
    Fill(store, {{1, 2, -5}, {0, 0, -5}, {-1, 1, -4}});
    store.Enable3DRotation();
    for (size_t i = 0; i < 3; ++i)
    {
        store.rotationX[i] = 0.3f;
        store.rotationY[i] = -0.2f;
        store.rotationZ[i] = 0.7f;
    }
    ParticleRenderModules modules;
    EXPECT_TRUE(ParticleRotationsUniform(modules, store));

    ParticleRendererSettings settings;
    settings.pivot = Vector3f(0.2f, -0.1f, 0.3f);
    ParticleRenderParams each = BasicParams(settings);
    ParticleRenderParams once = each;
    once.uniformRotation = true;
    Generated perParticle, shared;
    Generate(perParticle, each, settings, store, modules);
    Generate(shared, once, settings, store, modules);
    for (size_t k = 0; k < perParticle.vertices.size(); ++k)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(shared.vertices[k].position[c], perParticle.vertices[k].position[c], 1e-6f) << k;

    const struct
    {
        const char* what;
        void (*change)(ParticleRenderModules&, ParticleStore&);
    } cases[] = {
        {"a particle turned otherwise",
         [](ParticleRenderModules&, ParticleStore& s) { s.rotationY[2] = 0.5f; }},
        {"a random start rotation",
         [](ParticleRenderModules& m, ParticleStore&)
         { m.initial.startRotation.minMaxState = kMinMaxRandomBetweenScalars; }},
        {"a random 3D start rotation",
         [](ParticleRenderModules& m, ParticleStore&)
         {
             m.initial.rotation3D = true;
             m.initial.startRotationX.minMaxState = kMinMaxRandomBetweenScalars;
         }},
        {"the rotation module", [](ParticleRenderModules& m, ParticleStore&) { m.rotation.enabled = true; }},
        {"the rotation by speed module",
         [](ParticleRenderModules& m, ParticleStore&) { m.rotationBySpeed.enabled = true; }},
    };
    for (const auto& c : cases)
    {
        ParticleRenderModules changed;
        ParticleStore copy;
        Fill(copy, {{1, 2, -5}, {0, 0, -5}, {-1, 1, -4}});
        copy.Enable3DRotation();
        c.change(changed, copy);
        EXPECT_FALSE(ParticleRotationsUniform(changed, copy)) << c.what;
    }
    // A random start rotation of a module that is off varies nothing.
    ParticleRenderModules off;
    off.initial.enabled = false;
    off.initial.startRotation.minMaxState = kMinMaxRandomBetweenScalars;
    EXPECT_TRUE(ParticleRotationsUniform(off, store));
}

TEST(ParticleGeometryTests, BillboardCornersUvsAndNormals)
{
    ParticleStore store;
    Fill(store, {{1, 2, -5}, {0, 0, -5}});
    store.rotationZ[1] = 1.5707964f;
    store.color[0] = ColorRGBA32(10, 20, 30, 40);
    ParticleRendererSettings settings;
    ParticleRenderModules modules;
    Generated out;
    Generate(out, BasicParams(settings), settings, store, modules);
    const ParticleBillboardVertex* v = out.vertices.data();
    ExpectPosition(v[0], 0.5f, 2.5f, -5, "top left");
    ExpectPosition(v[1], 1.5f, 2.5f, -5, "top right");
    ExpectPosition(v[2], 1.5f, 1.5f, -5, "bottom right");
    ExpectPosition(v[3], 0.5f, 1.5f, -5, "bottom left");
    const float uvs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(v[k].uv[0], uvs[k][0]);
        EXPECT_EQ(v[k].uv[1], uvs[k][1]);
        EXPECT_EQ(v[k].color, ColorRGBA32(10, 20, 30, 40));
        // Normal direction 1: every normal faces the camera.
        EXPECT_NEAR(v[k].normal[2], 1.0f, 1e-5f);
        EXPECT_NEAR(v[k].normal[0], 0.0f, 1e-5f);
    }
    // Turned by a quarter: the top-left corner goes to the top right (the quad turns by -r).
    ExpectPosition(v[4], 0.5f, 0.5f, -5, "turned top left");
    ExpectPosition(v[6], -0.5f, -0.5f, -5, "turned bottom right");
    EXPECT_EQ(v[4].tangent[3], 1.5707964f);

    // Normal direction 0: normals spread along the corners, at 1/sqrt(2) weight.
    settings.normalDirection = 0.0f;
    Generated spread;
    Generate(spread, BasicParams(settings), settings, store, modules);
    EXPECT_NEAR(spread.vertices[0].normal[0], -0.5f, 1e-5f);
    EXPECT_NEAR(spread.vertices[0].normal[1], 0.5f, 1e-5f);
    EXPECT_NEAR(spread.vertices[0].normal[2], 0.0f, 1e-5f);

    // A pivot of (0, 0, 1) pushes the quad towards the camera by its size.
    settings.normalDirection = 1.0f;
    settings.pivot = Vector3f(0.5f, 0.0f, 1.0f);
    Generated pivoted;
    Generate(pivoted, BasicParams(settings), settings, store, modules);
    ExpectPosition(pivoted.vertices[0], 1.0f, 2.5f, -4, "pivoted top left");
    ExpectPosition(pivoted.vertices[2], 2.0f, 1.5f, -4, "pivoted bottom right");
}

// Sheet coordinates: tiles 4 x 2 at sheet value 0.6 is frame 4 (the lower row's first tile) blending 0.8
// into frame 5; a negative sheet value (a negative start frame) reads frame 0, not a wrapped index.
TEST(ParticleGeometryTests, SheetFramesGiveTileUvsTheNextTileAndTheBlend)
{
    ParticleStore store;
    Fill(store, {{0, 0, -5}, {0, 0, -5}});
    ParticleRendererSettings settings;
    ParticleRenderParams params;
    params.maxSizeOrtho = 1e30f;
    params.sheetPacked = 4u | (2u << 14);
    CompleteRenderParams(settings, 0xFu, true, params);
    ParticleRenderSnapshot snapshot;
    snapshot.Allocate(store.array_size(), false, true);
    ParticleRenderModules modules;
    RenderModulePass(modules, store, snapshot);
    snapshot.sheetFrame[0] = 0.6f;
    snapshot.sheetFrame[1] = -0.3f;
    std::vector<ParticleBillboardVertex> v(8);
    GenerateBillboardVertices(params, settings, store, snapshot, v.data());
    EXPECT_NEAR(v[0].uv[0], 0.0f, 1e-5f);
    EXPECT_NEAR(v[0].uv[1], 0.5f, 1e-5f);
    EXPECT_NEAR(v[2].uv[0], 0.25f, 1e-5f);
    EXPECT_NEAR(v[2].uv[1], 0.0f, 1e-5f);
    EXPECT_NEAR(v[0].tangent[0], 0.25f, 1e-5f);
    EXPECT_NEAR(v[0].tangent[1], 0.5f, 1e-5f);
    EXPECT_NEAR(v[0].tangent[2], 0.8f, 1e-5f);
    // Frame 0: the top row's first tile.
    EXPECT_NEAR(v[4].uv[0], 0.0f, 1e-5f);
    EXPECT_NEAR(v[4].uv[1], 1.0f, 1e-5f);
    EXPECT_NEAR(v[6].uv[1], 0.5f, 1e-5f);
    EXPECT_NEAR(v[4].tangent[0], 0.25f, 1e-5f);
    snapshot.Free();
    EXPECT_EQ(SheetFrameIndex(-2.5f), 0u);
    EXPECT_EQ(SheetFrameIndex(NAN), 0u);
    EXPECT_EQ(SheetFrameIndex(4.8f), 4u);
}

// Stretched quads run from the head backwards along the view-space velocity; flat quads lie in the world
// X-Z plane or stand upright; a mode outside the range writes cleared vertices.
TEST(ParticleGeometryTests, StretchedFlatAndUnknownModes)
{
    ParticleStore store;
    Fill(store, {{0, 0, -5}});
    store.velocityY[0] = 2.0f;
    ParticleRendererSettings settings;
    settings.renderMode = kParticleRenderStretch;
    ParticleRenderModules modules;
    Generated stretched;
    Generate(stretched, BasicParams(settings), settings, store, modules);
    ExpectPosition(stretched.vertices[0], 0.5f, 0, -5, "head +");
    ExpectPosition(stretched.vertices[1], 0.5f, -2, -5, "tail +");
    ExpectPosition(stretched.vertices[2], -0.5f, -2, -5, "tail -");
    ExpectPosition(stretched.vertices[3], -0.5f, 0, -5, "head -");

    // Without velocity the head is the tail and the width collapses.
    store.velocityY[0] = 0.0f;
    Generated still;
    Generate(still, BasicParams(settings), settings, store, modules);
    for (int k = 0; k < 4; ++k)
        ExpectPosition(still.vertices[k], 0, 0, -5, "still");

    settings.renderMode = kParticleRenderHorizontalBillboard;
    Generated flat;
    Generate(flat, BasicParams(settings), settings, store, modules);
    const float e = 0.35355338f;
    ExpectPosition(flat.vertices[0], -e, 0, -5 + e, "horizontal 0");
    ExpectPosition(flat.vertices[2], e, 0, -5 - e, "horizontal 2");
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(flat.vertices[k].position[1], 0.0f, 1e-6f);

    settings.renderMode = kParticleRenderVerticalBillboard;
    Generated upright;
    Generate(upright, BasicParams(settings), settings, store, modules);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(upright.vertices[k].position[2], -5.0f, 1e-5f) << k;
    EXPECT_NEAR(std::fabs(upright.vertices[0].position[1]), e, 1e-5f);

    settings.renderMode = 7;
    Generated none;
    Generate(none, BasicParams(settings), settings, store, modules);
    for (int k = 0; k < 4; ++k)
        ExpectPosition(none.vertices[k], 0, 0, 0, "unknown mode");
}

TEST(ParticleGeometryTests, SharedQuadIndices)
{
    std::vector<uint16_t> indices(12);
    WriteSharedQuadIndices(indices.data(), 2);
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
}

// Runs of 16,384 particles; nodes of two chunks draw in two draws, each from its own chunk (a reused
// renderer's chunk X with a regenerated one's chunk Y).
TEST(ParticleGeometryTests, BillboardRunsAreGroupedByChunk)
{
    ParticleRenderNodeData big, reused, regenerated;
    big.chunk.chunkId = 1;
    big.particleCount = 40000;
    big.vertexByteOffset = 0;
    reused.chunk.chunkId = 1;
    reused.particleCount = 10;
    reused.vertexByteOffset = 40000 * kParticleBytesPerParticle;
    regenerated.chunk.chunkId = 2;
    regenerated.particleCount = 5;
    regenerated.vertexByteOffset = 0;
    const ParticleRenderNodeData* nodes[3] = {&big, &regenerated, &reused};
    dynamic_array<ParticleChunkDraw> draws;
    dynamic_array<DrawRange> ranges;
    CollectBillboardDraws(nodes, 3, false, draws, ranges);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].chunk.chunkId, 1u);
    ASSERT_EQ(draws[0].rangeCount, 4u);
    const uint32_t counts[4] = {16384, 16384, 7232, 10};
    const uint32_t firsts[4] = {0, 4 * 16384, 8 * 16384, 4 * 40000};
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(ranges[i].vertexCount, 4 * counts[i]);
        EXPECT_EQ(ranges[i].indexCount, 6 * counts[i]);
        EXPECT_EQ(ranges[i].firstVertex, firsts[i]);
        EXPECT_EQ(ranges[i].firstByte, 0u);
    }
    EXPECT_EQ(draws[1].chunk.chunkId, 2u);
    ASSERT_EQ(draws[1].rangeCount, 1u);
    EXPECT_EQ(ranges[draws[1].firstRange].firstVertex, 0u);
    EXPECT_EQ(ranges[draws[1].firstRange].vertexCount, 20u);
}

// Sub-batches close before the particle that would bring one to 65,535 vertices; the eighth full one ends
// the batch there.
TEST(MeshParticleTests, SubBatchesCloseUnderTheSixteenBitLimitAndStopAfterEight)
{
    MeshParticleBatchInfo batch;
    batch.meshCount = 1;
    batch.meshes[0].vertexCount = 300;
    batch.meshes[0].indexCount = 900;
    ParticleStore store;
    Fill(store, std::vector<Vector3f>(1000, Vector3f(0, 0, 0)));
    EXPECT_TRUE(ComputeMeshSubBatches(store, batch));
    ASSERT_EQ(batch.subBatchCount, 5);
    const int32_t ends[5] = {218, 436, 654, 872, 1000};
    for (int32_t j = 0; j < 5; ++j)
    {
        EXPECT_EQ(batch.ends[j].particle, ends[j]);
        EXPECT_EQ(batch.ends[j].vertices, ends[j] * 300);
        EXPECT_EQ(batch.ends[j].indices, ends[j] * 900);
    }
    EXPECT_EQ(batch.particleLimit, 1000);

    ParticleStore many;
    Fill(many, std::vector<Vector3f>(2000, Vector3f(0, 0, 0)));
    EXPECT_FALSE(ComputeMeshSubBatches(many, batch));
    EXPECT_EQ(batch.subBatchCount, kMeshParticleMaxSubBatches);
    EXPECT_EQ(batch.particleLimit, 1744);
    EXPECT_EQ(batch.TotalVertices(), 1744 * 300);
}

// With several meshes every particle keeps the mesh its seed picks, and each is picked.
TEST(MeshParticleTests, TheSeedPicksTheMesh)
{
    int32_t picked[3] = {};
    for (uint32_t seed = 0; seed < 300; ++seed)
    {
        const int32_t k = ChooseParticleMesh(seed, 3);
        ASSERT_GE(k, 0);
        ASSERT_LT(k, 3);
        EXPECT_EQ(k, ChooseParticleMesh(seed, 3));
        ++picked[k];
    }
    for (int32_t n : picked)
        EXPECT_GT(n, 50);
    EXPECT_EQ(ChooseParticleMesh(12345, 1), 0);
    EXPECT_EQ(ChooseParticleMesh(12345, 0), -1);
}
