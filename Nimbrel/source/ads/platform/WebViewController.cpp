/*
 * Drives one web view that shows an ad, either full-screen over another controller or as a banner
 * placed in the root controller's view. Loading injects the bridge script of the chosen rich-media
 * standard; the page then calls back through "js-call:" navigations, which ShouldStartLoad cancels
 * and turns into commands, while events go to the page as JavaScript. Visibility is a small
 * protocol: present and dismissAnimated set m_visibilityChangeExpected, and ViewDidAppear and
 * ViewDidDisappear consume it, which keeps covering and uncovering from counting as a show or a
 * hide. Set the standard before loading, since the script is chosen at load time. Delegate reports
 * may release the controller, so entry points that go on working afterwards hold a strong
 * reference to it.
 */
#include "Nimbrel/source/ads/platform/WebViewController.h"

#include "Nimbrel/source/ads/platform/BridgeScripts.h"
#include "Nimbrel/source/ads/platform/MraidCommands.h"
#include "Nimbrel/source/ads/platform/MraidGeometry.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/util/Json.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/Presenter.h"

#include <cmath>
#include <cstring>

namespace hxn::ads
{

namespace
{

constexpr const char* kWebViewTag = "Ads/WebView";
// The platform's URL error for a scheme that is not loaded.
constexpr int kUnsupportedUrlCode = -1002;

// A missing screen or a scale of zero gives 1.0, so callers can divide by the result.
double screenScale()
{
    const std::shared_ptr<ak::Screen> screen = ak::Screen::Main();
    return screen && screen->scale > 0 ? screen->scale : 1.0;
}

// The main screen's bounds in points with the longer side as width.
ak::Size mainScreenSize()
{
    // A portrait screen of 320 x 480 comes out as 480 x 320. Without a screen the size is 480 x
    // 320 too.
    const std::shared_ptr<ak::Screen> screen = ak::Screen::Main();
    const ak::Size size = screen ? screen->boundsSize : ak::Size{480, 320};
    return size.width >= size.height ? size : ak::Size{size.height, size.width};
}

// The value at this moment of a linear animation, computed on demand instead of being stepped by a
// timer. From 0 to 1, started at 10.0 and lasting 0.5, it reads 0.5 at 10.25 and stays at 1 from
// 10.5 on.
double mix(double from, double to, double start, double seconds)
{
    // Also keeps a zero duration out of the division below.
    if (seconds <= 0)
        return to;
    const double t = (ak::CurrentMediaTime() - start) / seconds;
    return t >= 1 ? to : from + (to - from) * (t < 0 ? 0 : t);
}

// A missing key reads as an empty text, so callers treat absent and empty arguments alike. The
// reference points into args, or to the static empty text, and must not outlive args.
const std::string& argument(const UrlArgs& args, const char* key)
{
    static const std::string kNone;
    auto found = args.find(key);
    return found == args.end() ? kNone : found->second;
}

} // namespace

const char* mraidStateName(int32_t state)
{
    switch (state)
    {
    case kMraidDefault: return "default";
    case kMraidExpanded: return "expanded";
    case kMraidResized: return "resized";
    case kMraidHidden: return "hidden";
    // kMraidLoading lands here, as does a value outside the known states.
    default: return "loading";
    }
}

// Runs fn on the main loop after the delay and passes it the id returned here. A queued call is
// not withdrawn: code that wants to cancel keeps the id in a field, changes the field, and lets
// the callback compare the two.
template <class F> uint64_t CRVWebViewController::after(double seconds, F&& fn)
{
    const uint64_t id = m_nextTimer++;
    // Held weakly so that a waiting call neither keeps the controller alive nor runs after its
    // destruction.
    std::weak_ptr<ak::ViewController> weak = weak_from_this();
    ak::RunLoop::Main().PerformAfter(seconds,
                                     [weak, id, fn = std::forward<F>(fn)]
                                     {
                                         if (auto self = std::static_pointer_cast<CRVWebViewController>(weak.lock()))
                                             fn(*self, id);
                                     });
    return id;
}

// Builds a full-screen, closable controller; setX turns it into a banner afterwards. The delegate
// is kept as a raw pointer.
std::shared_ptr<CRVWebViewController> CRVWebViewController::initWithDelegate(CRVWebViewControllerDelegate* delegate,
                                                                             bool newsFeed)
{
    (void)newsFeed; // both platform web views are the one headless view here
    // The shared owner must exist before anything calls weak_from_this, as the timers and the
    // close button do.
    std::shared_ptr<CRVWebViewController> c(new CRVWebViewController());
    c->m_fullScreen = true;
    c->m_closable = true;
    c->m_delegate = delegate;
    const ak::Size screen = ak::Screen::Main() ? ak::Screen::Main()->boundsSize : ak::Size{480, 320};
    c->SetView(std::make_shared<ak::View>(ak::Rect{{0, 0}, screen}));
    c->m_webView = wv::WebView::Create(ak::Rect{{0, 0}, screen});
    c->m_webView->opaque = false;
    c->m_webView->clearBackground = true;
    c->m_webView->SetDelegate(c.get());
    c->GetView()->AddSubview(c->m_webView);
    c->m_background = "black";
    c->m_mraid.closeGravity = kDefaultCloseGravity;
    c->setScrollable(false);
    c->wantsFullScreenLayout = true;
    return c;
}

std::shared_ptr<CRVWebViewController> CRVWebViewController::initEndCardWithDelegate(
    CRVWebViewControllerDelegate* delegate)
{
    std::shared_ptr<CRVWebViewController> c = initWithDelegate(delegate, false);
    c->m_isEndCard = true;
    return c;
}

// Cuts the links that lead back here before the members go: the expansion page, the video player
// and the web view each hold a raw pointer to this object.
CRVWebViewController::~CRVWebViewController()
{
    if (m_secondPart)
    {
        // Cleared before the dismissal, so that nothing the second part does while leaving can
        // reach this half-destroyed controller.
        m_secondPart->m_firstPart = nullptr;
        if (m_secondPart->visible())
            m_secondPart->dismissAnimated(false);
        m_secondPart.reset();
    }
    m_closeButtonTimer = 0;
    m_hideTimer = 0;
    releaseVideoPlayer();
    // The delegate goes first: a report caused by stopping the load must not arrive in the
    // destructor.
    m_webView->SetDelegate(nullptr);
    m_webView->StopLoading();
    m_webView->SetScriptBeforeLoad({});
}

// Makes the controller a banner and places it; the arguments are pixels, the frame is in points.
void CRVWebViewController::setX(double x, double y, double w, double h)
{
    m_fullScreen = false;
    m_closable = false;
    m_background = "clear";
    const double s = screenScale();
    // Edges are rounded outwards so that the frame covers the whole pixel area. At scale 2, x = 5
    // and w = 10 give left 2 (from 2.5) and right 8 (from 7.5), a width of 6.
    const double left = std::floor(x / s), top = std::floor(y / s);
    const double right = std::ceil((x + w) / s), bottom = std::ceil((y + h) / s);
    GetView()->SetFrame(ak::Rect{{left, top}, {right - left, bottom - top}});
    doLayout();
}

void CRVWebViewController::setScale(double scale)
{
    // The factor is relative to the screen's own scale: 3 on a screen of scale 2 enlarges the page
    // by 1.5.
    const double s = scale / screenScale();
    m_webView->transform = ak::AffineTransform{s, 0, 0, s, 0, 0};
}

// Starts from defaults, so properties of an earlier call do not linger. Scrolling is the
// exception: it keeps its setting when the key is absent.
void CRVWebViewController::setUIProperties(const std::string& json)
{
    m_animation = kAnimationSlide;
    m_closeButtonTimeoutSeconds = 0;
    m_closable = true;
    m_hideTimeoutSeconds = 0;
    if (json.empty())
        return;
    // A text that does not parse, or a value of another kind, ends the reading; what was read stays.
    try
    {
        // Keys are read in the order below, whatever their order in the text. With "animation":
        // "fade", "minViewTimeSeconds": 5 and a text for "userClosable", the fade and the 5
        // seconds stay, closable stays true and the auto-hide stays off.
        const util::JSON properties = util::JSON::parse(json);
        if (properties.hasKey("animation"))
        {
            const std::string& name = properties["animation"].getString();
            m_animation = name == "fade" ? kAnimationFade
                          : name == "fade-in" ? kAnimationFadeIn
                          : name == "none"    ? kAnimationNone
                                              : kAnimationSlide;
        }
        if (properties.hasKey("minViewTimeSeconds"))
            m_closeButtonTimeoutSeconds = double(properties["minViewTimeSeconds"].getInt());
        if (properties.hasKey("userClosable"))
            m_closable = properties["userClosable"].getBool();
        if (properties.hasKey("scrollable"))
            setScrollable(properties["scrollable"].getBool());
        if (properties.hasKey("autoHideSeconds"))
            m_hideTimeoutSeconds = double(properties["autoHideSeconds"].getInt());
    }
    catch (const std::exception&)
    {
    }
}

// An unknown name falls back to plain HTML, which has no bridge. The page already loaded keeps its
// script: the choice reaches the web view with the next load or loadHTML.
void CRVWebViewController::setRichMediaStandard(const std::string& name)
{
    m_rms = name == "mraid" ? kRichMediaMraid : name == "tazel" ? kRichMediaTazel : kRichMediaHtml;
}

// Also clears the script for plain HTML, so that a reused view does not run the bridge of its
// previous standard.
void CRVWebViewController::injectBindings()
{
    // The program's constant text is used where it is: the view runs it in each new page.
    if (m_rms == kRichMediaTazel)
        m_webView->SetScriptBeforeLoad(kLegacyBridgeScript);
    else if (m_rms == kRichMediaMraid)
        m_webView->SetScriptBeforeLoad(kMraidBridgeScript);
    else
        m_webView->SetScriptBeforeLoad({});
}

// Each load yields one onWebViewPageLoaded report, success or failure; resetting m_loaded arms it.
void CRVWebViewController::load(const std::string& url)
{
    m_loaded = false;
    injectBindings();
    if (m_isEndCard && !AdsUtils::isWebAddress(url))
    {
        // A video's landing page is a web page: a file or another scheme never loads. The failure
        // arrives as a load result would, on a later turn, after the player has set up the card.
        after(0, [](CRVWebViewController& c, uint64_t)
              { c.DidFailLoad(*c.m_webView, wv::kURLErrorDomain, kUnsupportedUrlCode); });
        return;
    }
    // A text that makes no URL fails right here, so the delegate may hear of it before load
    // returns.
    if (const std::optional<std::string> target = AdsUtils::stringToURL(url))
        m_webView->LoadRequest(*target);
    else
        DidFailLoad(*m_webView, wv::kURLErrorDomain, -1000);
}

void CRVWebViewController::loadHTML(const std::string& html, const std::string& baseUrl)
{
    m_loaded = false;
    injectBindings();
    // A base address that makes no URL is replaced by an empty one; the markup is loaded all the
    // same.
    m_webView->LoadHTMLString(html, AdsUtils::stringToURL(baseUrl).value_or(std::string()));
}

// Leaves m_loaded as it is: once a load has been reported, reloading the page brings no second
// report.
void CRVWebViewController::reload()
{
    m_webView->Reload();
}

void CRVWebViewController::executeJavaScript(const std::string& script, bool asynchronous)
{
    // The asynchronous form wraps the script in a function and hands it to setTimeout, so the page
    // runs it on a later turn, after its current script has finished.
    if (asynchronous)
        m_webView->EvaluateJavaScript("function CorvaneAsyncExec() {" + script +
                                      "}; setTimeout(CorvaneAsyncExec, 0);");
    else
        m_webView->EvaluateJavaScript(script);
}

void CRVWebViewController::tap(const std::string& handlerScript)
{
    // A touch shows that the user is busy with the ad, so the automatic hide is called off before
    // the page handles the tap.
    if (m_hideTapRecognizer)
        cancelTimer(m_hideTimer);
    m_webView->Tap(handlerScript);
}

// A full-screen controller counts as visible only while presented with nothing on top, so a
// running video makes it invisible. A banner counts from the moment its view is in a window,
// including during its leaving animation.
bool CRVWebViewController::visible() const
{
    if (m_fullScreen)
        return ak::Presenter::Shared().PresentingViewController(this) != nullptr && PresentedViewController() == nullptr;
    return const_cast<ak::View&>(*GetView()).GetWindow() != nullptr;
}

bool CRVWebViewController::ShouldAutorotate()
{
    ak::ViewController* root = AdsUtils::getRootViewController();
    // Rotation follows the application's root controller. The comparison with this prevents
    // endless recursion when the root is this very controller.
    return root && root != this ? root->ShouldAutorotate() : true;
}

uint32_t CRVWebViewController::SupportedInterfaceOrientations()
{
    ak::ViewController* root = AdsUtils::getRootViewController();
    return root && root != this ? root->SupportedInterfaceOrientations() : ak::kOrientationMaskAll;
}

// ---- Layout ----------------------------------------------------------------------------------------------

void CRVWebViewController::doLayout()
{
    // The web view gets its size first, then the button its place, and an MRAID page hears of the
    // new position last.
    m_webView->SetFrame(GetView()->Bounds());
    layoutCloseButton();
    if (m_rms == kRichMediaMraid)
        mraidFirePositionChange();
}

void CRVWebViewController::layoutCloseButton()
{
    if (!m_closeButton)
        return;
    m_closeButton->SetFrame(closeButtonFrame(m_mraid.closeGravity, GetView()->Bounds().size,
                                             AdsUtils::interfaceIdiomIsIpad()));
}

// Creates the button on first use, otherwise refreshes its image, place and fade. It reads m_rms
// and the custom-close flag, so both must be set before the call.
void CRVWebViewController::showCloseButtonAnimated(bool animated)
{
    if (!m_closeButton)
    {
        m_closeButton = std::make_shared<ak::PushButton>(ak::kButtonTypeCustom, ak::Rect{});
        // The controller owns the button; a strong capture in the button's handler would form a
        // cycle and neither would be freed.
        std::weak_ptr<ak::ViewController> weak = weak_from_this();
        m_closeButton->AddTarget(
            [weak]
            {
                if (auto self = std::static_pointer_cast<CRVWebViewController>(weak.lock()))
                    self->onCloseClicked();
            },
            ak::kControlEventTouchUpInside);
    }
    // With MRAID and a custom close the ad draws its own control: the button is an invisible tap area.
    m_closeButtonImage = m_rms == kRichMediaMraid && m_mraid.customClose ? "" : "ads_close";
    layoutCloseButton();
    if (m_closeButton->Superview() != GetView().get())
        GetView()->AddSubview(m_closeButton);
    else
        GetView()->BringSubviewToFront(m_closeButton.get());
    // Without animation both ends are 1 and the duration is 0, which mix answers with full opacity
    // at once.
    m_closeButtonAlphaFrom = animated ? 0.0 : 1.0;
    m_closeButtonAlphaTo = 1.0;
    m_closeButtonAlphaStart = ak::CurrentMediaTime();
    m_closeButtonAlphaSeconds = animated ? kCloseButtonFadeSeconds : 0.0;
}

void CRVWebViewController::removeCloseButton()
{
    if (m_closeButton)
    {
        m_closeButton->RemoveFromSuperview();
        m_closeButton.reset();
    }
}

double CRVWebViewController::closeButtonAlpha() const
{
    return mix(m_closeButtonAlphaFrom, m_closeButtonAlphaTo, m_closeButtonAlphaStart, m_closeButtonAlphaSeconds);
}

double CRVWebViewController::viewAlpha() const
{
    return mix(m_alphaFrom, m_alphaTo, m_alphaStart, m_alphaSeconds);
}

void CRVWebViewController::setViewAlpha(double from, double to, double seconds)
{
    m_alphaFrom = from;
    m_alphaTo = to;
    m_alphaStart = ak::CurrentMediaTime();
    m_alphaSeconds = seconds;
}

// ---- Loading and navigation -------------------------------------------------------------------------

void CRVWebViewController::DidFinishLoad(wv::WebView&)
{
    // Keeps the controller alive to the end of the method, even if the delegate drops its last
    // reference during the report.
    const std::shared_ptr<ak::ViewController> keep = weak_from_this().lock();
    // Runs for the first finished page alone, as the state then leaves loading. The state goes out
    // before the ready event, so a page that asks in its ready handler no longer finds "loading".
    // An expansion page starts out as expanded.
    if (m_rms == kRichMediaMraid && m_mraid.state == kMraidLoading)
    {
        mraidFireStateChange(m_mraid.secondPart ? kMraidExpanded : kMraidDefault);
        mraidSetReadyState();
    }
    if (!m_loaded)
    {
        m_loaded = true;
        if (m_delegate)
            m_delegate->onWebViewPageLoaded(true);
    }
}

void CRVWebViewController::DidFailLoad(wv::WebView&, const std::string& domain, int code)
{
    const std::shared_ptr<ak::ViewController> keep = weak_from_this().lock();
    // A cancelled load is not a failure: m_loaded stays unset, and a load that follows can still
    // report its result.
    if (domain == wv::kURLErrorDomain && code == wv::kURLErrorCancelled)
        return;
    const std::string error = domain + " " + std::to_string(code);
    LANG_LOG(kWebViewTag, lang::log::WARNING, "webView didFailLoadOrNavigation: %s", error.c_str());
    if (!m_loaded && m_delegate)
    {
        // Reported once: a later failure of the same load is logged only.
        m_loaded = true;
        m_delegate->onWebViewPageLoaded(false);
    }
}

// Returns whether the web view may follow the address. Bridge calls are carried out here and
// refused as navigation, so the page stays in place.
bool CRVWebViewController::ShouldStartLoad(wv::WebView&, const std::string& url, int navigationType)
{
    // The owner may let the controller go while a report it sends is handled.
    const std::shared_ptr<ak::ViewController> keep = weak_from_this().lock();
    constexpr const char* kCall = "js-call:";
    // Plain HTML has no bridge, so such an address is treated there like any other navigation.
    if (m_rms != kRichMediaHtml && url.rfind(kCall, 0) == 0)
    {
        // A view into url, which outlives the handling below.
        const std::string_view command = std::string_view(url).substr(std::strlen(kCall));
        if (m_rms == kRichMediaMraid)
            mraidProcessCommand(command);
        else if (command.size() <= kMaxCommandBytes)
        {
            const UrlArgs args = AdsUtils::parseArgsFromURL(command).value_or(UrlArgs{});
            if (command.starts_with("track"))
            {
                if (m_delegate)
                    m_delegate->onTazelTrackEvent(argument(args, "type"), percentDecode(argument(args, "id")));
            }
            else if (command.starts_with("playVideo"))
                mraidHandlePlayVideo(argument(args, "url"), argument(args, "id"), argument(args, "link"),
                                     argument(args, "linkId"));
        }
        return false;
    }
    // Loads, redirects and script navigations pass; a followed link does not.
    if (navigationType != wv::kNavigationLinkClicked)
        return true;
    // Every link the user follows leaves the page through the native side.
    if (m_delegate)
        m_delegate->onWebViewLinkClicked(url);
    return false;
}

// ---- MRAID commands ----------------------------------------------------------------------------------

void CRVWebViewController::mraidProcessCommand(std::string_view command)
{
    // Empty when the command exceeds the size limit. An unrecognized command is different: it
    // arrives as Unknown and is ignored silently.
    const std::optional<MraidCommand> read = readMraidCommand(command);
    if (!read)
    {
        LANG_LOG(kWebViewTag, lang::log::WARNING, "A command above %zu bytes is refused", kMaxCommandBytes);
        return;
    }
    const UrlArgs& args = read->args;
    switch (read->kind)
    {
    case MraidCommandKind::Close: mraidHandleClose(); break;
    case MraidCommandKind::Expand: mraidHandleExpand(args); break;
    case MraidCommandKind::Resize: mraidHandleResize(args); break;
    case MraidCommandKind::Open: mraidHandleOpen(argument(args, "url")); break;
    case MraidCommandKind::PlayVideo:
        mraidHandlePlayVideo(argument(args, "url"), argument(args, "id"), argument(args, "link"),
                             argument(args, "linkId"));
        break;
    case MraidCommandKind::UseCustomClose: mraidHandleCustomClose(args); break;
    case MraidCommandKind::Unknown: break;
    }
}

// Gates commands that lead the user away from the ad: a page may not open a link or an expansion
// page by itself, without a recent tap.
bool CRVWebViewController::userActivated(const char* command) const
{
    if (m_webView->SecondsSinceUserActivation() <= kUserActivationSeconds)
        return true;
    LANG_LOG(kWebViewTag, lang::log::WARNING, "%s refused: no tap in the ad within the last second", command);
    return false;
}

// Undoes an expansion that took place in this same view. The frame is the one saved before the
// first resize or expansion, so an ad expanded from the resized state returns to its original
// size, not to the resized one.
void CRVWebViewController::collapseOnePart()
{
    m_background = "clear";
    GetView()->SetFrame(m_mraid.frame);
    doLayout();
    removeCloseButton();
    mraidFireStateChange(kMraidDefault);
    if (m_delegate)
        m_delegate->onWebViewCollapsed();
}

// What closing means depends on the state: an expansion goes back to the default size, a default
// or resized ad leaves the screen, and a loading or hidden one ignores the call.
void CRVWebViewController::mraidHandleClose()
{
    switch (m_mraid.state)
    {
    case kMraidExpanded:
        if (m_mraid.secondPart)
        {
            // Read before the dismissal and then told to drop this controller. That can release
            // the last owner, which is why the callers, ShouldStartLoad and onCloseClicked, hold a
            // reference.
            CRVWebViewController* first = m_firstPart;
            dismissAnimated(false);
            if (first)
                first->mraidSecondPartClosed();
        }
        else
            collapseOnePart();
        break;
    case kMraidDefault:
    case kMraidResized:
        // A show or hide already under way is not interrupted by the page.
        if (!m_visibilityChangeExpected)
        {
            mraidFireStateChange(kMraidHidden);
            dismissAnimated(true);
        }
        break;
    default: break;
    }
}

void CRVWebViewController::onCloseClicked()
{
    const std::shared_ptr<ak::ViewController> keep = weak_from_this().lock();
    // The button on an expanded MRAID ad collapses it; in other cases it dismisses the whole
    // controller.
    if (m_rms == kRichMediaMraid && m_mraid.state == kMraidExpanded)
    {
        mraidHandleClose();
        return;
    }
    dismissAnimated(true);
}

// Runs on the first part, the banner, after its expansion page has been closed.
void CRVWebViewController::mraidSecondPartClosed()
{
    if (!m_secondPart)
        return;
    mraidFireStateChange(kMraidDefault);
    // Moved to a local so that the second part lives until the end of this method and m_secondPart
    // is already empty when the delegate is told.
    const std::shared_ptr<CRVWebViewController> second = std::move(m_secondPart);
    second->m_firstPart = nullptr;
    if (m_delegate)
        m_delegate->onWebViewCollapsed();
}

// Two forms: without a URL the banner itself grows to fill its superview; with one, the page opens
// in a second, full-screen controller and the banner keeps its frame. Full-screen ads and states
// other than default and resized are refused.
void CRVWebViewController::mraidHandleExpand(const UrlArgs& args)
{
    if (m_fullScreen || (m_mraid.state != kMraidDefault && m_mraid.state != kMraidResized))
        return;
    const std::string url = percentDecode(argument(args, "url"));
    // Both checks come before any state is changed, so a refused call leaves the ad as it was. The
    // one-part form needs no tap.
    if (!url.empty())
    {
        if (!userActivated("expand"))
            return;
        // The expansion page loads in a web view of its own: only a web address.
        if (!AdsUtils::isWebAddress(url))
        {
            LANG_LOG(kWebViewTag, lang::log::WARNING, "expand refused: not a web address");
            return;
        }
    }
    m_mraid.customClose = argument(args, "useCustomClose") == "true";
    m_mraid.closeGravity = kDefaultCloseGravity;
    // A resized ad has already saved its default frame; saving again would make the resized frame
    // the one to return to.
    if (m_mraid.state != kMraidResized)
        m_mraid.frame = GetView()->Frame();
    mraidFireStateChange(kMraidExpanded);
    if (!url.empty())
    {
        // The second part has no delegate; this controller reports the expansion and the collapse
        // on its behalf.
        m_secondPart = initWithDelegate(nullptr, false);
        m_secondPart->mraidLoadSecondPart(url, this, m_mraid.customClose);
        AdsUtils::presentViewController(m_secondPart, true);
    }
    else
    {
        m_background = "black 0.5";
        if (ak::View* superview = GetView()->Superview())
            GetView()->SetFrame(superview->Bounds());
        doLayout();
        showCloseButtonAnimated(false);
    }
    if (m_delegate)
        m_delegate->onWebViewExpanded();
}

// Order matters: the standard selects the bridge that load injects, and together with customClose
// it decides the image of the button shown before the page arrives.
void CRVWebViewController::mraidLoadSecondPart(const std::string& url, CRVWebViewController* firstPart,
                                               bool customClose)
{
    setRichMediaStandard("mraid");
    m_mraid.secondPart = true;
    m_firstPart = firstPart;
    m_mraid.customClose = customClose;
    showCloseButtonAnimated(false);
    load(url);
}

void CRVWebViewController::mraidHandleResize(const UrlArgs& args)
{
    if (m_fullScreen || m_mraid.state == kMraidLoading || m_mraid.state == kMraidExpanded ||
        m_mraid.state == kMraidHidden)
        return;
    const std::optional<long> width = readCommandNumber(args, "width");
    const std::optional<long> height = readCommandNumber(args, "height");
    const std::optional<long> offsetX = readCommandNumber(args, "offsetX");
    const std::optional<long> offsetY = readCommandNumber(args, "offsetY");
    // All four numbers are required; one that is missing or out of bounds refuses the whole resize
    // and leaves the frame untouched.
    if (!width || !height || !offsetX || !offsetY)
    {
        LANG_LOG(kWebViewTag, lang::log::WARNING, "resize refused: a size or offset is not a number within bounds");
        return;
    }
    if (m_mraid.state != kMraidResized)
        m_mraid.frame = GetView()->Frame();
    // Offsets count from the default frame, not from the current one, so repeated resizes do not
    // add up. With the default origin at (10, 20), offsets 5 and -5 give (15, 15) each time.
    ak::Rect frame{{m_mraid.frame.origin.x + double(*offsetX), m_mraid.frame.origin.y + double(*offsetY)},
                   {double(*width), double(*height)}};
    if (argument(args, "allowOffscreen") != "true")
        frame = clampToScreenBounds(frame, mainScreenSize());
    GetView()->SetFrame(frame);
    m_webView->SetFrame(GetView()->Bounds());
    // A resized ad draws its own close control; the native button remains as an invisible tap area
    // at the requested position.
    m_mraid.customClose = true;
    m_mraid.closeGravity = closeGravityFromName(percentDecode(argument(args, "customClosePosition")));
    showCloseButtonAnimated(false);
    mraidFirePositionChange();
    mraidFireStateChange(kMraidResized);
}

void CRVWebViewController::mraidHandleCustomClose(const UrlArgs& args)
{
    const auto found = args.find("useCustomClose");
    m_mraid.customClose = found != args.end() && found->second == "true";
    // In other states the flag is just stored, and the button takes it up when it is next shown.
    if (m_mraid.state == kMraidExpanded)
        showCloseButtonAnimated(false);
}

void CRVWebViewController::mraidHandleOpen(const std::string& encodedUrl)
{
    const std::string url = percentDecode(encodedUrl);
    if (url.empty() || !userActivated("open"))
        return;
    if (m_delegate)
        m_delegate->onWebViewLinkClicked(url);
}

// Plays a video of the page in a native player above the ad. Shared by the MRAID and the legacy
// bridge; the arguments arrive percent-encoded.
void CRVWebViewController::mraidHandlePlayVideo(const std::string& encodedUrl, const std::string& id,
                                                const std::string& link, const std::string& linkId)
{
    // A non-empty id marks a video in progress, and a second request is ignored until onVideoEnded
    // clears it.
    if (!m_videoId.empty())
        return;
    const std::string url = percentDecode(encodedUrl);
    if (url.empty())
        return;
    m_videoId = percentDecode(id);
    m_videoLink = percentDecode(link);
    m_videoLinkId = percentDecode(linkId);
    // Without a link the player's link control is disabled: an empty link yields "linkDisabled":
    // true.
    const std::string properties = std::string(R"({"userClosable": true, "linkDisabled": )") +
                                   (m_videoLink.empty() ? "true" : "false") + R"(, "rewardable": true})";
    // The player of an earlier video is still held after its end and is let go here, before the
    // new one takes its place.
    releaseVideoPlayer();
    m_videoPlayer = CRVVideoPlayerController::initWithDelegate(this);
    m_videoPlayer->setMode(2, properties);
    m_videoPlayer->load(url);
    m_videoPlayer->present();
}

void CRVWebViewController::releaseVideoPlayer()
{
    // Detached first, because the player may outlive this reference and would otherwise call a
    // controller that is gone.
    if (m_videoPlayer)
        m_videoPlayer->resetDelegate();
    m_videoPlayer.reset();
}

void CRVWebViewController::onVideoEnded(bool, float percentCompleted)
{
    const std::shared_ptr<ak::ViewController> keep = weak_from_this().lock();
    // Copied and cleared before the report, so that the delegate sees the id while a new video can
    // already be accepted. The player is not released here, since it is the caller.
    const std::string id = m_videoId;
    m_videoId.clear();
    m_videoLink.clear();
    m_videoLinkId.clear();
    if (m_delegate)
        m_delegate->onVideoEnded(id, percentCompleted);
    // The player has left the screen: a full-screen controller under it shows again, and a dismiss asked
    // meanwhile is done now.
    if (m_fullScreen && visible())
    {
        ViewWillAppear(false);
        ViewDidAppear(false);
    }
}

void CRVWebViewController::onCustomControlClicked(const std::string&, float)
{
    const std::shared_ptr<ak::ViewController> keep = weak_from_this().lock();
    if (m_videoLink.empty() || !m_delegate)
        return;
    m_delegate->onWebViewLinkClicked(m_videoLink);
    // Checked again: the owner may have removed itself as delegate while handling the link.
    if (m_delegate)
        m_delegate->onTazelTrackEvent("click", m_videoLinkId);
}

void CRVWebViewController::onVideoTrackEvent(const std::string& event)
{
    if (event == "start" && m_delegate)
        m_delegate->onVideoStarted();
}

// ---- Events to the page ------------------------------------------------------------------------------

void CRVWebViewController::mraidFireStateChange(int32_t state)
{
    // Stored before the page is told, so a command the page sends in reply is judged by the new
    // state.
    m_mraid.state = state;
    executeJavaScript(mraidChangeEvent(std::string(R"({"state":")") + mraidStateName(state) + "\"}"), false);
}

void CRVWebViewController::mraidFirePositionChange()
{
    const ak::Rect frame = GetView()->Frame();
    executeJavaScript(mraidPositionEvent(ak::Rect{frame.origin, GetView()->Bounds().size}), false);
}

void CRVWebViewController::mraidSetReadyState()
{
    executeJavaScript(mraidReadyEvents(mainScreenSize(), m_fullScreen), false);
}

// Each bridge has its own event format; plain HTML pages are not told.
void CRVWebViewController::fireViewableChange(bool viewable)
{
    if (m_rms == kRichMediaMraid)
        executeJavaScript(mraidChangeEvent(viewable ? R"({"viewable":true})" : R"({"viewable":false})"), false);
    else if (m_rms == kRichMediaTazel)
        executeJavaScript(legacyVisibilityEvent(viewable), false);
}

// ---- Presenting and dismissing -------------------------------------------------------------------------

void CRVWebViewController::present()
{
    // A full-screen ad goes above whatever is on top now, a banner into the root controller's
    // view.
    ak::ViewController* presenter =
        m_fullScreen ? AdsUtils::getCurrentViewController() : AdsUtils::getRootViewController();
    present(presenter, nullptr);
}

void CRVWebViewController::present(ak::ViewController* presenter, std::function<void()> completion)
{
    // A new request to show overrides a dismissal that was still waiting. The rest is skipped when
    // the ad is already visible or there is no view to show it on.
    m_dismissWhenVisible = false;
    if (visible() || presenter == nullptr || !presenter->GetView())
        return;
    // Set before the appearance calls, which use it to tell a real show from an uncovering.
    m_visibilityChangeExpected = true;
    m_bannerLeaving = false;
    std::shared_ptr<CRVWebViewController> self = std::static_pointer_cast<CRVWebViewController>(shared_from_this());
    if (m_fullScreen)
    {
        m_presentCompletion = std::move(completion);
        ak::Presenter::Shared().Present(*presenter, self, true);
        return;
    }
    // A banner's view goes on the presenter's view; its appearance calls follow the animation.
    presenter->GetView()->AddSubview(GetView());
    double seconds = 0;
    if (m_animation == kAnimationSlide)
    {
        // From just above the top edge down to the frame.
        seconds = kSlideSeconds;
        m_lastAnimation = "slide in";
    }
    else if (m_animation == kAnimationFade || m_animation == kAnimationFadeIn)
    {
        seconds = kFadeSeconds;
        setViewAlpha(0, 1, kFadeSeconds);
        m_lastAnimation = "fade in";
    }
    else
        m_lastAnimation = "none";
    // A banner is not presented by the platform, so its appearance calls are made here by hand, as
    // dismissAnimated does for leaving.
    ViewWillAppear(seconds > 0);
    if (seconds <= 0)
    {
        ViewDidAppear(false);
        return;
    }
    after(seconds,
          [](CRVWebViewController& c, uint64_t)
          {
              // A dismiss that began during the animation has taken over: it reports the end.
              if (c.GetView()->GetWindow() != nullptr && !c.m_bannerLeaving)
                  c.ViewDidAppear(true);
          });
}

// Ends in one of three ways: at once for a hidden ad, through the platform for a full-screen one,
// by animation and removal for a banner. The hidden report comes from ViewDidDisappear, except for
// an ad that was not on screen.
void CRVWebViewController::dismissAnimated(bool animated)
{
    // Needed up to the last line: a banner without animation reports its end inside this call, and
    // the delegate may then release the controller.
    const std::shared_ptr<ak::ViewController> keep = weak_from_this().lock();
    if (!visible())
    {
        // Something, such as the ad's video, lies on top. The wish is remembered and ViewDidAppear
        // carries it out when the ad shows again.
        if (m_fullScreen && PresentedViewController() != nullptr)
            m_dismissWhenVisible = true;
        else if (!m_visibilityChangeExpected && m_delegate)
            m_delegate->onWebViewHidden();
        return;
    }
    m_visibilityChangeExpected = true;
    if (m_fullScreen)
    {
        AdsUtils::dismissViewController(*this, animated && !m_isEndCard);
        return;
    }
    // "fade-in" animates the arrival alone: it matches neither case here, so such a banner leaves
    // at once.
    const bool fade = animated && m_animation == kAnimationFade;
    const bool slide = animated && m_animation == kAnimationSlide;
    const double seconds = fade ? kFadeSeconds : slide ? kSlideSeconds : 0.0;
    m_lastAnimation = fade ? "fade out" : slide ? "slide out" : "none";
    ViewWillDisappear(seconds > 0);
    // Tells a pending arrival callback that the banner is on its way out; otherwise it would call
    // ViewDidAppear and consume the flag this dismissal needs for its report.
    m_bannerLeaving = true;
    auto removed = [](CRVWebViewController& c)
    {
        c.m_bannerLeaving = false;
        c.GetView()->RemoveFromSuperview();
        // Full opacity again, or a later show without a fade would start from the faded-out value.
        c.setViewAlpha(1, 1, 0);
        c.ViewDidDisappear(c.m_lastAnimation != "none");
    };
    if (fade)
        setViewAlpha(viewAlpha(), 0, kFadeSeconds);
    if (seconds > 0)
        after(seconds, [removed](CRVWebViewController& c, uint64_t) { removed(c); });
    else
        removed(*this);
    releaseVideoPlayer();
    m_videoId.clear();
    m_videoLink.clear();
    m_videoLinkId.clear();
}

void CRVWebViewController::removeViewFromSuperview()
{
    if (!m_fullScreen)
        GetView()->RemoveFromSuperview();
}

void CRVWebViewController::startCloseButtonTimer()
{
    m_closeButtonTimer = after(m_closeButtonTimeoutSeconds,
                               [](CRVWebViewController& c, uint64_t id)
                               {
                                   // The id differs when the timer was cancelled or replaced
                                   // meanwhile; the late call must then do nothing.
                                   if (c.m_closeButtonTimer != id)
                                       return;
                                   c.m_closeButtonTimer = 0;
                                   c.showCloseButtonAnimated(true);
                               });
}

void CRVWebViewController::startHideTimer()
{
    m_hideTimer = after(m_hideTimeoutSeconds,
                        [](CRVWebViewController& c, uint64_t id)
                        {
                            if (c.m_hideTimer != id)
                                return;
                            c.m_hideTimer = 0;
                            c.dismissAnimated(true);
                        });
    // From here on a tap in the ad cancels the hide, see tap.
    m_hideTapRecognizer = true;
}

void CRVWebViewController::ViewWillAppear(bool)
{
    doLayout();
    // Skipped when the ad merely reappears from under another controller, so the timers do not
    // start over. Banners get no close button or hide timer here.
    if (m_visibilityChangeExpected && m_fullScreen)
    {
        // A button already shown or a delay already running is left alone, as with an expansion
        // page, whose button exists before it is presented.
        if (!m_closeButton && m_closeButtonTimer == 0 && m_closable)
        {
            if (m_closeButtonTimeoutSeconds > 0)
                startCloseButtonTimer();
            else
                showCloseButtonAnimated(false);
        }
        if (m_hideTimeoutSeconds > 0)
            startHideTimer();
    }
}

void CRVWebViewController::ViewDidAppear(bool)
{
    // A dismissal asked for while the ad was covered goes first, and the page is then not told
    // that it became viewable.
    if (m_dismissWhenVisible)
    {
        m_dismissWhenVisible = false;
        dismissAnimated(true);
    }
    else if (m_visibilityChangeExpected)
    {
        m_visibilityChangeExpected = false;
        fireViewableChange(true);
    }
    // Taken out of the field before it runs, so a completion that presents again can store a new
    // one.
    if (std::function<void()> completion = std::move(m_presentCompletion))
        completion();
}

void CRVWebViewController::ViewWillDisappear(bool)
{
    cancelTimer(m_closeButtonTimer);
}

void CRVWebViewController::ViewDidDisappear(bool)
{
    const std::shared_ptr<ak::ViewController> keep = weak_from_this().lock();
    // No dismissal was asked for: the ad is merely covered, for instance by its video. The hide
    // timer then keeps running, and if it fires under the video, dismissAnimated defers the hide
    // until the ad shows again.
    if (!m_visibilityChangeExpected)
        return;
    m_visibilityChangeExpected = false;
    cancelTimer(m_hideTimer);
    // The page hears of the change before the delegate, whose handling may release the controller.
    fireViewableChange(false);
    if (m_delegate)
        m_delegate->onWebViewHidden();
}

} // namespace hxn::ads
