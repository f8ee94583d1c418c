#pragma once
// An embedded web page over the game's view with a two-way bridge: the page sends messages to a native
// listener ("js-call:") and calls the view's show and hide ("wv-call:"); native code runs scripts in the
// page and tells it when it becomes visible or hidden. The bridge is injected into, and honoured for, only
// the pages of the origin the owner loaded (or an allowed one); other pages' calls are ignored and logged.
#include "Vortel/modules/lang/Object.h"

#include <memory>
#include <string>

class QWWebViewController;

namespace pf
{

class WebView;

// Link actions of onLinkClicked: 0 do not load, 1 load in the web view, 2 open with the system (and do not
// load); any other value loads in the web view.
class WebViewListener
{
public:
    virtual ~WebViewListener();
    virtual void onLoadFinished(bool success, const std::string& title, WebView* webView) = 0;
    virtual int onLinkClicked(const std::string& url, WebView* webView) = 0;
    virtual void onJavaScriptCall(const std::string& message, WebView* webView) = 0;

    // The web view this listener is attached to (set on attaching).
    WebView* m_webView = nullptr;
};

class WebView : public lang::Object
{
public:
    // The rectangle in pixels (converted to points by the main screen's scale); the page area is added to
    // the key window's root view at once, invisible.
    WebView(int x, int y, int width, int height, bool transparent);
    ~WebView() override;

    void loadUrl(const std::string& url);
    void show();
    void hide();
    // Null detaches the current listener.
    void setListener(WebViewListener* listener);
    // Runs the script in the page after the current page event; nothing is returned.
    void executeJavaScript(const std::string& script);

    // The platform controller, for callers that move or resize the view or load bundle pages.
    QWWebViewController& controller() { return *m_controller; }

private:
    std::shared_ptr<QWWebViewController> m_controller;
};

} // namespace pf
