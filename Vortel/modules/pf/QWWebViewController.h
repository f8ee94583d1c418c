#pragma once
// The web view's platform controller: owns the page view, injects the bridge after every finished load of an
// allowed origin and dispatches the page's bridge requests.
#include "platform/appkit/UIKit.h"
#include "platform/webview/WebView.h"

#include <memory>
#include <string>
#include <vector>

namespace pf
{
class WebViewListener;
}

class QWWebViewController : public ak::ViewController, public wv::WebViewDelegate
{
public:
    // initWithFrame:andTransparentBackground: (points).
    QWWebViewController(ak::Rect frame, bool transparent);
    // Stops loading and drops itself as the page view's delegate.
    ~QWWebViewController() override;

    // Makes the page view (alpha 0; non-opaque and clear when transparent) the controller's view.
    void loadView();

    // Loads a URL; its origin becomes the one the bridge serves.
    void loadUrl(const std::string& url);
    // A bundle file "directory/name.extension" (no directory: the bundle root; no extension: nothing loads
    // and the refusal is logged).
    void loadLocalUrl(const std::string& path);
    void loadLocalUrl(const std::string& name, const std::string& type, const std::string& directory);
    void reload();
    // Further origins (as "scheme://host[:port]") whose pages get and may use the bridge.
    void setAllowedOrigins(std::vector<std::string> origins) { m_allowedOrigins = std::move(origins); }

    void show();
    void hide();
    void relocateWithPoint(ak::Point p);
    void resize(ak::Size size);
    void resizeWithFrame(ak::Rect frame, double seconds);

    std::string executeJavaScript(const std::string& script);
    void asyncExecuteJavaScript(const std::string& script);
    void onVisibilityChanged(bool visible);
    void injectJSToLuaInterface();
    void injectJSToNativeInterface();
    void dispatchCallFromJavaScript(const std::string& functionName);

    // The bridge texts, byte for byte.
    static const char* const kMessageBridgeScript;
    static std::string nativeInterfaceScript();
    static std::string namespaceScript(const std::string& ns, int version,
                                       const std::vector<std::string>& functions);
    // Percent escapes replaced; malformed ones are kept as they are.
    static std::string replacePercentEscapes(const std::string& text);

    std::shared_ptr<wv::WebView> webView;
    ak::Rect viewRect;
    pf::WebViewListener* webViewObserver = nullptr;
    bool createWithTransparentBackground = false;

    // wv::WebViewDelegate
    bool ShouldStartLoad(wv::WebView& view, const std::string& url, int navigationType) override;
    void DidFinishLoad(wv::WebView& view) override;
    void DidFailLoad(wv::WebView& view, const std::string& domain, int code) override;

private:
    // Whether the page now shown may use the bridge.
    bool bridgeAllowed() const;

    std::string m_ownerOrigin;
    std::vector<std::string> m_allowedOrigins;
};
