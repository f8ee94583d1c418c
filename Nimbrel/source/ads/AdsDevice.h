#pragma once
// The device facts the ads requests describe the device with: the advertising identifier and its
// tracking flag (from the advertising framework, when installed), the bundle identifier, the web view's
// user agent, the network type and the main screen's size and density.
#include <string>

namespace hxn::ads
{

// The advertising framework's identifier as UUID text; empty without the framework.
std::string getAdvertisingIdentifier();
// The framework's tracking flag; false without the framework.
bool isAdvertisingTrackingEnabled();
std::string getBundleIdentifier();
bool hasWebViewUserAgent();
// What a fresh web view reads as "navigator.userAgent".
std::string getWebViewUserAgent();
// "cellular" or "wifi" from the reachability of the zero address; empty when its flags cannot be read.
std::string getNetworkType();
// The main screen in pixels for the status bar's orientation.
int getScreenWidthPixels();
int getScreenHeightPixels();
// The main screen's scale times 160, truncated.
int getScreenPpi();
// getScreenPpi times 0.00625 in single precision.
float getDensityScale();

// One side of the screen in pixels: bounds w by h points at the scale, the width when wantWidth; the two
// sides swap in a landscape orientation when w is less than h.
int screenSidePixels(double w, double h, double scale, int orientation, bool wantWidth);

} // namespace hxn::ads
