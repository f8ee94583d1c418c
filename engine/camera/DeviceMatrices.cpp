/*
 * Moves the graphics device between camera set-ups and refreshes the six clip planes that shaders
 * read. The two scope classes copy matrices when built and write them back when destroyed, then
 * recompute the planes, which depend on the projection and view just restored. The orthographic
 * helpers set viewport, projection and view but make no call to the plane update themselves.
 */
#include "engine/camera/DeviceMatrices.h"
#include "engine/camera/Camera.h"
#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"

void UpdateDeviceFrustumPlanes(GfxDevice& device)
{
    // The lookup runs once, on the first call, and its result is kept, a failed one included.
    static const int32_t first = FindBuiltinShaderParam(kBuiltinVector, "torvo_CameraWorldClipPlanes0");
    // The six planes go into consecutive vectors, so the last one written, first + 5, must still
    // be inside the array.
    if (first < 0 || first + 6 > kBuiltinVectorCount)
        return;
    Plane planes[6];
    ExtractProjectionPlanes(device.GetDeviceProjectionMatrix() * device.GetViewMatrix(), planes);
    Vector4f* out = device.GetBuiltinParamValues().vectors + first;
    for (int i = 0; i < 6; ++i)
        out[i] = Vector4f(planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].d);
}

SavedDeviceMatrices::SavedDeviceMatrices(GfxDevice& device)
    : m_Device(device), m_World(device.GetWorldMatrix()), m_View(device.GetViewMatrix()),
      m_Projection(device.GetProjectionMatrix())
{
}

SavedDeviceMatrices::~SavedDeviceMatrices()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    m_Device.SetWorldMatrix(m_World);
    UpdateDeviceFrustumPlanes(m_Device);
}

SavedDeviceViewProjectionMatrices::SavedDeviceViewProjectionMatrices(GfxDevice& device)
    : m_Device(device), m_View(device.GetViewMatrix()), m_Projection(device.GetProjectionMatrix())
{
}

SavedDeviceViewProjectionMatrices::~SavedDeviceViewProjectionMatrices()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    UpdateDeviceFrustumPlanes(m_Device);
}

void LoadPixelOrthoProjection(const Rectf& rect, GfxDevice& device, bool setIdentityView, bool flipped)
{
    Matrix4x4f ortho = GetOrthoMatrixForRect(rect);
    if (GetGraphicsCaps().usesHalfTexelOffset)
    {
        // Element (0, 0) is clip units per pixel: a width of 200 gives 2 / 200 = 0.01, so half a
        // pixel shifts x by -0.005.
        ortho.Get(0, 3) -= 0.5f * ortho.Get(0, 0);
        ortho.Get(1, 3) -= (flipped ? -0.5f : 0.5f) * ortho.Get(1, 1);
    }
    device.SetProjectionMatrix(ortho);
    if (setIdentityView)
        device.SetViewMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
}

void SetFullScreenPixelOrtho(GfxDevice& device)
{
    int32_t width = 0, height = 0;
    if (GetCameraServices().getScreenSize != nullptr)
        GetCameraServices().getScreenSize(width, height);
    const Rectf screen{0.0f, 0.0f, (float)width, (float)height};
    SetViewportFromRect(device, screen);
    LoadPixelOrthoProjection(screen, device, true, false);
}

void SetViewportFromRect(GfxDevice& device, const Rectf& rect)
{
    device.SetViewport(RectToRectInt(rect));
}
