/*
 * Shows promotions over a channel: it converts their parameters from pixels to points, loads each
 * element's image and runs its appearance, time-out and taps. The controller owns a
 * ChannelPromoUIView, which holds one button and one image load per element name. A load collects
 * its bytes on the loading thread and reports on the main thread; the view then starts the
 * element's timer and animation. Events travel from the view through the controller to the
 * controller's delegate. Delayed callbacks hold weak references, because the view or the image may
 * be gone when they run.
 */
#include "reelwix/channel/ChannelPromoView.h"

#include "Vortel/modules/io/FileType.h"
#include "Vortel/modules/lang/Log.h"
#include "platform/appkit/Foundation.h"
#include "platform/net/UrlConnection.h"
#include "reelwix/channel/CachedURLProtocol.h"
#include "reelwix/channel/ChannelConstants.h"
#include "reelwix/platform/PlatformQueries.h"

#include <mutex>

namespace reelwix
{

namespace
{

constexpr double kPromoSlideSeconds = 0.5;
constexpr double kPromoFadeSeconds = 1.0;
// Counted from the construction of the image, so it limits the whole load and not a pause between
// two pieces of data.
constexpr double kPromoImageTimeoutSeconds = 10.0;

void promoLog(const char* text)
{
    LANG_LOG(kLogTag, lang::log::INFO, "%s", text);
}

// Divides pixels by the screen scale, which must not be 0: at scale 2 a width of 500 pixels
// becomes 250 points.
ak::Rect rectInPoints(float x, float y, float width, float height, float scale)
{
    return ak::Rect{ak::Point{double(x / scale), double(y / scale)},
                    ak::Size{double(width / scale), double(height / scale)}};
}

// Whether the bytes decode as an image of a type the platform shows.
bool isImage(const std::string& bytes)
{
    if (bytes.empty())
        return false;
    // The type is judged from the leading bytes; the address and the response's headers play no
    // part. The matched name is put behind "image." just to reuse the lookup by extension.
    const std::string name =
        io::fileSignatures().match(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (name.empty())
        return false;
    const io::FileType type = io::fileTypeFromExtension("image." + name);
    // The range test relies on the order of the FileType enumerators, with WEBP tested separately
    // because it is named outside that range.
    return (type >= io::FILE_TYPE_BMP && type <= io::FILE_TYPE_PVR) || type == io::FILE_TYPE_WEBP;
}

} // namespace

// One long side is enough for High, while Low needs both sides below 900. 1920 x 1080 is High, 800
// x 480 is Low, and 1280 x 720 as well as 800 x 1000 are Medium.
PromoScreenClass promoScreenClass(float widthInPixels, float heightInPixels)
{
    if (widthInPixels > 1900 || heightInPixels > 1900)
        return PromoScreenClass::High;
    if (widthInPixels < 900 && heightInPixels < 900)
        return PromoScreenClass::Low;
    return PromoScreenClass::Medium;
}

const char* promoScreenClassName(PromoScreenClass screenClass)
{
    switch (screenClass)
    {
    case PromoScreenClass::High:
        return "High";
    case PromoScreenClass::Low:
        return "Low";
    case PromoScreenClass::Medium:
        break;
    }
    return "Medium";
}

ChannelPromoViewParams convertPromoViewParams(const PromoViewParams& params, float W, float H, float scale)
{
    ChannelPromoViewParams out;
    out.durationInSeconds = params.durationSeconds;
    const PromoScreenClass screenClass = promoScreenClass(W, H);

    float width = W;
    float pressedWidth = W;
    // A factor outside the open range from 0 to 1 means the full width, for the pressed state too.
    // With W = 1000 a factor of 0.5 gives 500 pixels.
    if (params.widthFactor > 0 && params.widthFactor < 1)
    {
        width = params.widthFactor * W;
        pressedWidth = params.pressedWidthFactor * W;
    }
    float height = H;
    float pressedHeight = H;
    if (params.heightFactor > 0 && params.heightFactor < 1)
    {
        // The height factor applies to the height that the screen's width would have in the
        // reference proportions, not to H. With W = 1000 and a reference of 1280 x 720 the base is
        // 562.5, and a factor of 0.4 gives 225. referenceWidth must not be 0 here.
        const float base = W / float(params.referenceWidth) * float(params.referenceHeight);
        height = base * params.heightFactor;
        pressedHeight = base * params.pressedHeightFactor;
    }

    float x = float(params.x), y = float(params.y);
    float pressedX = x, pressedY = y;
    // One named side is enough to drop x and y for both axes; an axis without a known name is
    // centred. With neither given, the pressed rectangle shares the normal one's top left corner.
    if (!params.positionX.empty() || !params.positionY.empty())
    {
        // With W = 1000 and w = 500, "left" gives 20, "right" gives 980 - 500 = 480 and anything
        // else 250.
        auto left = [&](float w) {
            if (params.positionX == "left")
                return 0.02f * W;
            if (params.positionX == "right")
                return 0.98f * W - w;
            return (W - w) * 0.5f;
        };
        // The top margin is taken from the width, as the left one.
        auto top = [&](float h) {
            if (params.positionY == "top")
                return 0.02f * W;
            if (params.positionY == "bottom")
                return 0.98f * H - h;
            return (H - h) * 0.5f;
        };
        x = left(width);
        y = top(height);
        // Placed again with the pressed size, so that a centred or right-aligned element keeps its
        // alignment while it is pressed.
        pressedX = left(pressedWidth);
        pressedY = top(pressedHeight);
    }
    out.rect = rectInPoints(x, y, width, height, scale);
    out.rectPressed = rectInPoints(pressedX, pressedY, pressedWidth, pressedHeight, scale);

    // Empty texts are skipped so that the defaults of ChannelPromoViewParams stay in force.
    if (!params.name.empty())
        out.name = params.name;
    if (!params.type.empty())
        out.type = params.type;
    if (!params.animationType.empty())
        out.animationType = params.animationType;
    if (!params.animationDirection.empty())
        out.animationFromDirection = params.animationDirection;

    // Only the screen class's own resolution: no other class stands in for it.
    const std::string& url = screenClass == PromoScreenClass::High     ? params.highResUrl
                             : screenClass == PromoScreenClass::Medium ? params.mediumResUrl
                                                                       : params.lowResUrl;
    // Without an address for this class imageUrl keeps its default; addPromoSubview makes no
    // button for an empty one.
    if (!url.empty())
        out.imageUrl = url;
    if (!params.appStoreUrl.empty())
        out.actionUrl = params.appStoreUrl;
    // Assigned after the store address, so a redirect wins when both are given.
    if (!params.redirectUrl.empty())
        out.actionUrl = params.redirectUrl;
    return out;
}

ChannelPromoViewParams convertPromoViewParams(const PromoViewParams& params)
{
    const std::shared_ptr<ak::Screen> screen = ak::Screen::Main();
    // Falls back to 1 when there is no screen or its scale is not positive, which keeps the
    // division in rectInPoints defined.
    const float scale = screen && screen->scale > 0 ? float(screen->scale) : 1.0f;
    return convertPromoViewParams(params, float(getScreenWidthInPixels()), float(getScreenHeightInPixels()),
                                  scale);
}

// ---- ChannelPromoImage -------------------------------------------------------------------------------

// The transfer's side: collects the body on the loading thread and hands the result to the main thread,
// where it reaches the image only while the image is alive.
struct ChannelPromoImage::Load : net::UrlConnectionDelegate
{
    std::weak_ptr<Load> self;
    ChannelPromoImage* owner = nullptr; // main thread only; cleared by the image's destructor
    bool done = false;                  // main thread only

    // Guards body and ok, which the transfer's callbacks write. done and owner need no lock, as
    // they stay on the main thread.
    std::mutex lock;
    std::string body;
    bool ok = true;

    bool willRedirect(const net::UrlResponse&, const std::string&) override { return true; }
    void didReceiveResponse(const net::UrlResponse& response) override
    {
        std::lock_guard<std::mutex> guard(lock);
        body.clear(); // a new response starts a new body
        // Responses that are not HTTP have no status to test and pass. For HTTP 200 to 299 pass; a
        // 404 page is still collected but fails in post.
        ok = !response.isHttp || (response.status >= 200 && response.status < 300);
    }
    void didReceiveData(const char* bytes, size_t size) override
    {
        std::lock_guard<std::mutex> guard(lock);
        body.append(bytes, size);
    }
    void didSendBodyData(int64_t, int64_t) override {}
    bool didReceiveChallenge(const net::AuthChallenge&, std::string&, std::string&) override { return false; }
    void didFail(int, const std::string&) override { post(false); }
    void didFinish() override { post(true); }

    void post(bool finished)
    {
        auto bytes = std::make_shared<std::string>();
        bool good = finished;
        {
            std::lock_guard<std::mutex> guard(lock);
            // Swapping the body out leaves nothing shared with the loading thread, and the image
            // test is done here rather than on the main thread.
            bytes->swap(body);
            good = good && ok && isImage(*bytes);
        }
        // Holds the load weakly, so a block still waiting when the load is released finds nothing
        // and ends.
        ak::DispatchMainAsync([weak = self, good, bytes] {
            if (std::shared_ptr<Load> load = weak.lock())
                load->complete(good, bytes);
        });
    }
    void complete(bool good, std::shared_ptr<std::string> bytes)
    {
        // The load's end and the time-out both arrive here and the first one wins. If the time-out
        // fires at 10 s, a body that is complete at 12 s is ignored.
        if (done)
            return;
        done = true;
        if (owner != nullptr)
            owner->finished(good, std::move(bytes));
    }
};

ChannelPromoImage::ChannelPromoImage(const std::string& url, const std::string& name,
                                     std::shared_ptr<ak::View> container, ChannelPromoImageDelegate* delegate)
    : m_delegate(delegate), m_name(name), m_container(std::move(container)), m_load(std::make_shared<Load>())
{
    // self and owner must be set before the connection starts, because the callbacks use them to
    // reach the main thread and the image.
    m_load->self = m_load;
    m_load->owner = this;
    net::UrlRequest request;
    request.url = url;
    m_connection = std::make_unique<net::UrlConnection>(std::move(request), m_load);
    m_connection->start();
    ak::RunLoop::Main().PerformAfter(kPromoImageTimeoutSeconds, [weak = std::weak_ptr<Load>(m_load)] {
        if (std::shared_ptr<Load> load = weak.lock())
            load->complete(false, nullptr);
    });
}

ChannelPromoImage::~ChannelPromoImage()
{
    // Cutting the link first means that a result already queued for the main thread completes the
    // load without touching the destroyed image.
    m_load->owner = nullptr;
    m_connection->cancel();
}

bool ChannelPromoImage::isRunning() const
{
    return !m_load->done;
}

void ChannelPromoImage::finished(bool ok, std::shared_ptr<std::string> bytes)
{
    m_connection->cancel(); // a load timed out stops here
    // Moves the button out of the image, so the image does not keep it alive after the load,
    // whether that succeeded or not.
    std::shared_ptr<ak::View> container = std::move(m_container);
    // After a failure or a time-out the delegate hears nothing, so the element gets neither a
    // timer nor an appearance animation.
    if (!ok)
        return;
    if (auto* button = dynamic_cast<ChannelPromoButton*>(container.get()))
        button->backgroundImage = std::move(bytes);
    container.reset();
    // Comes last, since the delegate runs further code from here and the image has no work left of
    // its own.
    if (m_delegate != nullptr && !m_name.empty())
        m_delegate->promoImageDidLoaded(m_name);
}

// ---- ChannelPromoUIView ------------------------------------------------------------------------------

ChannelPromoUIView::ChannelPromoUIView(const ChannelPromoViewParams& params) : ak::View(params.rect)
{
    const ak::Rect bounds = Bounds();
    m_backgroundView = std::make_shared<ak::PushButton>(ak::kButtonTypeCustom, bounds);
    // The layers are this view, the background button, the content view and then the element
    // buttons. The background fills the bounds, so a tap beside the elements lands on it and
    // closes the promotion.
    m_backgroundView->clearBackground = true;
    m_backgroundView->AddTarget(
        [this, alive = std::weak_ptr<bool>(m_alive)] {
            if (!alive.expired())
                controlClicked(m_backgroundView.get());
        },
        ak::kControlEventTouchUpInside);
    m_promoContentView = std::make_shared<ak::View>(bounds);
    m_backgroundView->AddSubview(m_promoContentView);
    AddSubview(m_backgroundView);
}

ChannelPromoUIView::~ChannelPromoUIView()
{
    promoLog("ChannelPromoUIView - dealloc");
    *m_alive = false;
    cancelAllTimers();
    // Images still loading lose their delegate before they are destroyed, so none of them reports
    // to a view that is being torn down.
    for (auto& [name, image] : m_elementImages)
        if (image->isRunning())
            image->clearDelegate();
    m_elementImages.clear();
    m_elements.clear();
    m_elementParams.clear();
}

std::shared_ptr<ChannelPromoButton> ChannelPromoUIView::createButtonFromUrl(const std::string& url,
                                                                          const std::string& name)
{
    auto button = std::make_shared<ChannelPromoButton>(ak::Rect{});
    ak::View* sender = button.get();
    // Expires together with the view's m_alive. Each handler tests it before using this, because
    // the button is shared and may outlive the view.
    const std::weak_ptr<bool> alive = m_alive;
    button->AddTarget(
        [this, alive, sender] {
            if (!alive.expired())
                controlClicked(sender);
        },
        ak::kControlEventTouchUpInside);
    button->AddTarget(
        [this, alive, sender] {
            if (!alive.expired())
                controlTouchDown(sender);
        },
        ak::kControlEventTouchDown);
    // Touch-up inside and outside alike put the button back.
    button->AddTarget(
        [this, alive, sender] {
            if (!alive.expired())
                controlTouchUp(sender);
        },
        ak::kControlEventTouchUpInside | ak::kControlEventTouchUpOutside);
    // The load begins at once, but its result comes through the main thread's queue, which lets
    // addPromoSubview register the button first. An earlier image of the same name is destroyed
    // here, which cancels its load.
    m_elementImages[name] = std::make_unique<ChannelPromoImage>(url, name, button, this);
    return button;
}

void ChannelPromoUIView::addPromoSubview(const ChannelPromoViewParams* params)
{
    if (params == nullptr || isSystemVersionBelow6() || params->imageUrl.empty())
        return;
    std::shared_ptr<ChannelPromoButton> button = createButtonFromUrl(params->imageUrl, params->name);
    // A second element of the same name takes the place of the first, whose button must leave the
    // screen before the map lets go of it.
    if (auto old = m_elements.find(params->name); old != m_elements.end() && old->second != button)
        old->second->RemoveFromSuperview();
    m_elements[params->name] = button;
    // Filled together with m_elements under the same name; the touch handlers rely on finding
    // both.
    m_elementParams[params->name] = *params;
    // The button was made with an empty rectangle, so it gets its place here. It is on screen
    // before its image has arrived.
    button->SetFrame(params->rect);
    m_promoContentView->AddSubview(button);
}

std::shared_ptr<ChannelPromoButton> ChannelPromoUIView::elementButton(const std::string& name) const
{
    auto it = m_elements.find(name);
    return it == m_elements.end() ? nullptr : it->second;
}

ak::View* ChannelPromoUIView::promoHitTest(ak::Point p)
{
    ak::View* hit = HitTest(p);
    // A null hit stays null and element buttons receive their own touches. A hit on another view,
    // such as the content view, is passed to the background button, which would otherwise miss the
    // tap.
    if (hit == nullptr || dynamic_cast<ChannelPromoButton*>(hit) != nullptr)
        return hit;
    return m_backgroundView.get();
}

// Points at the key inside m_elements, so the result is good as long as that element stays in the
// map. controlClicked copies it before it calls out.
const std::string* ChannelPromoUIView::elementNameOf(const ak::View* sender) const
{
    for (const auto& [name, button] : m_elements)
        if (button.get() == sender)
            return &name;
    return nullptr;
}

void ChannelPromoUIView::promoImageDidLoaded(const std::string& name)
{
    auto params = m_elementParams.find(name);
    std::shared_ptr<ChannelPromoButton> button = elementButton(name);
    if (params == m_elementParams.end() || !button)
        return;
    // A copy, so that the values stay usable whatever happens to the map during the calls below.
    const ChannelPromoViewParams element = params->second;
    if (element.durationInSeconds > 0)
    {
        // startTimer reads the view's durationInSeconds, so it must be set first; it then holds
        // the value of the element loaded last. The time includes the animation: a 5 s slide
        // element has settled at 0.5 s, starts to leave at 5 s and is gone at 5.5 s.
        durationInSeconds = element.durationInSeconds;
        startTimer(name);
    }
    animateViewWillAppear(button, element.animationType, element.animationFromDirection);
    if (delegate != nullptr)
        delegate->promoViewDidShown(name);
}

ak::Rect ChannelPromoUIView::outsidePosition(const ak::Rect& frame, const std::string& direction) const
{
    // Shifts the frame by the whole size of the content, on one axis. For content at 0, 0 of 320 x
    // 480, "top" gives y = -480 and "right" gives x = 320. An unknown direction returns the frame
    // unchanged.
    const ak::Rect content = m_promoContentView->Frame();
    ak::Rect out = frame;
    if (direction == "top")
        out.origin.y = content.origin.y - content.size.height;
    else if (direction == "left")
        out.origin.x = content.origin.x - content.size.width;
    else if (direction == "bottom")
        out.origin.y = content.origin.y + content.size.height;
    else if (direction == "right")
        out.origin.x = content.origin.x + content.size.width;
    return out;
}

void ChannelPromoUIView::settle(double seconds, std::function<void()> end)
{
    // An animation's end state is applied once its time has run on the platform clock (at once while view
    // animations are switched off); a view gone by then changes nothing.
    if (!ak::View::AreAnimationsEnabled())
        return end();
    ak::RunLoop::Main().PerformAfter(seconds, [alive = std::weak_ptr<bool>(m_alive), end = std::move(end)] {
        if (!alive.expired())
            end();
    });
}

void ChannelPromoUIView::animateViewWillAppear(const std::shared_ptr<ChannelPromoButton>& button,
                                               const std::string& type, const std::string& direction)
{
    if (type == "slide")
    {
        const ak::Rect target = button->Frame();
        // The start state has to be in place before settle is called, since settle may apply the
        // end state at once.
        button->SetFrame(outsidePosition(target, direction));
        settle(kPromoSlideSeconds, [button, target] { button->SetFrame(target); });
    }
    else if (type == "fade")
    {
        button->alpha = 0;
        settle(kPromoFadeSeconds, [button] { button->alpha = 1; });
    }
}

void ChannelPromoUIView::animateViewWillDismiss(const std::shared_ptr<ChannelPromoButton>& button,
                                                const std::string& type, const std::string& direction,
                                                std::function<void()> dismissView)
{
    if (type == "slide")
    {
        // Worked out from the frame at the start of the dismissal; the button stays where it is
        // until the time has run.
        const ak::Rect target = outsidePosition(button->Frame(), direction);
        settle(kPromoSlideSeconds, [button, target, dismissView = std::move(dismissView)] {
            button->SetFrame(target);
            if (dismissView)
                dismissView();
        });
    }
    else if (type == "fade")
    {
        button->alpha = 1;
        settle(kPromoFadeSeconds, [button, dismissView = std::move(dismissView)] {
            button->alpha = 0;
            if (dismissView)
                dismissView();
        });
    }
    // Any other type animates nothing and never dismisses: the element stays on screen.
}

void ChannelPromoUIView::startTimer(const std::string& name)
{
    cancelTimer(name);
    // A scheduled callback is not withdrawn but outdated. If "a" starts with generation 1 and is
    // restarted with 2, the first callback finds 2 and does nothing. The counter is shared by the
    // names and not reset, so a later timer does not reuse a number.
    const uint64_t generation = ++m_timerGeneration;
    m_elementTimers[name] = generation;
    ak::RunLoop::Main().PerformAfter(durationInSeconds,
                                     [this, alive = std::weak_ptr<bool>(m_alive), name, generation] {
                                         if (alive.expired())
                                             return;
                                         auto timer = m_elementTimers.find(name);
                                         if (timer != m_elementTimers.end() && timer->second == generation)
                                             onTimeout(name);
                                     });
}

void ChannelPromoUIView::cancelTimer(const std::string& name)
{
    promoLog("ChannelPromoUIView - cancelTimer");
    m_elementTimers.erase(name);
}

void ChannelPromoUIView::cancelAllTimers()
{
    promoLog("ChannelPromoUIView - cancelAllTimers");
    m_elementTimers.clear();
}

void ChannelPromoUIView::onTimeout(const std::string& name)
{
    promoLog("ChannelPromoUIView - on time out");
    auto params = m_elementParams.find(name);
    std::shared_ptr<ChannelPromoButton> button = elementButton(name);
    // The button is taken off the screen at the end of the animation, while its entries in the
    // maps stay. The callback holds the button itself, so it does not depend on them.
    if (params != m_elementParams.end() && button)
        animateViewWillDismiss(button, params->second.animationType, params->second.animationFromDirection,
                               [button] { button->RemoveFromSuperview(); });
    cancelTimer(name);
}

void ChannelPromoUIView::controlTouchDown(ak::View* sender)
{
    promoLog("ChannelPromoUIView - control touch down ");
    // The pressed rectangle was computed beforehand by convertPromoViewParams; controlTouchUp sets
    // the normal one again.
    if (const std::string* name = elementNameOf(sender))
        m_elements[*name]->SetFrame(m_elementParams[*name].rectPressed);
}

void ChannelPromoUIView::controlTouchUp(ak::View* sender)
{
    promoLog("ChannelPromoUIView - control touch up ");
    if (const std::string* name = elementNameOf(sender))
        m_elements[*name]->SetFrame(m_elementParams[*name].rect);
}

void ChannelPromoUIView::controlClicked(ak::View* sender)
{
    promoLog("ChannelPromoUIView - control clicked");
    // Stops the pending time-outs first, so that no element begins its dismissal while the
    // promotion closes.
    cancelAllTimers();
    const std::weak_ptr<bool> alive = m_alive;
    if (const std::string* found = elementNameOf(sender))
    {
        const std::string name = *found;
        const std::string action = m_elementParams[name].actionUrl;
        ak::Application::Shared().OpenURL(action);
        if (delegate != nullptr)
            delegate->sentPromoLogEvent(name, action);
        // The delegate may have destroyed the view during the call. name and action are local
        // copies, but delegate is a member and must not be read after that.
        if (alive.expired())
            return;
        if (delegate != nullptr)
            delegate->promoViewClicked(name);
        if (alive.expired())
            return;
    }
    // Reached by taps on the background as well, which have no element name and so just close.
    // This is the last step because closing can release the view.
    if (delegate != nullptr)
        delegate->promoViewDidClose();
}

// ---- ChannelPromoViewController ----------------------------------------------------------------------

ChannelPromoViewController::ChannelPromoViewController(const PromoViewParams& params)
    : m_params(convertPromoViewParams(params))
{
}

ChannelPromoViewController::~ChannelPromoViewController()
{
    promoLog("ChannelPromoViewController - dealloc");
    // The view is shared and may outlive the controller; without this it would call a destroyed
    // delegate.
    if (ChannelPromoUIView* view = promoView())
        view->delegate = nullptr;
}

void ChannelPromoViewController::loadView()
{
    // A second call keeps the existing view with its elements and running timers.
    if (GetView())
        return;
    auto view = std::make_shared<ChannelPromoUIView>(m_params);
    view->delegate = this;
    SetView(std::move(view));
}

ChannelPromoUIView* ChannelPromoViewController::promoView() const
{
    return dynamic_cast<ChannelPromoUIView*>(GetView().get());
}

void ChannelPromoViewController::addPromoElement(const PromoViewParams* params)
{
    if (params == nullptr)
        return;
    const ChannelPromoViewParams element = convertPromoViewParams(*params);
    // Does nothing while there is no promo view, so loadView has to come before the elements are
    // added.
    if (ChannelPromoUIView* view = promoView())
        view->addPromoSubview(&element);
}

void ChannelPromoViewController::promoViewDidShown(const std::string& name)
{
    if (delegate != nullptr)
        delegate->promoViewDidShown(name);
}

void ChannelPromoViewController::promoViewClicked(const std::string& name)
{
    if (delegate != nullptr)
        delegate->promoViewClicked(name);
}

void ChannelPromoViewController::promoViewDidClose()
{
    // The view may be the last owner of the caller's frame: keep it until the delegate has heard.
    std::shared_ptr<ak::View> view = GetView();
    // The view leaves the screen before the delegate hears of it, so the delegate can already put
    // something else in its place.
    if (view)
        view->RemoveFromSuperview();
    if (delegate != nullptr)
        delegate->promoViewDidClose();
}

void ChannelPromoViewController::sentPromoLogEvent(const std::string& name, const std::string& action)
{
    if (delegate != nullptr)
        delegate->sentPromoLogEvent(name, action);
}

} // namespace reelwix
