/*
 * Picks a launch image for the current device and keeps it over the game's view until the splash
 * is hidden. ShowSplashScreen builds a controller, whose create reads the bundle's orientations,
 * decides whether the splash may turn, adds the view to the window and runs updateOrientation for
 * the first image name. Later size transitions come back to updateOrientation, which swaps the
 * name and path on the same view. The controller, the splash view and the loading indicator live
 * in file-level pointers that are null while nothing is shown.
 */
#include "Classes/SplashScreen.h"

#include <algorithm>
#include <cstdio>

#include "Classes/DeviceState.h"
#include "Classes/OSVersion.h"
#include "Classes/PlayerEntryPoints.h"
#include "Classes/TorvoView.h"
#include "platform/appkit/Facts.h"

namespace
{
std::shared_ptr<SplashScreenController> g_Controller;
std::shared_ptr<SplashScreen> g_Splash;

// Tests both sides so the answer is the same in either orientation: 320x568 and 568x320 both match
// 568. The comparison is exact, so sizes must be whole points.
bool HasSide(ak::Size s, double side)
{
    return s.width == side || s.height == side;
}

// rfind with position 0 is a starts-with test, so a model such as "iPad4,1" gives Pad. A model
// with none of the three prefixes gives Other, which create treats as able to turn.
DeviceIdiom CurrentIdiom()
{
    const std::string& model = ak::Device::Current().Profile().model;
    if (model.rfind("iPad", 0) == 0)
        return DeviceIdiom::Pad;
    return model.rfind("iPhone", 0) == 0 || model.rfind("iPod", 0) == 0 ? DeviceIdiom::Phone
                                                                        : DeviceIdiom::Other;
}

// The current orientation counts only when the bundle declares that direction. With o = 3 and only
// portrait flags the result is "-Portrait". With no flags at all the last line gives "-Landscape".
const char* OrientationPart(bool orientable, int32_t o, const SplashOrientationFlags& f)
{
    if (!orientable)
        return "";
    const bool portrait = f.portrait || f.upsideDown, landscape = f.landscapeRight || f.landscapeLeft;
    if ((o == 1 || o == 2) && portrait)
        return "-Portrait";
    if ((o == 3 || o == 4) && landscape)
        return "-Landscape";
    return portrait ? "-Portrait" : "-Landscape";
}
} // namespace

SplashOrientationFlags ReadSplashOrientationFlags(const ak::Value& list)
{
    SplashOrientationFlags f;
    if (list.GetKind() != ak::Value::Kind::Array)
        return f;
    for (const ak::Value& v : list.Items())
    {
        if (!v.IsString())
            continue;
        const std::string& s = v.AsString();
        // The flags accumulate, so repeated entries and their order make no difference, and an
        // unknown string sets nothing.
        f.portrait |= s == "UIInterfaceOrientationPortrait";
        f.upsideDown |= s == "UIInterfaceOrientationPortraitUpsideDown";
        f.landscapeRight |= s == "UIInterfaceOrientationLandscapeRight";
        f.landscapeLeft |= s == "UIInterfaceOrientationLandscapeLeft";
    }
    return f;
}

std::string LaunchImageAssetName(DeviceIdiom idiom, ak::Size bounds)
{
    if (idiom == DeviceIdiom::Pad)
        return "LaunchImage~iPad";
    if (idiom == DeviceIdiom::Phone)
    {
        if (HasSide(bounds, 568))
            return "LaunchImage~568h";
        if (HasSide(bounds, 667))
            return "LaunchImage~667h";
        if (HasSide(bounds, 736))
            return "LaunchImage~736h";
    }
    return "LaunchImage";
}

// A 375x667 phone at scale 2 that does not turn gives "LaunchImage-800-667h@2x". An iPad at scale
// 2 on 7.0 or later, upright with portrait declared, gives "LaunchImage-700-Portrait@2x~ipad".
std::string LaunchImageFileName(DeviceIdiom idiom, ak::Size bounds, double scale, bool atLeast7,
                                bool orientable, int32_t orientation, const SplashOrientationFlags& flags)
{
    const char* orientationPart = OrientationPart(orientable, orientation, flags);
    // The longest name either format can build has 33 characters, so it fits without truncation.
    char name[96];
    if (idiom == DeviceIdiom::Pad)
    {
        const double s = std::min(scale, 2.0);
        std::snprintf(name, sizeof(name), "LaunchImage%s%s%s~ipad", atLeast7 ? "-700" : "", orientationPart,
                      s > 1 ? "@2x" : "");
        return name;
    }
    const double s = std::min(scale, 3.0);
    const char* scalePart = s > 2 ? "@3x" : s > 1 ? "@2x" : "";
    const char* versionPart = atLeast7 ? "-700" : "";
    const char* heightPart = "";
    if (HasSide(bounds, 568))
        heightPart = "-568h";
    else if (HasSide(bounds, 667))
    {
        // The 667 and 736 sizes take "-800" whatever atLeast7 says.
        versionPart = "-800";
        heightPart = "-667h";
        if (scale > 2)
            scalePart = "@2x"; // display zoom on a large phone uses the 667-point image
    }
    else if (HasSide(bounds, 736))
    {
        versionPart = "-800";
        heightPart = "-736h";
    }
    std::snprintf(name, sizeof(name), "LaunchImage%s%s%s%s", versionPart, orientationPart, heightPart,
                  scalePart);
    return name;
}

// Keeps the image filling the splash when its bounds change. The image view is null until
// updateOrientation has run once.
void SplashScreen::LayoutSubviews()
{
    if (imageView != nullptr)
        imageView->SetFrame(Bounds());
    ak::View::LayoutSubviews();
}

SplashScreen* SplashScreenController::splash() const
{
    // The unchecked cast relies on create having set a SplashScreen as this controller's view.
    return static_cast<SplashScreen*>(GetView().get());
}

// The steps depend on each other: the idiom and bounds decide m_Orientable, the flags are then
// narrowed for a splash that cannot turn, and the view must be set before updateOrientation, which
// reaches it through splash().
void SplashScreenController::create(ak::Window* window)
{
    m_Flags =
        ReadSplashOrientationFlags(ak::Bundle::Main().ObjectForInfoKey("UISupportedInterfaceOrientations"));
    m_Idiom = CurrentIdiom();
    std::shared_ptr<ak::Screen> screen = ak::Screen::Main();
    const ak::Size bounds = screen != nullptr ? screen->boundsSize : ak::Size{375, 667};
    // Among phones only the 736-point size turns; every other idiom does.
    m_Orientable = m_Idiom != DeviceIdiom::Phone || HasSide(bounds, 736);
    const char* storyboard = GetLaunchStoryboardName();
    const std::string wanted = m_Idiom == DeviceIdiom::Pad ? "LaunchScreen-iPad" : "LaunchScreen-iPhone";
    // The null test must come before the comparison, which reads the storyboard name as a C
    // string.
    m_UsesLaunchNib = GetOSVersionFlags().atLeast8_0 && storyboard != nullptr && wanted == storyboard;
    m_LandscapeOnlyNib = m_UsesLaunchNib && !m_Flags.portrait && !m_Flags.upsideDown;
    auto view = std::make_shared<SplashScreen>(ak::Rect{ak::Point{}, bounds});
    view->SetContentScaleFactor(screen != nullptr ? screen->scale : 1.0);
    if (m_Orientable)
        view->autoresizingMask = 18;
    else
    {
        // A splash that cannot turn keeps one direction, and portrait wins. A 375x667 phone
        // declaring all four orientations ends with both portrait flags, so
        // SupportedInterfaceOrientations returns 2 | 4 = 6.
        if (m_Flags.portrait || m_Flags.upsideDown)
            m_Flags.landscapeRight = m_Flags.landscapeLeft = false;
        // With a launch nib and both landscape directions declared, only landscape right remains,
        // giving mask 8.
        if (m_Flags.landscapeRight && m_UsesLaunchNib)
            m_Flags.landscapeLeft = false;
    }
    SetView(view);
    wantsFullScreenLayout = true;
    g_Splash = view;
    if (window != nullptr)
    {
        // Over the game's view, which stays in the window (its surface is built while the splash shows).
        window->AddSubview(view);
        window->BringSubviewToFront(view.get());
    }
    // An orientation that clamps to 0 is replaced by 1, so the first image is chosen as for
    // portrait.
    updateOrientation(
        ClampOrientation(InterfaceOrientation()) == 0 ? 1 : ClampOrientation(InterfaceOrientation()));
}

// Each bit is 1 shifted left by the orientation number, so portrait with landscape right gives 2 |
// 8 = 10. The flags are those left after create narrowed them, and no flags give 0.
uint32_t SplashScreenController::SupportedInterfaceOrientations()
{
    uint32_t mask = 0;
    if (m_Flags.portrait)
        mask |= 2;
    if (m_Flags.upsideDown)
        mask |= 4;
    if (m_Flags.landscapeRight)
        mask |= 8;
    if (m_Flags.landscapeLeft)
        mask |= 16;
    return mask;
}

void SplashScreenController::ViewWillTransitionToSize(ak::Size, ak::TransitionCoordinator& coordinator)
{
    // The new orientation is worked out from the current one and the transition's target
    // transform, so the image is chosen for where the turn ends.
    const int32_t o =
        OrientationAfterTransform(ClampOrientation(InterfaceOrientation()), coordinator.targetTransform);
    if (m_Orientable)
        updateOrientation(o);
}

// Does nothing until create has set the view. Repeated calls are expected, one for each turn of an
// orientable splash.
void SplashScreenController::updateOrientation(int32_t orientation)
{
    SplashScreen* s = splash();
    if (s == nullptr)
        return;
    std::shared_ptr<ak::Screen> screen = ak::Screen::Main();
    const double scale = screen != nullptr ? screen->scale : 1.0;
    const ak::Size b = s->Bounds().size;
    // Reports pixels, taken from the splash's own bounds: 375x667 points at scale 2 become
    // 750x1334. The image name below uses the main screen's bounds instead.
    ReportSystemScreenSize((int32_t)(b.width * scale), (int32_t)(b.height * scale), orientation);
    // No launch nibs or asset catalogs in this bundle format: the launch image file.
    const ak::Size bounds = screen != nullptr ? screen->boundsSize : b;
    s->imageName = LaunchImageFileName(m_Idiom, bounds, scale, GetOSVersionFlags().atLeast7_0, m_Orientable,
                                       orientation, m_Flags);
    s->imagePath = ak::Bundle::Main().PathForResource(s->imageName, "png");
    // Created once; without this test each turn would add another child view.
    if (s->imageView == nullptr)
    {
        s->imageView = std::make_shared<ak::View>(s->Bounds());
        s->AddSubview(s->imageView);
    }
}

void ShowSplashScreen(ak::Window* window)
{
    // The global is set before create runs, so CurrentSplashScreenController already answers
    // during the set-up.
    g_Controller = std::make_shared<SplashScreenController>();
    g_Controller->create(window);
}

// Takes the view out of its parent before dropping the references. A second call finds null
// pointers and changes nothing.
void HideSplashScreen()
{
    if (g_Splash != nullptr)
    {
        g_Splash->RemoveFromSuperview();
        g_Splash->imageView.reset();
    }
    g_Splash.reset();
    g_Controller.reset();
}

SplashScreenController* CurrentSplashScreenController()
{
    return g_Controller.get();
}

namespace
{
// Places itself again from the parent's current bounds at each layout: a 375x667 parent puts the
// frame's origin at 187.5, 333.5. The parent pointer does not own, so the parent must outlive
// every layout of the indicator.
class ActivityIndicator : public ak::View
{
public:
    ActivityIndicator(ak::View* parent, int32_t style) : m_Parent(parent), m_Style(style) {}
    void LayoutSubviews() override
    {
        if (m_Parent != nullptr)
        {
            const ak::Size b = m_Parent->Bounds().size;
            SetFrame(ak::Rect{ak::Point{b.width * 0.5, b.height * 0.5}, Frame().size});
        }
        ak::View::LayoutSubviews();
    }
    int32_t Style() const { return m_Style; }

private:
    ak::View* m_Parent;
    int32_t m_Style;
};
std::shared_ptr<ActivityIndicator> g_Indicator;
} // namespace

void ShowActivityIndicator(ak::View* parent, int32_t style)
{
    // A call while an indicator is up is ignored, even with another style or parent. The -1 from
    // LoadingActivityIndicatorStyle also ends here.
    if (g_Indicator != nullptr || style < 0 || parent == nullptr)
        return;
    g_Indicator = std::make_shared<ActivityIndicator>(parent, style);
    if (std::shared_ptr<ak::Screen> screen = ak::Screen::Main())
        g_Indicator->SetContentScaleFactor(screen->scale);
    parent->AddSubview(g_Indicator);
    // Positions the indicator at once instead of waiting for the next layout pass.
    g_Indicator->LayoutSubviews();
}

void HideActivityIndicator()
{
    if (g_Indicator == nullptr)
        return;
    g_Indicator->RemoveFromSuperview();
    g_Indicator.reset();
}

ak::View* CurrentActivityIndicator()
{
    return g_Indicator.get();
}

int32_t LoadingActivityIndicatorStyle()
{
    const ak::Value v = ak::Bundle::Main().ObjectForInfoKey("Torvo_LoadingActivityIndicatorStyle");
    return v.GetKind() == ak::Value::Kind::Integer ? (int32_t)v.AsInteger() : -1;
}
