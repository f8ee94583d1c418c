#pragma once
// The rich-media view's web view: the portable handle of the platform's web view controller. Its
// operations go to the controller; what happens in the page comes back through the listener. Main thread
// only.
#include "Vortel/modules/lang/Object.h"

#include <memory>
#include <string>

namespace hxn::ads
{

class CRVWebViewController;
class AdsWebViewDelegate;

class WebView : public lang::Object
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void onWebViewPageLoaded(WebView* webView, bool success) = 0;
        virtual void onWebViewLinkClicked(WebView* webView, const std::string& url) = 0;
        virtual void onTrackEvent(WebView* webView, const std::string& type, const std::string& eventId) = 0;
        virtual void onVideoEnded(WebView* webView, const std::string& videoId, float percentCompleted) = 0;
        virtual void onVideoStarted(WebView* webView) = 0;
        virtual void onWebViewExpanded(WebView* webView) = 0;
        virtual void onWebViewCollapsed(WebView* webView) = 0;
        virtual void onWebViewHidden(WebView* webView) = 0;
    };

    explicit WebView(bool newsFeed);
    ~WebView() override;

    // A null listener is ignored.
    void setListener(Listener* listener);
    // The banner's rectangle in pixels.
    void setRect(int x, int y, int width, int height);
    void setScale(float scale);
    void setUIProperties(const std::string& json);
    void setRichMediaStandard(const std::string& name);
    void load(const std::string& url);
    void loadHTML(const std::string& html);
    void present();
    void dismiss(bool animated);

    CRVWebViewController& controller() const;

    class Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

} // namespace hxn::ads
