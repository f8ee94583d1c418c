#pragma once
// Device matrix helpers of the camera code: scopes that put the device's matrices back, and the
// orthographic set-ups of pixel rectangles that full-screen and rectangle draws use.
#include "engine/core/math/Matrix4x4.h"
#include "engine/objects/transform/RectTransform.h"

class GfxDevice;
using Rectf = UI::Rectf;

// The six world clip planes (left, right, bottom, top, near, far; inside where normal . p + d >= 0) of the
// device's projection, in the form the device uses it, times its view matrix, stored in the device's
// built-in vectors "torvo_CameraWorldClipPlanes0" to "torvo_CameraWorldClipPlanes5".
void UpdateDeviceFrustumPlanes(GfxDevice& device);

// Remembers the device's world, view and projection matrices; puts back projection, then view, then world
// when it ends (a new view resets the world matrix, so the world goes last), then the frustum planes.
class SavedDeviceMatrices
{
public:
    explicit SavedDeviceMatrices(GfxDevice& device);
    ~SavedDeviceMatrices();
    SavedDeviceMatrices(const SavedDeviceMatrices&) = delete;
    SavedDeviceMatrices& operator=(const SavedDeviceMatrices&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};

// Remembers only the view and projection matrices; puts back projection, then view, then the frustum planes.
class SavedDeviceViewProjectionMatrices
{
public:
    explicit SavedDeviceViewProjectionMatrices(GfxDevice& device);
    ~SavedDeviceViewProjectionMatrices();
    SavedDeviceViewProjectionMatrices(const SavedDeviceViewProjectionMatrices&) = delete;
    SavedDeviceViewProjectionMatrices& operator=(const SavedDeviceViewProjectionMatrices&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};

// Device projection = orthographic over the rectangle (x to x + width, y to y + height, near -1, far 100),
// shifted by half a texel on devices that sample with that offset (upwards for a vertically flipped
// target); with `setIdentityView` the view becomes identity.
void LoadPixelOrthoProjection(const Rectf& rect, GfxDevice& device, bool setIdentityView, bool flipped);
// Viewport = the whole screen (rounded), then the pixel orthographic projection of the whole screen with
// an identity view.
void SetFullScreenPixelOrtho(GfxDevice& device);
// Device viewport = RectToRectInt of the rectangle.
void SetViewportFromRect(GfxDevice& device, const Rectf& rect);
