#pragma once
// The end card of a video ad: a full-screen page shown over the player after the video, loaded while the
// video waits to be shown. It reports once whether the page loaded, hands link clicks (and the page's
// "js-call:open" command) to its listener, and closes with its close button, the page's "js-call:close"
// command or, with "autoHideSeconds", by itself. When it has gone, the player under it appears again.
// Main thread only.
#include "platform/appkit/PushButton.h"
#include "platform/appkit/UIKit.h"
#include "platform/webview/WebView.h"

#include <functional>
#include <memory>
#include <string>

namespace hxn::ads
{

class CRVEndCardDelegate
{
public:
    virtual void onEndCardPageLoaded(bool success) = 0;
    virtual void onEndCardLinkClicked(const std::string& url) = 0;
    virtual void onTazelTrackEvent(const std::string& type, const std::string& eventId) = 0;

protected:
    ~CRVEndCardDelegate() = default;
};

class CRVEndCardController : public ak::ViewController, public wv::WebViewDelegate
{
public:
    static std::shared_ptr<CRVEndCardController> initEndCardWithDelegate(CRVEndCardDelegate* delegate);
    ~CRVEndCardController() override;

    void setDelegate(CRVEndCardDelegate* delegate) { m_delegate = delegate; }
    void setRichMediaStandard(const std::string& standard) { m_standard = standard; }
    const std::string& richMediaStandard() const { return m_standard; }
    // A JSON object; "autoHideSeconds" (a whole number above 0) closes the card that long after it showed.
    void setUIProperties(const std::string& properties);
    // A web address; anything else fails.
    void load(const std::string& url);
    void loadHTML(const std::string& html);
    // Presents the card over `presenting`; the completion runs when the card is on screen.
    void present(ak::ViewController& presenting, std::function<void()> completion);
    void close();
    void removeViewFromSuperview();

    wv::WebView& webView() const { return *m_webView; }
    ak::PushButton& closeButton() const { return *m_closeButton; }
    int autoHideSeconds() const { return m_autoHideSeconds; }

    void ViewDidAppear(bool animated) override;
    void ViewDidDisappear(bool animated) override;

    bool ShouldStartLoad(wv::WebView& view, const std::string& url, int navigationType) override;
    void DidFinishLoad(wv::WebView& view) override;
    void DidFailLoad(wv::WebView& view, const std::string& domain, int code) override;

private:
    CRVEndCardController() = default;
    void reportLoaded(bool success);

    CRVEndCardDelegate* m_delegate = nullptr;
    std::shared_ptr<wv::WebView> m_webView;
    std::shared_ptr<ak::PushButton> m_closeButton;
    std::string m_standard;
    int m_autoHideSeconds = 0;
    bool m_loadReported = false;
    ak::ViewController* m_presenting = nullptr;
    std::function<void()> m_presented;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace hxn::ads
