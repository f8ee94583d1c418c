/*
 * Checks ShapeModule by running it on a ParticleStore and testing the positions and velocities it
 * leaves there. The emission tests go through Emit, then gather each particle's components back
 * into vectors and compare them with limits that hold for whatever point was picked. The remaining
 * tests call placement, bounds, validation and serialization directly, with exact expected
 * numbers. Each test builds its own modules and stores, so no state passes from one test to
 * another.
 */
#include "engine/particles/ParticleStore.h"
#include "engine/particles/ParticleSystemSettings.h"
#include "engine/particles/modules/InitialModule.h"
#include "engine/particles/modules/ShapeModule.h"
#include "engine/particles/tests/ParticleTransferTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace particle_tests;

const Vector3f kUnitScale(1.0f, 1.0f, 1.0f);

// With the identity as transform, the coordinates the tests assert are the shape's own local ones.
Matrix4x4f IdentityMatrix()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

// n particles started by the initial module and placed by the shape.
void Emit(ShapeModule& shape, ParticleStore& store, size_t n, const Vector3f& scale = kUnitScale)
{
    InitialModule initial;
    ParticleSystemSettings settings;
    // The order matters: the store needs its n entries before either module writes from index 0,
    // and the initial module must supply a velocity first, because placement takes the particle's
    // speed from it.
    store.Resize(n);
    initial.Start(settings, store, IdentityMatrix(), 0, 0.0f);
    shape.Start(scale, store, IdentityMatrix(), 0, true);
}

// The store keeps one array per component, so a point has to be gathered from three of them.
Vector3f Position(const ParticleStore& store, size_t i)
{
    return Vector3f(store.positionX[i], store.positionY[i], store.positionZ[i]);
}

Vector3f Velocity(const ParticleStore& store, size_t i)
{
    return Vector3f(store.velocityX[i], store.velocityY[i], store.velocityZ[i]);
}

TEST(ShapeModuleTests, TheDefaultConeBase)
{
    ShapeModule shape;
    ParticleStore store;
    // The axis arrays are read back below, so they are enabled before Emit sizes the store and
    // starts the modules.
    store.EnableAxisOfRotation();
    Emit(shape, store, 200);
    const float cos25 = std::cos(25.0f / 180.0f * 3.1415927f);
    for (size_t i = 0; i < 200; ++i)
    {
        const Vector3f p = Position(store, i);
        const Vector3f v = Velocity(store, i);
        EXPECT_EQ(p.z, 0.0f);
        EXPECT_LE(p.x * p.x + p.y * p.y, 1.0f + 1e-5f);
        EXPECT_NEAR(Magnitude(v), 1.0f, 1e-5f);
        // For a unit vector, z is the cosine of its angle to the z axis, so staying within 25
        // degrees means z is at least about 0.906.
        EXPECT_GE(v.z, cos25 - 1e-5f);
        const Vector3f axis(store.axisOfRotationX[i], store.axisOfRotationY[i], store.axisOfRotationZ[i]);
        EXPECT_NEAR(Magnitude(axis), 1.0f, 1e-5f);
    }
}

TEST(ShapeModuleTests, ShapesKeepTheirPointsAndDirections)
{
    struct Case
    {
        const char* name;
        int32_t type;
        float angle, arc;
        // A plain function pointer, so the lambdas in the table cannot capture anything; a check
        // sees just the point and the velocity.
        bool (*check)(const Vector3f& p, const Vector3f& v);
    };
    // Rows that do not test angle or arc carry 25 and 360. An arc of 90 keeps the disc in the
    // quadrant where x and y are both positive, with a small tolerance for rounding at its edges.
    const Case cases[] = {
        {"cone angle 0 points along z", kShapeConeBase, 0.0f, 360.0f,
         [](const Vector3f&, const Vector3f& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 1.0f; }},
        {"cone angle 90 lies flat", kShapeConeBase, 90.0f, 360.0f,
         [](const Vector3f&, const Vector3f& v) { return std::fabs(v.z) < 1e-6f; }},
        {"quarter disc", kShapeDisc, 25.0f, 90.0f,
         [](const Vector3f& p, const Vector3f&) { return p.x >= -1e-6f && p.y >= -1e-6f && p.z == 0.0f; }},
        {"box directions", kShapeBoxVolume, 25.0f, 360.0f,
         [](const Vector3f& p, const Vector3f& v) {
             // A box side of 1 centred on the origin reaches 0.5 each way.
             return std::fabs(p.x) <= 0.5f && std::fabs(p.z) <= 0.5f && v.x == 0.0f && v.y == 0.0f &&
                    v.z == 1.0f;
         }},
        {"line segment", kShapeLineSegment, 25.0f, 360.0f,
         [](const Vector3f& p, const Vector3f& v)
         { return std::fabs(p.x) <= 1.0f && p.y == 0.0f && p.z == 0.0f && v.y == 1.0f; }},
        {"sphere volume", kShapeSphereVolume, 25.0f, 360.0f,
         [](const Vector3f& p, const Vector3f&) { return Magnitude(p) <= 1.0f + 1e-5f; }},
        {"hemisphere surface", kShapeHemisphereSurface, 25.0f, 360.0f,
         [](const Vector3f& p, const Vector3f& v)
         { return std::fabs(Magnitude(p) - 1.0f) < 1e-4f && p.z >= 0.0f && v.z >= 0.0f; }},
        {"cone volume within its length", kShapeConeVolume, 25.0f, 360.0f,
         [](const Vector3f& p, const Vector3f& v) { return p.z >= 0.0f && p.z <= 5.0f && v.z > 0.0f; }},
        {"disc rim", kShapeDiscRim, 25.0f, 360.0f,
         [](const Vector3f& p, const Vector3f&) { return std::fabs(Magnitude(p) - 1.0f) < 1e-4f; }},
    };
    for (const Case& c : cases)
    {
        // A fresh module per row keeps one row's settings out of the next.
        ShapeModule shape;
        shape.type = c.type;
        shape.angle = c.angle;
        shape.arc = c.arc;
        ParticleStore store;
        Emit(shape, store, 100);
        for (size_t i = 0; i < 100; ++i)
            EXPECT_TRUE(c.check(Position(store, i), Velocity(store, i))) << c.name << " particle " << i;
    }
}

TEST(ShapeModuleTests, PlacingScalesThePointButNotTheDirection)
{
    ShapeModule shape;
    ParticleStore store;
    Emit(shape, store, 1);
    store.positionX[0] = store.positionY[0] = store.positionZ[0] = 0.0f;
    // A speed of 2 differs from the unit direction passed below, so the result shows that
    // placement keeps the speed and replaces just the heading.
    store.velocityX[0] = 2.0f;
    store.velocityY[0] = store.velocityZ[0] = 0.0f;
    // The negative x scale mirrors the point, 0.5 * -1 = -0.5, while the velocity must stay at +2
    // instead of flipping with it.
    shape.PlaceParticle(IdentityMatrix(), Vector3f(-1.0f, 1.0f, 1.0f), store, 0, Vector3f(0.5f, 0.0f, 0.0f),
                        Vector3f(1.0f, 0.0f, 0.0f), false, false);
    EXPECT_EQ(store.positionX[0], -0.5f);
    EXPECT_EQ(store.velocityX[0], 2.0f);
    // A zero direction leaves the particle still.
    shape.PlaceParticle(IdentityMatrix(), kUnitScale, store, 0, Vector3f(0.0f, 0.0f, 0.0f),
                        Vector3f(0.0f, 0.0f, 0.0f), false, false);
    EXPECT_EQ(Magnitude(Velocity(store, 0)), 0.0f);
}

TEST(ShapeModuleTests, BoundsCoverTheShapeAndTheTravel)
{
    ShapeModule shape;
    shape.type = kShapeBoxVolume;
    shape.boxX = 2.0f;
    Vector3f min, max;
    // In x the half side is 2 * 2 / 2 = 2, with no travel added. Box particles move along +z, so
    // the travel of 10 extends that end alone: 0.5 + 10 = 10.5, while the minimum stays at -0.5.
    shape.GetBounds(min, max, Vector3f(2.0f, 1.0f, 1.0f), 0.0f, 10.0f);
    EXPECT_EQ(min.x, -2.0f);
    EXPECT_EQ(max.x, 2.0f);
    EXPECT_EQ(min.z, -0.5f);
    EXPECT_EQ(max.z, 10.5f);
    shape.type = kShapeSphereSurface;
    // A sphere emits every way, so both ends grow: radius 1 plus the larger travel value 3 gives
    // 4.
    shape.GetBounds(min, max, kUnitScale, 2.0f, 3.0f);
    EXPECT_EQ(min.y, -4.0f);
    EXPECT_EQ(max.y, 4.0f);
}

TEST(ShapeModuleTests, ValidateAndTheStoredForm)
{
    struct Case
    {
        int32_t type;
        int32_t want;
    };
    // Types outside the range go to the nearest end, 20 to 14 and -3 to 0, and 7 passes unchanged.
    for (const Case& c : {Case{20, 14}, Case{-3, 0}, Case{7, 7}})
    {
        ShapeModule shape;
        shape.type = c.type;
        shape.Validate();
        EXPECT_EQ(shape.type, c.want) << c.type;
    }
    ShapeModule shape;
    shape.angle = 120.0f;
    shape.arc = -1.0f;
    // Radius has a floor above zero, so 0 becomes 0.01, whereas a box side may be exactly 0.
    shape.radius = 0.0f;
    shape.boxY = -2.0f;
    shape.placementMode = 9;
    shape.Validate();
    EXPECT_EQ(shape.angle, 90.0f);
    EXPECT_EQ(shape.arc, 0.0f);
    EXPECT_EQ(shape.radius, 0.01f);
    EXPECT_EQ(shape.boxY, 0.0f);
    EXPECT_EQ(shape.placementMode, 2);

    shape.type = kShapeHemisphereVolume;
    shape.randomDirection = true;
    ShapeModule read;
    const dynamic_array<uint8_t> bytes = WriteStream(shape);
    ReadStream(read, bytes);
    EXPECT_EQ(read.type, kShapeHemisphereVolume);
    EXPECT_TRUE(read.randomDirection);
    EXPECT_EQ(read.radius, 0.01f);
    const dynamic_array<uint8_t> again = WriteStream(read);
    // The sizes are compared first because std::equal reads as many bytes from the second buffer
    // as the first one holds. Matching bytes also cover fields not checked one by one above.
    EXPECT_TRUE(again.size() == bytes.size() && std::equal(bytes.begin(), bytes.end(), again.begin()));
}

// The module as version 1 stored it.
struct StoredShapeV1 : ShapeModule
{
    template <class T> void Transfer(T& transfer)
    {
        // The version is set after the base transfer so that 1 is the last value given. A member
        // template cannot be virtual, so this version is picked only when the object is passed as
        // StoredShapeV1.
        ShapeModule::Transfer(transfer);
        transfer.SetVersion(1);
    }
};

TEST(ShapeModuleTests, VersionOneConeBasesStartInRandomDirections)
{
    for (int32_t type : {int32_t(kShapeConeBase), int32_t(kShapeSphereVolume)})
    {
        StoredShapeV1 old;
        old.type = type;
        ShapeModule read;
        SafeRead(old, read);
        // The flag is never set on the old module, so a true value comes from reading version 1
        // data, and the sphere row shows that other types are left alone.
        EXPECT_EQ(read.randomDirection, type == kShapeConeBase) << type;
    }
}
} // namespace
