/*
 * Provides a video player view controller through a framework that is looked up by path, with its
 * class found by name. The class object creates the controllers and also carries an orientation
 * hook that they consult on each query, so setting the hook affects existing controllers too.
 * Lookups yield null while the framework cannot be loaded, so callers must check.
 */
#include "platform/appkit/AVKit.h"

#include "platform/appkit/Presenter.h"

namespace ak
{

const char* const kAVKitFrameworkPath = "/System/Library/Frameworks/AVKit.framework";
const char* const kAVLayerVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
const char* const kAVLayerVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";
const char* const kAVLayerVideoGravityResize = "AVLayerVideoGravityResize";

namespace
{
class AVKitFramework : public Framework
{
public:
    FrameworkClass* Class(const std::string& name) override
    {
        return name == "AVPlayerViewController" ? &m_Controller : nullptr;
    }
    AVPlayerViewControllerClass m_Controller;
};
} // namespace

AVPlayerViewControllerClass* AVPlayerViewControllerClassObject()
{
    std::shared_ptr<Framework> framework = LoadFramework(kAVKitFrameworkPath);
    return framework ? dynamic_cast<AVPlayerViewControllerClass*>(framework->Class("AVPlayerViewController"))
                     : nullptr;
}

void InstallAVKitFramework()
{
    // The check makes repeated calls harmless: a second install would replace the class object and
    // lose the hook set on it.
    if (LoadFramework(kAVKitFrameworkPath) == nullptr)
        InstallFramework(kAVKitFrameworkPath, std::make_shared<AVKitFramework>());
}

std::shared_ptr<AVPlayerViewController> AVPlayerViewControllerClass::New() const
{
    auto controller = std::make_shared<AVPlayerViewController>();
    controller->SetView(std::make_shared<View>());
    return controller;
}

uint32_t AVPlayerViewController::SupportedInterfaceOrientations()
{
    AVPlayerViewControllerClass* cls = AVPlayerViewControllerClassObject();
    if (cls != nullptr && cls->supportedInterfaceOrientations)
        return cls->supportedInterfaceOrientations();
    return ViewController::SupportedInterfaceOrientations();
}

void AVPlayerViewController::UserDone()
{
    ViewController* presenting = Presenter::Shared().PresentingViewController(this);
    if (presenting == nullptr)
        return;
    // Dismissing can drop the presenter's reference to this controller, and transitioningDelegate
    // is still read afterwards, so a local reference keeps the object alive until the end.
    std::shared_ptr<ViewController> keep = shared_from_this();
    Presenter::Shared().DismissPresented(*presenting, true);
    if (transitioningDelegate != nullptr)
        transitioningDelegate->AnimationControllerForDismissedController(this);
}

} // namespace ak
