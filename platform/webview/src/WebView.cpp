/*
 * Loads pages, keeps their history and runs their scripts in one Duktape heap per page, reporting
 * to a delegate. Navigate asks the delegate, then StartLoad picks a source whose result comes back
 * through the main run loop to FinishLoad, which moves the history and has ShowPage build the
 * page. Each load carries a token, so the late result of a replaced load is dropped. Scripts pass
 * through RunScript to Page::Run, and the frame requests they leave are put to the delegate after
 * the run. Delegate calls can release the view or change its page, hence the strong references and
 * repeated checks of m_Script.
 */
#include "platform/webview/WebView.h"
#include "platform/appkit/Foundation.h"
#include "platform/net/UrlConnection.h"
#include "platform/webview/src/ScriptBudget.h"

#include <duktape.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <sstream>

namespace wv
{

namespace
{

// Frame requests one run of script may leave for the delegate; more are dropped.
constexpr size_t kMaxQueuedFrames = 100000;

// The page model the bridge and the pages' scripts see, built in every new page before its own scripts.
const char* const kPageModel = R"JS(
var window = this;
(function () {
  function Element(tag) {
    this.tagName = String(tag).toUpperCase();
    this.attributes = {};
    this.childNodes = [];
    this.parentNode = null;
  }
  Element.prototype.setAttribute = function (name, value) {
    name = String(name).toLowerCase();
    value = String(value);
    this.attributes[name] = value;
    if (name === 'src' && this.tagName === 'IFRAME') __wv_request(value, 5, false);
  };
  Element.prototype.getAttribute = function (name) {
    var v = this.attributes[String(name).toLowerCase()];
    return v === undefined ? null : v;
  };
  Element.prototype.appendChild = function (child) {
    if (child.parentNode) child.parentNode.removeChild(child);
    this.childNodes.push(child);
    child.parentNode = this;
    return child;
  };
  Element.prototype.removeChild = function (child) {
    var i = this.childNodes.indexOf(child);
    if (i < 0) throw new Error('NotFoundError');
    this.childNodes.splice(i, 1);
    child.parentNode = null;
    return child;
  };
  var html = new Element('HTML');
  var body = new Element('BODY');
  html.appendChild(body);
  window.document = {
    title: '',
    documentElement: html,
    body: body,
    createElement: function (tag) { return new Element(tag); }
  };
  var timers = {};
  var nextTimer = 1;
  window.setTimeout = function (fn, ms) {
    var id = nextTimer++;
    timers[id] = fn;
    __wv_setTimeout(id, Number(ms) || 0);
    return id;
  };
  window.clearTimeout = function (id) { delete timers[id]; };
  window.__wv_fire = function (id) {
    var fn = timers[id];
    delete timers[id];
    if (typeof fn === 'function') fn();
    else if (typeof fn === 'string') (0, eval)(fn);
  };
  window.navigator = { userAgent: __wv_userAgent };
  window.location = {};
  Object.defineProperty(window.location, 'href', {
    get: function () { return __wv_url(); },
    set: function (v) { __wv_request(String(v), 5, true); }
  });
})();
)JS";

} // namespace

// One page's script heap in an arena of its own; the view it belongs to is kept in the heap's global
// stash. A page whose run overran its budget is ended: its heap is given up whole and it runs nothing more.
struct WebView::Page
{
    Page(WebView* view, uint64_t generation, size_t heapCap);
    // The engine hands its blocks back to the arena here, while that member is still alive. After
    // an ended run ctx is null and the arena has already released the blocks.
    ~Page()
    {
        if (ctx)
            duk_destroy_heap(ctx);
    }
    // The engine keeps the address of arena for its allocator calls, so a page must stay where it
    // was built.
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // Runs a script within the budget; false when it throws or is ended. The result as text into result
    // (when given), "" for undefined and null.
    bool Run(std::string_view script, double budgetSeconds, std::string* result);
    // Also true when the heap could not be created, since ctx is then null from the start.
    bool Ended() const { return ctx == nullptr; }

    detail::ScriptArena arena;
    duk_context* ctx = nullptr;
    // Tells this page's timers from those of a page shown earlier in the same view.
    uint64_t generation;
    // Frame requests of the script under way, asked of the delegate once it has returned.
    std::vector<std::pair<std::string, int>> frames;
};

struct PageBindings
{
    // Leaves the value stack as it found it. The raw pointer is enough because the view owns the
    // page, and so the heap that is calling.
    static WebView* ViewOf(duk_context* ctx)
    {
        duk_push_global_stash(ctx);
        duk_get_prop_string(ctx, -1, "view");
        auto* view = static_cast<WebView*>(duk_get_pointer(ctx, -1));
        duk_pop_2(ctx);
        return view;
    }

    // __wv_request(url, navigationType, mainFrame)
    static duk_ret_t Request(duk_context* ctx)
    {
        // Ending a run jumps out without running destructors, so the guard must cover the strings
        // and shared pointers made below.
        detail::InNative native;
        WebView* view = ViewOf(ctx);
        const std::string url = ResolveURL(view->m_URL, duk_safe_to_string(ctx, 0));
        const int type = duk_to_int(ctx, 1);
        const bool mainFrame = duk_to_boolean(ctx, 2) != 0;
        const std::string request = EncodeRequestURL(url);
        if (mainFrame)
        {
            // Scripted navigation happens after the current script, as the platform does.
            std::weak_ptr<ak::View> weak = view->shared_from_this();
            // Holds the view weakly: a navigation still waiting does not keep it alive, and does
            // nothing once it is gone.
            ak::RunLoop::Main().PerformAfter(0,
                                             [weak, request, type]
                                             {
                                                 if (auto v = std::static_pointer_cast<WebView>(weak.lock()))
                                                     v->Navigate(request, type);
                                             });
        }
        else if (view->m_Script && view->m_Script->frames.size() < kMaxQueuedFrames)
            view->m_Script->frames.emplace_back(request, type);
        return 0;
    }

    // __wv_setTimeout(id, ms)
    static duk_ret_t SetTimeout(duk_context* ctx)
    {
        detail::InNative native;
        WebView* view = ViewOf(ctx);
        const int id = duk_to_int(ctx, 0);
        // The negated test catches NaN as well as negative delays, so both become 0; a delay of
        // 250 is passed on as 0.25 seconds.
        double ms = duk_to_number(ctx, 1);
        if (!(ms > 0))
            ms = 0;
        std::weak_ptr<ak::View> weak = view->shared_from_this();
        const uint64_t generation = view->m_Script ? view->m_Script->generation : 0;
        ak::RunLoop::Main().PerformAfter(ms / 1000.0,
                                         [weak, generation, id]
                                         {
                                             auto v = std::static_pointer_cast<WebView>(weak.lock());
                                             // A timer of a page that has been replaced is dropped.
                                             if (!v || !v->m_Script || v->m_Script->generation != generation)
                                                 return;
                                             // Each callback is a run with a budget of its own.
                                             // clearTimeout only removes the callback from the
                                             // page's table; the native timer still arrives here,
                                             // and __wv_fire then finds nothing to call.
                                             v->EvaluateJavaScript("__wv_fire(" + std::to_string(id) + ")");
                                         });
        return 0;
    }

    static duk_ret_t Url(duk_context* ctx)
    {
        detail::InNative native;
        duk_push_string(ctx, ViewOf(ctx)->m_URL.c_str());
        return 1;
    }
};

WebView::Page::Page(WebView* view, uint64_t gen, size_t heapCap) : arena(heapCap), generation(gen)
{
    ctx = duk_create_heap(&detail::ScriptArena::Alloc, &detail::ScriptArena::Realloc, &detail::ScriptArena::Free,
                          &arena, &detail::ScriptArena::Fatal);
    // The null ctx makes Ended() true, which ShowPage reports as a failed page.
    if (!ctx)
        return;
    // The global stash is out of reach of scripts, so a page cannot replace the view pointer the
    // bindings rely on.
    duk_push_global_stash(ctx);
    duk_push_pointer(ctx, view);
    duk_put_prop_string(ctx, -2, "view");
    duk_pop(ctx);
    // The 3 fixes the argument count: the engine fills missing arguments with undefined and drops
    // extra ones, so indexes 0 to 2 are present in Request.
    duk_push_c_function(ctx, &PageBindings::Request, 3);
    duk_put_global_string(ctx, "__wv_request");
    duk_push_c_function(ctx, &PageBindings::SetTimeout, 2);
    duk_put_global_string(ctx, "__wv_setTimeout");
    duk_push_c_function(ctx, &PageBindings::Url, 0);
    duk_put_global_string(ctx, "__wv_url");
    duk_push_string(ctx, kUserAgent);
    duk_put_global_string(ctx, "__wv_userAgent");
    // Evaluated last because the model reads __wv_userAgent while it is being built. One value,
    // result or error, is left on the stack and popped.
    duk_peval_lstring(ctx, kPageModel, std::strlen(kPageModel));
    duk_pop(ctx);
}

// The outermost call on a thread sets the jump point, registers the run, arms the timer and then
// evaluates. An overrun or a fatal engine error comes back through sigsetjmp; an ordinary script
// error only makes the evaluation return nonzero and leaves the page usable.
bool WebView::Page::Run(std::string_view script, double budgetSeconds, std::string* result)
{
    if (!ctx)
        return false;
    detail::ScriptRun*& current = detail::CurrentRun();
    if (current != nullptr)
    {
        // Inside a run (a native function evaluating): the outer run's budget covers it.
        const bool ok = duk_peval_lstring(ctx, script.data(), script.size()) == 0;
        if (result && ok && !duk_is_undefined(ctx, -1) && !duk_is_null(ctx, -1))
            *result = duk_safe_to_string(ctx, -1);
        duk_pop(ctx);
        return ok;
    }
    detail::ScriptRun run;
    current = &run;
    // Saving the signal mask matters because the handler leaves by a jump while its own signal is
    // blocked. Restoring the mask unblocks it, so later runs can be ended too.
    if (sigsetjmp(run.jump, 1) != 0)
    {
        // Ended inside the engine: nothing of the heap is touched again. The run is cleared before the
        // timer so that a late signal finds none to end.
        detail::CurrentRun() = nullptr;
        detail::DisarmBudget();
        // Cleared so that nothing, the destructor included, hands the abandoned heap back to the
        // engine; from here on Run returns false at once.
        ctx = nullptr;
        arena.FreeAll();
        frames.clear();
        return false;
    }
    // Armed only now that the jump point and the current run are set, since the signal may come at
    // any moment after this.
    detail::ArmBudget(budgetSeconds);
    const bool ok = duk_peval_lstring(ctx, script.data(), script.size()) == 0;
    current = nullptr;
    detail::DisarmBudget();
    if (result && ok && !duk_is_undefined(ctx, -1) && !duk_is_null(ctx, -1))
        *result = duk_safe_to_string(ctx, -1);
    // The evaluation leaves one value whether it succeeded or threw, so a single pop keeps the
    // stack level in both cases.
    duk_pop(ctx);
    return ok;
}

// Views must be owned by a shared_ptr, because loads, timers and script runs call
// shared_from_this.
std::shared_ptr<WebView> WebView::Create(ak::Rect frame)
{
    return std::shared_ptr<WebView>(new WebView(frame));
}

WebView::WebView(ak::Rect frame) : ak::View(frame), m_FrameFrom(frame), m_FrameTo(frame) {}

WebView::~WebView()
{
    // Stops quietly: CancelRunningLoad would call the delegate with a view that is being
    // destroyed.
    StopLoading();
    m_Delegate = nullptr;
}

// Computed from the clock on every call, so nothing has to step the animation. Going from 1 to 0
// over 2 seconds, 0.5 seconds in gives t = 0.25 and an alpha of 0.75. The first test also avoids
// dividing by a zero duration.
double WebView::Alpha() const
{
    if (m_AlphaDuration <= 0)
        return m_AlphaTo;
    const double t = (ak::CurrentMediaTime() - m_AlphaStart) / m_AlphaDuration;
    if (t >= 1)
        return m_AlphaTo;
    return m_AlphaFrom + (m_AlphaTo - m_AlphaFrom) * (t < 0 ? 0 : t);
}

void WebView::SetAlpha(double alpha)
{
    // Setting both ends and clearing the duration drops any fade under way.
    m_AlphaFrom = m_AlphaTo = alpha;
    m_AlphaDuration = 0;
}

void WebView::AnimateAlpha(double to, double seconds, const std::string& name)
{
    // From the current (presented) state.
    m_AlphaFrom = Alpha();
    // Overwritten only after Alpha() has read the old values; the other order would make the new
    // fade start from its own target.
    m_AlphaTo = to;
    m_AlphaStart = ak::CurrentMediaTime();
    m_AlphaDuration = seconds;
    // Fades and frame animations share this one name, so the one started last sets it.
    m_AnimationName = name;
}

// Gives the frame as it appears at this moment. Frame() already holds the end state during an
// animation, so it is the answer when none is running or the time is up.
ak::Rect WebView::CurrentFrame() const
{
    if (m_FrameDuration <= 0)
        return Frame();
    double t = (ak::CurrentMediaTime() - m_FrameStart) / m_FrameDuration;
    if (t >= 1)
        return Frame();
    t = t < 0 ? 0 : t;
    // Position and size are mixed by the same fraction: an x going from 0 to 100 is 25 when t is
    // 0.25.
    auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return ak::Rect{
        {mix(m_FrameFrom.origin.x, m_FrameTo.origin.x), mix(m_FrameFrom.origin.y, m_FrameTo.origin.y)},
        {mix(m_FrameFrom.size.width, m_FrameTo.size.width),
         mix(m_FrameFrom.size.height, m_FrameTo.size.height)}};
}

void WebView::AnimateFrame(ak::Rect to, double seconds, const std::string& name)
{
    m_FrameFrom = CurrentFrame();
    m_FrameTo = to;
    m_FrameStart = ak::CurrentMediaTime();
    m_FrameDuration = seconds;
    m_AnimationName = name;
    // The view takes its final frame at once; only CurrentFrame reports the steps between.
    SetFrame(to);
}

// Without a delegate every request is allowed. Refused requests are recorded too, and only after
// the answer, so one that the delegate starts while answering comes earlier in m_Requests.
bool WebView::Ask(const std::string& url, int navigationType)
{
    // The delegate may let the view go while it answers.
    const std::shared_ptr<ak::View> keep = weak_from_this().lock();
    const bool allowed = !m_Delegate || m_Delegate->ShouldStartLoad(*this, url, navigationType);
    m_Requests.push_back(Request{url, navigationType, allowed});
    return allowed;
}

void WebView::Navigate(const std::string& url, int navigationType)
{
    // The reference held inside Ask ends when Ask returns, so StartLoad needs this one to run on a
    // live view.
    const std::shared_ptr<ak::View> keep = weak_from_this().lock();
    if (!Ask(url, navigationType))
        return;
    StartLoad(url);
}

void WebView::LoadRequest(const std::string& url)
{
    Navigate(EncodeRequestURL(url), kNavigationOther);
}

void WebView::GoBack()
{
    if (!CanGoBack())
        return;
    // The current index is not moved here but in FinishLoad, so a refused or failed load leaves
    // the history where it was. CanGoBack has to hold first, or the subtraction could wrap around.
    const size_t target = m_HistoryIndex - 1;
    if (Ask(m_History[target], kNavigationBackForward))
        StartLoad(m_History[target], target);
}

void WebView::GoForward()
{
    if (!CanGoForward())
        return;
    const size_t target = m_HistoryIndex + 1;
    if (Ask(m_History[target], kNavigationBackForward))
        StartLoad(m_History[target], target);
}

void WebView::Reload()
{
    // A reload is an ordinary navigation to the same URL, and FinishLoad adds no history entry
    // when the URL equals the current one.
    if (!m_URL.empty())
        Navigate(m_URL, kNavigationReload);
}

void WebView::ClickLink(const std::string& href)
{
    // Stamped before navigating, so a delegate asked about this link already sees the activation
    // as fresh.
    m_LastActivation = ak::CurrentMediaTime();
    Navigate(EncodeRequestURL(ResolveURL(m_URL, href)), kNavigationLinkClicked);
}

void WebView::Tap(const std::string& handlerScript)
{
    // Counts as a user activation even when there is no handler to run.
    m_LastActivation = ak::CurrentMediaTime();
    if (!handlerScript.empty())
        EvaluateJavaScript(handlerScript);
}

double WebView::SecondsSinceUserActivation() const
{
    // A negative stamp means no activation yet; infinity then compares as longer ago than any
    // limit.
    if (m_LastActivation < 0)
        return std::numeric_limits<double>::infinity();
    return ak::CurrentMediaTime() - m_LastActivation;
}

void WebView::CancelRunningLoad()
{
    if (m_LoadToken == 0)
        return;
    // Cleared before anything else, so a late result no longer matches in FinishLoad and a
    // delegate that stops or starts a load from DidFailLoad does not cancel this one twice.
    m_LoadToken = 0;
    if (m_Connection)
    {
        static_cast<net::UrlConnection*>(m_Connection.get())->cancel();
        m_Connection.reset();
    }
    if (m_Delegate)
        m_Delegate->DidFailLoad(*this, kURLErrorDomain, kURLErrorCancelled);
}

// Does the same as CancelRunningLoad but tells the delegate nothing.
void WebView::StopLoading()
{
    if (m_LoadToken == 0)
        return;
    m_LoadToken = 0;
    if (m_Connection)
    {
        static_cast<net::UrlConnection*>(m_Connection.get())->cancel();
        m_Connection.reset();
    }
}

namespace
{

// Collects one HTTP(S) page and hands it to the main run loop.
class PageLoader : public net::UrlConnectionDelegate
{
public:
    using Done = std::function<void(bool ok, std::string body)>;
    explicit PageLoader(Done done) : m_Done(std::move(done)) {}
    bool willRedirect(const net::UrlResponse&, const std::string&) override { return true; }
    void didReceiveResponse(const net::UrlResponse& response) override { m_Status = response.status; }
    void didReceiveData(const char* bytes, size_t size) override
    {
        // A page is text for the page model; an oversized one is cut rather than held whole.
        if (m_Body.size() < (16u << 20))
            m_Body.append(bytes, size);
    }
    void didSendBodyData(int64_t, int64_t) override {}
    bool didReceiveChallenge(const net::AuthChallenge&, std::string&, std::string&) override { return false; }
    void didFail(int, const std::string&) override { Deliver(false); }
    // The HTTP status decides success: 200 delivers the body as a page, while 404 is delivered as
    // a failure.
    void didFinish() override { Deliver(m_Status == 0 || m_Status < 400); }

private:
    void Deliver(bool ok)
    {
        Done done = std::move(m_Done);
        std::string body = std::move(m_Body);
        // The callback and body are copied into the task, so it does not depend on the loader
        // still existing when the main thread gets to it.
        if (done)
            ak::DispatchMainAsync([done, ok, body] { done(ok, body); });
    }
    Done m_Done;
    std::string m_Body;
    int m_Status = 0;
};

} // namespace

namespace
{

// A prepared answer for one URL: code 0 makes the load succeed with html, any other value is the
// error code given to the delegate.
struct ScriptedResult
{
    int code;
    std::string html;
};

// Guards the map below, which all views share; hold it for every access.
std::mutex& ScriptedLoadsLock()
{
    static std::mutex lock;
    return lock;
}

std::map<std::string, ScriptedResult>& ScriptedLoads()
{
    static std::map<std::string, ScriptedResult> loads;
    return loads;
}

} // namespace

void WebView::ScriptLoad(const std::string& url, int code, const std::string& html)
{
    std::lock_guard<std::mutex> lock(ScriptedLoadsLock());
    // Replaces an earlier entry for the same URL. The key must equal the text StartLoad receives,
    // which LoadRequest has already encoded. Entries stay until ClearScriptedLoads, so repeated
    // loads get the same answer.
    ScriptedLoads()[url] = ScriptedResult{code, html};
}

void WebView::ClearScriptedLoads()
{
    std::lock_guard<std::mutex> lock(ScriptedLoadsLock());
    ScriptedLoads().clear();
}

// Tries the sources in order: a scripted answer, HTTP(S), a file, the blank page, and failure for
// anything else. historyIndex names the entry being revisited; a value outside the history means a
// new page.
void WebView::StartLoad(const std::string& url, size_t historyIndex)
{
    CancelRunningLoad();
    const uint64_t token = m_NextToken++;
    // Set before the delegate is told, so a StopLoading from DidStartLoad finds this load and can
    // stop it.
    m_LoadToken = token;
    m_LoadingHistoryIndex = historyIndex;
    if (m_Delegate)
        m_Delegate->DidStartLoad(*this);
    std::weak_ptr<ak::View> weak = shared_from_this();
    auto finish = [weak, token, url](bool ok, std::string body)
    {
        // Passes no error code, so a failure from here is reported with the default code that
        // FinishLoad declares.
        if (auto v = std::static_pointer_cast<WebView>(weak.lock()))
            v->FinishLoad(token, ok, url, body);
    };
    {
        std::lock_guard<std::mutex> lock(ScriptedLoadsLock());
        auto scripted = ScriptedLoads().find(url);
        if (scripted != ScriptedLoads().end())
        {
            // Copied because the entry may be replaced or cleared before the run loop reaches the
            // task, which runs without the lock.
            const ScriptedResult result = scripted->second;
            ak::RunLoop::Main().PerformAfter(0,
                                             [weak, token, url, result]
                                             {
                                                 if (auto v = std::static_pointer_cast<WebView>(weak.lock()))
                                                     v->FinishLoad(token, result.code == 0, url, result.html,
                                                                   result.code);
                                             });
            return;
        }
    }
    if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0)
    {
        net::UrlRequest request;
        request.url = url;
        auto connection = std::make_shared<net::UrlConnection>(request, std::make_shared<PageLoader>(finish));
        m_Connection = connection;
        connection->start();
        return;
    }
    if (url.rfind("file://", 0) == 0)
    {
        // The query and the fragment address into the page, not the file system.
        const size_t end = url.find_first_of("?#", 7);
        std::string path = url.substr(7, end == std::string::npos ? std::string::npos : end - 7);
        std::string decoded;
        for (size_t i = 0; i < path.size(); ++i)
        {
            // Only a percent sign followed by two hex digits is decoded, which also keeps stoi
            // from throwing; any other is copied as it is. The cast matters because isxdigit is
            // undefined for negative char values.
            if (path[i] == '%' && i + 2 < path.size() &&
                std::isxdigit(static_cast<unsigned char>(path[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(path[i + 2])))
            {
                decoded += static_cast<char>(std::stoi(path.substr(i + 1, 2), nullptr, 16));
                i += 2;
            }
            else
                decoded += path[i];
        }
        std::ifstream in(decoded, std::ios::binary);
        const bool ok = static_cast<bool>(in);
        std::string body = ok ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
        // The file is read at once but reported from the run loop, so the caller of StartLoad has
        // returned before FinishLoad calls the delegate, as with the other sources.
        ak::RunLoop::Main().PerformAfter(0, [finish, ok, body] { finish(ok, body); });
        return;
    }
    if (url == "about:blank")
    {
        ak::RunLoop::Main().PerformAfter(0, [finish] { finish(true, std::string()); });
        return;
    }
    ak::RunLoop::Main().PerformAfter(0, [finish] { finish(false, std::string()); });
}

void WebView::LoadHTMLString(const std::string& html, const std::string& baseURL)
{
    CancelRunningLoad();
    const uint64_t token = m_NextToken++;
    m_LoadToken = token;
    // Larger than any history index, so FinishLoad treats the text as a new page. The delegate is
    // not asked for permission on this path.
    m_LoadingHistoryIndex = SIZE_MAX;
    if (m_Delegate)
        m_Delegate->DidStartLoad(*this);
    std::weak_ptr<ak::View> weak = shared_from_this();
    const std::string url = baseURL.empty() ? std::string("about:blank") : EncodeRequestURL(baseURL);
    ak::RunLoop::Main().PerformAfter(0,
                                     [weak, token, url, html]
                                     {
                                         if (auto v = std::static_pointer_cast<WebView>(weak.lock()))
                                             v->FinishLoad(token, true, url, html);
                                     });
}

void WebView::FinishLoad(uint64_t token, bool ok, const std::string& url, const std::string& html, int code)
{
    // Another load has started, or this one was stopped; its result must not touch the page or the
    // history.
    if (token != m_LoadToken)
        return;
    // Cleared before any delegate call, so a load started from one of them does not report this
    // finished load as cancelled.
    m_LoadToken = 0;
    m_Connection.reset();
    // A failed load leaves the shown page, its scripts and the history as they were.
    if (!ok)
    {
        if (m_Delegate)
            m_Delegate->DidFailLoad(*this, kURLErrorDomain, code);
        return;
    }
    // The history: back and forward move in it, a reload of the current page leaves it, a new page
    // replaces what was after the current one.
    if (m_LoadingHistoryIndex < m_History.size())
        m_HistoryIndex = m_LoadingHistoryIndex;
    else if (m_History.empty() || m_History[m_HistoryIndex] != url)
    {
        // Drops the forward entries. With A, B, C and B current, loading D cuts the list to A, B
        // and then makes it A, B, D with index 2.
        if (!m_History.empty())
            m_History.resize(m_HistoryIndex + 1);
        m_History.push_back(url);
        m_HistoryIndex = m_History.size() - 1;
    }
    if (!ShowPage(url, html))
    {
        // The page's scripts overran their budget or its heap could not be made.
        if (m_Delegate)
            m_Delegate->DidFailLoad(*this, kURLErrorDomain, kURLErrorTimedOut);
        return;
    }
    if (m_Delegate)
        m_Delegate->DidFinishLoad(*this);
}

bool WebView::RunScript(std::string_view script, std::string* result)
{
    if (!m_Script)
        return false;
    // The delegate may let the view go while it answers a frame request.
    const std::shared_ptr<ak::View> keep = shared_from_this();
    // Kept only to recognise the page: a delegate's answer may replace it, so it must be compared
    // with m_Script before it is used again.
    Page* page = m_Script.get();
    const bool ok = page->Run(script, m_ExecBudget, result);
    // Frame requests are asked once the script has returned, in order; those the answers' scripts make
    // follow.
    while (m_Script.get() == page && !page->frames.empty())
    {
        // The batch is moved out first because an answer may run scripts that append to the page's
        // list, which would invalidate a loop over it.
        std::vector<std::pair<std::string, int>> frames;
        frames.swap(page->frames);
        for (const auto& [url, type] : frames)
            if (m_Script.get() == page)
                Ask(url, type);
    }
    return ok;
}

bool WebView::ShowPage(const std::string& url, const std::string& html)
{
    // Set before any script runs, as the bindings resolve relative URLs against it.
    m_URL = url;
    m_Page = ParsePage(html);
    // The old heap is released before the new one is made, so the two never take up memory
    // together.
    m_Script.reset();
    // The generation comes from the same counter as the load tokens, so timers left by the
    // previous page no longer match.
    m_Script.reset(new Page(this, m_NextToken++, m_HeapCap));
    if (m_Script->Ended())
        return false;
    Page* page = m_Script.get();
    duk_context* ctx = page->ctx;
    duk_get_global_string(ctx, "document");
    // Passed as a value rather than built into script text, so quotes or line breaks in a title
    // need no escaping.
    duk_push_lstring(ctx, m_Page.title.data(), m_Page.title.size());
    duk_put_prop_string(ctx, -2, "title");
    duk_pop(ctx);
    if (!m_ScriptBeforeLoad.empty())
        RunScript(m_ScriptBeforeLoad, nullptr);
    // The page's scripts in order; one that throws stops only itself, one that overruns ends the page.
    for (const std::string& script : m_Page.scripts)
    {
        if (m_Script.get() != page || page->Ended())
            break;
        RunScript(script, nullptr);
    }
    // Fails only when this page is still the current one and its run was ended; a page replaced
    // meanwhile is not reported as a failure.
    return m_Script.get() != page || !page->Ended();
}

// With no page yet, a blank one is made directly, without delegate calls or a history entry. An
// empty result can mean undefined, null, an empty string, a thrown error or an ended page, and the
// caller cannot tell which.
std::string WebView::EvaluateJavaScript(const std::string& script)
{
    if (!m_Script)
        ShowPage("about:blank", std::string());
    std::string result;
    RunScript(script, &result);
    return result;
}

} // namespace wv
