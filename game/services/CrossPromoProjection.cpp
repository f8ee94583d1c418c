/*
 * Builds the matrices that take drawer units straight to clip space. DrawerProjection gives the
 * full-screen one, with its depth row chosen by the answer of UsesZeroToOneDepth, and
 * ClipProjection narrows such a matrix to a part of the screen.
 */
#include "game/services/CrossPromoProjection.h"

#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/math/Vector3.h"

namespace TE = TorvoEngine;

namespace promo
{
bool UsesZeroToOneDepth(const std::string& deviceVersion)
{
    for (const char* api : kZeroToOneDepthApis)
        if (deviceVersion.find(api) != std::string::npos)
            return true;
    return false;
}

TE::Matrix4x4 DrawerProjection(float screenWidth, float screenHeight, float scale, bool zeroToOneDepth)
{
    // Bottom is the screen height and top is 0, which makes y run downwards.
    TE::Matrix4x4 p =
        TE::Matrix4x4::Ortho(0.0f, screenWidth / scale, screenHeight / scale, 0.0f, kNear, kFar);
    if (zeroToOneDepth)
    {
        // View z = -kNear gives depth 0 and z = -kFar gives 1.
        p.e22 = -1.0f / (kFar - kNear);
        p.e23 = -kNear / (kFar - kNear);
    }
    return p;
}

// Width and height must not be 0, as both are divisors.
TE::Matrix4x4 ClipProjection(float x, float y, float width, float height, float screenWidth,
                             float screenHeight, const TE::Matrix4x4& projection)
{
    const float nx = x / screenWidth;
    const float ny = y / screenHeight;
    const float nw = width / screenWidth;
    const float nh = height / screenHeight;
    const TE::Matrix4x4 t1 =
        TE::Matrix4x4::TRS(TE::Vector3{1.0f / nw - 1.0f, 1.0f / nh - 1.0f, 0.0f},
                           TE::Quaternion::get_identity(), TE::Vector3{1.0f / nw, 1.0f / nh, 1.0f});
    const TE::Matrix4x4 t2 =
        TE::Matrix4x4::TRS(TE::Vector3{-2.0f * nx / nw, -2.0f * ny / nh, 0.0f},
                           TE::Quaternion::get_identity(), TE::Vector3{1.0f, 1.0f, 1.0f});
    // Applied right to left: project, enlarge, shift. For x = 250 and width = 500 on a 1000 pixel
    // screen the scale is 2 and the shifts cancel, so clip x -0.5 and 0.5 land on -1 and 1.
    return t2 * t1 * projection;
}
} // namespace promo
