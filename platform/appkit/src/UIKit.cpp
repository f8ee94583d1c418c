/*
 * Models a UIKit application on top of a replaceable back end: screens, device, a tree of views
 * under windows, touches, display links and the application's life cycle. ApplicationMain creates
 * the delegate by its registered name, installs the back end and hands the shared application to
 * the back end's Run. Life-cycle changes reach the delegate first and the notification center
 * after it. A rotation ties the parts together, since window, status bar orientation and main
 * screen change in step before the layout runs.
 */
#include "platform/appkit/UIKit.h"
#include "platform/appkit/AVKit.h"
#include "platform/appkit/GameController.h"
#include "platform/appkit/GestureRecognizers.h"

#include "platform/appkit/Backend.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/src/Internal.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <sched.h>
#include <unistd.h>

namespace ak
{
AffineTransform AffineTransform::Rotation(double radians)
{
    AffineTransform t;
    const double c = std::cos(radians), s = std::sin(radians);
    // Exact values for quarter turns, so that callers reading the angle back get whole degrees.
    auto snap = [](double v) {
        return std::fabs(v) < 1e-12       ? 0.0
               : std::fabs(v - 1) < 1e-12 ? 1.0
               : std::fabs(v + 1) < 1e-12 ? -1.0
                                          : v;
    };
    // For a quarter turn std::cos gives about 6e-17, which snap makes 0, so the matrix is exactly
    // a 0, b 1, c -1, d 0.
    t.a = snap(c);
    t.b = snap(s);
    t.c = -t.b;
    t.d = t.a;
    return t;
}

int RotationDegreesBetween(int from, int to)
{
    if (from < 1 || from > 4 || to < 1 || to > 4 || from == to)
        return 0;
    // Quarter turns of each orientation, counter-clockwise from portrait as the content turns.
    static const int kTurns[5] = {0, 0, 2, 1, 3};
    // Adding 4 keeps the remainder from going negative: from 3 to 1 is (0 - 1 + 4) % 4 = 3,
    // returned as -90 and not as 270.
    int diff = (kTurns[to] - kTurns[from] + 4) % 4;
    return diff == 0 ? 0 : diff == 1 ? 90 : diff == 2 ? 180 : -90;
}

// ---- Screens
// ------------------------------------------------------------------------------------------------
namespace
{
std::mutex g_ScreenMutex;
std::vector<std::shared_ptr<Screen>> g_Screens;
// False until the first SetScreens, which counts as the initial setup and posts no connect or
// disconnect notifications.
bool g_ScreensSet = false;
} // namespace

std::shared_ptr<Screen> Screen::Main()
{
    std::lock_guard<std::mutex> lock(g_ScreenMutex);
    // An empty list gets a default screen here, also after SetScreens was given no screens, so the
    // result is never null.
    if (g_Screens.empty())
        g_Screens.push_back(std::make_shared<Screen>(Screen{Size{375, 667}, 2.0, 2.0, 0}));
    return g_Screens.front();
}

std::vector<std::shared_ptr<Screen>> Screen::Screens()
{
    // Called to fill an empty list. It takes the lock itself, so it must come before the lock
    // below: the mutex is not recursive.
    Main();
    std::lock_guard<std::mutex> lock(g_ScreenMutex);
    return g_Screens;
}

void Screen::SetScreens(const std::vector<Screen>& screens)
{
    // Collected under the lock but posted after it ends, because an observer may call Main or
    // Screens, which take the same lock.
    std::vector<std::shared_ptr<Screen>> added, removed;
    bool notify;
    {
        std::lock_guard<std::mutex> lock(g_ScreenMutex);
        notify = g_ScreensSet;
        g_ScreensSet = true;
        std::vector<std::shared_ptr<Screen>> next;
        // Screens are matched by position: going from two to one keeps the first object with new
        // values and drops the second, whichever screen the caller left out.
        for (size_t i = 0; i < screens.size(); ++i)
        {
            // Screens keep their object while they stay in the list, so that callers may hold them.
            std::shared_ptr<Screen> s = i < g_Screens.size() ? g_Screens[i] : nullptr;
            if (!s)
            {
                s = std::make_shared<Screen>();
                added.push_back(s);
            }
            *s = screens[i];
            // The assignment above also copied the caller's index; the position in the list
            // replaces it.
            s->index = (int)i;
            next.push_back(s);
        }
        for (size_t i = screens.size(); i < g_Screens.size(); ++i)
            removed.push_back(g_Screens[i]);
        g_Screens = std::move(next);
    }
    if (!notify)
        return;
    for (auto& s : added)
        NotificationCenter::Default().Post(kScreenDidConnectNotification, s.get());
    // The vector still owns the dropped screens, so the posted pointers stay valid while the
    // observers run.
    for (auto& s : removed)
        NotificationCenter::Default().Post(kScreenDidDisconnectNotification, s.get());
}

// ---- Device
// ---------------------------------------------------------------------------------------------------------
namespace
{
std::string HostName()
{
    // One byte is held back from gethostname, so the zeroed buffer stays terminated even when a
    // long name fills it.
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof(buffer) - 1) != 0 || buffer[0] == '\0')
        return "localhost";
    return buffer;
}

// A stable identifier for this machine in UUID form, from /etc/machine-id when readable.
std::string MachineUuid()
{
    std::string hex;
    if (FILE* f = std::fopen("/etc/machine-id", "rb"))
    {
        char buffer[64] = {};
        const size_t n = std::fread(buffer, 1, sizeof(buffer) - 1, f);
        std::fclose(f);
        for (size_t i = 0; i < n && hex.size() < 32; ++i)
            if (std::isxdigit((unsigned char)buffer[i]))
                hex += (char)std::toupper((unsigned char)buffer[i]);
    }
    // Too few digits, as when the file cannot be read, give a fixed value, so the identifier is
    // then the same on all such machines.
    if (hex.size() < 32)
        hex = "00000000000040008000000000000000";
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) +
           "-" + hex.substr(20, 12);
}

// "pt_BR.UTF-8" -> "pt-BR"; "C" and "POSIX" -> "en"; empty for nothing usable.
std::string LanguageFromLocale(std::string locale)
{
    if (locale.empty())
        return std::string();
    // rfind with position 0 matches only at the start, so "C.UTF-8" gives "en" as well.
    if (locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0)
        return "en";
    const size_t cut = locale.find_first_of(".@");
    if (cut != std::string::npos)
        locale.resize(cut);
    std::replace(locale.begin(), locale.end(), '_', '-');
    for (char c : locale)
        if (!std::isalnum((unsigned char)c) && c != '-')
            return std::string();
    return locale;
}

std::vector<std::string> LanguagesFromEnvironment()
{
    std::vector<std::string> out;
    // LANGUAGE lists several languages; then the locale of messages.
    if (const char* list = std::getenv("LANGUAGE"); list != nullptr && list[0] != '\0')
    {
        std::string s = list;
        size_t start = 0;
        while (start <= s.size())
        {
            size_t end = s.find(':', start);
            if (end == std::string::npos)
                end = s.size();
            std::string lang = LanguageFromLocale(s.substr(start, end - start));
            // A repeated language keeps its first place in the order, and an unusable entry is
            // passed over.
            if (!lang.empty() && std::find(out.begin(), out.end(), lang) == out.end())
                out.push_back(lang);
            // The last part ends at the string's end and puts start one past it, which ends the
            // loop: "de:fr" runs with start 0 and 3 and stops at 6.
            start = end + 1;
        }
    }
    if (out.empty())
    {
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        {
            const char* value = std::getenv(name);
            if (value != nullptr && value[0] != '\0')
            {
                std::string lang = LanguageFromLocale(value);
                if (!lang.empty())
                    out.push_back(lang);
                // The first variable that is set decides, even with an unusable value: the later
                // ones are not tried and the list falls back to "en".
                break;
            }
        }
    }
    if (out.empty())
        out.push_back("en");
    return out;
}

// The one device state of the process. The mutex covers the first fill and the replacement of the
// profile; generating counts the Begin calls not yet ended.
struct DeviceState
{
    std::mutex mutex;
    bool filled = false;
    DeviceProfile profile;
    int generating = 0;
    int orientation = kOrientationPortrait;
};
DeviceState& GetDeviceState()
{
    static DeviceState s;
    return s;
}

// Only fields left empty or not positive are filled, so values the caller gave stay.
void FillProfile(DeviceProfile& p)
{
    if (p.name.empty())
        p.name = HostName();
    if (p.identifierForVendor.empty())
        p.identifierForVendor = MachineUuid();
    if (p.languages.empty())
        p.languages = LanguagesFromEnvironment();
    if (p.processorCount <= 0)
    {
        // The processors this process may run on (its affinity mask), else the machine's.
        cpu_set_t set;
        CPU_ZERO(&set);
        // hardware_concurrency may return 0 when it cannot tell, hence the minimum of 1.
        p.processorCount = sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0
                               ? CPU_COUNT(&set)
                               : static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
    }
}

void RegisterLanguages(const std::vector<std::string>& languages)
{
    Value reg = Value::Dictionary();
    reg.Set(kAppleLanguagesKey, Value::StringArray(languages));
    UserDefaults::Standard().RegisterDefaults(reg);
}
} // namespace

Device& Device::Current()
{
    static Device d;
    DeviceState& s = GetDeviceState();
    bool registerNow = false;
    // Copied out under the lock and registered after it ends, so that code reached from the
    // registration may call Current without locking the mutex twice.
    std::vector<std::string> languages;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.filled)
        {
            s.filled = true;
            FillProfile(s.profile);
            registerNow = true;
            languages = s.profile.languages;
        }
    }
    if (registerNow)
        RegisterLanguages(languages);
    return d;
}

// The reference is to the shared profile, so a later SetProfile changes what its holder sees.
// Nothing is filled here; Current does that before it hands out the device.
const DeviceProfile& Device::Profile() const
{
    return GetDeviceState().profile;
}

void Device::SetProfile(DeviceProfile profile)
{
    FillProfile(profile);
    DeviceState& s = GetDeviceState();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.profile = profile;
        // Keeps a later Current from filling the profile and registering the languages again.
        s.filled = true;
    }
    RegisterLanguages(profile.languages);
}

int Device::ProcessorCount() const
{
    return GetDeviceState().profile.processorCount;
}

const std::vector<std::string>& Device::PreferredLanguages() const
{
    return GetDeviceState().profile.languages;
}

void Device::BeginGeneratingOrientationNotifications()
{
    GetDeviceState().generating++;
}

void Device::EndGeneratingOrientationNotifications()
{
    DeviceState& s = GetDeviceState();
    // Begin and End calls nest. The count stops at zero, so a surplus End does not cancel a later
    // Begin.
    if (s.generating > 0)
        s.generating--;
}

bool Device::IsGeneratingOrientationNotifications() const
{
    return GetDeviceState().generating > 0;
}

int Device::Orientation() const
{
    return GetDeviceState().orientation;
}

void Device::SetOrientation(int orientation)
{
    DeviceState& s = GetDeviceState();
    if (s.orientation == orientation)
        return;
    // The value is stored even when notifications are off, so Orientation stays up to date; only
    // the post depends on the count.
    s.orientation = orientation;
    if (s.generating > 0)
        NotificationCenter::Default().Post(kDeviceOrientationDidChangeNotification, this);
}

// ---- Layers and views
// ------------------------------------------------------------------------------------------------
uint32_t Layer::DrawableWidth() const
{
    // A Metal layer's own drawable size wins once it is positive. Otherwise the owner's width in
    // points is scaled and truncated: 375 at scale 2 gives 750. A layer without an owner gives 0.
    if (m_Kind == LayerKind::Metal && drawableSize.width > 0)
        return (uint32_t)drawableSize.width;
    return m_Owner ? (uint32_t)std::max(0.0, m_Owner->Bounds().size.width * m_Owner->ContentScaleFactor())
                   : 0;
}

uint32_t Layer::DrawableHeight() const
{
    if (m_Kind == LayerKind::Metal && drawableSize.height > 0)
        return (uint32_t)drawableSize.height;
    return m_Owner ? (uint32_t)std::max(0.0, m_Owner->Bounds().size.height * m_Owner->ContentScaleFactor())
                   : 0;
}

uintptr_t Layer::NativeWindow() const
{
    Backend* backend = CurrentBackend();
    return backend ? backend->NativeWindowFor(*this) : 0;
}

namespace
{
std::atomic<bool> g_ViewAnimationsEnabled{true};
} // namespace

void View::SetAnimationsEnabled(bool enabled)
{
    g_ViewAnimationsEnabled.store(enabled);
}

bool View::AreAnimationsEnabled()
{
    return g_ViewAnimationsEnabled.load();
}

View::View() = default;
View::View(Rect frame) : m_Frame(frame) {}

View::~View()
{
    // Others may still own a subview, so its plain pointer to this view is cleared. Tracked
    // touches refer to views the same way, which ForgetViewInTouches handles below.
    for (auto& v : m_Subviews)
        v->m_Superview = nullptr;
    TapGestureRecognizer::RemoveAllFrom(*this);
    ForgetViewInTouches(this);
}

void View::SetFrame(Rect frame)
{
    // Only a new size asks for layout: subviews are placed relative to this view, so a move leaves
    // their frames right.
    if (!(frame.size == m_Frame.size))
        m_NeedsLayout = true;
    m_Frame = frame;
}

void View::SetBoundsSize(Size size)
{
    if (!(size == m_Frame.size))
        m_NeedsLayout = true;
    m_Frame.size = size;
}

void View::SetContentScaleFactor(double scale)
{
    m_ContentScale = scale > 0 ? scale : 1.0;
}

Layer& View::GetLayer()
{
    if (!m_Layer)
        m_Layer = std::make_unique<Layer>(LayerKindForView(), this);
    return *m_Layer;
}

void View::AddSubview(const std::shared_ptr<View>& view)
{
    if (!view || view.get() == this)
        return;
    // Adding a view that is already here only moves it to the front and asks for no layout.
    if (view->m_Superview == this)
    {
        BringSubviewToFront(view.get());
        return;
    }
    // The reference passed in may be an element of the old parent's list, which the next line
    // erases; the copy keeps the view alive.
    std::shared_ptr<View> keep = view;
    view->RemoveFromSuperview();
    view->m_Superview = this;
    m_Subviews.push_back(keep);
    m_NeedsLayout = true;
}

void View::RemoveFromSuperview()
{
    View* parent = m_Superview;
    if (parent == nullptr)
        return;
    m_Superview = nullptr;
    auto& list = parent->m_Subviews;
    // Keep this view alive until the erase has finished.
    std::shared_ptr<View> keep;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == this)
        {
            keep = *it;
            list.erase(it);
            break;
        }
}

// The end of the list is the front: HitTest walks it backwards.
void View::BringSubviewToFront(View* view)
{
    auto it =
        std::find_if(m_Subviews.begin(), m_Subviews.end(), [&](const auto& v) { return v.get() == view; });
    if (it == m_Subviews.end())
        return;
    std::shared_ptr<View> v = *it;
    m_Subviews.erase(it);
    m_Subviews.push_back(std::move(v));
}

// Climbs to the top of the tree; the result is null when the topmost view is not a window, as for
// a detached view.
Window* View::GetWindow()
{
    View* v = this;
    while (v->m_Superview != nullptr)
        v = v->m_Superview;
    return dynamic_cast<Window*>(v);
}

void View::LayoutIfNeeded()
{
    if (m_NeedsLayout)
    {
        // Cleared before the call, so that a change made during LayoutSubviews marks the view
        // again.
        m_NeedsLayout = false;
        LayoutSubviews();
    }
    // Copy: a layout pass may change the hierarchy.
    std::vector<std::shared_ptr<View>> subviews = m_Subviews;
    for (auto& v : subviews)
        v->LayoutIfNeeded();
}

void View::LayoutSubviews()
{
    // Flexible width and height follow the parent's bounds.
    for (auto& v : m_Subviews)
    {
        // Both bits must be set. The view keeps its origin, and a new size marks it for layout, so
        // the change runs down the tree in the same LayoutIfNeeded pass.
        if ((v->autoresizingMask & 2u) != 0 && (v->autoresizingMask & 16u) != 0)
            v->SetFrame(Rect{v->Frame().origin, m_Frame.size});
    }
}

std::shared_ptr<View> View::SnapshotViewAfterScreenUpdates(bool afterUpdates)
{
    (void)afterUpdates;
    if (GetWindow() == nullptr)
        return nullptr;
    auto snapshot = std::make_shared<View>(Bounds());
    snapshot->userInteractionEnabled = false;
    return snapshot;
}

// By default a touch climbs from view to view until an override takes it, and ends at a view
// without a parent. The other three touch methods pass it on in the same way.
void View::TouchesBegan(const TouchSet& touches, const Event& event)
{
    if (m_Superview)
        m_Superview->TouchesBegan(touches, event);
}
void View::TouchesMoved(const TouchSet& touches, const Event& event)
{
    if (m_Superview)
        m_Superview->TouchesMoved(touches, event);
}
void View::TouchesEnded(const TouchSet& touches, const Event& event)
{
    if (m_Superview)
        m_Superview->TouchesEnded(touches, event);
}
void View::TouchesCancelled(const TouchSet& touches, const Event& event)
{
    if (m_Superview)
        m_Superview->TouchesCancelled(touches, event);
}

Point View::ConvertFromWindow(Point p) const
{
    // The walk stops before the topmost view, so the window's own origin is not subtracted. For a
    // view at x 10 inside one at x 20, window x 50 becomes 50 - 10 - 20 = 20.
    for (const View* v = this; v != nullptr && v->m_Superview != nullptr; v = v->m_Superview)
    {
        p.x -= v->m_Frame.origin.x;
        p.y -= v->m_Frame.origin.y;
    }
    return p;
}

Point View::ConvertToWindow(Point p) const
{
    for (const View* v = this; v != nullptr && v->m_Superview != nullptr; v = v->m_Superview)
    {
        p.x += v->m_Frame.origin.x;
        p.y += v->m_Frame.origin.y;
    }
    return p;
}

// The point is in this view's own coordinates. Children are tried front to back and the deepest
// hit wins. A hidden or disabled view shuts out its whole subtree, and a part of a child outside
// its parent's bounds cannot be hit.
View* View::HitTest(Point p)
{
    if (hidden || !userInteractionEnabled || !Bounds().Contains(p))
        return nullptr;
    for (auto it = m_Subviews.rbegin(); it != m_Subviews.rend(); ++it)
    {
        View* child = it->get();
        if (View* hit = child->HitTest(Point{p.x - child->m_Frame.origin.x, p.y - child->m_Frame.origin.y}))
            return hit;
    }
    return this;
}

int View::ForceTouchCapability() const
{
    return Device::Current().Profile().forceTouchAvailable ? 2 : 1;
}

void TransitionCoordinator::AnimateAlongside(std::function<void()> animation,
                                             std::function<void()> completion)
{
    // The animation runs at once, while the completion waits for RunCompletions, which a rotation
    // calls after its layout.
    if (animation)
        animation();
    if (completion)
        m_Completions.push_back(std::move(completion));
}

void TransitionCoordinator::RunCompletions()
{
    // Taken out first, so that a completion that adds another does not change the list being
    // walked; the new one waits for the next call.
    std::vector<std::function<void()>> completions = std::move(m_Completions);
    m_Completions.clear();
    for (auto& c : completions)
        c();
}

int ViewController::InterfaceOrientation() const
{
    return Application::Shared().StatusBarOrientation();
}

// ---- Windows
// ----------------------------------------------------------------------------------------------------------
Window::Window(Rect frame) : View(frame) {}

Window::~Window()
{
    // Without this the application would go on handing out a destroyed key window.
    if (Application::Shared().KeyWindow() == this)
        Application::Shared().SetKeyWindow(nullptr);
}

void Window::SetRootViewController(std::shared_ptr<ViewController> controller)
{
    if (controller.get() == m_Root.get())
        return;
    // The local pointer keeps the old controller alive through its disappear calls, and until this
    // function returns.
    std::shared_ptr<ViewController> old = std::move(m_Root);
    if (old && old->GetView())
    {
        old->ViewWillDisappear(false);
        old->GetView()->RemoveFromSuperview();
        old->ViewDidDisappear(false);
    }
    m_Root = std::move(controller);
    if (!m_Root)
        return;
    if (const std::shared_ptr<View>& view = m_Root->GetView())
    {
        // The frame is set and the layout run between the two appear calls, so that ViewDidAppear
        // finds the view in the window and laid out.
        m_Root->ViewWillAppear(false);
        view->SetFrame(Bounds());
        AddSubview(view);
        LayoutIfNeeded();
        m_Root->ViewDidAppear(false);
    }
    // A root controller that does not allow the current orientation turns the interface.
    const uint32_t mask = m_Root->SupportedInterfaceOrientations();
    const int current = Application::Shared().StatusBarOrientation();
    if (mask != 0 && (mask & (1u << current)) == 0)
    {
        // Bit o of the mask stands for orientation o, and the lowest allowed one is taken: mask
        // 0x18 has bits 3 and 4, so the interface turns to 3.
        for (int o = 1; o <= 4; ++o)
            if ((mask & (1u << o)) != 0)
            {
                RotateInterfaceTo(o);
                break;
            }
    }
}

void Window::MakeKeyAndVisible()
{
    hidden = false;
    Application::Shared().SetKeyWindow(this);
    // The back end, when there is one, is told last, so it finds the window visible and already
    // key.
    if (Backend* backend = CurrentBackend())
        backend->WindowShown(*this);
}

bool Window::IsKeyWindow() const
{
    return Application::Shared().KeyWindow() == this;
}

void Window::LayoutSubviews()
{
    // The root view fills the window whatever its autoresizing mask says. The controller is told
    // at the end, when the window's direct subviews have their frames.
    if (m_Root && m_Root->GetView())
        m_Root->GetView()->SetFrame(Bounds());
    View::LayoutSubviews();
    if (m_Root)
        m_Root->ViewDidLayoutSubviews();
}

void Window::RotateInterfaceTo(int o)
{
    const int current = Application::Shared().StatusBarOrientation();
    if (o < 1 || o > 4 || o == current)
        return;
    Size size = Frame().size;
    // Only a turn between portrait and landscape swaps the sides, as 375 by 667 to 667 by 375; a
    // half turn keeps the size.
    if (IsLandscape(o) != IsLandscape(current))
        size = Size{size.height, size.width};
    TransitionCoordinator coordinator;
    coordinator.targetTransform =
        AffineTransform::Rotation(RotationDegreesBetween(current, o) * M_PI / 180.0);
    // The controller learns the coming size while the window and the status bar still have the old
    // state.
    if (m_Root)
        m_Root->ViewWillTransitionToSize(size, coordinator);
    Application::Shared().SetStatusBarOrientation(o);
    SetBoundsSize(size);
    // The screen turns with the interface.
    if (std::shared_ptr<Screen> screen = Screen::Main(); IsLandscape(o) != IsLandscape(current))
    {
        // SetScreens takes the whole list, so it is copied, changed and set again. The count stays
        // the same, so no screen notifications are posted. Element 0 exists, because Screens fills
        // an empty list.
        std::vector<Screen> screens;
        for (auto& s : Screen::Screens())
            screens.push_back(*s);
        screens[0].boundsSize = Size{screens[0].boundsSize.height, screens[0].boundsSize.width};
        Screen::SetScreens(screens);
    }
    LayoutIfNeeded();
    // Run last, when the window, status bar orientation, screen and layout already agree.
    coordinator.RunCompletions();
}

void AttemptRotationToDeviceOrientation()
{
    Window* window = Application::Shared().KeyWindow();
    if (window == nullptr || window->RootViewController() == nullptr)
        return;
    ViewController* root = window->RootViewController();
    const int device = Device::Current().Orientation();
    // A device orientation outside 1 to 4 has no interface orientation to turn to, and checking it
    // first also keeps the shift below in range.
    if (device < 1 || device > 4 || !root->ShouldAutorotate())
        return;
    uint32_t mask = root->SupportedInterfaceOrientations();
    // Controller and delegate must both allow the orientation; with no common bit nothing turns.
    if (ApplicationDelegate* d = Application::Shared().Delegate())
        mask &= d->SupportedInterfaceOrientationsForWindow(Application::Shared(), window);
    if ((mask & (1u << device)) != 0)
        window->RotateInterfaceTo(device);
}

// ---- Touches
namespace
{
// Weak references, so that the list does not keep finished touches alive.
std::vector<std::weak_ptr<Touch>>& TrackedTouches()
{
    static std::vector<std::weak_ptr<Touch>> touches;
    return touches;
}
} // namespace

void TrackTouch(const std::shared_ptr<Touch>& touch)
{
    auto& list = TrackedTouches();
    // Expired entries go whenever a touch is added, which keeps the list from growing with each
    // touch ever made.
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& w) { return w.expired(); }),
               list.end());
    list.push_back(touch);
}

void ForgetViewInTouches(const View* view)
{
    for (const auto& w : TrackedTouches())
        if (std::shared_ptr<Touch> t = w.lock())
        {
            if (t->view == view)
                t->view = nullptr;
            // A window is a view too, so destroying one clears both pointers in the same call.
            if (t->window == view)
                t->window = nullptr;
        }
}

// ---------------------------------------------------------------------------------------------------------
Point Touch::LocationInView(const View* v) const
{
    // A null view stands for window coordinates.
    return v ? v->ConvertFromWindow(windowLocation) : windowLocation;
}

Point Touch::PreviousLocationInView(const View* v) const
{
    return v ? v->ConvertFromWindow(previousWindowLocation) : previousWindowLocation;
}

// ---- Display link
// ----------------------------------------------------------------------------------------------------
namespace
{
// The scheduled links. While RefreshAll walks the list, an invalidated link leaves a null entry
// behind (removed when the walk ends) and a new link is appended after the walk's end, so the walk
// needs no copy of the list.
struct LinkList
{
    std::vector<DisplayLink*> links;
    // A depth and not a flag, because a target may call RefreshAll itself; null entries are
    // removed only when the outermost walk ends.
    int refreshDepth = 0;
    bool hasRemovedEntries = false;
};

LinkList& Links()
{
    static LinkList list;
    return list;
}
} // namespace

std::shared_ptr<DisplayLink> DisplayLink::Create(std::function<void(DisplayLink&)> target)
{
    return std::shared_ptr<DisplayLink>(new DisplayLink(std::move(target)));
}

DisplayLink::~DisplayLink()
{
    // The list holds plain pointers, so a link must leave it before it is destroyed.
    Invalidate();
}

void DisplayLink::SetFrameInterval(int interval)
{
    // At least 1, since Refresh takes a remainder by it.
    m_Interval = std::max(1, interval);
}

void DisplayLink::AddToMainRunLoop()
{
    if (m_Scheduled)
        return;
    m_Scheduled = true;
    Links().links.push_back(this);
}

void DisplayLink::Invalidate()
{
    if (!m_Scheduled)
        return;
    m_Scheduled = false;
    LinkList& list = Links();
    auto it = std::find(list.links.begin(), list.links.end(), this);
    if (it == list.links.end())
        return;
    // Erasing during a walk would shift the later entries, and the walk would skip one.
    if (list.refreshDepth > 0)
    {
        *it = nullptr;
        list.hasRemovedEntries = true;
    }
    else
        list.links.erase(it);
}

void DisplayLink::Refresh(double t)
{
    // Refreshes count while paused too, so a pause does not shift the rhythm: with interval 2 the
    // link can fire on refreshes 2, 4 and 6.
    ++m_Refreshes;
    if (m_Paused || m_Refreshes % (uint64_t)m_Interval != 0)
        return;
    m_Timestamp = t;
    ++m_Fired;
    if (m_Target)
        m_Target(*this);
}

void DisplayLink::RefreshAll(double t)
{
    LinkList& list = Links();
    // Links a target adds during this refresh fire from the next one on.
    const size_t count = list.links.size();
    // Ends the walk also when a target throws.
    struct Walk
    {
        LinkList& list;
        explicit Walk(LinkList& l) : list(l) { ++list.refreshDepth; }
        ~Walk()
        {
            if (--list.refreshDepth != 0 || !list.hasRemovedEntries)
                return;
            list.links.erase(std::remove(list.links.begin(), list.links.end(), nullptr), list.links.end());
            list.hasRemovedEntries = false;
        }
    } walk(list);
    // Goes by index, since a target may add links and make the vector reallocate. The first count
    // entries stay in place, as nothing is erased during the walk.
    for (size_t i = 0; i < count; ++i)
        if (DisplayLink* link = list.links[i])
            link->Refresh(t);
}

size_t DisplayLink::ActiveCount()
{
    const std::vector<DisplayLink*>& links = Links().links;
    // Links invalidated during a walk may still have null entries, which do not count.
    return links.size() - (size_t)std::count(links.begin(), links.end(), nullptr);
}

// ---- Application
// -----------------------------------------------------------------------------------------------------
const char* const kLaunchOptionsLocalNotificationKey = "UIApplicationLaunchOptionsLocalNotificationKey";
const char* const kLaunchOptionsRemoteNotificationKey = "UIApplicationLaunchOptionsRemoteNotificationKey";
const char* const kLaunchOptionsURLKey = "UIApplicationLaunchOptionsURLKey";

Application& Application::Shared()
{
    static Application app;
    return app;
}

void Application::SetStatusBarOrientation(int o)
{
    if (o < 1 || o > 4 || o == m_StatusBarOrientation)
        return;
    // Posted before the change, so observers still read the old orientation.
    NotificationCenter::Default().Post(kApplicationWillChangeStatusBarOrientationNotification, this);
    m_StatusBarOrientation = o;
}

namespace
{
// The scheme of an URL, lower-cased; empty when the text is not a well-formed absolute URL.
std::string SchemeOf(const std::string& url)
{
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return std::string();
    std::string scheme;
    for (size_t i = 0; i < colon; ++i)
    {
        const char c = url[i];
        const bool ok = std::isalpha((unsigned char)c) ||
                        (i > 0 && (std::isdigit((unsigned char)c) || c == '+' || c == '-' || c == '.'));
        if (!ok)
            return std::string();
        scheme += (char)std::tolower((unsigned char)c);
    }
    // No control characters or blanks anywhere: such text is not an URL.
    for (char c : url)
        if ((unsigned char)c <= 0x20 || c == 0x7f)
            return std::string();
    return scheme;
}
} // namespace

bool Application::CanOpenURL(const std::string& url) const
{
    const std::string scheme = SchemeOf(url);
    // SchemeOf returns lower case and the match is exact, so allowed schemes must be listed in
    // lower case.
    return !scheme.empty() &&
           std::find(m_AllowedSchemes.begin(), m_AllowedSchemes.end(), scheme) != m_AllowedSchemes.end();
}

bool Application::OpenURL(const std::string& url)
{
    if (!CanOpenURL(url))
        return false;
    // Opening an address means recording it here; nothing else is started.
    m_OpenedURLs.push_back(url);
    return true;
}

void Application::Launch(const Value& options)
{
    if (m_Launched)
        return;
    // Set before the delegate runs, so that a nested Launch returns at once and life-cycle calls
    // made by the delegate are accepted.
    m_Launched = true;
    m_State = ApplicationState::Inactive;
    if (m_Delegate)
    {
        m_Delegate->WillFinishLaunching(*this, options);
        m_Delegate->DidFinishLaunching(*this, options);
    }
    NotificationCenter::Default().Post(kApplicationDidFinishLaunchingNotification, this, options);
}

void Application::BecomeActive()
{
    if (!m_Launched || m_Terminated || m_State == ApplicationState::Active)
        return;
    // Coming from the background, the state passes through Inactive, and the delegate hears
    // WillEnterForeground before DidBecomeActive.
    if (m_State == ApplicationState::Background)
        EnterForeground();
    m_State = ApplicationState::Active;
    if (m_Delegate)
        m_Delegate->DidBecomeActive(*this);
    NotificationCenter::Default().Post(kApplicationDidBecomeActiveNotification, this);
}

void Application::ResignActive()
{
    if (!m_Launched || m_Terminated || m_State != ApplicationState::Active)
        return;
    if (m_Delegate)
        m_Delegate->WillResignActive(*this);
    NotificationCenter::Default().Post(kApplicationWillResignActiveNotification, this);
    // Changed last, so the delegate and observers of the "will" event still see Active.
    // BecomeActive sets the state before its "did" event for the same effect.
    m_State = ApplicationState::Inactive;
}

void Application::EnterBackground()
{
    if (!m_Launched || m_Terminated || m_State == ApplicationState::Background)
        return;
    // An active application resigns first, so the delegate hears WillResignActive before
    // DidEnterBackground; an inactive one goes straight on.
    ResignActive();
    m_State = ApplicationState::Background;
    if (m_Delegate)
        m_Delegate->DidEnterBackground(*this);
    NotificationCenter::Default().Post(kApplicationDidEnterBackgroundNotification, this);
    // Comes after the delegate and the observers, so that defaults they set on the way are
    // included.
    UserDefaults::Standard().Synchronize();
}

void Application::EnterForeground()
{
    if (!m_Launched || m_Terminated || m_State != ApplicationState::Background)
        return;
    if (m_Delegate)
        m_Delegate->WillEnterForeground(*this);
    NotificationCenter::Default().Post(kApplicationWillEnterForegroundNotification, this);
    m_State = ApplicationState::Inactive;
}

void Application::ReceiveMemoryWarning()
{
    if (!m_Launched || m_Terminated)
        return;
    if (m_Delegate)
        m_Delegate->DidReceiveMemoryWarning(*this);
    NotificationCenter::Default().Post(kApplicationDidReceiveMemoryWarningNotification, this);
}

void Application::Terminate()
{
    if (!m_Launched || m_Terminated)
        return;
    // Set first, so that a Terminate call from the delegate or an observer returns at once and
    // WillTerminate runs only once.
    m_Terminated = true;
    if (m_Delegate)
        m_Delegate->WillTerminate(*this);
    NotificationCenter::Default().Post(kApplicationWillTerminateNotification, this);
    UserDefaults::Standard().Synchronize();
    // Passes on the code already held: RequestStop(130) followed by Terminate still stops with
    // 130, unless the delegate or an observer asks for another.
    RequestStop(m_ExitCode);
}

bool Application::HandleOpenURL(const std::string& url, const Value& sourceApplication,
                                const Value& annotation)
{
    if (!m_Launched || m_Terminated || !m_Delegate)
        return false;
    return m_Delegate->OpenURL(*this, url, sourceApplication, annotation);
}

void Application::ReceiveLocalNotification(const Value& notification)
{
    if (m_Launched && !m_Terminated && m_Delegate)
        m_Delegate->DidReceiveLocalNotification(*this, notification);
}

void Application::ReceiveRemoteNotification(const Value& payload,
                                            const std::function<void(int32_t)>& fetchCompletion)
{
    if (m_Launched && !m_Terminated && m_Delegate)
        m_Delegate->DidReceiveRemoteNotificationForFetch(*this, payload, fetchCompletion);
}

void Application::RequestStop(int exitCode)
{
    // Only the wish is recorded, and nothing stops here. A later call replaces the exit code.
    m_StopRequested = true;
    m_ExitCode = exitCode;
}

void Application::ResetForTests()
{
    // Only the application's own fields go back, which lets Launch run again in the same process.
    // Screens, device profile, display links and back end are not reset here.
    m_Delegate.reset();
    m_State = ApplicationState::Inactive;
    m_KeyWindow = nullptr;
    m_IdleTimerDisabled = false;
    m_StatusBarOrientation = kOrientationPortrait;
    m_IgnoringInteraction = false;
    m_Launched = false;
    m_Terminated = false;
    m_StopRequested = false;
    m_ExitCode = 0;
    m_OpenedURLs.clear();
    m_AllowedSchemes = {"http", "https", "mailto", "itms-apps"};
}

namespace
{
std::mutex g_DelegateMutex;
std::map<std::string, DelegateFactory>& DelegateClasses()
{
    // Made on first use, so that a registration during static initialization of another source
    // file finds the map ready.
    static std::map<std::string, DelegateFactory> classes;
    return classes;
}

std::mutex g_BackendMutex;
std::unique_ptr<Backend> g_Backend;
// Mirrors g_Backend, so that CurrentBackend can read it without the lock.
std::atomic<Backend*> g_BackendPointer{nullptr};
} // namespace

void RegisterDelegateClass(const std::string& name, DelegateFactory factory)
{
    std::lock_guard<std::mutex> lock(g_DelegateMutex);
    // A second registration under the same name replaces the first.
    DelegateClasses()[name] = std::move(factory);
}

std::shared_ptr<ApplicationDelegate> CreateDelegateOfClass(const std::string& name)
{
    DelegateFactory factory;
    {
        std::lock_guard<std::mutex> lock(g_DelegateMutex);
        auto it = DelegateClasses().find(name);
        if (it == DelegateClasses().end())
            return nullptr;
        // Copied so that it runs after the lock ends: a factory may itself register or create
        // delegate classes.
        factory = it->second;
    }
    return factory ? factory() : nullptr;
}

Backend* CurrentBackend()
{
    // No lock is held, so the result is usable only as long as the back end stays installed.
    return g_BackendPointer.load(std::memory_order_acquire);
}

uint64_t CurrentBackendNow()
{
    // Held across the Now call, so that another thread cannot replace or remove the back end in
    // the middle of it. Now must therefore not call anything that takes this mutex.
    std::lock_guard<std::mutex> lock(g_BackendMutex);
    Backend* backend = g_BackendPointer.load(std::memory_order_relaxed);
    return backend != nullptr ? backend->Now() : 0;
}

void InstallBackend(std::unique_ptr<Backend> backend)
{
    std::lock_guard<std::mutex> lock(g_BackendMutex);
    // The pointer switches before the move below destroys the previous back end, so a later read
    // does not get the old address.
    g_BackendPointer.store(backend.get(), std::memory_order_release);
    g_Backend = std::move(backend);
}

void RemoveBackend()
{
    std::lock_guard<std::mutex> lock(g_BackendMutex);
    // Cleared before the back end is destroyed, so its destructor already sees no current back
    // end.
    g_BackendPointer.store(nullptr, std::memory_order_release);
    g_Backend.reset();
}

int ApplicationMain(int argc, char** argv, const std::string& delegateClassName,
                    std::unique_ptr<Backend> backend)
{
    (void)argc;
    (void)argv;
    if (!backend)
    {
        std::fprintf(stderr, "ApplicationMain: no back end\n");
        return 1;
    }
    MarkCurrentThreadAsMain();
    // Looked up before the back end is installed, so an unknown name returns without leaving one
    // behind.
    std::shared_ptr<ApplicationDelegate> delegate = CreateDelegateOfClass(delegateClassName);
    if (!delegate)
    {
        std::fprintf(stderr, "ApplicationMain: no application delegate class named '%s'\n",
                     delegateClassName.c_str());
        return 1;
    }
    // The plain pointer is needed for Run, because the next line moves ownership into the global.
    Backend* b = backend.get();
    InstallBackend(std::move(backend));
    // Both back ends offer the game-controller framework (SDL's controllers need no display) and AVKit's
    // player view controller.
    InstallGameControllerFramework();
    InstallAVKitFramework();
    Application& app = Application::Shared();
    app.SetDelegate(std::move(delegate));
    const int exitCode = b->Run(app);
    // The delegate goes now, while everything it uses is alive, not with the static application
    // object at process exit.
    app.SetDelegate(nullptr);
    return exitCode;
}
} // namespace ak
