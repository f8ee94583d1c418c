#pragma once
// The game view: the one view the engine renders into and the receiver of every touch. It reports its
// size and content orientation to the engine, decides when the main display's surface must be recreated,
// and forwards touches to the touch table. Also the orientation arithmetic of the views and controllers
// and the root view controller that follows the engine's orientation requests.
#include <cstdint>

#include "platform/appkit/UIKit.h"

class TorvoRenderingView : public ak::View
{
public:
    using ak::View::View;
    // The layer of the API chosen at launch: 2 or 3 OpenGL ES, 4 Metal.
    static void InitializeForAPI(int32_t api);
    ak::LayerKind LayerKindForView() const override;
};

class TorvoView : public TorvoRenderingView
{
public:
    TorvoView(ak::Rect frame, double scale);
    void onUpdateSurfaceSize(ak::Size size);
    void LayoutSubviews() override;
    // Interface orientations (values above 4 count as 1).
    void willRotateToOrientation(int32_t newOrientation, int32_t oldOrientation);
    void didRotate();
    void recreateGLESSurfaceIfNeeded();
    void recreateGLESSurface();
    int32_t contentOrientation() const { return m_CurOrientation; }
    bool recreateView() const { return m_RecreateView; }
    // Surface recreations that reached the display (tests and diagnostics).
    int32_t surfaceRecreations() const { return m_Recreations; }

    void TouchesBegan(const ak::TouchSet& touches, const ak::Event& event) override;
    void TouchesMoved(const ak::TouchSet& touches, const ak::Event& event) override;
    void TouchesEnded(const ak::TouchSet& touches, const ak::Event& event) override;
    void TouchesCancelled(const ak::TouchSet& touches, const ak::Event& event) override;

private:
    ak::Size m_SurfaceSize;
    int32_t m_CurOrientation = 1;
    bool m_RecreateView = false;
    int32_t m_Recreations = 0;
};

// The root controller of the game view: it turns with the device only while the engine asks for automatic
// rotation, to the orientations the engine allows; a fixed request allows only that orientation.
class TorvoViewController : public ak::ViewController
{
public:
    bool ShouldAutorotate() override;
    uint32_t SupportedInterfaceOrientations() override;
    bool PrefersStatusBarHidden() override;
    void ViewWillTransitionToSize(ak::Size size, ak::TransitionCoordinator& coordinator) override;
};

// Orientation arithmetic (interface orientations; values above 4 count as 1).
ak::AffineTransform TransformForOrientation(int32_t orientation);
ak::AffineTransform TransformBetweenOrientations(int32_t from, int32_t to);
int32_t OrientationAfterTransform(int32_t orientation, const ak::AffineTransform& transform);
int32_t ClampOrientation(int32_t value);

// The view-hierarchy step of each frame: applies an orientation the engine requested.
void CheckOrientationRequest();
