#pragma once
// The per-camera values billboard shaders read: an orientation basis from the view matrix, the camera's
// position and heading, in the device's built-in vectors "torvo_BillboardTangent", "torvo_BillboardNormal"
// and "torvo_BillboardCameraParams", and the global keyword "BILLBOARD_FACE_CAMERA_POS" (turn towards the
// camera position rather than stay parallel to the view plane).
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/math/Vector4.h"

struct ShaderKeywordSet;
struct BuiltinShaderParamValues;

struct BillboardBasis
{
    Vector3f tangent{0, 0, 0};
    Vector3f normal{0, 0, 0};
    float yaw = 0.0f; // radians, 0 to 2 pi
};

// T = the camera's z axis crossed with up (normalised; the camera's x axis as it is when looking straight
// up or down), N = up x T normalised, yaw = atan2(-T.x, T.z) in 0 .. 2 pi. The first use registers the
// keyword and the billboard property names.
BillboardBasis CalculateBillboardBasis(const Matrix4x4f& worldToCamera);
void SetupBillboardParameters(ShaderKeywordSet& keywords, BuiltinShaderParamValues& params,
                              bool faceCameraPosition, const Matrix4x4f& worldToCamera,
                              const Vector3f& cameraPosition);

// Saves the three vectors and the keyword bit of a caller that renders with other billboard settings
// (shadow maps facing a light) and puts them back when it has applied others.
class BillboardStateScope
{
public:
    BillboardStateScope(ShaderKeywordSet& keywords, BuiltinShaderParamValues& params);
    void Apply(bool faceCameraPosition, const Matrix4x4f& worldToCamera, const Vector3f& position);
    void Restore();

private:
    ShaderKeywordSet& m_Keywords;
    BuiltinShaderParamValues& m_Params;
    Vector4f m_Tangent, m_Normal, m_CameraParams;
    bool m_KeywordWasSet = false;
    bool m_Changed = false;
};
