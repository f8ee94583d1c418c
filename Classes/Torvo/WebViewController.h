#pragma once
// A minimal full-window web page with a close button, offered to the shell for showing a page inside the
// application: load puts the page and the button on the key window and shows the status bar; the button
// takes them away, hides the status bar and lets the player run again. A failed load shows the error in
// red in place of the page.
#include <memory>
#include <string>

#include "platform/appkit/PushButton.h"
#include "platform/webview/WebView.h"

class WebViewController : public ak::ViewController, public wv::WebViewDelegate
{
public:
    WebViewController();
    ~WebViewController() override;

    void load(const std::string& url);
    // The close button's action.
    void action();

    wv::WebView* webView() const { return m_webView.get(); }
    ak::PushButton* closeButton() const { return m_closeButton.get(); }
    // The HTML shown for the last failed load (empty when none failed).
    const std::string& errorPage() const { return m_ErrorPage; }

    bool ShouldStartLoad(wv::WebView&, const std::string&, int) override { return true; }
    void DidFinishLoad(wv::WebView&) override {}
    void DidFailLoad(wv::WebView& view, const std::string& domain, int code) override;

private:
    std::shared_ptr<wv::WebView> m_webView;
    std::shared_ptr<ak::PushButton> m_closeButton;
    std::string m_ErrorPage;
};

// The platform's description of a load error of the domain and code.
std::string LocalizedErrorDescription(const std::string& domain, int code);
