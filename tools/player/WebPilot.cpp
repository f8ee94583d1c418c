/*
 * Starts a set of downloads, compares what the native download and its script object report with
 * known answers, and turns the outcome into printed lines and an exit code. Start launches the
 * whole table at once; Update then polls it every frame, checks a download when it is ready or
 * fails it after the shared time limit, and cleans up when none is left open. When a bundle is
 * named, Start fetches its CRC instead and UpdateBundleCases takes over the polling, with its
 * progress kept in s_Bundle. A check returns its problem as text, and an empty text means the case
 * passed.
 */
#include "tools/player/WebPilot.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/utilities/Format.h"
#include "engine/player/assetbundles/AssetBundle.h"
#include "engine/player/assetbundles/AssetBundleLoadOperation.h"
#include "engine/player/web/WWWBindings.h"
#include "engine/player/web/iPhoneWWW.h"
#include "engine/scripting/TextAsset.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/WWW.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;

// Goes to 1 on a failure and is not set back; it lies outside the pilot so that it can still be
// read when the scene is gone.
int32_t s_ExitCode = 0;

// The closed port: nothing listens on port 1 of the loopback address.
constexpr const char* kClosedPortUrl = "http://127.0.0.1:1/web/length";
// The number is also spelled out in messages and case names, and the 0.25 in CheckCancel is
// kSlowBytesFirst divided by it, so these change together.
constexpr size_t kBodyBytes = 400;      // the server's pattern body
constexpr size_t kSlowBytesFirst = 100; // what the slow route sends before it stalls
// Counted from Start for all downloads together, not from the moment one of them begins.
constexpr double kCaseSeconds = 15.0;

// One row of the table. The bundle cases borrow the type for its name alone and leave check null,
// so a row may be passed to Report without being runnable.
struct WebCase
{
    const char* name;
    const char* path; // under the server's base URL; a full URL when it starts with "http"
    const char* post; // one-byte body of a POST, or null for a GET
    // The check of the case once its download is done (or, for the slow body, once its first bytes are
    // in); empty when the download is as it should be.
    std::string (*check)(iPhoneWWW& download, TE::WWW* script);
    bool waitsForFirstBytes;
};

// Turns a condition into the convention of the checks. The text is built before the call even if
// the condition holds, so its expressions must be valid in the passing case too.
std::string Expect(bool holds, const std::string& what)
{
    return holds ? std::string() : what;
}

std::string Body(iPhoneWWW& download)
{
    return download.CopyData();
}

std::string CheckGet(iPhoneWWW& download, TE::WWW* script)
{
    rt::Array<uint8_t>* bytes = script->get_bytes();
    // The result and the error text are asked first: after a failed transfer the lengths below
    // would only hide the real cause.
    if (download.GetRequest().GetResult() != kWebResultOK || !download.GetErrorText().empty())
        return "result " + std::to_string(download.GetRequest().GetResult()) + ", error '" +
               download.GetErrorText() + "'";
    if (bytes == nullptr || size_t(bytes->Length()) != kBodyBytes)
        return "the script's bytes are not the 400-byte body";
    // The exact comparison with 1.0f works because 400 of 400 bytes divides without rounding.
    return Expect(download.GetExpectedLength() == kBodyBytes && download.GetDownloadProgress() == 1.0f,
                  "expected length " + std::to_string(download.GetExpectedLength()));
}

// The server sends back the method it saw in a header and the body it received, so a POST that
// lost its byte fails on the second test and not on the first.
std::string CheckPost(iPhoneWWW& download, TE::WWW*)
{
    // Kept in a local because the iterator below points into it; asking the request again for
    // end() could compare iterators of two different maps.
    const HeaderMap headers = download.GetRequest().GetResponseHeaders();
    const auto method = headers.find("X-Echo-Method");
    if (method == headers.end() || method->second != "POST")
        return "the server saw no POST";
    return Expect(Body(download) == "A" && download.GetUploadProgress() == 1.0f,
                  "echoed '" + Body(download) + "'");
}

// An HTTP error status has to reach the script as an error and still leave the page's body
// readable, so both are tested along with the result.
std::string CheckNotFound(iPhoneWWW& download, TE::WWW* script)
{
    const int32_t result = download.GetRequest().GetResult();
    if (result != kWebResultOther)
        return "result " + std::to_string(result) + ", not 2";
    if (script->get_error() == nullptr)
        return "no error for the script";
    return Expect(Body(download) == "no such page", "body '" + Body(download) + "'");
}

// The redirect's answer carries a body of its own. If it were kept, the download would hold that
// text in front of the final page and exceed 400 bytes; the status must be the final page's 200,
// not the 302.
std::string CheckRedirect(iPhoneWWW& download, TE::WWW*)
{
    const std::string body = Body(download);
    if (body.find("redirect body") != std::string::npos)
        return "the 302's body was appended";
    return Expect(body.size() == kBodyBytes && download.GetRequest().GetStatus() == 200,
                  std::to_string(body.size()) + " bytes, status " +
                      std::to_string(download.GetRequest().GetStatus()));
}

// Zero stands for "unknown" in both the expected length and the time left. The body must still
// arrive whole, although no length announced it.
std::string CheckNoLength(iPhoneWWW& download, TE::WWW*)
{
    if (download.GetExpectedLength() != 0)
        return "expected length " + std::to_string(download.GetExpectedLength());
    if (download.GetEstimatedTimeLeft() != 0.0)
        return "time left " + std::to_string(download.GetEstimatedTimeLeft());
    return Expect(Body(download).size() == kBodyBytes, std::to_string(Body(download).size()) + " bytes");
}

// Names are compared without regard to case, so a map that kept two spellings apart would count 2
// entries and fail. The one entry must hold the values in the order they were sent, joined by bare
// commas.
std::string CheckHeaders(iPhoneWWW& download, TE::WWW*)
{
    const HeaderMap headers = download.GetRequest().GetResponseHeaders();
    size_t entries = 0;
    std::string value;
    for (const auto& [name, joined] : headers)
        if (strcasecmp(name.c_str(), "X-Repeat") == 0)
        {
            ++entries;
            value = joined;
        }
    return Expect(entries == 1 && value == "a,b,c",
                  std::to_string(entries) + " entries, value '" + value + "'");
}

// No connection means no response, so this check looks at the result and the script's error and
// leaves headers and body alone.
std::string CheckClosedPort(iPhoneWWW& download, TE::WWW* script)
{
    const int32_t result = download.GetRequest().GetResult();
    if (result != kWebResultCannotConnect)
        return "result " + std::to_string(result) + ", not 8";
    return Expect(script->get_error() != nullptr, "no error for the script");
}

// The slow body stalls after its first 100 of 400 bytes: a quarter downloaded; then cancelled.
std::string CheckCancel(iPhoneWWW& download, TE::WWW* script)
{
    // 100 / 400 = 0.25. One byte more would give 0.2525 and fail, so the case relies on the server
    // stopping at exactly the first 100 bytes.
    const float progress = download.GetDownloadProgress();
    if (std::fabs(progress - 0.25f) > 1e-6f)
        return "download progress " + std::to_string(progress) + " at " +
               std::to_string(download.GetPartialDataSize()) + " bytes";
    // The cancel must take effect inside the call: the native and the script side are both asked
    // straight afterwards, without a frame between.
    download.Cancel();
    if (!download.IsDone() || !script->get_isDone())
        return "not done at once after the cancel";
    const int32_t result = download.GetRequest().GetResult();
    return Expect(result == kWebResultAborted, "result " + std::to_string(result) + ", not 17");
}

// Start creates the downloads in this order and Update uses one index for the table, s_Downloads
// and s_Checked, so rows must not be skipped when they are launched.
const WebCase kCases[] = {
    {"GET", "/web/length", nullptr, &CheckGet, false},
    {"POST with a one-byte body", "/web/echo", "A", &CheckPost, false},
    {"404 keeps its body with result 2", "/web/notfound", nullptr, &CheckNotFound, false},
    {"a 302 body not appended", "/web/found", nullptr, &CheckRedirect, false},
    {"no length: time left 0", "/web/nolength", nullptr, &CheckNoLength, false},
    {"mixed-case repeated headers joined", "/web/headers", nullptr, &CheckHeaders, false},
    {"a closed port gives 8", kClosedPortUrl, nullptr, &CheckClosedPort, false},
    {"100 of 400 bytes: progress 0.25, cancel gives 17", "/web/slow", nullptr, &CheckCancel, true},
};

// The streamed-bundle cases, run instead of the table when the setting TORVO_WEB_BUNDLE names a bundle
// that the server's /web/bundles/ serves with its data's CRC in "<name>.crc" (the web bundle the data
// builder writes with webbundle=<name>).
constexpr const char* kBundleAsset = "assets/web/greeting.txt";
// Compared as a whole, so even a line break at the end of the asset would fail the case.
constexpr const char* kBundleText = "Hello from the web bundle";
constexpr int32_t kFramesAfterDone = 30; // frames the coroutine is watched after the bundle is done

// Progress through the bundle run. While crcDownload is set the CRC is still awaited; after that
// good and bad load side by side until both done flags are set, and framesAfterDone counts the
// watch on the coroutine. The bad download is held by a native reference of its own, the good one
// through its script object.
struct BundleCases
{
    bool active = false;
    std::string url;
    WWW* crcDownload = nullptr;
    uint32_t crc = 0, wrongCrc = 0;
    TE::WWW* good = nullptr; // script-side: the coroutine yields it
    uint32_t goodHandle = 0;
    WWW* bad = nullptr;
    // The first load seen on the good download, kept to notice if another takes its place.
    StreamedBundleLoad* goodLoad = nullptr;
    std::string goodProblem, badProblem;
    bool goodDone = false, badDone = false;
    int32_t resumes = 0;
    bool resumedDone = false;
    int32_t framesAfterDone = 0;
};
BundleCases s_Bundle;

std::string CheckStreamedBundle(WWW& download, StreamedBundleLoad* load)
{
    if (load == nullptr)
        return "no streamed bundle load";
    // Streamed in several chunks, each byte fed once.
    if (load->GetBytesFed() != download.GetDataSize() || download.GetDataSize() <= 4096)
        return "fed " + std::to_string(load->GetBytesFed()) + " of " +
               std::to_string(download.GetDataSize()) + " bytes";
    if (load->IsFailed() || !load->IsCompleted())
        return "the load " +
               std::string(load->IsFailed() ? "failed: " + load->GetErrorMessage() : "is not completed");
    if (!download.GetErrorText().empty())
        return "error '" + download.GetErrorText() + "'";
    AssetBundle* bundle = WWWGetAssetBundle(download);
    if (bundle == nullptr)
        return "no bundle";
    const Object* asset = bundle->LoadAssetOfClass(kBundleAsset, TextAsset::kClassID);
    if (asset == nullptr)
        return std::string("no text asset ") + kBundleAsset;
    // Copied into a string of its own before the unload, after which the asset must not be
    // touched.
    const std::string text = static_cast<const TextAsset*>(asset)->GetScriptText();
    UnloadAssetBundle(bundle, true);
    return Expect(text == kBundleText, "the text asset holds '" + text + "'");
}

std::string CheckWrongCrc(WWW& download)
{
    const StreamedBundleLoad* load = download.GetStreamedBundle();
    if (load == nullptr)
        return "no streamed bundle load";
    if (!load->IsFailed() || load->IsCompleted())
        return "the load did not fail before any pass";
    // The message must name both values, which shows that the loader computed the true CRC from
    // the data. With a true CRC of 1234abcd it begins "Provided 9234abcd, calculated 1234abcd".
    const std::string prefix =
        Format("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '",
               s_Bundle.wrongCrc, s_Bundle.crc);
    const std::string error = download.GetErrorText();
    // rfind at position 0 tests how the error begins. The prefix itself ends in a quote, so the
    // error has to be longer than it before the last character can count as the closing quote; the
    // name between the quotes is not compared.
    return Expect(error.rfind(prefix, 0) == 0 && error.size() > prefix.size() && error.back() == '\'',
                  "error '" + error + "'");
}

struct WebPilot : TE::MonoBehaviour
{
    // The downloads, each held by a strong handle until the table is through.
    static inline std::vector<TE::WWW*> s_Downloads;
    static inline std::vector<uint32_t> s_Handles;
    // Marks cases already reported. The cancelled download keeps meeting its readiness test, so
    // without the mark it would be checked again each frame.
    static inline std::vector<bool> s_Checked;
    static inline int32_t s_Failures = 0;
    // Update can still be called after Quit, when the downloads are already disposed of; this flag
    // stops it first.
    static inline bool s_Finished = false;
    static inline std::chrono::steady_clock::time_point s_Started;

    // The one place that raises s_Failures, so a problem found elsewhere has to pass through here
    // to be counted.
    static void Report(const WebCase& webCase, const std::string& problem)
    {
        if (problem.empty())
            std::printf("WebPilot: %s ok\n", webCase.name);
        else
        {
            ++s_Failures;
            std::printf("WebPilot: %s failed: %s\n", webCase.name, problem.c_str());
        }
    }

    void Start()
    {
        const char* base = std::getenv("TORVO_WEB_URL");
        if (base == nullptr || *base == '\0')
        {
            std::printf("WebPilot: failed: TORVO_WEB_URL names no server\n");
            // A missing setting counts as a failure, so a run that tested nothing does not end
            // with exit code 0.
            s_ExitCode = 1;
            s_Finished = true;
            TE::Application::Quit();
            return;
        }
        s_Started = std::chrono::steady_clock::now();
        // The bundle run returns before the table is launched. Update must then look at
        // s_Bundle.active first, or it would find no open download and report 0 cases.
        if (const char* bundle = std::getenv("TORVO_WEB_BUNDLE"); bundle != nullptr && *bundle != '\0')
        {
            s_Bundle.active = true;
            s_Bundle.url = std::string(base) + "/web/bundles/" + bundle;
            s_Bundle.crcDownload = CreateWWW(s_Bundle.url + ".crc", nullptr, -1, WWWHeaderMap());
            return;
        }
        for (const WebCase& webCase : kCases)
        {
            const std::string path = webCase.path;
            // A path that starts with "http" is used whole, which is how the closed port avoids
            // the server's base; the others are appended to the base as it stands.
            const std::string url = path.rfind("http", 0) == 0 ? path : std::string(base) + path;
            auto* download = rt::New<TE::WWW>();
            if (webCase.post != nullptr)
            {
                auto* body = rt::NewArray<uint8_t>(1);
                body->Data()[0] = uint8_t(webCase.post[0]);
                download->Ctor(rt::StringNew(url.c_str()), body);
            }
            else
                download->Ctor(rt::StringNew(url.c_str()));
            s_Handles.push_back(rt::GCHandleNew(download, false));
            s_Downloads.push_back(download);
        }
        s_Checked.assign(s_Downloads.size(), false);
    }

    // Yields the script object itself, so the engine's own waiting decides when this continues.
    // Counting the resumes exposes both a coroutine that is never continued and one continued
    // twice.
    rt::Iterator WaitForBundle(TE::WWW* download)
    {
        co_yield download;
        ++s_Bundle.resumes;
        s_Bundle.resumedDone = download->get_isDone();
    }

    void Finish(int32_t failures, size_t cases)
    {
        s_Finished = true;
        std::printf("WebPilot: %d of %zu cases failed\n", failures, cases);
        if (failures != 0)
            s_ExitCode = 1;
        TE::Application::Quit();
    }

    // One frame of the streamed-bundle cases.
    void UpdateBundleCases(bool late)
    {
        BundleCases& b = s_Bundle;
        if (b.crcDownload != nullptr)
        {
            if (!b.crcDownload->IsDone() && !late)
                return;
            // Read as hexadecimal. Text without leading hex digits gives 0, as "no such page"
            // does, and 0 is therefore taken as "no CRC".
            b.crc = uint32_t(std::strtoul(b.crcDownload->CopyData().c_str(), nullptr, 16));
            b.crcDownload->Release();
            b.crcDownload = nullptr;
            if (b.crc == 0)
            {
                std::printf("WebPilot: failed: no CRC at %s.crc\n", b.url.c_str());
                Finish(1, 3);
                return;
            }
            // Flipping the top bit gives a value that cannot equal the true one: 1234abcd becomes
            // 9234abcd.
            b.wrongCrc = b.crc ^ 0x80000000u;
            WWW* good = CreateWWW(b.url, nullptr, -1, WWWHeaderMap(), false, Hash128(), b.crc);
            b.good = rt::New<TE::WWW>();
            b.good->m_Ptr = good; // the script object owns the creation's reference
            b.goodHandle = rt::GCHandleNew(b.good, false);
            b.bad = CreateWWW(b.url, nullptr, -1, WWWHeaderMap(), false, Hash128(), b.wrongCrc);
            // From the next frame on the downloads are polled; this call only launches them.
            StartCoroutine(WaitForBundle(b.good).Get());
            return;
        }
        WWW& good = *static_cast<WWW*>(b.good->m_Ptr);
        if (!b.goodDone)
        {
            StreamedBundleLoad* load = good.GetStreamedBundle();
            // A later pass that finds a different load records a problem, and the first problem
            // recorded is the one kept.
            if (b.goodLoad == nullptr)
                b.goodLoad = load;
            else if (load != b.goodLoad && b.goodProblem.empty())
                b.goodProblem = "a second streamed bundle load";
            // Done only once a frame's pass completed the load.
            if (load != nullptr && !load->IsCompleted() && !load->IsFailed() && good.IsDone() &&
                b.goodProblem.empty())
                b.goodProblem = "done before the frame's pass completed its load";
            if (good.IsDone() || late)
            {
                b.goodDone = true;
                if (b.goodProblem.empty())
                    b.goodProblem =
                        good.IsDone() ? CheckStreamedBundle(good, b.goodLoad) : "not done after 15 s";
            }
        }
        if (!b.badDone && (b.bad->IsDone() || late))
        {
            b.badDone = true;
            b.badProblem = b.bad->IsDone() ? CheckWrongCrc(*b.bad) : "not done after 15 s";
        }
        // The count rises only after both downloads are done, because the tests before it end the
        // expression early. The 30 frames give a second, wrong resume time to happen; the time
        // limit cuts them short.
        if (!b.goodDone || !b.badDone || (++b.framesAfterDone < kFramesAfterDone && !late))
            return;
        const WebCase streamed{"a streamed bundle loads after the frame's pass", "", nullptr, nullptr, false};
        const WebCase wrong{"a wrong CRC fails at once", "", nullptr, nullptr, false};
        const WebCase coroutine{"a coroutine yielding the download resumes once", "", nullptr, nullptr,
                                false};
        Report(streamed, b.goodProblem);
        Report(wrong, b.badProblem);
        Report(coroutine, Expect(b.resumes == 1 && b.resumedDone, std::to_string(b.resumes) + " resumes"));
        // The native reference is released here, while the script object is disposed of before its
        // handle is freed, so that it is still held during the call.
        b.bad->Release();
        b.bad = nullptr;
        b.good->Dispose();
        rt::GCHandleFree(b.goodHandle);
        b.good = nullptr;
        Finish(s_Failures, 3);
    }

    void Update()
    {
        if (s_Finished)
            return;
        if (s_Bundle.active)
        {
            UpdateBundleCases(std::chrono::steady_clock::now() - s_Started >
                              std::chrono::duration<double>(kCaseSeconds));
            return;
        }
        const bool late =
            std::chrono::steady_clock::now() - s_Started > std::chrono::duration<double>(kCaseSeconds);
        size_t open = 0;
        for (size_t i = 0; i < s_Downloads.size(); ++i)
        {
            if (s_Checked[i])
                continue;
            // The script object stores a raw pointer to the WWW base, so it is turned back into
            // that type first and only then into the derived one.
            auto* download = static_cast<iPhoneWWW*>(static_cast<WWW*>(s_Downloads[i]->m_Ptr));
            const bool ready = kCases[i].waitsForFirstBytes
                                   ? download->GetPartialDataSize() >= kSlowBytesFirst
                                   : s_Downloads[i]->get_isDone();
            if (ready)
            {
                // Cases are reported in the order they get ready, which need not be the table's
                // order.
                s_Checked[i] = true;
                Report(kCases[i], kCases[i].check(*download, s_Downloads[i]));
            }
            else if (late)
            {
                s_Checked[i] = true;
                Report(kCases[i],
                       "not " + std::string(kCases[i].waitsForFirstBytes ? "at its first bytes" : "done") +
                           " after 15 s (" + std::to_string(download->GetPartialDataSize()) + " bytes)");
            }
            else
                ++open;
        }
        if (open != 0)
            return;
        // Disposed of while the handles still keep the objects alive; the handles go afterwards.
        // The number of cases is read before the lists are cleared.
        for (TE::WWW* download : s_Downloads)
            download->Dispose();
        for (uint32_t handle : s_Handles)
            rt::GCHandleFree(handle);
        const size_t cases = s_Downloads.size();
        s_Downloads.clear();
        s_Handles.clear();
        Finish(s_Failures, cases);
    }
};
} // namespace

void RegisterWebPilot(rt::Image* image)
{
    rt::ClassBuilder<WebPilot, TE::MonoBehaviour>(image, "Demo", "WebPilot", rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(WebPilot, Start)
        .TORVO_RT_METHOD(WebPilot, Update);
}

int32_t WebPilotExitCode()
{
    return s_ExitCode;
}
