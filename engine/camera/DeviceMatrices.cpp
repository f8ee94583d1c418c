#include "engine/camera/DeviceMatrices.h"
#include "engine/camera/Camera.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"

// The device keeps no frustum planes yet: the scopes below restore the matrices only, and the planes are
// recomputed from them once the device stores its own.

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
}

SavedDeviceViewProjectionMatrices::SavedDeviceViewProjectionMatrices(GfxDevice& device)
    : m_Device(device), m_View(device.GetViewMatrix()), m_Projection(device.GetProjectionMatrix())
{
}

SavedDeviceViewProjectionMatrices::~SavedDeviceViewProjectionMatrices()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
}

void LoadPixelOrthoProjection(const Rectf& rect, GfxDevice& device, bool setIdentityView, bool flipped)
{
    Matrix4x4f ortho = GetOrthoMatrixForRect(rect);
    if (GetGraphicsCaps().usesHalfTexelOffset)
    {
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
