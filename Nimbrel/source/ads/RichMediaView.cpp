/*
 * Turns an ad description into a page in a web view and passes the web view's callbacks on to the
 * listener as states, impressions, clicks and links to open. A load starts the page,
 * onWebViewPageLoaded settles whether the ad is ready, and show refuses until it is. A show ends
 * in onWebViewHidden, which clears the visible flag; hide merely asks the web view to go. The
 * placement name is shared by these methods: impressions, clicks and link openings are skipped
 * while it is empty, so it matters where it is cleared.
 */
#include "Nimbrel/source/ads/RichMediaView.h"

#include "Nimbrel/source/ads/AdAnswers.h"
#include "Nimbrel/source/ads/RichMediaPage.h"
#include "Nimbrel/source/ads/ViewFactory.h"
#include "Vortel/modules/lang/Analytics.h"

namespace hxn::ads
{

namespace
{

// An absent key and an empty value both come back as an empty string, so load asks count() where
// the two must differ.
std::string valueOf(const AdDescription& ad, const char* key)
{
    auto found = ad.find(key);
    return found == ad.end() ? std::string() : found->second;
}

} // namespace

RichMediaView::RichMediaView(ViewListener* listener, bool newsFeed, int x, int y, int width, int height, float scale)
    : View(listener), m_newsFeed(newsFeed), m_x(x), m_y(y), m_width(width), m_height(height), m_scale(scale)
{
}

RichMediaView::~RichMediaView()
{
    unload();
}

bool RichMediaView::isSupported(const AdDescription& ad)
{
    return ViewFactory::isRichMediaSupported(ad);
}

void RichMediaView::registerWithViewFactory()
{
    ViewFactory::registerDefaultBuilder(ViewKind::RichMedia,
                                        [](const ViewArguments& a) -> std::shared_ptr<View>
                                        {
                                            // Shared ownership is what lets
                                            // weak_from_this().lock() in the callbacks keep the
                                            // view alive during a report.
                                            return std::make_shared<RichMediaView>(a.listener, a.newsFeed, a.x, a.y,
                                                                                   a.width, a.height, a.scale);
                                        });
}

// Sends the placement as it stands at the call: the name is cleared before a Ready or NotReady
// report, but only after a Closed one.
void RichMediaView::report(Ads::State state)
{
    listener->onViewStateChanged(this, state, placement);
}

void RichMediaView::load(const AdDescription& description)
{
    const std::string contentType = valueOf(description, "contentType");
    const std::string content = valueOf(description, "content");
    // Such a description is dropped without a report, and an ad loaded earlier stays as it was.
    if (contentType.empty() || content.empty())
        return;
    ad = description;
    m_interstitial = valueOf(description, "adType") == "interstitial";
    if (!m_webView)
    {
        m_webView = std::make_shared<WebView>(m_newsFeed);
        m_webView->setListener(this);
        // An interstitial fills the screen: no rectangle, no scale.
        if (!m_interstitial)
        {
            m_webView->setRect(m_x, m_y, m_width, m_height);
            if (m_scale != 1.0f)
                m_webView->setScale(m_scale);
        }
    }
    if (description.count("uiProperties") != 0)
        m_webView->setUIProperties(valueOf(description, "uiProperties"));
    // Both flags are set before the page is started, because onWebViewPageLoaded ignores a result
    // that arrives while m_loading is false.
    m_ready = false;
    m_loading = true;
    m_track = valueOf(description, "track") == "true";
    m_linkEmbeddable = valueOf(description, "linkEmbeddable") == "true";
    m_displayCount = 0;
    // Zero means no limit. With 2, show passes at display counts 0 and 1 and refuses at 2.
    m_maxDisplays = description.count("adDisplayTimes") != 0 ? readStrictInt(description, "adDisplayTimes") : 0;
    const std::string standard =
        description.count("richMediaStandard") != 0 ? valueOf(description, "richMediaStandard") : "html";
    m_webView->setRichMediaStandard(standard);
    m_contentType = contentType;
    if (contentType == "inline-rich-media")
    {
        m_html = wrapHtml(content, inlineFill(standard, content, m_interstitial));
        m_webView->loadHTML(m_html);
    }
    else if (contentType == "image")
    {
        // For an image, m_html keeps the bare image address and not the page that is loaded.
        m_html = content;
        m_webView->loadHTML(wrapHtml(imageAdFragment(valueOf(description, "link"), content), m_interstitial));
    }
    else
    {
        m_html = content;
        m_webView->load(content);
    }
}

bool RichMediaView::show(const std::string& placementName)
{
    placement = placementName;
    if (!m_webView || !m_ready || m_visible || (m_maxDisplays != 0 && m_displayCount >= m_maxDisplays))
        return false;
    // Set before present(), so that a callback arriving during it already finds the view visible.
    m_visible = true;
    if (!m_interstitial && !placement.empty())
        listener->onViewSizeChanged(this, m_width, m_height, placement);
    m_webView->present();
    report(Ads::State::Visible);
    m_displayCount += 1;
    // An empty ad id: the service uses the ad's own.
    if (m_track && !placement.empty())
        listener->onViewImpression(this, "", placement);
    return true;
}

bool RichMediaView::hide(const std::string& placementName)
{
    placement = placementName;
    // Such an ad leaves the screen only by its own close control.
    if (m_contentType != "image" && m_interstitial)
        return false;
    // m_visible stays true until onWebViewHidden runs. The answer is true even when nothing was on
    // screen.
    if (m_webView && m_visible)
        m_webView->dismiss(true);
    return true;
}

void RichMediaView::unload()
{
    m_html.clear();
    m_contentType.clear();
    m_webView.reset();
    m_ready = false;
    m_loading = false;
    m_displayCount = 0;
}

// The service may drop its last reference to the view while it handles a report: the view keeps itself
// until the report is done.
void RichMediaView::onWebViewPageLoaded(WebView*, bool success)
{
    const std::shared_ptr<View> keep = weak_from_this().lock();
    // Only the first result after a load counts; later page loads in the same web view change
    // nothing.
    if (!m_loading)
        return;
    m_ready = success;
    m_loading = false;
    if (!success)
    {
        placement.clear();
        report(Ads::State::NotReady);
    }
    else if (!m_visible)
    {
        placement.clear();
        report(Ads::State::Ready);
    }
}

// The click is reported first, then an interstitial is dismissed, and the address is opened last
// under the name saved before the dismissal.
void RichMediaView::onWebViewLinkClicked(WebView*, const std::string& url)
{
    const std::shared_ptr<View> keep = weak_from_this().lock();
    if (url.empty())
        return;
    if (m_track && !placement.empty())
        listener->onViewClicked(this, "", placement);
    // An unanimated dismiss may report the close (and clear the name) before it returns.
    const std::string name = placement;
    if (m_interstitial && m_webView)
        m_webView->dismiss(false);
    if (!name.empty())
        listener->onViewOpenUrl(this, url, m_linkEmbeddable, name);
}

void RichMediaView::onTrackEvent(WebView*, const std::string& type, const std::string& eventId)
{
    // Impressions and clicks need a placement, while a custom event is logged even with an empty
    // one.
    if (type == "impression")
    {
        if (!placement.empty())
            listener->onViewImpression(this, eventId, placement);
    }
    else if (type == "click")
    {
        if (!placement.empty())
            listener->onViewClicked(this, eventId, placement);
    }
    else if (type == "custom")
        lang::analytics::logEvent(eventId, {{"placement", placement}});
}

void RichMediaView::onVideoEnded(WebView*, const std::string& videoId, float percentCompleted)
{
    const std::shared_ptr<View> keep = weak_from_this().lock();
    // The cast drops the fraction: 99.9 is reported as 99.
    if (!placement.empty())
        listener->onViewVideoCompleted(this, static_cast<int>(percentCompleted), videoId, placement);
    // Takes back the Expanded state that onVideoStarted reported.
    report(Ads::State::Visible);
}

void RichMediaView::onVideoStarted(WebView*)
{
    report(Ads::State::Expanded);
}

void RichMediaView::onWebViewExpanded(WebView*)
{
    if (m_visible)
        report(Ads::State::Expanded);
}

void RichMediaView::onWebViewCollapsed(WebView*)
{
    const std::shared_ptr<View> keep = weak_from_this().lock();
    // For an interstitial that is not an image, hide refuses, so a collapse leaves it on screen.
    hide(placement);
}

void RichMediaView::onWebViewHidden(WebView*)
{
    const std::shared_ptr<View> keep = weak_from_this().lock();
    // The ad is used up: it must be loaded again.
    if (m_maxDisplays > 0 && m_displayCount == m_maxDisplays)
        unload();
    m_visible = false;
    if (!m_interstitial && !placement.empty())
        listener->onViewSizeChanged(this, 0, 0, placement);
    // The name must last until this report, because the listener receives it with Closed; it is
    // cleared afterwards.
    report(Ads::State::Closed);
    placement.clear();
}

} // namespace hxn::ads
