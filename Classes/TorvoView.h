#pragma once
// The game view: the one view the engine renders into and the receiver of every touch. It reports its
// size and content orientation to the engine, decides when the main display's surface must be recreated,
// and forwards touches to the touch table. Also the orientation arithmetic of the views and controllers
// and the root view controller that follows the engine's orientation requests.
#include <cstdint>

#include <vector>

#include "platform/appkit/Foundation.h"
#include "platform/appkit/UIKit.h"

class TorvoRenderingView : public ak::View
{
public:
    using ak::View::View;
    // The layer of the API chosen at launch: 2 or 3 OpenGL ES, 4 Metal.
    static void InitializeForAPI(int32_t api);
    ak::LayerKind LayerKindForView() const override;
};

// What the game view tells each of its subviews that is one at its layout.
class TorvoViewLayoutListener
{
public:
    virtual ~TorvoViewLayoutListener() = default;
    virtual void onTorvoUpdateViewLayout() = 0;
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

// The root controllers of the game view. The base answers the status bar, posts the appearance and
// layout notifications and carries the rotation path that keeps the application controller, the keyboard
// and the engine informed while the interface turns; the subclasses decide the allowed orientations.
class TorvoViewControllerBase : public ak::ViewController
{
public:
    bool ShouldAutorotate() override { return true; }
    // "UIStatusBarHidden" of the bundle (hidden when absent or not a boolean); cached for the process.
    bool PrefersStatusBarHidden() override;
    // 1 (light content) for the two black "UIStatusBarStyle" values, else 0; cached for the process.
    int PreferredStatusBarStyle() override;
    void ViewWillAppear(bool animated) override;
    void ViewDidAppear(bool animated) override;
    void ViewWillDisappear(bool animated) override;
    void ViewDidDisappear(bool animated) override;
    void ViewDidLayoutSubviews() override;
    // Acts only when the controller allows the orientation the transition ends in.
    void ViewWillTransitionToSize(ak::Size size, ak::TransitionCoordinator& coordinator) override;
};

// Turns with the device to the orientations the engine's autorotation flags allow.
class TorvoDefaultViewController : public TorvoViewControllerBase
{
public:
    uint32_t SupportedInterfaceOrientations() override;
};

// Allows exactly one interface orientation and fixes the application's orientation to it each time its
// view is about to appear.
class TorvoOrientationLockedViewController : public TorvoViewControllerBase
{
public:
    explicit TorvoOrientationLockedViewController(int32_t orientation) : m_Orientation(orientation) {}
    uint32_t SupportedInterfaceOrientations() override { return 1u << m_Orientation; }
    void ViewWillAppear(bool animated) override;
    int32_t lockedOrientation() const { return m_Orientation; }

private:
    int32_t m_Orientation;
};

class TorvoPortraitOnlyViewController : public TorvoOrientationLockedViewController
{
public:
    TorvoPortraitOnlyViewController() : TorvoOrientationLockedViewController(1) {}
};
class TorvoPortraitUpsideDownOnlyViewController : public TorvoOrientationLockedViewController
{
public:
    TorvoPortraitUpsideDownOnlyViewController() : TorvoOrientationLockedViewController(2) {}
};
class TorvoLandscapeRightOnlyViewController : public TorvoOrientationLockedViewController
{
public:
    TorvoLandscapeRightOnlyViewController() : TorvoOrientationLockedViewController(3) {}
};
class TorvoLandscapeLeftOnlyViewController : public TorvoOrientationLockedViewController
{
public:
    TorvoLandscapeLeftOnlyViewController() : TorvoOrientationLockedViewController(4) {}
};

// The status-bar answers from the bundle's values: hidden unless "UIStatusBarHidden" is the boolean NO
// (absent or of another type hides it); style 1 for "UIStatusBarStyle" of the two black styles, else 0.
bool StatusBarHiddenFromInfoValue(const ak::Value& value);
int StatusBarStyleFromInfoValue(const ak::Value& value);

// Notifications of the root controllers, posted with the application delegate as their object.
extern const char* const kTorvoViewDidLayoutSubviews;
extern const char* const kTorvoViewWillAppear;
extern const char* const kTorvoViewDidAppear;
extern const char* const kTorvoViewWillDisappear;
extern const char* const kTorvoViewDidDisappear;
extern const char* const kTorvoInterfaceWillChangeOrientation;
extern const char* const kTorvoInterfaceDidChangeOrientation;

// Orientation arithmetic (interface orientations; values above 4 count as 1).
ak::AffineTransform TransformForOrientation(int32_t orientation);
ak::AffineTransform TransformBetweenOrientations(int32_t from, int32_t to);
int32_t OrientationAfterTransform(int32_t orientation, const ak::AffineTransform& transform);
int32_t ClampOrientation(int32_t value);
// Turns the view in place to the orientation: its transform becomes the turn from the controller's
// interface orientation (from portrait before iOS 8), its bounds the old size turned by the change.
void OrientViewForController(ak::ViewController& controller, ak::View& view, int32_t orientation);

// An object that wants some of the root controllers' notifications: each handler it sets observes its
// notification, from any sender, once registered.
struct ViewControllerListener
{
    ak::NotificationCenter::Handler viewDidLayoutSubviews;
    ak::NotificationCenter::Handler viewDidDisappear;
    ak::NotificationCenter::Handler viewWillDisappear;
    ak::NotificationCenter::Handler viewDidAppear;
    ak::NotificationCenter::Handler viewWillAppear;
    ak::NotificationCenter::Handler interfaceWillChangeOrientation;
    ak::NotificationCenter::Handler interfaceDidChangeOrientation;
    std::vector<ak::NotificationCenter::Token> tokens; // what registering added
};
void RegisterViewControllerListener(ViewControllerListener& listener);
// Removes every observation the listener holds.
void UnregisterViewControllerListener(ViewControllerListener& listener);

// The view-hierarchy step of each frame: applies an orientation the engine requested.
void CheckOrientationRequest();
