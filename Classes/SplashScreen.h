#pragma once
// The launch splash: from launch until the game's interface is shown the window shows the bundle's launch
// image (or launch nib) for the device, screen size, scale and orientation, owned by its own controller that
// allows only the orientations the bundle declares.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/appkit/UIKit.h"

// The four orientation flags of "UISupportedInterfaceOrientations" (a list of strings; anything else
// counts as absent, and so does an entry that is not a string).
struct SplashOrientationFlags
{
    bool portrait = false, upsideDown = false, landscapeRight = false, landscapeLeft = false;
    bool Any() const { return portrait || upsideDown || landscapeRight || landscapeLeft; }
};
SplashOrientationFlags ReadSplashOrientationFlags(const ak::Value& info);

enum class DeviceIdiom
{
    Phone,
    Pad,
    Other,
};

// The launch image's file name (without ".png") for an idiom, the main screen's bounds in points, its
// scale, whether the system is 7.0 or later, whether the splash turns with the device, the orientation
// (1 to 4) and the flags.
std::string LaunchImageFileName(DeviceIdiom idiom, ak::Size bounds, double scale, bool atLeast7,
                                bool orientable, int32_t orientation, const SplashOrientationFlags& flags);
// The asset-catalog name tried first on 7.0 and later.
std::string LaunchImageAssetName(DeviceIdiom idiom, ak::Size bounds);

class SplashScreen : public ak::View
{
public:
    using ak::View::View;
    void LayoutSubviews() override;
    // The launch image shown (its file name), or empty when the bundle has none.
    std::string imageName;
    std::string imagePath;
    std::shared_ptr<ak::View> imageView;
};

class SplashScreenController : public ak::ViewController
{
public:
    void create(ak::Window* window);
    bool ShouldAutorotate() override { return true; }
    uint32_t SupportedInterfaceOrientations() override;
    void ViewWillTransitionToSize(ak::Size size, ak::TransitionCoordinator& coordinator) override;
    void updateOrientation(int32_t orientation);
    SplashScreen* splash() const;
    bool isOrientable() const { return m_Orientable; }

private:
    SplashOrientationFlags m_Flags;
    DeviceIdiom m_Idiom = DeviceIdiom::Phone;
    bool m_Orientable = false;
    bool m_UsesLaunchNib = false;
    bool m_LandscapeOnlyNib = false;
};

void ShowSplashScreen(ak::Window* window);
void HideSplashScreen();
SplashScreenController* CurrentSplashScreenController();

// The loading indicator over the splash: one at most; a negative style shows none.
void ShowActivityIndicator(ak::View* parent, int32_t style);
void HideActivityIndicator();
ak::View* CurrentActivityIndicator();
// "Torvo_LoadingActivityIndicatorStyle" of the bundle: an integer, else -1 (absent or of another type).
int32_t LoadingActivityIndicatorStyle();
