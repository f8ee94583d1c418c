/*
 * Shows a web page over the app's root view and carries calls between native code and the page's
 * JavaScript. The pf::WebView wrapper converts pixels to points, creates the controller and
 * forwards to it; the controller owns the loading, the visibility and the script bridge. Page
 * scripts call out by adding an iframe with a special scheme, which ShouldStartLoad catches and
 * turns into a listener call or a show/hide. Calls into the page are evaluated scripts. The bridge
 * works only while the current page's origin is the one last loaded by the app or is on the
 * allowed list.
 */
#include "Vortel/modules/pf/WebView.h"
#include "Vortel/modules/lang/Format.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/pf/QWWebViewController.h"
#include "platform/appkit/Facts.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace
{

const char* const kTag = "QWWebViewController";
const char* const kMessageScheme = "js-call:";
const char* const kFunctionScheme = "wv-call:";
// Both schemes must have exactly this length: it is used to match them and to cut them off the
// url.
const size_t kSchemeLength = 8;
// The names compared in dispatchCallFromJavaScript and the script in onVisibilityChanged spell
// this out again and must change with it.
const char* const kNamespace = "Tazel.Platform.WebView";

// Checks the byte structure only: the lead byte gives the length and each following byte must
// start with bits 10. For example 0xE2 >> 4 is 14, so two more bytes must follow; a lone 0x82 fits
// no lead pattern, gives n = 0 and fails. Empty text passes.
bool validUtf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size())
    {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size())
            return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2)
                return false;
        i += n;
    }
    return true;
}

} // namespace

// The iframe exists only to raise a load request that ShouldStartLoad sees and refuses, so the
// page itself stays where it is. It is removed at once to leave the document unchanged.
const char* const QWWebViewController::kMessageBridgeScript =
    "function callNativeFunction(message) {  var iframe = document.createElement('IFRAME');  "
    "iframe.setAttribute('src', 'js-call:' + message);  document.documentElement.appendChild(iframe);  "
    "iframe.parentNode.removeChild(iframe);  iframe = null;};";

// Creates each level of the dotted name, outermost first, because the typeof test on an inner
// level would throw if its parent did not exist. "A.B" yields tests for A, then A.B. Levels
// already present are kept, along with anything the page has put on them. Each function becomes a
// stub that passes its full dotted name to callWebViewFunction.
std::string QWWebViewController::namespaceScript(const std::string& ns, int version,
                                                 const std::vector<std::string>& functions)
{
    std::string out;
    size_t dot = 0;
    for (;;)
    {
        dot = ns.find('.', dot);
        const std::string prefix = ns.substr(0, dot);
        out += lang::format(lang::Format("if (typeof({0}) == 'undefined') ", prefix)) + "{ " + prefix +
               " = {}; };" + "\n";
        if (dot == std::string::npos)
            break;
        ++dot;
    }
    out += lang::format(lang::Format("{0}.version = {1};", ns, version)) + "\n";
    for (const std::string& f : functions)
        out += lang::format(lang::Format("{0}.{1} = function()", ns, f)) + " { " +
               lang::format(lang::Format("callWebViewFunction('{0}.{1}');", ns, f)) + "};" + "\n";
    return out;
}

std::string QWWebViewController::nativeInterfaceScript()
{
    return std::string("function callWebViewFunction(functionName) {  var iframe = "
                       "document.createElement('IFRAME');  "
                       "iframe.setAttribute('src', 'wv-call:' + functionName);  "
                       "document.documentElement.appendChild(iframe);  "
                       "iframe.parentNode.removeChild(iframe);  iframe = null;};") +
           namespaceScript(kNamespace, 1, {"show", "hide"});
}

// Decodes in one pass, so the result of an escape is never decoded again: "%2541" becomes "%41",
// not "A". A percent sign without two hex digits after it is copied as it is, which also keeps
// stoi from throwing.
std::string QWWebViewController::replacePercentEscapes(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2])))
        {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        else
            out += text[i];
    }
    return out;
}

QWWebViewController::QWWebViewController(ak::Rect frame, bool transparent)
    : viewRect(frame), createWithTransparentBackground(transparent)
{
}

// The web view is shared and can outlive the controller, so the delegate is cleared to keep late
// callbacks from reaching a destroyed object. The pointer is null if loadView was never called.
QWWebViewController::~QWWebViewController()
{
    if (webView)
    {
        webView->StopLoading();
        webView->SetDelegate(nullptr);
    }
}

// Has to run before the other methods, which use webView without a check. The view starts at alpha
// 0 and stays invisible until show().
void QWWebViewController::loadView()
{
    webView = wv::WebView::Create(viewRect);
    SetView(webView);
    webView->SetAlpha(0);
    if (createWithTransparentBackground)
    {
        webView->opaque = false;
        webView->clearBackground = true;
    }
    webView->SetDelegate(this);
}

void QWWebViewController::loadUrl(const std::string& url)
{
    // Remembers which origin the app itself asked for; following a link does not change it, so
    // bridgeAllowed can tell the two apart.
    m_ownerOrigin = wv::OriginOf(url);
    webView->LoadRequest(url);
}

// Splits at the first dot and ends the extension at the second, if there is one: "pages/help.html"
// gives name "help", extension "html" and directory "pages". A path with no dot, or with nothing
// after it, is logged and ignored.
void QWWebViewController::loadLocalUrl(const std::string& path)
{
    const size_t dot = path.find('.');
    if (dot == std::string::npos || dot + 1 >= path.size())
    {
        LANG_LOG(kTag, lang::log::WARNING, "No extension in local page path \"%s\": nothing loaded",
                 path.c_str());
        return;
    }
    const std::string first = path.substr(0, dot);
    const size_t nextDot = path.find('.', dot + 1);
    const std::string extension =
        path.substr(dot + 1, nextDot == std::string::npos ? std::string::npos : nextDot - dot - 1);
    const size_t slash = first.rfind('/');
    const std::string name = slash == std::string::npos ? first : first.substr(slash + 1);
    // No directory part: the bundle root.
    const std::string directory = slash == std::string::npos ? std::string() : first.substr(0, slash);
    loadLocalUrl(name, extension, directory);
}

// A file that is not found, cannot be opened or is not valid UTF-8 is skipped without a log line,
// leaving the current page and its origin as they were.
void QWWebViewController::loadLocalUrl(const std::string& name, const std::string& type,
                                       const std::string& directory)
{
    const std::string file =
        ak::Bundle::Main().PathForResource(directory.empty() ? name : directory + "/" + name, type);
    if (file.empty())
        return;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!validUtf8(text))
        return;
    // The file's own url serves as base, so relative links in the page resolve beside it.
    const std::string base = "file://" + file;
    m_ownerOrigin = wv::OriginOf(base);
    webView->LoadHTMLString(text, base);
}

void QWWebViewController::reload()
{
    webView->Reload();
}

// The page is told at once, without waiting for the half-second fade to end. hide() has no fade.
void QWWebViewController::show()
{
    if (ak::View* parent = webView->Superview())
        parent->BringSubviewToFront(webView.get());
    webView->AnimateAlpha(1.0, 0.5, "show");
    onVisibilityChanged(true);
}

void QWWebViewController::hide()
{
    webView->SetAlpha(0);
    onVisibilityChanged(false);
}

void QWWebViewController::relocateWithPoint(ak::Point p)
{
    ak::Rect f = webView->Frame();
    f.origin = p;
    webView->SetFrame(f);
}

void QWWebViewController::resize(ak::Size size)
{
    ak::Rect f = webView->Frame();
    f.size = size;
    webView->SetFrame(f);
}

// Zero or negative seconds set the frame immediately.
void QWWebViewController::resizeWithFrame(ak::Rect frame, double seconds)
{
    if (seconds > 0)
        webView->AnimateFrame(frame, seconds, "resize");
    else
        webView->SetFrame(frame);
}

std::string QWWebViewController::executeJavaScript(const std::string& script)
{
    return webView->EvaluateJavaScript(script);
}

// The script becomes the body of a function run by a zero timeout, so this returns before it runs:
// the caller gets no result, and variables declared with var stay local. Each call redefines the
// same global function, but a timer already set holds the earlier one, so no script is lost when
// two calls follow closely.
void QWWebViewController::asyncExecuteJavaScript(const std::string& script)
{
    executeJavaScript("function webViewAsyncExecute() {" + script + "}; setTimeout(webViewAsyncExecute, 0);");
}

void QWWebViewController::onVisibilityChanged(bool visible)
{
    asyncExecuteJavaScript(
        std::string("if (typeof Tazel.Platform.WebView.onVisibilityChanged === 'function') "
                    "{Tazel.Platform.WebView.onVisibilityChanged(") +
        (visible ? "true" : "false") + ");}");
}

void QWWebViewController::injectJSToLuaInterface()
{
    executeJavaScript(kMessageBridgeScript);
}

void QWWebViewController::injectJSToNativeInterface()
{
    executeJavaScript(nativeInterfaceScript());
}

// The name comes from the page, so only these two exact strings do anything; others are dropped.
// Unlike messages, it is not percent-decoded.
void QWWebViewController::dispatchCallFromJavaScript(const std::string& functionName)
{
    if (functionName == "Tazel.Platform.WebView.show")
        show();
    else if (functionName == "Tazel.Platform.WebView.hide")
        hide();
}

// Judges the page now shown, not the url being requested. An empty origin is refused first, since
// it would otherwise equal an m_ownerOrigin that is still empty.
bool QWWebViewController::bridgeAllowed() const
{
    const std::string origin = wv::OriginOf(webView->CurrentURL());
    if (origin.empty())
        return false;
    return origin == m_ownerOrigin ||
           std::find(m_allowedOrigins.begin(), m_allowedOrigins.end(), origin) != m_allowedOrigins.end();
}

// Returning false cancels the load. Bridge urls are cancelled whether or not they were acted on,
// since they are calls and not pages; a message with no listener is simply dropped.
bool QWWebViewController::ShouldStartLoad(wv::WebView&, const std::string& url, int navigationType)
{
    const bool message = url.compare(0, kSchemeLength, kMessageScheme) == 0;
    const bool function = url.compare(0, kSchemeLength, kFunctionScheme) == 0;
    if (message || function)
    {
        if (!bridgeAllowed())
        {
            LANG_LOG(kTag, lang::log::WARNING, "Ignoring %.8s request from page %s of another origin",
                     url.c_str(), webView->CurrentURL().c_str());
            return false;
        }
        if (message && webViewObserver)
            webViewObserver->onJavaScriptCall(replacePercentEscapes(url.substr(kSchemeLength)),
                                              webViewObserver->m_webView);
        else if (function)
            dispatchCallFromJavaScript(url.substr(kSchemeLength));
        return false;
    }
    // Only clicked links are put to the listener: 0 blocks the link, 2 opens it outside the app,
    // and other answers let it load here.
    if (navigationType == wv::kNavigationLinkClicked && webViewObserver)
    {
        const int action = webViewObserver->onLinkClicked(url, webViewObserver->m_webView);
        if (action == 0)
            return false;
        if (action == 2)
        {
            ak::Application::Shared().OpenURL(url);
            return false;
        }
    }
    return true;
}

void QWWebViewController::DidFinishLoad(wv::WebView&)
{
    // Repeated after each load because a new document starts without the earlier scripts, and done
    // before the listener is told so that its own scripts can rely on the bridge.
    if (bridgeAllowed())
    {
        injectJSToLuaInterface();
        injectJSToNativeInterface();
    }
    else
        LANG_LOG(kTag, lang::log::WARNING, "Page %s is of another origin: no bridge",
                 webView->CurrentURL().c_str());
    if (webViewObserver)
        webViewObserver->onLoadFinished(true, executeJavaScript("document.title"),
                                        webViewObserver->m_webView);
}

void QWWebViewController::DidFailLoad(wv::WebView&, const std::string& domain, int code)
{
    if (!webViewObserver)
        return;
    // A cancelled load, such as one replaced by a newer request, counts as finished and not as a
    // failure.
    if (domain == wv::kURLErrorDomain && code == wv::kURLErrorCancelled)
        webViewObserver->onLoadFinished(true, executeJavaScript("document.title"),
                                        webViewObserver->m_webView);
    else
        webViewObserver->onLoadFinished(false, std::string(), webViewObserver->m_webView);
}

namespace pf
{

WebViewListener::~WebViewListener() = default;

WebView::WebView(int x, int y, int width, int height, bool transparent)
{
    std::shared_ptr<ak::Screen> screen = ak::Screen::Main();
    // Callers give pixels while views are laid out in points: at scale 2 a width of 640 becomes
    // 320. With no screen or no positive scale, pixels are used as points.
    const float toPoints = 1.0f / static_cast<float>(screen && screen->scale > 0 ? screen->scale : 1.0);
    const ak::Rect frame{{double(float(x) * toPoints), double(float(y) * toPoints)},
                         {double(float(width) * toPoints), double(float(height) * toPoints)}};
    m_controller = std::make_shared<QWWebViewController>(frame, transparent);
    m_controller->loadView();
    ak::Window* window = ak::Application::Shared().KeyWindow();
    ak::ViewController* root = window ? window->RootViewController() : nullptr;
    // Without a root view the controller and its web view still exist, so later calls work, but
    // nothing appears on screen.
    if (root && root->GetView())
        root->GetView()->AddSubview(m_controller->webView);
    else
        LANG_LOG(kTag, lang::log::WARNING, "No root view to add the web view to");
}

// The parent view also holds the web view, so it is taken out of the hierarchy first; releasing
// the controller alone would leave it on screen.
WebView::~WebView()
{
    m_controller->webView->RemoveFromSuperview();
    setListener(nullptr);
    m_controller.reset();
}

void WebView::loadUrl(const std::string& url)
{
    m_controller->loadUrl(url);
}

void WebView::show()
{
    m_controller->show();
}

void WebView::hide()
{
    m_controller->hide();
}

void WebView::setListener(WebViewListener* listener)
{
    // Set before the listener is installed, because the controller passes this pointer back as the
    // argument of its callbacks.
    if (listener)
        listener->m_webView = this;
    m_controller->webViewObserver = listener;
}

// Uses the deferred form, so the script has not yet run when this returns and its result is not
// available.
void WebView::executeJavaScript(const std::string& script)
{
    m_controller->asyncExecuteJavaScript(script);
}

} // namespace pf
