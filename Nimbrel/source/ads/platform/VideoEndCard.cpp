/*
 * Builds a screen-sized web view with a close button and routes what the page does to the
 * delegate. Each load clears m_loadReported, and the first result after it is the one passed on;
 * that same flag decides whether a followed link navigates inside the card or goes to the
 * delegate. The close button, the page's command and the auto-hide timer all end in close().
 * Delayed calls hold a raw pointer to the card and check m_alive before using it.
 */
#include "Nimbrel/source/ads/platform/VideoEndCard.h"

#include "Nimbrel/source/ads/platform/AdsUtils.h"
#include "Nimbrel/source/ads/platform/MraidCommands.h"
#include "Vortel/modules/util/Json.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/Presenter.h"

namespace hxn::ads
{

namespace
{
// A navigation the user started by following a link.
constexpr int kNavigationTypeLinkClicked = 0;
constexpr double kEndCardCloseSide = 50.0;
} // namespace

std::shared_ptr<CRVEndCardController> CRVEndCardController::initEndCardWithDelegate(CRVEndCardDelegate* delegate)
{
    std::shared_ptr<CRVEndCardController> c(new CRVEndCardController());
    c->m_delegate = delegate;
    const ak::Size screen = ak::Screen::Main() ? ak::Screen::Main()->boundsSize : ak::Size{480, 320};
    auto view = std::make_shared<ak::View>(ak::Rect{{0, 0}, screen});
    c->m_webView = wv::WebView::Create(ak::Rect{{0, 0}, screen});
    c->m_webView->SetDelegate(c.get());
    c->m_closeButton = std::make_shared<ak::PushButton>(
        ak::kButtonTypeCustom,
        ak::Rect{{screen.width - kEndCardCloseSide, 0}, {kEndCardCloseSide, kEndCardCloseSide}});
    // The handler takes a raw pointer because the card owns the button; a shared pointer here
    // would let the card keep itself alive.
    CRVEndCardController* self = c.get();
    c->m_closeButton->AddTarget([self] { self->close(); }, ak::kControlEventTouchUpInside);
    view->AddSubview(c->m_webView);
    view->AddSubview(c->m_closeButton);
    c->SetView(view);
    c->wantsFullScreenLayout = true;
    return c;
}

// The delegate is detached before loading stops, so that stopping cannot call back into a card
// being destroyed.
CRVEndCardController::~CRVEndCardController()
{
    *m_alive = false;
    m_webView->SetDelegate(nullptr);
    m_webView->StopLoading();
}

void CRVEndCardController::setUIProperties(const std::string& properties)
{
    try
    {
        const util::JSON p = util::JSON::parse(properties);
        if (const util::JSON* seconds = p.tryGet<util::JSON::Type::Number>("autoHideSeconds"))
        {
            const double value = seconds->getDouble();
            // The range is checked before the conversion, so a huge value or NaN never reaches
            // int. 7.9 gives 7 seconds, while 0.5, -3 and 86400 all give 0, which means no
            // auto-hide.
            m_autoHideSeconds = value > 0 && value < 86400 ? int(value) : 0;
        }
    }
    catch (const std::exception&)
    {
        // Properties that do not read leave the card as it is.
    }
}

void CRVEndCardController::load(const std::string& url)
{
    m_loadReported = false;
    if (AdsUtils::isWebAddress(url))
    {
        m_webView->LoadRequest(url);
        return;
    }
    // A landing page is a web page: a file or another scheme never loads. The failure arrives as a load
    // result would, on a later turn.
    std::weak_ptr<bool> alive = m_alive;
    ak::RunLoop::Main().PerformAfter(0,
                                     [this, alive]
                                     {
                                         if (!alive.expired() && *alive.lock())
                                             reportLoaded(false);
                                     });
}

void CRVEndCardController::loadHTML(const std::string& html)
{
    m_loadReported = false;
    m_webView->LoadHTMLString(html, "");
}

void CRVEndCardController::reportLoaded(bool success)
{
    if (m_loadReported)
        return;
    // Set before the delegate is called: a delegate that starts another load from its callback
    // clears the flag again, and that load can then report its own result.
    m_loadReported = true;
    if (m_delegate != nullptr)
        m_delegate->onEndCardPageLoaded(success);
}

// The presenter is kept as a plain pointer until the card disappears, so it has to outlive the
// card's time on screen.
void CRVEndCardController::present(ak::ViewController& presenting, std::function<void()> completion)
{
    m_presenting = &presenting;
    m_presented = std::move(completion);
    ak::Presenter::Shared().Present(presenting, std::static_pointer_cast<CRVEndCardController>(shared_from_this()),
                                    true);
}

// Does nothing while the card is not presented or is still in transition, so repeated taps or a
// late timer do not dismiss it twice.
void CRVEndCardController::close()
{
    if (ak::Presenter::Shared().PresentingViewController(this) != nullptr &&
        !ak::Presenter::Shared().IsTransitioning(this))
        AdsUtils::dismissViewController(*this, true);
}

void CRVEndCardController::removeViewFromSuperview()
{
    GetView()->RemoveFromSuperview();
    // A card still on screen goes with it.
    if (ak::Presenter::Shared().PresentingViewController(this) != nullptr)
        AdsUtils::dismissViewController(*this, false);
}

void CRVEndCardController::ViewDidAppear(bool)
{
    if (m_presented)
    {
        // Taken out of the member before it runs, so a later appearance does not run it again and
        // the completion may itself set a new one.
        auto completion = std::move(m_presented);
        m_presented = nullptr;
        completion();
    }
    if (m_autoHideSeconds > 0)
    {
        std::weak_ptr<bool> alive = m_alive;
        ak::RunLoop::Main().PerformAfter(m_autoHideSeconds,
                                         [this, alive]
                                         {
                                             if (!alive.expired() && *alive.lock())
                                                 close();
                                         });
    }
}

void CRVEndCardController::ViewDidDisappear(bool animated)
{
    // A full-screen card covered its presenter: that one appears again.
    ak::ViewController* presenting = m_presenting;
    // Cleared first, so that a second disappearance does not tell the presenter again.
    m_presenting = nullptr;
    if (presenting != nullptr)
    {
        presenting->ViewWillAppear(animated);
        presenting->ViewDidAppear(animated);
    }
}

bool CRVEndCardController::ShouldStartLoad(wv::WebView&, const std::string& url, int navigationType)
{
    if (url.rfind("js-call:", 0) == 0)
    {
        if (const std::optional<MraidCommand> command = readMraidCommand(url.substr(8)))
        {
            if (command->kind == MraidCommandKind::Close)
                close();
            else if (command->kind == MraidCommandKind::Open && m_delegate != nullptr)
            {
                auto target = command->args.find("url");
                if (target != command->args.end())
                    m_delegate->onEndCardLinkClicked(target->second);
            }
        }
        // A command is not a page to load, so the navigation is refused even when the command was
        // unreadable or is one the card ignores.
        return false;
    }
    // Until the load has reported, a link navigation stays in the card; afterwards it goes to the
    // delegate and the page stays where it is.
    if (navigationType == kNavigationTypeLinkClicked && m_loadReported)
    {
        if (m_delegate != nullptr)
            m_delegate->onEndCardLinkClicked(url);
        return false;
    }
    return true;
}

void CRVEndCardController::DidFinishLoad(wv::WebView&)
{
    reportLoaded(true);
}

void CRVEndCardController::DidFailLoad(wv::WebView&, const std::string&, int)
{
    reportLoaded(false);
}

} // namespace hxn::ads
