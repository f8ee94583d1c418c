#pragma once
// The view of ads shown in a web view: pages fetched from a URL, HTML fragments delivered inline and
// images with a link. It turns the description into a page, shows and hides it for the ads service and
// reports what happens in the page (loaded, link followed, tracking calls, videos, MRAID expansion,
// closing) to its listener. Main thread only.
#include "Nimbrel/source/ads/View.h"
#include "Nimbrel/source/ads/WebView.h"

#include <cstdint>
#include <memory>
#include <string>

namespace hxn::ads
{

struct ViewArguments;

class RichMediaView : public View, public WebView::Listener
{
public:
    RichMediaView(ViewListener* listener, bool newsFeed, int x, int y, int width, int height, float scale);
    ~RichMediaView() override;

    static bool isSupported(const AdDescription& ad);
    // Installs the rich-media kind's builder with the view factory unless one is installed.
    static void registerWithViewFactory();

    void load(const AdDescription& description) override;
    bool show(const std::string& placementName) override;
    bool hide(const std::string& placementName) override;
    bool isVisible() override { return m_visible; }
    void unload() override;
    bool isLoading() override { return m_loading; }
    bool isReady() override { return m_ready; }

    void onWebViewPageLoaded(WebView* webView, bool success) override;
    void onWebViewLinkClicked(WebView* webView, const std::string& url) override;
    void onTrackEvent(WebView* webView, const std::string& type, const std::string& eventId) override;
    void onVideoEnded(WebView* webView, const std::string& videoId, float percentCompleted) override;
    void onVideoStarted(WebView* webView) override;
    void onWebViewExpanded(WebView* webView) override;
    void onWebViewCollapsed(WebView* webView) override;
    void onWebViewHidden(WebView* webView) override;

    WebView* webView() const { return m_webView.get(); }
    const std::string& html() const { return m_html; }
    int32_t displayCount() const { return m_displayCount; }
    int32_t maxDisplays() const { return m_maxDisplays; }

private:
    void report(Ads::State state);

    std::shared_ptr<WebView> m_webView;
    std::string m_html;
    std::string m_contentType;
    bool m_ready = false;
    bool m_visible = false;
    bool m_loading = false;
    bool m_track = false;
    bool m_linkEmbeddable = false;
    bool m_interstitial = false;
    bool m_newsFeed;
    int32_t m_displayCount = 0;
    int32_t m_maxDisplays = 0;
    int32_t m_x, m_y, m_width, m_height;
    float m_scale;
};

} // namespace hxn::ads
