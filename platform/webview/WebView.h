#pragma once
// platform/webview: headless web views over duktape with a small page model. A page is the title, the
// inline scripts (run in order, each one's error stopping only itself), its links and a document with
// documentElement, createElement, setAttribute, appendChild and removeChild; an IFRAME's "src" asks the
// delegate whether to start that load. setTimeout runs on the main run loop, location.href navigates.
// Pages come from HTML text, bundle files (file URLs) or HTTP(S) through platform/net; a new load cancels a
// running one, which fails with -999. The frame, alpha (animated on the platform clock) and superview are
// the view's own records.
#include "platform/appkit/UIKit.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wv
{

// Navigation types of a load request.
enum NavigationType : int
{
    kNavigationLinkClicked = 0,
    kNavigationFormSubmitted = 1,
    kNavigationBackForward = 2,
    kNavigationReload = 3,
    kNavigationFormResubmitted = 4,
    kNavigationOther = 5
};

extern const char* const kURLErrorDomain; // "NSURLErrorDomain"
// What a page reads as navigator.userAgent.
extern const char* const kUserAgent;
constexpr int kURLErrorCancelled = -999;
// A page whose scripts overran their execution budget fails with this code.
constexpr int kURLErrorTimedOut = -1001;
// The default limits of one page's scripts: processor time per run of script, and heap bytes.
constexpr double kDefaultExecBudgetSeconds = 1.0;
constexpr size_t kDefaultHeapCapBytes = size_t(64) << 20;

class WebView;

// Whether a script that overruns its budget can be ended on this machine: the timer signal must reach
// the script engine's own code, which the thread sanitizer's deferred signals never do.
bool ScriptBudgetEnforced();

class WebViewDelegate
{
public:
    virtual ~WebViewDelegate() = default;
    // Every request (main frame or frame): false refuses it.
    virtual bool ShouldStartLoad(WebView& view, const std::string& url, int navigationType) = 0;
    // A main-frame load has started (after the delegate allowed it).
    virtual void DidStartLoad(WebView& view) { (void)view; }
    virtual void DidFinishLoad(WebView& view) = 0;
    virtual void DidFailLoad(WebView& view, const std::string& domain, int code) = 0;
};

// What a page's HTML holds for the page model.
struct ParsedPage
{
    std::string title;
    std::vector<std::string> scripts; // inline scripts, in order
    std::vector<std::string> links;   // href of each <a>, in order
};
// Tolerant of any bytes: unclosed tags end at the end of the text.
ParsedPage ParsePage(const std::string& html);

// "scheme://host[:port]" in lower case; "file://" for file URLs; "scheme:" for URLs without an authority;
// empty without a scheme.
std::string OriginOf(const std::string& url);
// A relative reference against a base URL (absolute references are returned as they are).
std::string ResolveURL(const std::string& base, const std::string& reference);
// Percent-encodes the bytes a request URL may not hold as they are (controls, space, non-ASCII, quotes,
// angle brackets ...); "%" stays, so escapes already present are kept.
std::string EncodeRequestURL(const std::string& url);

class WebView : public ak::View
{
public:
    static std::shared_ptr<WebView> Create(ak::Rect frame);
    ~WebView() override;

    // Not owned; the owner clears it before it goes.
    void SetDelegate(WebViewDelegate* delegate) { m_Delegate = delegate; }
    WebViewDelegate* Delegate() const { return m_Delegate; }

    // The current alpha: an animation in progress is evaluated on the platform clock.
    double Alpha() const;
    void SetAlpha(double alpha);
    void AnimateAlpha(double to, double seconds, const std::string& name);
    // The frame, animated likewise.
    void AnimateFrame(ak::Rect to, double seconds, const std::string& name);
    ak::Rect CurrentFrame() const;
    const std::string& LastAnimationName() const { return m_AnimationName; }
    bool opaque = true;
    bool clearBackground = false;

    // Main-frame loads (asking the delegate with kNavigationOther, as the platform does).
    void LoadRequest(const std::string& url);
    void LoadHTMLString(const std::string& html, const std::string& baseURL);
    void Reload();
    void StopLoading();
    // The pages this view showed, in order: back and forward load their neighbours again
    // (kNavigationBackForward); a new page drops those after the current one.
    bool CanGoBack() const { return m_HistoryIndex > 0; }
    bool CanGoForward() const { return m_HistoryIndex + 1 < m_History.size(); }
    void GoBack();
    void GoForward();
    bool IsLoading() const { return m_LoadToken != 0; }

    // A script run in every new page after the page model and before the page's own scripts (the bridge a
    // native side injects before each load). The text is used where it is, not copied: it must outlive the
    // view (a program constant). Empty: none.
    void SetScriptBeforeLoad(std::string_view script) { m_ScriptBeforeLoad = script; }

    // What each page's scripts may use: a run that overruns the time ends the page (a load then fails with
    // kURLErrorTimedOut); an allocation beyond the heap cap fails in the script.
    void SetScriptLimits(double execBudgetSeconds, size_t heapCapBytes)
    {
        m_ExecBudget = execBudgetSeconds;
        m_HeapCap = heapCapBytes;
    }

    // Test hook: every later main-frame load of the URL ends as scripted, on the next turn: the page
    // (code 0, with its HTML), or a failure with the code (kURLErrorCancelled for a cancelled load).
    // ClearScriptedLoads forgets them all.
    static void ScriptLoad(const std::string& url, int code, const std::string& html = std::string());
    static void ClearScriptedLoads();

    // Test hook: the user taps the page; the handler script (the page's own tap handler, may be empty) then
    // runs. Navigations the handler starts are not link clicks; the tap is the view's last user activation.
    void Tap(const std::string& handlerScript);
    // Seconds on the platform clock since the last tap or link click; infinity without one.
    double SecondsSinceUserActivation() const;

    // Evaluates a script in the page; the result as text ("" for undefined, null or an error). A view that
    // has shown no page yet evaluates in an empty one ("about:blank"), as a fresh platform view does.
    std::string EvaluateJavaScript(const std::string& script);
    const std::string& CurrentURL() const { return m_URL; }
    const std::vector<std::string>& Links() const { return m_Page.links; }

    // Test hooks: the user clicks a link of the page (by its href, resolved against the page's URL).
    void ClickLink(const std::string& href);
    // Requests the page asked for (frame and main frame), in order, with their navigation types.
    struct Request
    {
        std::string url;
        int navigationType;
        bool allowed;
    };
    const std::vector<Request>& Requests() const { return m_Requests; }

    struct Page;

private:
    explicit WebView(ak::Rect frame);
    // Asks the delegate; answers whether the request may load.
    bool Ask(const std::string& url, int navigationType);
    void Navigate(const std::string& url, int navigationType);
    void StartLoad(const std::string& url, size_t historyIndex = SIZE_MAX);
    // A failure reports the code (-1100, file not found, unless scripted).
    void FinishLoad(uint64_t token, bool ok, const std::string& url, const std::string& html, int code = -1100);
    // False when the page's scripts were ended.
    bool ShowPage(const std::string& url, const std::string& html);
    bool RunScript(std::string_view script, std::string* result);
    void CancelRunningLoad();

    friend struct PageBindings;

    WebViewDelegate* m_Delegate = nullptr;
    double m_AlphaFrom = 0.0, m_AlphaTo = 0.0, m_AlphaStart = 0.0, m_AlphaDuration = 0.0;
    ak::Rect m_FrameFrom, m_FrameTo;
    double m_FrameStart = 0.0, m_FrameDuration = 0.0;
    std::string m_AnimationName;
    std::string m_URL;
    ParsedPage m_Page;
    std::unique_ptr<Page> m_Script;
    uint64_t m_LoadToken = 0;
    uint64_t m_NextToken = 1;
    std::shared_ptr<void> m_Connection;
    std::vector<Request> m_Requests;
    std::string_view m_ScriptBeforeLoad;
    std::vector<std::string> m_History;
    size_t m_HistoryIndex = 0;
    // The history entry the running load goes to, or none (npos) for a new page.
    size_t m_LoadingHistoryIndex = SIZE_MAX;
    double m_LastActivation = -1.0;
    double m_ExecBudget = kDefaultExecBudgetSeconds;
    size_t m_HeapCap = kDefaultHeapCapBytes;
};

} // namespace wv
