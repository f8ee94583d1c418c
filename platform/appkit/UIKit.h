#pragma once
// User-interface services of the application platform: geometry, screens, the device profile, layers,
// views, view controllers, windows, touches, the display link and the application object with its delegate.
// Every object here belongs to the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/Value.h"

namespace ak
{
struct Point
{
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};
struct Size
{
    double width = 0, height = 0;
    bool operator==(const Size&) const = default;
};
struct Rect
{
    Point origin;
    Size size;
    bool operator==(const Rect&) const = default;
    bool Contains(Point p) const
    {
        return p.x >= origin.x && p.y >= origin.y && p.x < origin.x + size.width &&
               p.y < origin.y + size.height;
    }
};
// The 2D affine transform [a b; c d] + (tx, ty).
struct AffineTransform
{
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    static AffineTransform Rotation(double radians);
};

// Interface orientations: 0 unknown, 1 portrait, 2 portrait upside down, 3 landscape right, 4 landscape
// left; device orientations use the same numbers for 1 to 4 and add 5 face up and 6 face down. A mask bit
// is 1 << orientation.
enum : int
{
    kOrientationUnknown = 0,
    kOrientationPortrait = 1,
    kOrientationPortraitUpsideDown = 2,
    kOrientationLandscapeRight = 3,
    kOrientationLandscapeLeft = 4,
    kDeviceOrientationFaceUp = 5,
    kDeviceOrientationFaceDown = 6,
};
constexpr uint32_t kOrientationMaskAll = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4);
inline bool IsLandscape(int o)
{
    return o == kOrientationLandscapeRight || o == kOrientationLandscapeLeft;
}
// The rotation, in degrees (0, 90, -90 or 180), that turns the content of interface orientation `from` into
// `to`; 0 when either is outside 1 to 4.
int RotationDegreesBetween(int from, int to);

// ---- Screens
// -----------------------------------------------------------------------------------------------
struct Screen
{
    Size boundsSize;    // points, in the current interface orientation
    double scale = 1.0; // pixels per point
    double nativeScale = 1.0;
    int index = 0; // position in the screen list, 0 = main

    static std::shared_ptr<Screen> Main();
    static std::vector<std::shared_ptr<Screen>> Screens();
    // Back ends and tests: the screen list (the first is the main screen); posts the connect and disconnect
    // notifications for screens added or removed after the first list.
    static void SetScreens(const std::vector<Screen>& screens);
};

// ---- Device profile
// ---------------------------------------------------------------------------------------------
struct DeviceProfile
{
    std::string machine = "iPhone8,1"; // the kernel's machine identifier
    std::string model = "iPhone";
    std::string name; // user-visible name; the host name by default
    std::string systemName = "iOS";
    std::string systemVersion = "10.3";
    std::string identifierForVendor;    // UUID text
    int processorCount = 0;             // 0: the processors this process may run on
    std::vector<std::string> languages; // preferred languages, "en", "pt-BR"...; empty: from the locale
    bool forceTouchAvailable = false;
};

class Device
{
public:
    static Device& Current();
    const DeviceProfile& Profile() const;
    // Replaces the profile (tests); fills the empty fields from the host.
    void SetProfile(DeviceProfile profile);
    int ProcessorCount() const;
    // Languages in preference order; also the user defaults' "AppleLanguages" registration entry.
    const std::vector<std::string>& PreferredLanguages() const;

    void BeginGeneratingOrientationNotifications();
    void EndGeneratingOrientationNotifications();
    bool IsGeneratingOrientationNotifications() const;
    int Orientation() const;
    // Back ends: the device turned; posts the orientation notification while notifications are generated.
    void SetOrientation(int orientation);
};

// ---- Layers and views
// ------------------------------------------------------------------------------------------------
enum class LayerKind
{
    Plain,
    EAGL,  // OpenGL ES drawable
    Metal, // Metal drawable
};

class View;
// The layer of a view: its drawable size follows the view's bounds times the contents scale.
class Layer
{
public:
    explicit Layer(LayerKind kind, View* owner) : m_Kind(kind), m_Owner(owner) {}
    LayerKind Kind() const { return m_Kind; }
    View* Owner() const { return m_Owner; }
    // Pixel size of the drawable: the view's bounds size times its content scale, each truncated.
    uint32_t DrawableWidth() const;
    uint32_t DrawableHeight() const;
    // Metal layers: an explicit drawable size (0 follows the bounds).
    Size drawableSize;
    bool framebufferOnly = true;
    bool opaque = true;
    // Native window behind the layer when a windowing back end shows it (an X11 window id), else 0.
    uintptr_t NativeWindow() const;
    // Frames presented from this layer (counted by the graphics layer).
    uint64_t presentedFrames = 0;

private:
    LayerKind m_Kind;
    View* m_Owner;
};

class Touch;
class Event;
class TapGestureRecognizer;
using TouchSet = std::vector<std::shared_ptr<Touch>>;
class Window;

class View : public std::enable_shared_from_this<View>
{
public:
    View();
    explicit View(Rect frame);
    virtual ~View();

    Rect Frame() const { return m_Frame; }
    void SetFrame(Rect frame);
    // Bounds: origin 0, the frame's size.
    Rect Bounds() const { return Rect{Point{}, m_Frame.size}; }
    void SetBoundsSize(Size size);

    double ContentScaleFactor() const { return m_ContentScale; }
    void SetContentScaleFactor(double scale);

    // The process-wide switch of view animations (on at start): changes while it is off take effect at
    // once.
    static void SetAnimationsEnabled(bool enabled);
    static bool AreAnimationsEnabled();

    // The view's own rotation relative to its parent (identity by default); it does not change the frame.
    AffineTransform transform;
    bool multipleTouchEnabled = false;
    bool exclusiveTouch = false;
    bool userInteractionEnabled = true;
    bool hidden = false;
    bool isAccessibilityElement = false;
    uint64_t accessibilityTraits = 0;
    uint32_t autoresizingMask = 0; // 2 flexible width, 16 flexible height

    // The layer; created on first use with LayerKindForView.
    Layer& GetLayer();
    virtual LayerKind LayerKindForView() const { return LayerKind::Plain; }

    void AddSubview(const std::shared_ptr<View>& view);
    void RemoveFromSuperview();
    void BringSubviewToFront(View* view);
    const std::vector<std::shared_ptr<View>>& Subviews() const { return m_Subviews; }
    View* Superview() const { return m_Superview; }
    Window* GetWindow();

    void SetNeedsLayout() { m_NeedsLayout = true; }
    void LayoutIfNeeded();
    virtual void LayoutSubviews();

    // A snapshot stand-in: a plain view of the same frame (null when the view is not in a window).
    std::shared_ptr<View> SnapshotViewAfterScreenUpdates(bool afterUpdates);

    // Touch handlers; the base class passes them to the superview.
    virtual void TouchesBegan(const TouchSet& touches, const Event& event);
    virtual void TouchesMoved(const TouchSet& touches, const Event& event);
    virtual void TouchesEnded(const TouchSet& touches, const Event& event);
    virtual void TouchesCancelled(const TouchSet& touches, const Event& event);

    // A point in this view's coordinates from the window's, and back.
    Point ConvertFromWindow(Point p) const;
    Point ConvertToWindow(Point p) const;
    // The deepest visible, interactive view containing the point (in this view's coordinates), or null.
    View* HitTest(Point p);

    // Force-touch capability of the view's trait collection: 2 available, 1 unavailable.
    int ForceTouchCapability() const;

protected:
    Rect m_Frame;
    double m_ContentScale = 1.0;
    bool m_NeedsLayout = true;

private:
    friend class TapGestureRecognizer;
    std::unique_ptr<Layer> m_Layer;
    std::vector<std::shared_ptr<View>> m_Subviews;
    View* m_Superview = nullptr;
    // The tap recognizers attached to the view (GestureRecognizers.h), kept while it lives: they are
    // detached and released with it.
    std::vector<std::shared_ptr<TapGestureRecognizer>> m_TapRecognizers;
};

// Animates alongside an interface rotation: completions run once the rotation has been applied.
class TransitionCoordinator
{
public:
    AffineTransform targetTransform;
    void AnimateAlongside(std::function<void()> animation, std::function<void()> completion);
    void RunCompletions();

private:
    std::vector<std::function<void()>> m_Completions;
};

class ViewController : public std::enable_shared_from_this<ViewController>
{
public:
    virtual ~ViewController() = default;

    const std::shared_ptr<View>& GetView() const { return m_View; }
    void SetView(std::shared_ptr<View> view) { m_View = std::move(view); }

    virtual bool ShouldAutorotate() { return true; }
    virtual uint32_t SupportedInterfaceOrientations() { return kOrientationMaskAll; }
    virtual bool PrefersStatusBarHidden() { return false; }
    virtual int PreferredStatusBarStyle() { return 0; }
    bool wantsFullScreenLayout = false;

    virtual void ViewWillAppear(bool animated) { (void)animated; }
    virtual void ViewDidAppear(bool animated) { (void)animated; }
    virtual void ViewWillDisappear(bool animated) { (void)animated; }
    virtual void ViewDidDisappear(bool animated) { (void)animated; }
    virtual void ViewDidLayoutSubviews() {}
    // The rotation path: called before the interface turns, with the new size in points.
    virtual void ViewWillTransitionToSize(Size size, TransitionCoordinator& coordinator)
    {
        (void)size;
        (void)coordinator;
    }

    // The application's current interface orientation.
    int InterfaceOrientation() const;
    ViewController* PresentedViewController() const { return m_Presented.get(); }
    void PresentViewController(std::shared_ptr<ViewController> controller)
    {
        m_Presented = std::move(controller);
    }
    void DismissPresentedViewController() { m_Presented.reset(); }

private:
    std::shared_ptr<View> m_View;
    std::shared_ptr<ViewController> m_Presented;
};

// Asks the key window to turn to the device orientation when its root controller allows it.
void AttemptRotationToDeviceOrientation();

class Window : public View
{
public:
    explicit Window(Rect frame);
    ~Window() override;

    ViewController* RootViewController() const { return m_Root.get(); }
    // Replaces the root controller: the old one's view disappears, the new one's view fills the window;
    // the interface turns to a supported orientation when the current one is not.
    void SetRootViewController(std::shared_ptr<ViewController> controller);
    void MakeKeyAndVisible();
    bool IsKeyWindow() const;
    void LayoutSubviews() override;

    // Turns the interface to orientation o through the root controller's rotation path.
    void RotateInterfaceTo(int o);

private:
    std::shared_ptr<ViewController> m_Root;
};

// ---- Touches
// -----------------------------------------------------------------------------------------------------
enum class TouchPhase : int
{
    Began = 0,
    Moved = 1,
    Stationary = 2,
    Ended = 3,
    Cancelled = 4
};

class Touch
{
public:
    TouchPhase phase = TouchPhase::Began;
    double timestamp = 0; // seconds, the back end's clock
    int tapCount = 1;
    int type = 0; // 0 direct, 1 indirect, 2 stylus
    double force = 0, maximumPossibleForce = 0;
    double majorRadius = 20, majorRadiusTolerance = 5;
    double altitudeAngle = 1.5707963267948966;
    double azimuth = 0;
    View* view = nullptr; // the view that received the touch when it began
    Window* window = nullptr;
    Point windowLocation; // window points
    Point previousWindowLocation;

    Point LocationInView(const View* v) const;
    Point PreviousLocationInView(const View* v) const;
};

class Event
{
public:
    double timestamp = 0;
    TouchSet allTouches; // every touch of the window, whatever its phase
};

// ---- Display link
// ---------------------------------------------------------------------------------------------- Calls its
// target once every frameInterval refreshes of the main display (60 per second) while it is in the run loop
// and not paused.
class DisplayLink
{
public:
    static std::shared_ptr<DisplayLink> Create(std::function<void(DisplayLink&)> target);
    ~DisplayLink();

    void SetFrameInterval(int interval); // values below 1 become 1
    int FrameInterval() const { return m_Interval; }
    void SetPaused(bool paused) { m_Paused = paused; }
    bool IsPaused() const { return m_Paused; }
    void AddToMainRunLoop();
    void Invalidate();
    double Timestamp() const { return m_Timestamp; }
    double Duration() const { return 1.0 / 60.0; }
    uint64_t FiredCount() const { return m_Fired; }

    // Back ends: one refresh of the main display at time t; fires every link that is due.
    static void RefreshAll(double t);
    static size_t ActiveCount();

private:
    explicit DisplayLink(std::function<void(DisplayLink&)> target) : m_Target(std::move(target)) {}
    void Refresh(double t);
    std::function<void(DisplayLink&)> m_Target;
    int m_Interval = 1;
    bool m_Paused = false;
    bool m_Scheduled = false;
    uint64_t m_Refreshes = 0;
    uint64_t m_Fired = 0;
    double m_Timestamp = 0;
};

// ---- Application
// ---------------------------------------------------------------------------------------------------
enum class ApplicationState : int
{
    Active = 0,
    Inactive = 1,
    Background = 2
};

class Application;
// The application delegate; every method has a neutral default.
class ApplicationDelegate
{
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool WillFinishLaunching(Application&, const Value& options)
    {
        (void)options;
        return true;
    }
    virtual bool DidFinishLaunching(Application&, const Value& options)
    {
        (void)options;
        return true;
    }
    virtual void DidBecomeActive(Application&) {}
    virtual void WillResignActive(Application&) {}
    virtual void DidEnterBackground(Application&) {}
    virtual void WillEnterForeground(Application&) {}
    virtual void DidReceiveMemoryWarning(Application&) {}
    virtual void WillTerminate(Application&) {}
    // An URL handed to the application; sourceApplication and annotation may be None.
    virtual bool OpenURL(Application&, const std::string& url, const Value& sourceApplication,
                         const Value& annotation)
    {
        (void)url, (void)sourceApplication, (void)annotation;
        return false;
    }
    virtual uint32_t SupportedInterfaceOrientationsForWindow(Application&, Window*)
    {
        return kOrientationMaskAll;
    }
    virtual void DidReceiveLocalNotification(Application&, const Value& notification) { (void)notification; }
    virtual void DidReceiveRemoteNotification(Application&, const Value& payload) { (void)payload; }
    // A payload that may start a background fetch; the completion takes the fetch result (0 new data,
    // 1 no data, 2 failed). A delegate without this method hears of the payload as above.
    virtual void DidReceiveRemoteNotificationForFetch(Application& app, const Value& payload,
                                                      const std::function<void(int32_t)>& completion)
    {
        (void)completion;
        DidReceiveRemoteNotification(app, payload);
    }
    virtual void DidRegisterForRemoteNotifications(Application&, const std::string& token) { (void)token; }
    virtual void DidFailToRegisterForRemoteNotifications(Application&, const std::string& error)
    {
        (void)error;
    }
};

// Launch option keys.
extern const char* const kLaunchOptionsLocalNotificationKey;
extern const char* const kLaunchOptionsRemoteNotificationKey;
extern const char* const kLaunchOptionsURLKey;

class Application
{
public:
    static Application& Shared();

    ApplicationDelegate* Delegate() const { return m_Delegate.get(); }
    void SetDelegate(std::shared_ptr<ApplicationDelegate> delegate) { m_Delegate = std::move(delegate); }
    ApplicationState State() const { return m_State; }
    Window* KeyWindow() const { return m_KeyWindow; }
    void SetKeyWindow(Window* window) { m_KeyWindow = window; }

    bool IsIdleTimerDisabled() const { return m_IdleTimerDisabled; }
    void SetIdleTimerDisabled(bool disabled) { m_IdleTimerDisabled = disabled; }
    int StatusBarOrientation() const { return m_StatusBarOrientation; }
    void SetStatusBarOrientation(int o);
    bool IsIgnoringInteractionEvents() const { return m_IgnoringInteraction; }
    void SetIgnoringInteractionEvents(bool ignoring) { m_IgnoringInteraction = ignoring; }

    // Opening an URL outside the application: only schemes of the allow-list are accepted, and accepted
    // URLs are recorded, never handed to a program or shell. Answers whether the URL was accepted.
    bool OpenURL(const std::string& url);
    bool CanOpenURL(const std::string& url) const;
    const std::vector<std::string>& OpenedURLs() const { return m_OpenedURLs; }
    void SetURLSchemeAllowList(std::vector<std::string> schemes) { m_AllowedSchemes = std::move(schemes); }

    // Lifecycle transitions, driven by the back ends. Each calls the delegate and then posts the
    // matching notification; transitions that do not apply in the current state do nothing.
    void Launch(const Value& options);
    void BecomeActive();
    void ResignActive();
    void EnterBackground();
    void EnterForeground();
    void ReceiveMemoryWarning();
    void Terminate();
    bool HandleOpenURL(const std::string& url, const Value& sourceApplication, const Value& annotation);
    void ReceiveLocalNotification(const Value& notification);
    void ReceiveRemoteNotification(const Value& payload,
                                   const std::function<void(int32_t)>& fetchCompletion = nullptr);

    bool IsLaunched() const { return m_Launched; }
    // Ends the application's main loop with this exit code (ApplicationMain then returns it).
    void RequestStop(int exitCode);
    bool StopRequested() const { return m_StopRequested; }
    int ExitCode() const { return m_ExitCode; }

    // Forgets the delegate, windows, state and recorded URLs (tests).
    void ResetForTests();

private:
    std::shared_ptr<ApplicationDelegate> m_Delegate;
    ApplicationState m_State = ApplicationState::Inactive;
    Window* m_KeyWindow = nullptr;
    bool m_IdleTimerDisabled = false;
    int m_StatusBarOrientation = kOrientationPortrait;
    bool m_IgnoringInteraction = false;
    bool m_Launched = false;
    bool m_Terminated = false;
    bool m_StopRequested = false;
    int m_ExitCode = 0;
    std::vector<std::string> m_OpenedURLs;
    std::vector<std::string> m_AllowedSchemes = {"http", "https", "mailto", "itms-apps"};
};

// Delegate classes by name, so that the entry can start the application with a class named at run time.
using DelegateFactory = std::function<std::shared_ptr<ApplicationDelegate>()>;
void RegisterDelegateClass(const std::string& name, DelegateFactory factory);
std::shared_ptr<ApplicationDelegate> CreateDelegateOfClass(const std::string& name);
} // namespace ak
