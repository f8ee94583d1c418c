/*
 * Turns layout and rotation events into a surface of the right size and a content orientation the
 * engine agrees with. A layout pass reports the size in pixels and, when it changed, raises
 * m_RecreateView; didRotate or recreateGLESSurfaceIfNeeded later acts on that flag, and
 * recreateGLESSurface lowers it. The controllers work out where a turn ends from the coordinator's
 * transform, tell the application controller before and after it, and post each appearance step as
 * a notification. Everything rests on the small orientation arithmetic at the top, which treats
 * orientations 1 to 4 as quarter turns.
 */
#include "Classes/TorvoView.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Classes/DeferredEvents.h"
#include "Classes/Keyboard.h"
#include "Classes/LifeCycleListener.h"
#include "Classes/OSVersion.h"
#include "Classes/PlayerEntryPoints.h"
#include "Classes/ScreenOrientation.h"
#include "Classes/Sensors.h"
#include "Classes/SplashScreen.h"
#include "Classes/Torvo/DisplayManager.h"
#include "Classes/Torvo/DisplaySurfaceGLES.h"
#include "Classes/TorvoAppController.h"
#include "Classes/TouchInput.h"
#include "engine/core/utilities/Logging.h"
#include "platform/appkit/Foundation.h"

namespace
{
// Shared by every view here and 0 until InitializeForAPI sets it. The constructor and the layer
// choice both read it, so it has to be set before the first game view is created.
int32_t g_LayerAPI = 0;

// Applies t1 first and t2 second, with points as row vectors. The order matters as soon as either
// one has a translation.
ak::AffineTransform Concat(const ak::AffineTransform& t1, const ak::AffineTransform& t2)
{
    ak::AffineTransform r;
    r.a = t1.a * t2.a + t1.b * t2.c;
    r.b = t1.a * t2.b + t1.b * t2.d;
    r.c = t1.c * t2.a + t1.d * t2.c;
    r.d = t1.c * t2.b + t1.d * t2.d;
    r.tx = t1.tx * t2.a + t1.ty * t2.c + t2.tx;
    r.ty = t1.tx * t2.b + t1.ty * t2.d + t2.ty;
    return r;
}

// A transform with a zero determinant has no inverse and comes back unchanged, which avoids the
// division by zero.
ak::AffineTransform Invert(const ak::AffineTransform& t)
{
    const double det = t.a * t.d - t.b * t.c;
    if (det == 0)
        return t;
    ak::AffineTransform r;
    r.a = t.d / det;
    r.b = -t.b / det;
    r.c = -t.c / det;
    r.d = t.a / det;
    // The inverse translation is the old one taken through the already inverted linear part and
    // negated, so r.a to r.d must be filled in first.
    r.tx = -(t.tx * r.a + t.ty * r.c);
    r.ty = -(t.tx * r.b + t.ty * r.d);
    return r;
}

int32_t InterfaceOrientationNow()
{
    return ClampOrientation(ak::Application::Shared().StatusBarOrientation());
}
} // namespace

// ---- Orientation arithmetic

int32_t ClampOrientation(int32_t value)
{
    // 0 (unknown) passes through unchanged, so callers that need a real orientation must handle it
    // themselves. Anything else outside 1 to 4, such as 5 or -1, becomes 1.
    return value >= 0 && value <= 4 ? value : 1;
}

ak::AffineTransform TransformForOrientation(int32_t orientation)
{
    // Orientations 0 and 1 both end in the default case and give the identity. 3 and 4 are
    // opposite quarter turns, and the tables in OrientationAfterTransform depend on these signs.
    switch (orientation > 4 ? 1 : orientation)
    {
    case 2:
        return ak::AffineTransform::Rotation(M_PI);
    case 3:
        return ak::AffineTransform::Rotation(M_PI / 2);
    case 4:
        return ak::AffineTransform::Rotation(-M_PI / 2);
    default:
        return ak::AffineTransform();
    }
}

ak::AffineTransform TransformBetweenOrientations(int32_t from, int32_t to)
{
    // Undoes the first orientation, then applies the second. From 3 to 4 this is -90 degrees
    // followed by another -90, a half turn; from 1 to 3 it is simply +90.
    return Concat(Invert(TransformForOrientation(from)), TransformForOrientation(to));
}

void OrientViewForController(ak::ViewController& controller, ak::View& view, int32_t orientation)
{
    // From iOS 8 on the turn is measured from the controller's own orientation; before that it is
    // measured from portrait.
    const ak::AffineTransform t =
        GetOSVersionFlags().atLeast8_0
            ? TransformBetweenOrientations(ClampOrientation(controller.InterfaceOrientation()), orientation)
            : TransformForOrientation(orientation);
    // The change from the view's present transform to the new one. It must be taken before
    // view.transform is overwritten below, or it would always be the identity.
    const ak::AffineTransform r = Concat(Invert(view.transform), t);
    const ak::Size size = view.Bounds().size;
    view.transform = t;
    // Sends the size through the change as a vector; the absolute values drop the signs a rotation
    // brings in. A 320 by 480 view turned by 90 degrees gets |480 * -1| = 480 by |320 * 1| = 320,
    // while a half turn keeps 320 by 480.
    view.SetBoundsSize(ak::Size{std::fabs(size.width * r.a + size.height * r.c),
                                std::fabs(size.width * r.b + size.height * r.d)});
}

void RegisterViewControllerListener(ViewControllerListener& listener)
{
    // Handlers left empty are skipped and get no token. Tokens are appended, so registering the
    // same listener twice makes each of its handlers run twice until it is unregistered.
    ak::NotificationCenter& center = ak::NotificationCenter::Default();
    const std::pair<ak::NotificationCenter::Handler*, const char*> rows[] = {
        {&listener.viewDidLayoutSubviews, kTorvoViewDidLayoutSubviews},
        {&listener.viewDidDisappear, kTorvoViewDidDisappear},
        {&listener.viewWillDisappear, kTorvoViewWillDisappear},
        {&listener.viewDidAppear, kTorvoViewDidAppear},
        {&listener.viewWillAppear, kTorvoViewWillAppear},
        {&listener.interfaceWillChangeOrientation, kTorvoInterfaceWillChangeOrientation},
        {&listener.interfaceDidChangeOrientation, kTorvoInterfaceDidChangeOrientation},
    };
    for (const auto& [handler, name] : rows)
        if (*handler)
            listener.tokens.push_back(center.AddObserver(name, nullptr, *handler));
}

void UnregisterViewControllerListener(ViewControllerListener& listener)
{
    for (ak::NotificationCenter::Token token : listener.tokens)
        ak::NotificationCenter::Default().RemoveObserver(token);
    // Clearing the list makes a second call harmless and lets the listener be registered again.
    listener.tokens.clear();
}

// Reads the rotation out of the transform and looks up where it takes the orientation. Only
// quarter turns are accepted: any other angle aborts the process.
int32_t OrientationAfterTransform(int32_t o, const ak::AffineTransform& t)
{
    const float angle = std::atan2((float)t.b, (float)t.a) * 57.29577951308232f;
    // Rounding to whole degrees absorbs floating-point noise, so 89.99999 still counts as 90.
    const int32_t rotDeg = (int32_t)std::lround(angle);
    if (rotDeg == 0)
        return o;
    // Indexed by the old orientation. Adding 90 degrees runs 1, 3, 2, 4 and back to 1; the second
    // table runs the same ring backwards and the third skips one step.
    static const int32_t kPlus90[5] = {0, 3, 4, 2, 1};
    static const int32_t kMinus90[5] = {0, 4, 3, 1, 2};
    static const int32_t k180[5] = {0, 2, 1, 4, 3};
    // A half turn can come out of atan2 as 180 or -180, depending on the sign of a b that is
    // almost zero, so both select the same table.
    const int32_t* table = rotDeg == 90                        ? kPlus90
                           : rotDeg == -90                     ? kMinus90
                           : (rotDeg == 180 || rotDeg == -180) ? k180
                                                               : nullptr;
    if (table == nullptr)
    {
        std::fprintf(stderr, "Assertion failed: rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == "
                             "180 || rotDeg == -180\n");
        std::abort();
    }
    // Guards the table lookup: an orientation outside 1 to 4, including unknown 0, is reported and
    // handed back unturned.
    if (o < 1 || o > 4)
    {
        std::printf("rotation unhandled: %d\n", rotDeg);
        return o;
    }
    return table[o];
}

// ---- Views

void TorvoRenderingView::InitializeForAPI(int32_t api)
{
    g_LayerAPI = api;
}

ak::LayerKind TorvoRenderingView::LayerKindForView() const
{
    // With any API value other than the OpenGL ES and Metal ones, including the initial 0, the
    // view gets a plain layer.
    if (g_LayerAPI == apiMetal)
        return ak::LayerKind::Metal;
    return g_LayerAPI == apiOpenGLES2 || g_LayerAPI == apiOpenGLES3 ? ak::LayerKind::EAGL
                                                                    : ak::LayerKind::Plain;
}

TorvoView::TorvoView(ak::Rect frame, double scale) : TorvoRenderingView(frame)
{
    multipleTouchEnabled = true;
    exclusiveTouch = true;
    // Must come before onUpdateSurfaceSize, which multiplies the frame by this factor to get
    // pixels.
    SetContentScaleFactor(scale);
    isAccessibilityElement = true;
    accessibilityTraits |= 1ull << 17; // allows direct interaction
    m_CurOrientation = EngineOrientationFromInterface(InterfaceOrientationNow());
    // An unknown orientation would leave later turns without a starting point, as
    // OrientationAfterTransform does not turn 0.
    if (m_CurOrientation == 0)
        m_CurOrientation = 1;
    // Also stores the frame size, so a first layout at the same size does not ask for a new
    // surface.
    onUpdateSurfaceSize(frame.size);
    // Lets the drawable's texture be used for more than rendering into it, for example to be read
    // back.
    if (g_LayerAPI == apiMetal)
        GetLayer().framebufferOnly = false;
}

// Converts points to whole pixels by cutting off the fraction: 375 by 667 points at scale 2 are
// reported as 750 by 1334. The engine receives the current content orientation with the size, and
// its answer replaces it before being published.
void TorvoView::onUpdateSurfaceSize(ak::Size size)
{
    m_SurfaceSize = size;
    const double s = ContentScaleFactor();
    const uint32_t w = (uint32_t)(size.width * s), h = (uint32_t)(size.height * s);
    m_CurOrientation = ReportSystemScreenSize((int32_t)w, (int32_t)h, m_CurOrientation);
    PublishContentOrientation(m_CurOrientation);
    if (g_LayerAPI == apiMetal)
        GetLayer().drawableSize = ak::Size{size.width * s, size.height * s};
}

void TorvoView::LayoutSubviews()
{
    const ak::Size b = Bounds().size;
    // Has to compare before onUpdateSurfaceSize stores the new size. The flag is only raised here,
    // never lowered, so a change seen in one layout survives further layouts until the surface is
    // recreated.
    if (m_SurfaceSize.width != b.width || m_SurfaceSize.height != b.height)
        m_RecreateView = true;
    onUpdateSurfaceSize(b);
    // Walks a copy of the list that shares ownership, so a listener may add or remove subviews
    // without breaking the loop.
    for (const auto& subview : std::vector<std::shared_ptr<ak::View>>(Subviews()))
        if (auto* listener = dynamic_cast<TorvoViewLayoutListener*>(subview.get()))
            listener->onTorvoUpdateViewLayout();
    ak::View::LayoutSubviews();
}

void TorvoView::willRotateToOrientation(int32_t newOrientation, int32_t oldOrientation)
{
    newOrientation = newOrientation > 4 ? 1 : newOrientation;
    oldOrientation = oldOrientation > 4 ? 1 : oldOrientation;
    // With no known old orientation there is no turn to measure, so the new one is taken as it is.
    // Otherwise the content turns by the same angle as the interface: content at 1 with a turn
    // from 1 to 3 ends at 3.
    if (oldOrientation == 0)
        m_CurOrientation = newOrientation;
    else
        m_CurOrientation = OrientationAfterTransform(
            m_CurOrientation, TransformBetweenOrientations(oldOrientation, newOrientation));
    PublishContentOrientation(m_CurOrientation);
}

void TorvoView::didRotate()
{
    // A turn that left the size alone, such as a half turn, raises no flag in the layout, and the
    // surface is kept.
    if (!m_RecreateView)
        return;
    recreateGLESSurface();
    // The recreation's own frame fills the new surface without presenting it; this one shows the turned
    // content at once instead of at the next display refresh.
    TorvoAppController* controller = GetAppController();
    if (controller != nullptr && GetShellStateFlags().engineStarted && !PlayerIsPausedIOS())
        controller->runFrameBody();
}

void TorvoView::recreateGLESSurfaceIfNeeded()
{
    int32_t w = 0, h = 0;
    GetRenderingSizeRequest(&w, &h);
    const int32_t msaa = QuerySurfaceAntiAliasing(0);
    const int32_t srgb = QueryLinearColorSpace() ? 1 : 0;
    const int32_t noDepth = QueryDisableDepthAndStencilBuffers() ? 1 : 0;
    // Without a flagged size change, the surface is kept when its size, depth, sRGB and sample
    // settings all match what the engine asks for now. Samples count only where multisampling is
    // available. With no surface yet there is nothing to replace.
    if (!m_RecreateView)
    {
        DisplayConnection* main = QueryDisplayCount() ? DisplayManager::Instance().mainDisplay() : nullptr;
        TorvoDisplaySurfaceBase* s = main != nullptr ? main->surface() : nullptr;
        if (s != nullptr && (int32_t)s->targetWidth == w && (int32_t)s->targetHeight == h &&
            s->disableDepthAndStencil == noDepth && s->srgb == srgb &&
            (!MultisampleAvailable || s->msaaSamples == msaa))
            return;
        if (s == nullptr)
            return;
    }
    recreateGLESSurface();
}

void TorvoView::recreateGLESSurface()
{
    TorvoAppController* controller = GetAppController();
    // Before graphics are initialised there is no surface to rebuild; the call then only lowers
    // the flag.
    if (controller != nullptr && controller->gfxInited())
    {
        RenderingSurfaceParams p;
        p.msaaSamples = QuerySurfaceAntiAliasing(0);
        GetRenderingSizeRequest(&p.renderWidth, &p.renderHeight);
        p.srgb = QueryLinearColorSpace() ? 1 : 0;
        p.disableDepthAndStencil = QueryDisableDepthAndStencilBuffers() ? 1 : 0;
        p.useCVTextureCache = 0;
        // The local reference keeps the same plugin delegate alive for both the before and the
        // after call, even if the controller's changes in between.
        std::shared_ptr<RenderPluginDelegate> delegate = controller->renderDelegate;
        // The delegate gets the parameters by pointer and can change them before the surface is
        // built from them.
        if (delegate != nullptr &&
            (delegate->RespondsTo() & RenderPluginDelegate::kOnBeforeMainDisplaySurfaceRecreate))
            delegate->OnBeforeMainDisplaySurfaceRecreate(&p);
        DisplayConnection* main = DisplayManager::Instance().mainDisplay();
        if (main != nullptr)
        {
            main->recreateSurface(p);
            ++m_Recreations;
            TorvoDisplaySurfaceBase* s = main->surface();
            // The old buffers are gone with the old surface, so the engine has to be given the new
            // ones before the frame below is drawn.
            AfterMainDisplaySurfaceRecreated(s->engineColorBuffer, s->engineDepthBuffer);
        }
        if (delegate != nullptr &&
            (delegate->RespondsTo() & RenderPluginDelegate::kOnAfterMainDisplaySurfaceRecreate))
            delegate->OnAfterMainDisplaySurfaceRecreate();
        if (GetShellStateFlags().engineStarted)
        {
            // Raised only around this one frame and lowered even if the player is paused and
            // nothing was drawn; left on, it would hold back later frames too.
            controller->skipPresent = true;
            if (!PlayerIsPausedIOS())
                controller->runFrameBody();
            controller->skipPresent = false;
        }
    }
    m_RecreateView = false;
}

void TorvoView::TouchesBegan(const ak::TouchSet& touches, const ak::Event& event)
{
    TouchEntryBegan(touches, event);
}
void TorvoView::TouchesMoved(const ak::TouchSet& touches, const ak::Event& event)
{
    TouchEntryMoved(touches, event);
}
void TorvoView::TouchesEnded(const ak::TouchSet& touches, const ak::Event& event)
{
    TouchEntryEnded(touches, event);
}
void TorvoView::TouchesCancelled(const ak::TouchSet& touches, const ak::Event& event)
{
    TouchEntryCancelled(touches, event);
}

// ---- The root controllers

const char* const kTorvoViewDidLayoutSubviews = "kTorvoViewDidLayoutSubviews";
const char* const kTorvoViewWillAppear = "kTorvoViewWillAppear";
const char* const kTorvoViewDidAppear = "kTorvoViewDidAppear";
const char* const kTorvoViewWillDisappear = "kTorvoViewWillDisappear";
const char* const kTorvoViewDidDisappear = "kTorvoViewDidDisappear";
const char* const kTorvoInterfaceWillChangeOrientation = "kTorvoInterfaceWillChangeOrientation";
const char* const kTorvoInterfaceDidChangeOrientation = "kTorvoInterfaceDidChangeOrientation";

namespace
{
void PostControllerNotification(const char* name)
{
    // The sender is the application delegate, not the controller, so an observer that filters on a
    // controller would not receive these.
    ak::NotificationCenter::Default().Post(name, ak::Application::Shared().Delegate());
}
} // namespace

bool StatusBarHiddenFromInfoValue(const ak::Value& value)
{
    // Only a boolean false shows the status bar; an absent key has another kind and therefore
    // hides it.
    return value.GetKind() != ak::Value::Kind::Bool || value.AsBool();
}

int StatusBarStyleFromInfoValue(const ak::Value& value)
{
    if (value.GetKind() != ak::Value::Kind::String)
        return 0;
    const std::string& name = value.AsString();
    return name == "UIStatusBarStyleBlackOpaque" || name == "UIStatusBarStyleBlackTranslucent" ? 1 : 0;
}

bool TorvoViewControllerBase::PrefersStatusBarHidden()
{
    // Read at the first call and kept, so the main bundle path must be set before a controller is
    // first asked.
    static const bool hidden =
        StatusBarHiddenFromInfoValue(ak::Bundle::Main().ObjectForInfoKey("UIStatusBarHidden"));
    return hidden;
}

int TorvoViewControllerBase::PreferredStatusBarStyle()
{
    static const int style = StatusBarStyleFromInfoValue(ak::Bundle::Main().ObjectForInfoKey("UIStatusBarStyle"));
    return style;
}

void TorvoViewControllerBase::ViewWillAppear(bool animated)
{
    // In each of these overrides the base class runs first, so observers are told after its own
    // handling is done.
    ak::ViewController::ViewWillAppear(animated);
    PostControllerNotification(kTorvoViewWillAppear);
}
void TorvoViewControllerBase::ViewDidAppear(bool animated)
{
    ak::ViewController::ViewDidAppear(animated);
    PostControllerNotification(kTorvoViewDidAppear);
}
void TorvoViewControllerBase::ViewWillDisappear(bool animated)
{
    ak::ViewController::ViewWillDisappear(animated);
    PostControllerNotification(kTorvoViewWillDisappear);
}
void TorvoViewControllerBase::ViewDidDisappear(bool animated)
{
    ak::ViewController::ViewDidDisappear(animated);
    PostControllerNotification(kTorvoViewDidDisappear);
}
void TorvoViewControllerBase::ViewDidLayoutSubviews()
{
    ak::ViewController::ViewDidLayoutSubviews();
    PostControllerNotification(kTorvoViewDidLayoutSubviews);
}

void TorvoViewControllerBase::ViewWillTransitionToSize(ak::Size size, ak::TransitionCoordinator& coordinator)
{
    // The content turns by the coordinator's transform before the new layout reports the size; the surface
    // follows once the rotation is applied. A transition to an orientation this controller does not allow
    // changes nothing of the shell's state.
    const int32_t current = ClampOrientation(InterfaceOrientation());
    // From orientation 1, a target transform of -90 degrees gives 4, and bit 4 (value 16) must be
    // in the supported mask. A resize without a turn gives the current orientation again and takes
    // the same path if that is allowed.
    const int32_t next = ClampOrientation(OrientationAfterTransform(current, coordinator.targetTransform));
    if ((SupportedInterfaceOrientations() & (1u << next)) != 0)
    {
        // The turn animates only when the player settings leave the rotation to the system.
        ak::View::SetAnimationsEnabled(QueryUseOSAutorotation());
        KeyboardDelegate::StartReorientation();
        if (TorvoAppController* app = GetAppController())
            app->interfaceWillChangeOrientationTo(next);
        // The completion may run after the controller is gone. A weak reference does not prolong
        // its life, and the keyboard and animation steps still run without it.
        std::weak_ptr<ak::ViewController> self = weak_from_this();
        coordinator.AnimateAlongside(nullptr,
                                     [self, current]
                                     {
                                         std::shared_ptr<ak::ViewController> controller = self.lock();
                                         // Lays the view out first, so it has noted its new size
                                         // before the application controller hears that the turn
                                         // is over.
                                         if (controller != nullptr && controller->GetView() != nullptr)
                                             controller->GetView()->LayoutSubviews();
                                         if (TorvoAppController* app = GetAppController())
                                             app->interfaceDidChangeOrientationFrom(current);
                                         KeyboardDelegate::FinishReorientation();
                                         // Undoes the switch made before the turn; without it,
                                         // views would stay unanimated when the settings had
                                         // turned animations off.
                                         ak::View::SetAnimationsEnabled(true);
                                     });
    }
    ak::ViewController::ViewWillTransitionToSize(size, coordinator);
}

uint32_t TorvoDefaultViewController::SupportedInterfaceOrientations()
{
    if (!IsAutoRotationRequestedIOS())
        TORVO_ERROR("TorvoDefaultViewController should be used only if torvo is set to autorotate");
    // The loop counts in engine orientations, but the bits are placed by interface orientation,
    // which is what the transition code tests. With none allowed the mask is 0 and no transition
    // passes that test.
    uint32_t mask = 0;
    for (int32_t o = 1; o <= 4; ++o)
        if (IsOrientationAllowedForAutorotation(o))
            mask |= 1u << InterfaceOrientationFromEngine(o);
    return mask;
}

void TorvoOrientationLockedViewController::ViewWillAppear(bool animated)
{
    // Runs before the base class posts the notification, so its observers already find the
    // orientation fixed.
    if (TorvoAppController* app = GetAppController())
        app->updateAppOrientation(m_Orientation);
    TorvoViewControllerBase::ViewWillAppear(animated);
}

void CheckOrientationRequest()
{
    if (TorvoAppController* controller = GetAppController())
        controller->checkOrientationRequest();
}
