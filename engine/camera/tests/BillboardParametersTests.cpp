// Billboard shader parameters: the basis of view matrices as a table, the keyword following the flag, and
// a saved state put back exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/camera/BillboardParameters.h"
#include "engine/camera/tests/BuiltinNamesScope.h"
#include "engine/core/math/Quaternion.h"
#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/shaders/ShaderKeywords.h"

namespace
{
// The arguments place the camera in the world. A view matrix maps the other way, from world to
// camera, so the inverse is built.
Matrix4x4f ViewOf(const Quaternionf& rotation, const Vector3f& position)
{
    Matrix4x4f view;
    view.SetTRInverse(position, rotation);
    return view;
}

void ExpectVector(const Vector3f& got, const Vector3f& want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

// An unknown name gives a negative result, so a caller checks the slot before using it as an index
// into the vectors.
int32_t VectorSlot(const char* name)
{
    return FindBuiltinShaderParam(kBuiltinVector, name);
}
} // namespace

TEST(BillboardParameters, BasesOfViewMatrices)
{
    const float kHalfPi = 1.5707964f;
    struct Case
    {
        const char* name;
        Matrix4x4f view;
        Vector3f tangent, normal;
        // The listed yaws are the angle of the normal in the xz plane, from +x towards +z and
        // brought into 0 to two pi. Normal (0, 0, 1) gives a quarter turn, and (0, 0, -1) gives
        // three quarters instead of minus one quarter.
        float yaw;
    };
    Matrix4x4f down; // looking straight down: the camera's z axis is -y, its x axis (2, 0, 0) kept as it is
    down.SetIdentity();
    down.Get(0, 0) = 2;
    down.Get(1, 1) = 0;
    down.Get(1, 2) = 1;
    down.Get(2, 1) = -1;
    down.Get(2, 2) = 0;
    // The second view stands at (3, 4, 5) and still has a pure axis basis, so the camera's
    // position plays no part. The last tangent keeps its length of 2, so no normalising is
    // expected there.
    const Case cases[] = {
        {"identity", Matrix4x4f(Matrix4x4f::kIdentity), {-1, 0, 0}, {0, 0, 1}, kHalfPi},
        {"turned a quarter about y",
         ViewOf(AxisAngleToQuaternion(Vector3f(0, 1, 0), kHalfPi), {3, 4, 5}),
         {0, 0, 1},
         {1, 0, 0},
         0},
        {"turned half about y",
         ViewOf(AxisAngleToQuaternion(Vector3f(0, 1, 0), 2 * kHalfPi), {0, 0, 0}),
         {1, 0, 0},
         {0, 0, -1},
         3 * kHalfPi},
        {"looking straight down", down, {2, 0, 0}, {0, 0, -1}, 3 * kHalfPi},
    };
    for (const Case& c : cases)
    {
        const BillboardBasis basis = CalculateBillboardBasis(c.view);
        ExpectVector(basis.tangent, c.tangent, c.name);
        ExpectVector(basis.normal, c.normal, c.name);
        EXPECT_NEAR(basis.yaw, c.yaw, 1e-5f) << c.name;
        EXPECT_GE(basis.yaw, 0.0f) << c.name;
    }
}

TEST(BillboardParameters, TheKeywordAndVectorsAreWrittenAndRestored)
{
    // The slots are looked up by name, so the names have to exist before the first lookup.
    const BuiltinNamesScope names;
    ShaderKeywordSet keywords;
    BuiltinShaderParamValues params{};
    const int32_t keyword = GetShaderKeywordIndex("BILLBOARD_FACE_CAMERA_POS");
    ASSERT_GE(keyword, 0);
    const int32_t tangent = VectorSlot("torvo_BillboardTangent"),
                  camera = VectorSlot("torvo_BillboardCameraParams");
    ASSERT_GE(tangent, 0);
    ASSERT_GE(camera, 0);
    SetupBillboardParameters(keywords, params, true, Matrix4x4f(Matrix4x4f::kIdentity), Vector3f(1, 2, 3));
    EXPECT_TRUE(keywords.IsEnabled(keyword));
    EXPECT_EQ(params.vectors[tangent].x, -1.0f);
    EXPECT_EQ(params.vectors[tangent].w, 0.0f);
    // The camera vector carries the position (1, 2, 3) in x, y and z, and the yaw of the identity
    // view in w.
    EXPECT_EQ(params.vectors[camera].y, 2.0f);
    EXPECT_NEAR(params.vectors[camera].w, 1.5707964f, 1e-6f);

    const BuiltinShaderParamValues before = params;
    {
        BillboardStateScope untouched(keywords, params);
        untouched.Restore(); // nothing was applied: nothing changes
    }
    BillboardStateScope scope(keywords, params);
    // Flag, view and position all differ from the first set-up, so a value that the restore missed
    // would show up.
    scope.Apply(false, ViewOf(AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.0f), {9, 9, 9}), Vector3f(9, 9, 9));
    EXPECT_FALSE(keywords.IsEnabled(keyword));
    EXPECT_NE(params.vectors[camera].x, before.vectors[camera].x);
    scope.Restore();
    EXPECT_TRUE(keywords.IsEnabled(keyword));
    // The bytes are compared, not near values: a restore has to put the saved vectors back, and
    // computing them again could differ in the last bits.
    for (int32_t slot : {tangent, camera, VectorSlot("torvo_BillboardNormal")})
        EXPECT_EQ(std::memcmp(&params.vectors[slot], &before.vectors[slot], sizeof(Vector4f)), 0) << slot;
}
