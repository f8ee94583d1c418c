// The in-game web view overlay: a transparent web page laid over the frame at a rectangle in screen
// pixels, shown and hidden on demand. The script component `WebViewOverlay` (persistent singleton) calls
// the plug-in's five C entries; the plug-in's `WebViewImpl` owns the one web view of the process (made by
// the first create, which alone sets its frame and the receiving object's name) and answers each load
// with "PageLoadSuccess" (the page's title) or "PageLoadFailure" (the error's description), sent to that
// game object through the shell's native message queue. A link the player clicks opens outside the
// overlay, and only when it is http or https; other navigations load in place.
#pragma once

#include <memory>
#include <string>

#include "game/core/Singleton.h"
#include "platform/runtime/Delegate.h"
#include "platform/webview/WebView.h"

extern "C" void WebViewCreate(const char* objectName, float top, float left, float width, float height);
extern "C" void WebViewShow();
extern "C" void WebViewHide();
extern "C" void WebViewLoadURL(const char* url);
extern "C" void WebViewDestroy();

namespace game
{
// The text removed from the game object's name before the plug-in keeps it.
inline constexpr const char* kWebViewNameSuffix = "(Clone)";

class WebViewImpl final : public wv::WebViewDelegate
{
public:
    static WebViewImpl* Shared(); // null before the first create
    static WebViewImpl& CreateShared();
    ~WebViewImpl() override;

    void createWithFrame(float top, float left, float width, float height, const char* delegateObject);
    void show();
    void hide();
    void loadURL(const char* url);
    void destroy();

    wv::WebView* webView() const { return m_webView.get(); }
    const std::string& delegateObject() const { return m_delegateObject; }

    bool ShouldStartLoad(wv::WebView& view, const std::string& url, int navigationType) override;
    void DidFinishLoad(wv::WebView& view) override;
    void DidFailLoad(wv::WebView& view, const std::string& domain, int code) override;

    static void ResetForTests();

private:
    std::shared_ptr<wv::WebView> m_webView;
    std::string m_delegateObject;
};
} // namespace game

struct PageLoadedHandler : rt::TypedDelegate<void(bool, rt::String*)>
{
};

struct WebViewOverlay : Singleton<WebViewOverlay>
{
    static inline PageLoadedHandler* s_pageLoaded = nullptr;
    bool m_isPageLoaded;
    bool m_isCreated;

    void Awake();
    void Create(float top, float left, float width, float height);
    void Destroy();
    void Show();
    void Hide();
    void LoadURL(rt::String* url);
    void PageLoadSuccess(rt::String* text);
    void PageLoadFailure(rt::String* text);
    bool get_IsPageLoaded() { return m_isPageLoaded; }
    bool get_IsCreated() { return m_isCreated; }
    static void add_PageLoaded(PageLoadedHandler* handler) { rt::EventAdd(s_pageLoaded, handler); }
    static void remove_PageLoaded(PageLoadedHandler* handler) { rt::EventRemove(s_pageLoaded, handler); }
    // The overlay's stored local progress flag (the cloud sync sets it once collectibles came back).
    static constexpr const char* kStoredFlagKey = "WebViewOverlayStored";
    static bool GetStoredFlag();
    static void SetStoredFlag(bool value);
    static void RegisterClass(rt::Image* image);
};
