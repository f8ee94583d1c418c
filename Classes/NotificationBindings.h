#pragma once
// The shell's script bodies of TorvoEngine.iOS.LocalNotification, RemoteNotification and
// NotificationServices over the notification services, of the ad views' release, the device generation and
// the Java bridge's debug switch.
#include <memory>

class TorvoADBanner;
class TorvoInterstitialAd;

void RegisterNotificationBindings();
void InstallNotificationBindings();

// The native handle a script-side ADBannerView or ADInterstitialAd holds: one reference to the shell's ad
// object, given back by the script side's Native_Destroy (on the main thread, wherever it is called).
void* RetainBannerForScript(std::shared_ptr<TorvoADBanner> banner);
void* RetainInterstitialForScript(std::shared_ptr<TorvoInterstitialAd> interstitial);
