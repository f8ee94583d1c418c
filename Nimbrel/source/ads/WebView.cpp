/*
 * Connects a web view to the platform's controller in both directions. Operations pass through the
 * Impl to the controller, while the controller's reports reach the delegate, which adds the web
 * view and forwards them, or drops them while no listener is set. The delegate keeps plain
 * pointers to both the web view and the listener and owns neither.
 */
#include "Nimbrel/source/ads/WebView.h"

#include "Nimbrel/source/ads/platform/WebViewController.h"

namespace hxn::ads
{

// Receives the controller's reports and hands them to the portable listener with the web view first.
class AdsWebViewDelegate : public CRVWebViewControllerDelegate
{
public:
    explicit AdsWebViewDelegate(WebView* iface) : iface(iface) {}
    void onWebViewHidden() override
    {
        if (listener)
            listener->onWebViewHidden(iface);
    }
    void onWebViewExpanded() override
    {
        if (listener)
            listener->onWebViewExpanded(iface);
    }
    void onWebViewCollapsed() override
    {
        if (listener)
            listener->onWebViewCollapsed(iface);
    }
    void onWebViewLinkClicked(const std::string& url) override
    {
        if (listener)
            listener->onWebViewLinkClicked(iface, url);
    }
    void onTazelTrackEvent(const std::string& type, const std::string& eventId) override
    {
        if (listener)
            listener->onTrackEvent(iface, type, eventId);
    }
    void onVideoEnded(const std::string& videoId, float percentCompleted) override
    {
        if (listener)
            listener->onVideoEnded(iface, videoId, percentCompleted);
    }
    void onVideoStarted() override
    {
        if (listener)
            listener->onVideoStarted(iface);
    }
    void onWebViewPageLoaded(bool success) override
    {
        if (listener)
            listener->onWebViewPageLoaded(iface, success);
    }

    WebView* iface;
    WebView::Listener* listener = nullptr;
};

class WebView::Impl : public lang::Object
{
public:
    Impl(WebView* iface, bool newsFeed)
        : delegate(iface), controller(CRVWebViewController::initWithDelegate(&delegate, newsFeed))
    {
    }
    // The controller is shared and may outlive this object, but the delegate is a member and dies
    // with it, so its address has to be withdrawn from the controller here.
    ~Impl() override
    {
        // No more reports; a banner leaves the screen, a presented full-screen ad stays until dismissed.
        controller->setDelegate(nullptr);
        controller->removeViewFromSuperview();
    }
    // Must stay declared before the controller: members are initialized in this order, and the
    // controller receives the delegate's address when it is created.
    AdsWebViewDelegate delegate;
    std::shared_ptr<CRVWebViewController> controller;
};

// The web view is still under construction when its address is handed over; the delegate's
// constructor only stores it.
WebView::WebView(bool newsFeed) : m_impl(std::make_shared<Impl>(this, newsFeed)) {}

WebView::~WebView() = default;

void WebView::setListener(Listener* listener)
{
    // Since null leaves the previous listener in place, a listener once set can only be replaced,
    // and it has to stay alive as long as reports can arrive.
    if (listener)
        m_impl->delegate.listener = listener;
}

void WebView::setRect(int x, int y, int width, int height)
{
    m_impl->controller->setX(x, y, width, height);
}

void WebView::setScale(float scale)
{
    m_impl->controller->setScale(scale);
}

void WebView::setUIProperties(const std::string& json)
{
    m_impl->controller->setUIProperties(json);
}

void WebView::setRichMediaStandard(const std::string& name)
{
    m_impl->controller->setRichMediaStandard(name);
}

void WebView::load(const std::string& url)
{
    m_impl->controller->load(url);
}

void WebView::loadHTML(const std::string& html)
{
    m_impl->controller->loadHTML(html, "");
}

void WebView::present()
{
    m_impl->controller->present();
}

void WebView::dismiss(bool animated)
{
    m_impl->controller->dismissAnimated(animated);
}

// The reference is borrowed: the web view keeps its share of the controller, so do not hold the
// reference beyond the web view's life.
CRVWebViewController& WebView::controller() const
{
    return *m_impl->controller;
}

} // namespace hxn::ads
