/*
 * Computes the orientation that billboards share for one camera and writes it, with the camera
 * position and a keyword, into the built-in shader values. Slot indices are looked up by name on
 * each use, and a name without a slot is skipped. SetupBillboardParameters overwrites the values
 * for a camera, while BillboardStateScope wraps it for a temporary change: construct, Apply, then
 * Restore.
 */
#include "engine/camera/BillboardParameters.h"

#include <cmath>

#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/ShaderKeywords.h"

namespace
{
constexpr float kTwoPi = 6.2831855f;

struct BillboardSlots
{
    int32_t tangent = -1, normal = -1, cameraParams = -1, keyword = -1;
};

// Looked up on every use: the built-in tables may be made after the first camera asked.
BillboardSlots Slots()
{
    // The static initialiser runs once, even with several threads calling, so the names are
    // registered a single time while the lookups below are repeated.
    static const bool registered = []
    {
        for (const char* name :
             {"torvo_BillboardTangent", "torvo_BillboardNormal", "torvo_BillboardCameraParams",
              "torvo_BillboardInfo", "torvo_BillboardSize", "torvo_BillboardImageTexCoords"})
            ShaderLab::GetPropertyIndex(name);
        return true;
    }();
    (void)registered;
    BillboardSlots s;
    s.tangent = FindBuiltinShaderParam(kBuiltinVector, "torvo_BillboardTangent");
    s.normal = FindBuiltinShaderParam(kBuiltinVector, "torvo_BillboardNormal");
    s.cameraParams = FindBuiltinShaderParam(kBuiltinVector, "torvo_BillboardCameraParams");
    s.keyword = GetShaderKeywordIndex("BILLBOARD_FACE_CAMERA_POS");
    return s;
}

Vector4f* Slot(BuiltinShaderParamValues& params, int32_t index)
{
    // A failed lookup gives -1 and so a null pointer, which callers test before reading or
    // writing.
    return index >= 0 && index < kBuiltinVectorCount ? &params.vectors[index] : nullptr;
}
} // namespace

BillboardBasis CalculateBillboardBasis(const Matrix4x4f& worldToCamera)
{
    // The view matrix's third row is the camera's z axis in world space, its first row the x axis.
    const Matrix4x4f& m = worldToCamera;
    const Vector3f forward(m.Get(2, 0), m.Get(2, 1), m.Get(2, 2));
    BillboardBasis basis;
    // This is the z axis crossed with (0, 1, 0). An unrotated camera has the view row (0, 0, -1),
    // giving tangent (1, 0, 0), normal (0, 0, -1) and an angle of -pi/2, which the wrap below
    // turns into 3 pi/2, about 4.71.
    Vector3f tangent(-forward.z, 0, forward.x);
    const float lengthSquared = tangent.x * tangent.x + tangent.z * tangent.z;
    // Looking almost straight up or down leaves hardly any horizontal part, and dividing by its
    // length would give an unstable direction.
    if (lengthSquared <= 0.000001f)
        tangent = Vector3f(m.Get(0, 0), m.Get(0, 1), m.Get(0, 2));
    else
        tangent = tangent / std::sqrt(lengthSquared);
    basis.tangent = tangent;
    basis.normal = NormalizeSafe(Vector3f(tangent.z, 0, -tangent.x), Vector3f(0, 0, 0));
    float yaw = std::atan2(-tangent.x, tangent.z);
    if (yaw < 0.0f)
        yaw += kTwoPi;
    basis.yaw = yaw;
    return basis;
}

void SetupBillboardParameters(ShaderKeywordSet& keywords, BuiltinShaderParamValues& params,
                              bool faceCameraPosition, const Matrix4x4f& worldToCamera,
                              const Vector3f& cameraPosition)
{
    const BillboardSlots slots = Slots();
    if (slots.keyword >= 0)
    {
        // The keyword is written both ways, so a value left by the previous camera cannot carry
        // over.
        if (faceCameraPosition)
            keywords.Enable(slots.keyword);
        else
            keywords.Disable(slots.keyword);
    }
    const BillboardBasis basis = CalculateBillboardBasis(worldToCamera);
    if (Vector4f* v = Slot(params, slots.tangent))
        *v = Vector4f(basis.tangent, 0.0f);
    if (Vector4f* v = Slot(params, slots.normal))
        *v = Vector4f(basis.normal, 0.0f);
    // Position goes in xyz and the yaw in w, so the shader gets both from one vector.
    if (Vector4f* v = Slot(params, slots.cameraParams))
        *v = Vector4f(cameraPosition, basis.yaw);
}

BillboardStateScope::BillboardStateScope(ShaderKeywordSet& keywords, BuiltinShaderParamValues& params)
    : m_Keywords(keywords), m_Params(params)
{
    // The state is captured here and not in Apply, so several Apply calls still restore to what
    // was set at construction.
    const BillboardSlots slots = Slots();
    const Vector4f zero(0, 0, 0, 0);
    m_Tangent = Slot(m_Params, slots.tangent) != nullptr ? *Slot(m_Params, slots.tangent) : zero;
    m_Normal = Slot(m_Params, slots.normal) != nullptr ? *Slot(m_Params, slots.normal) : zero;
    m_CameraParams =
        Slot(m_Params, slots.cameraParams) != nullptr ? *Slot(m_Params, slots.cameraParams) : zero;
    m_KeywordWasSet = slots.keyword >= 0 && m_Keywords.IsEnabled(slots.keyword);
}

void BillboardStateScope::Apply(bool faceCameraPosition, const Matrix4x4f& worldToCamera,
                                const Vector3f& position)
{
    SetupBillboardParameters(m_Keywords, m_Params, faceCameraPosition, worldToCamera, position);
    m_Changed = true;
}

void BillboardStateScope::Restore()
{
    // Nothing calls this on destruction, so the caller must. Without an Apply, or on a second
    // call, it does nothing.
    if (!m_Changed)
        return;
    const BillboardSlots slots = Slots();
    if (slots.keyword >= 0)
    {
        if (m_KeywordWasSet)
            m_Keywords.Enable(slots.keyword);
        else
            m_Keywords.Disable(slots.keyword);
    }
    if (Vector4f* v = Slot(m_Params, slots.tangent))
        *v = m_Tangent;
    if (Vector4f* v = Slot(m_Params, slots.normal))
        *v = m_Normal;
    if (Vector4f* v = Slot(m_Params, slots.cameraParams))
        *v = m_CameraParams;
    m_Changed = false;
}
