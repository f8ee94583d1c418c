#pragma once
// The audio-visual kit's player view controller, headless: a controller showing an AVPlayer with optional
// playback controls and a video gravity, presented and dismissed through the presenter. Its class comes
// from the AVKit framework (InstallAVKitFramework makes that present), whose class object also carries the
// replacement of the controller's supported interface orientations. The user's Done button dismisses the
// controller and asks its transitioning delegate for the dismissal's animation.
#include "platform/appkit/AVPlayer.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/UIKit.h"

#include <functional>
#include <memory>
#include <string>

namespace ak
{

extern const char* const kAVKitFrameworkPath; // "/System/Library/Frameworks/AVKit.framework"
extern const char* const kAVLayerVideoGravityResizeAspect;
extern const char* const kAVLayerVideoGravityResizeAspectFill;
extern const char* const kAVLayerVideoGravityResize;

class ViewControllerTransitioningDelegate
{
public:
    virtual ~ViewControllerTransitioningDelegate() = default;
    // The animation of the controller's dismissal; null: the system's.
    virtual void* AnimationControllerForDismissedController(ViewController* dismissed) = 0;
};

class AVPlayerViewController : public ViewController
{
public:
    std::shared_ptr<AVPlayer> player;
    bool showsPlaybackControls = true;
    std::string videoGravity = kAVLayerVideoGravityResizeAspect;
    // 0xRRGGBBAA.
    uint32_t backgroundColor = 0x000000ff;
    ViewControllerTransitioningDelegate* transitioningDelegate = nullptr;
    // The class's method, or its replacement (AVPlayerViewControllerClass).
    uint32_t SupportedInterfaceOrientations() override;
    // The Done button: the presenting controller dismisses this one (animated); the delegate is asked.
    void UserDone();
};

// The class object the framework answers for "AVPlayerViewController".
class AVPlayerViewControllerClass : public FrameworkClass
{
public:
    std::shared_ptr<AVPlayerViewController> New() const;
    // Replaces the instances' supported interface orientations (null: the class's own, every orientation).
    std::function<uint32_t()> supportedInterfaceOrientations;
};

// Makes the framework present at kAVKitFrameworkPath (once).
void InstallAVKitFramework();
AVPlayerViewControllerClass* AVPlayerViewControllerClassObject();

} // namespace ak
