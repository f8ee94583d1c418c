/*
 * Carries calls from the script component down to one native web view and carries the page's
 * results back up. Each overlay method skips its work in the editor and otherwise goes through a C
 * entry to the shared WebViewImpl, which drives the view. Results return by name: the delegate
 * callbacks send a method name and text to the stored game object, and the overlay's handlers
 * update the loaded flag and raise the event. Create has to come first, because the other entries
 * do nothing until the shared object exists.
 */
#include "game/services/WebViewOverlay.h"

#include <cctype>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/services/NativeAchievementReporter.h"
#include "game/services/NativePlugins.h"
#include "platform/appkit/UIKit.h"
#include "platform/runtime/ClassBuilder.h"

namespace game
{
namespace
{
// The slot is a function-local static, so it is built on first use and starts out null.
// CreateShared fills it and ResetForTests empties it.
std::unique_ptr<WebViewImpl>& SharedWebView()
{
    static std::unique_ptr<WebViewImpl> impl;
    return impl;
}

void WebViewLog(const std::string& text)
{
    TorvoEngine::Debug::Log(rt::StringNew(text.c_str()));
}

// Without a registered sender the message is dropped, not queued for later.
void SendToGame(const std::string& object, const char* method, const std::string& text)
{
    if (const NativeMessageSender sender = GetNativeMessageSender())
        sender(object.c_str(), method, text.c_str());
}

std::string SchemeOfURL(const std::string& url)
{
    const size_t colon = url.find(':');
    if (colon == std::string::npos)
        return std::string();
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}
} // namespace

WebViewImpl* WebViewImpl::Shared()
{
    return SharedWebView().get();
}

WebViewImpl& WebViewImpl::CreateShared()
{
    if (!SharedWebView())
        SharedWebView().reset(new WebViewImpl());
    return *SharedWebView();
}

WebViewImpl::~WebViewImpl()
{
    // The view is held by shared pointer and may outlive this object, so the delegate is cleared
    // before anything else; otherwise a late callback would reach a destroyed object.
    if (m_webView)
    {
        m_webView->SetDelegate(nullptr);
        m_webView->RemoveFromSuperview();
    }
}

void WebViewImpl::createWithFrame(float top, float left, float width, float height, const char* delegateObject)
{
    // A repeated create leaves the existing view, its frame and its receiver name untouched.
    if (m_webView)
        return;
    WebViewLog("WebViewImpl::createWithFrame()");
    const std::shared_ptr<ak::Screen> screen = ak::Screen::Main();
    // The caller passes pixels while the view's frame is in points. On a screen of scale 2.0, a
    // width of 640 becomes 320.
    if (screen && screen->scale == 2.0)
    {
        top /= 2;
        left /= 2;
        width /= 2;
        height /= 2;
    }
    m_webView = wv::WebView::Create(ak::Rect{ak::Point{left, top}, ak::Size{width, height}});
    m_webView->opaque = false;
    m_webView->clearBackground = true;
    m_webView->SetDelegate(this);
    m_delegateObject = delegateObject != nullptr ? delegateObject : "";
    if (ak::Window* window = ak::Application::Shared().KeyWindow())
    {
        // The view goes inside the window's first subview when there is one, and directly into the
        // window otherwise.
        if (!window->Subviews().empty())
            window->Subviews().front()->AddSubview(m_webView);
        else
            window->AddSubview(m_webView);
    }
    // A new view starts hidden and stays so until show() is called.
    hide();
}

void WebViewImpl::show()
{
    WebViewLog("WebViewImpl::show()");
    if (m_webView)
        m_webView->hidden = false;
}

void WebViewImpl::hide()
{
    WebViewLog("WebViewImpl::hide()");
    if (m_webView)
        m_webView->hidden = true;
}

void WebViewImpl::loadURL(const char* url)
{
    const std::string text = url != nullptr ? url : "";
    WebViewLog("WebViewImpl::loadURL(" + text + ")");
    if (m_webView)
        m_webView->LoadRequest(text);
}

void WebViewImpl::destroy()
{
    // The view stays for the process (a later create finds it); destroying hides it and stops its load.
    if (!m_webView)
        return;
    m_webView->StopLoading();
    m_webView->hidden = true;
}

// Returning true lets the view load the URL itself, and false cancels that load. Type 0 is a
// clicked link, so it always returns false here, whether or not the browser was opened.
bool WebViewImpl::ShouldStartLoad(wv::WebView&, const std::string& url, int navigationType)
{
    WebViewLog("WebViewImpl::shouldStartLoadWithRequest(" + std::to_string(navigationType) + ")");
    if (navigationType != 0)
        return true;
    WebViewLog("WebViewImpl: User clicked on link, open in external browser");
    // Only web links leave for the browser: a page's link never opens another app's scheme.
    const std::string scheme = SchemeOfURL(url);
    if (scheme == "http" || scheme == "https")
        ak::Application::Shared().OpenURL(url);
    else
        WebViewLog("WebViewImpl: link not opened (not http or https)");
    return false;
}

void WebViewImpl::DidFinishLoad(wv::WebView& view)
{
    WebViewLog("WebViewImpl::webViewDidFinishLoad() - calling delegate object: " + m_delegateObject);
    // The title is read by running script in the page, so it is the title at the moment loading
    // finished.
    SendToGame(m_delegateObject, "PageLoadSuccess", view.EvaluateJavaScript("document.title"));
}

void WebViewImpl::DidFailLoad(wv::WebView&, const std::string& domain, int code)
{
    WebViewLog("WebViewImpl::didFailLoadWithError() - calling delegate object: " + m_delegateObject);
    SendToGame(m_delegateObject, "PageLoadFailure",
               "The operation couldn't be completed. (" + domain + " error " + std::to_string(code) + ".)");
}

// Dropping the object runs its destructor, which detaches the view, so the next create starts from
// nothing.
void WebViewImpl::ResetForTests()
{
    SharedWebView().reset();
}
} // namespace game

extern "C" void WebViewCreate(const char* objectName, float top, float left, float width, float height)
{
    game::WebViewImpl::CreateShared().createWithFrame(top, left, width, height, objectName);
}

extern "C" void WebViewShow()
{
    if (game::WebViewImpl* impl = game::WebViewImpl::Shared())
        impl->show();
}

extern "C" void WebViewHide()
{
    if (game::WebViewImpl* impl = game::WebViewImpl::Shared())
        impl->hide();
}

extern "C" void WebViewLoadURL(const char* url)
{
    if (game::WebViewImpl* impl = game::WebViewImpl::Shared())
        impl->loadURL(url);
}

extern "C" void WebViewDestroy()
{
    if (game::WebViewImpl* impl = game::WebViewImpl::Shared())
        impl->destroy();
}

bool WebViewOverlay::GetStoredFlag()
{
    return GameProgress::GetBool(rt::StringNew(kStoredFlagKey), false, GameProgress::kLocal, nullptr);
}

void WebViewOverlay::SetStoredFlag(bool value)
{
    GameProgress::SetBool(rt::StringNew(kStoredFlagKey), value, GameProgress::kLocal);
}

void WebViewOverlay::Awake()
{
    SetAsPersistentInstance();
}

void WebViewOverlay::Create(float top, float left, float width, float height)
{
    if (TorvoEngine::Application::get_isEditor())
        return;
    std::string name = rt::StringToUtf8(TorvoEngine::Deref(get_gameObject())->get_name());
    const std::string suffix = game::kWebViewNameSuffix;
    // Removes every occurrence, not just the last: "Overlay(Clone)(Clone)" becomes "Overlay". The
    // search restarts from the beginning after each erase.
    for (size_t at = name.find(suffix); at != std::string::npos; at = name.find(suffix))
        name.erase(at, suffix.size());
    WebViewCreate(name.c_str(), top, left, width, height);
    m_isPageLoaded = false;
    m_isCreated = true;
}

// Clears the script-side flags although the native view itself is kept.
void WebViewOverlay::Destroy()
{
    if (TorvoEngine::Application::get_isEditor())
        return;
    WebViewDestroy();
    m_isPageLoaded = false;
    m_isCreated = false;
}

void WebViewOverlay::Show()
{
    if (!TorvoEngine::Application::get_isEditor())
        WebViewShow();
}

void WebViewOverlay::Hide()
{
    if (!TorvoEngine::Application::get_isEditor())
        WebViewHide();
}

void WebViewOverlay::LoadURL(rt::String* url)
{
    if (TorvoEngine::Application::get_isEditor())
        return;
    // The temporary UTF-8 string lives until the end of this full expression, so its pointer stays
    // valid during the call. A null URL is passed on as an empty string.
    WebViewLoadURL(url != nullptr ? rt::StringToUtf8(url).c_str() : "");
}

// Reached by name from DidFinishLoad, so a rename must be made in both places. The flag is set
// before the event is raised, so handlers that query it see the new state.
void WebViewOverlay::PageLoadSuccess(rt::String* text)
{
    m_isPageLoaded = true;
    if (s_pageLoaded != nullptr)
        s_pageLoaded->Invoke(true, text);
}

// The counterpart reached from DidFailLoad; a failed load also clears the flag left by an earlier
// successful one.
void WebViewOverlay::PageLoadFailure(rt::String* text)
{
    m_isPageLoaded = false;
    if (s_pageLoaded != nullptr)
        s_pageLoaded->Invoke(false, text);
}

void WebViewOverlay::RegisterClass(rt::Image* image)
{
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::RegisterDelegate<PageLoadedHandler>(image, game::kGameNamespace, "PageLoadedHandler");
    using W = WebViewOverlay;
    rt::ClassOf<Singleton<W>>();
    rt::ClassBuilder<W, Singleton<WebViewOverlay>>(image, game::kGameNamespace, "WebViewOverlay",
                                                   rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_STATIC_FIELD(W, s_pageLoaded, P)
        .TORVO_RT_FIELD(W, m_isPageLoaded, P)
        .TORVO_RT_FIELD(W, m_isCreated, P)
        .TORVO_RT_METHOD(W, Awake)
        .TORVO_RT_METHOD(W, Create)
        .TORVO_RT_METHOD(W, Destroy)
        .TORVO_RT_METHOD(W, Show)
        .TORVO_RT_METHOD(W, Hide)
        .TORVO_RT_METHOD(W, LoadURL)
        .TORVO_RT_METHOD(W, PageLoadSuccess)
        .TORVO_RT_METHOD(W, PageLoadFailure)
        .TORVO_RT_METHOD(W, get_IsPageLoaded)
        .TORVO_RT_METHOD(W, get_IsCreated)
        .TORVO_RT_METHOD(W, add_PageLoaded, S)
        .TORVO_RT_METHOD(W, remove_PageLoaded, S);
}
