/*
 * Runs a web view under a toolbar and keeps its loads, its buttons and its place on screen in
 * step. Load callbacks raise and lower a count of pending loads, from which updateToolbar derives
 * the spinner. Presenting and dismissing are transitions that end in ViewDidAppear or
 * ViewDidDisappear; one flag marks a transition in progress, and a dismissal asked for meanwhile
 * is remembered until the view has appeared. The owner learns of the end through the callback run
 * in ViewDidDisappear, unless release() has dropped it first.
 */
#include "Nimbrel/source/ads/platform/BrowserController.h"

#include "Nimbrel/source/ads/platform/AdsUtils.h"
#include "platform/appkit/Presenter.h"

namespace hxn::ads
{

namespace
{

// An interrupted frame load: the platform ends a load that a navigation decision replaced.
constexpr const char* kWebKitErrorDomain = "WebKitErrorDomain";
constexpr int kWebKitErrorFrameLoadInterrupted = 102;

std::string schemeOf(const std::string& url)
{
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return {};
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme)
    {
        // The cast matters: std::isalnum is undefined for a negative char, which a non-ASCII byte
        // can be.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return {};
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return scheme;
}

} // namespace

std::shared_ptr<CRVBrowserController> CRVBrowserController::initWithCallback(std::function<void()> onHidden)
{
    std::shared_ptr<CRVBrowserController> c(new CRVBrowserController());
    c->m_onHidden = std::move(onHidden);
    // Without a main screen the views still get a usable size.
    const ak::Size screen = ak::Screen::Main() ? ak::Screen::Main()->boundsSize : ak::Size{480, 320};
    auto view = std::make_shared<ak::View>(ak::Rect{{0, 0}, screen});
    c->m_toolbar = std::make_shared<ak::View>(ak::Rect{{0, 0}, {screen.width, kBrowserToolbarHeight}});
    c->m_webView = wv::WebView::Create(ak::Rect{{0, kBrowserToolbarHeight}, {screen.width, screen.height}});
    c->m_webView->SetDelegate(c.get());
    view->AddSubview(c->m_toolbar);
    view->AddSubview(c->m_webView);
    c->SetView(view);
    c->wantsFullScreenLayout = true;
    // Must follow SetView, whose frame it reads; it also cuts the web view's height, set above to
    // the full screen, by the toolbar's.
    c->doLayout();
    return c;
}

CRVBrowserController::~CRVBrowserController()
{
    if (m_webView)
    {
        // The delegate is a raw pointer to this object, so it is cleared before the stop, which
        // could otherwise call back into an object being destroyed.
        m_webView->SetDelegate(nullptr);
        m_webView->StopLoading();
    }
}

void CRVBrowserController::load(const std::string& address)
{
    const std::string target = schemeOf(address).empty() ? "http://" + address : address;
    m_url = address;
    m_webView->LoadRequest(target);
    updateToolbar();
}

void CRVBrowserController::present()
{
    // A dismissal asked for while the browser was already leaving stays set; without this reset it
    // would close the browser as soon as it appeared again.
    m_dismissWhenVisible = false;
    // Set before the call, so that a ViewDidAppear arriving during it still has the last word.
    m_isBeingPresentedOrDismissed = true;
    AdsUtils::presentViewController(std::static_pointer_cast<CRVBrowserController>(shared_from_this()), true);
    // Nothing to present on: no transition runs.
    if (ak::Presenter::Shared().PresentingViewController(this) == nullptr)
        m_isBeingPresentedOrDismissed = false;
}

void CRVBrowserController::dismiss()
{
    m_webView->StopLoading();
    // Failures that report the stopped loads later find the count at zero, and loadEnded keeps it
    // there.
    m_pendingLoads = 0;
    m_spinnerRunning = false;
    if (!m_isBeingPresentedOrDismissed)
    {
        if (ak::Presenter::Shared().PresentingViewController(this) != nullptr)
        {
            m_isBeingPresentedOrDismissed = true;
            AdsUtils::dismissViewController(*this, true);
        }
    }
    else
        m_dismissWhenVisible = true;
}

void CRVBrowserController::release()
{
    // Dropped before the dismissal, whose ViewDidDisappear would otherwise call the departing
    // owner.
    m_onHidden = nullptr;
    m_dismissWhenVisible = false;
    m_webView->StopLoading();
    if (ak::Presenter::Shared().PresentingViewController(this) != nullptr)
        AdsUtils::dismissViewController(*this, false);
}

void CRVBrowserController::refreshTapped()
{
    m_webView->Reload();
}

void CRVBrowserController::backTapped()
{
    m_webView->GoBack();
    updateToolbar();
}

void CRVBrowserController::fwdTapped()
{
    m_webView->GoForward();
    updateToolbar();
}

void CRVBrowserController::actionTapped()
{
    // A second tap while the sheet is shown keeps the existing one.
    if (!m_actionSheet)
    {
        m_actionSheet = std::make_unique<std::vector<std::string>>(
            std::vector<std::string>{"Open in Safari", "Copy link"});
        if (!AdsUtils::interfaceIdiomIsIpad())
            m_actionSheet->push_back("Cancel");
    }
}

const std::vector<std::string>* CRVBrowserController::actionSheetButtons() const
{
    return m_actionSheet.get();
}

void CRVBrowserController::actionSheetDismissed(int index)
{
    if (!m_actionSheet)
        return;
    // Cleared before the choice is carried out. An index other than 0 or 1, such as Cancel's 2,
    // just closes the sheet.
    m_actionSheet.reset();
    if (index == 0)
    {
        if (const std::optional<std::string> url = AdsUtils::stringToURL(m_url))
            ak::Application::Shared().OpenURL(*url);
    }
    else if (index == 1)
        ak::Pasteboard::General().SetString(m_url);
}

void CRVBrowserController::doLayout()
{
    const ak::Rect bounds = GetView()->Frame();
    const double w = bounds.size.width;
    const double h = bounds.size.height;
    m_toolbar->SetFrame(ak::Rect{{0, 0}, {w, kBrowserToolbarHeight}});
    m_webView->SetFrame(ak::Rect{{0, kBrowserToolbarHeight}, {w, h - kBrowserToolbarHeight}});
    // Controls are placed from the right edge. At a width of 320, action is at 275, forward 230,
    // back 185, refresh 140 and spinner 100; the last control ends at 305, leaving the same 15
    // points as before close. The top of 7 centres 30 points in 44.
    const double action = w - 45;
    const double forward = action - 45;
    const double back = forward - 45;
    const double refresh = back - 45;
    const double spinner = refresh - 40;
    const ak::Size side{kBrowserControlSide, kBrowserControlSide};
    m_controlFrames = {ak::Rect{{15, 7}, side},      ak::Rect{{spinner, 7}, side}, ak::Rect{{refresh, 7}, side},
                       ak::Rect{{back, 7}, side},    ak::Rect{{forward, 7}, side}, ak::Rect{{action, 7}, side}};
}

void CRVBrowserController::updateToolbar()
{
    m_backEnabled = m_webView->CanGoBack();
    m_forwardEnabled = m_webView->CanGoForward();
    m_spinnerRunning = m_pendingLoads != 0;
}

void CRVBrowserController::ViewWillAppear(bool)
{
    doLayout();
}

void CRVBrowserController::ViewDidAppear(bool)
{
    // Cleared before dismiss() below, which would otherwise only postpone itself again.
    m_isBeingPresentedOrDismissed = false;
    if (m_dismissWhenVisible)
    {
        m_dismissWhenVisible = false;
        dismiss();
    }
}

void CRVBrowserController::ViewWillDisappear(bool) {}

void CRVBrowserController::ViewDidDisappear(bool)
{
    m_isBeingPresentedOrDismissed = false;
    // Runs from a copy, because the callback may call release(), which empties m_onHidden while it
    // is executing.
    const std::function<void()> onHidden = m_onHidden;
    if (onHidden)
        onHidden();
}

void CRVBrowserController::loadStarted()
{
    ++m_pendingLoads;
    updateToolbar();
}

void CRVBrowserController::loadEnded()
{
    if (m_pendingLoads > 0)
        --m_pendingLoads;
    updateToolbar();
}

bool CRVBrowserController::ShouldStartLoad(wv::WebView&, const std::string& url, int)
{
    const std::string scheme = schemeOf(url);
    if (scheme == "http" || scheme == "https")
    {
        updateToolbar();
        return true;
    }
    // Another scheme never loads here: an application that opens it gets it (recorded by the platform,
    // never run), and the browser closes.
    if (ak::Application::Shared().CanOpenURL(url))
    {
        ak::Application::Shared().OpenURL(url);
        dismiss();
    }
    updateToolbar();
    return false;
}

void CRVBrowserController::DidStartLoad(wv::WebView&)
{
    loadStarted();
}

void CRVBrowserController::DidFinishLoad(wv::WebView&)
{
    loadEnded();
}

void CRVBrowserController::DidFailLoad(wv::WebView&, const std::string& domain, int code)
{
    // Counted down before the early return, so that ignored failures also let the spinner stop.
    // Interrupted and cancelled loads show no alert, since a replaced navigation or StopLoading()
    // ends loads that way.
    loadEnded();
    if ((domain == kWebKitErrorDomain && code == kWebKitErrorFrameLoadInterrupted) ||
        (domain == wv::kURLErrorDomain && code == wv::kURLErrorCancelled))
        return;
    showError("The page could not be loaded (" + domain + " " + std::to_string(code) + ").");
}

void CRVBrowserController::showError(const std::string& message)
{
    // One alert at a time; an answered one is released here.
    if (m_errorView && m_errorView->IsVisible())
        return;
    m_errorView = ak::AlertView::Create("Error", message);
    m_errorView->AddButtonWithTitle("OK");
    m_errorView->Show();
}

} // namespace hxn::ads
