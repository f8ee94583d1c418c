/*
 * Reads the device facts for the ads requests from the platform's frameworks, asking them anew on
 * each call. Both screen sides go through one calculation that takes the status bar's orientation
 * into account.
 */
#include "Nimbrel/source/ads/AdsDevice.h"

#include "Vortel/modules/pf/Device.h"
#include "platform/appkit/AdSupport.h"
#include "platform/appkit/Facts.h"
#include "platform/appkit/UIKit.h"
#include "platform/net/Reachability.h"
#include "platform/webview/WebView.h"

#include <cmath>

namespace hxn::ads
{

std::string getAdvertisingIdentifier()
{
    ak::ASIdentifierManager* manager = ak::SharedAdvertisingManager();
    return manager ? manager->AdvertisingIdentifier() : std::string();
}

bool isAdvertisingTrackingEnabled()
{
    ak::ASIdentifierManager* manager = ak::SharedAdvertisingManager();
    return manager && manager->IsAdvertisingTrackingEnabled();
}

std::string getBundleIdentifier()
{
    return ak::MainBundleIdentifier();
}

bool hasWebViewUserAgent()
{
    return true;
}

std::string getWebViewUserAgent()
{
    // A one-point web view is created just to run the script.
    std::shared_ptr<wv::WebView> view = wv::WebView::Create(ak::Rect{{0, 0}, {1, 1}});
    return view->EvaluateJavaScript("navigator.userAgent");
}

std::string getNetworkType()
{
    const std::optional<uint32_t> flags = net::GetReachabilityFlags(net::ReachabilityAddress{});
    if (!flags)
        return std::string();
    // Flags without the cellular bit read as "wifi", whatever else they say.
    return (*flags & net::kReachabilityIsCellular) != 0 ? "cellular" : "wifi";
}

int screenSidePixels(double w, double h, double scale, int orientation, bool wantWidth)
{
    const bool swap = ak::IsLandscape(orientation) && w < h;
    // For 375 by 667 points at scale 2, landscape swaps the sides, giving width 1334 and height
    // 750; portrait gives 750 and 1334. Bounds already wider than high are not swapped.
    const double side = wantWidth == swap ? h : w;
    return int(std::floor(float(side) * float(scale) + 0.5f));
}

namespace
{

int mainScreenSide(bool wantWidth)
{
    const std::shared_ptr<ak::Screen> screen = ak::Screen::Main();
    // Without a main screen both sides are 0.
    if (!screen)
        return 0;
    return screenSidePixels(screen->boundsSize.width, screen->boundsSize.height, screen->scale,
                            ak::Application::Shared().StatusBarOrientation(), wantWidth);
}

} // namespace

int getScreenWidthPixels()
{
    return mainScreenSide(true);
}

int getScreenHeightPixels()
{
    return mainScreenSide(false);
}

int getScreenPpi()
{
    return pf::DeviceInfo().getScreenDpi();
}

float getDensityScale()
{
    // The factor is 1/160, so 320 dots per inch give a scale of 2.
    return float(getScreenPpi()) * 0.00625f;
}

} // namespace hxn::ads
