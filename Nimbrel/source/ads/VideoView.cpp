/*
 * Loads a video ad, plays it full screen and reports its course to the listener. A plain ad goes
 * from load straight to loadVideo; a VAST ad first passes through processVast and, for wrappers,
 * loadNextVast, and its result returns as a queued event to onVastReady, which then calls
 * loadVideo. The video and the end card become ready independently, and reportLoadResult joins the
 * two into one Ready or NotReady. Tracking, click and link calls need a placement name, which show
 * sets and which is cleared when a show closes or a load result is reported.
 */
#include "Nimbrel/source/ads/VideoView.h"

#include "Nimbrel/source/ads/AdRequester.h"
#include "Nimbrel/source/ads/RichMediaPage.h"
#include "Nimbrel/source/ads/ViewFactory.h"
#include "Nimbrel/source/ads/platform/VideoOverlay.h"
#include "Nimbrel/source/core/ContentCache.h"
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/Request.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/net/HttpTypes.h"
#include "Vortel/modules/util/Json.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace hxn::ads
{

namespace
{

constexpr const char* kVideoViewTag = "Ads/VideoView";

// Atomic because loadNextVast also reads it from the response callback of the previous wrapper, on
// another thread than the setter may use. Zero or less selects kVastFetchTimeoutMs.
std::atomic<int> s_vastFetchTimeoutMs{0};

// MIME type to file extension, filled the first time a VAST ad loads.
std::map<std::string, std::string>& mimeExtensions()
{
    static std::map<std::string, std::string> table;
    return table;
}

// Guards the one table that all video views share, both while it is filled and while it is
// searched.
std::mutex& mimeLock()
{
    static std::mutex lock;
    return lock;
}

void fillMimeTable()
{
    std::lock_guard<std::mutex> lock(mimeLock());
    auto& table = mimeExtensions();
    if (!table.empty())
        return;
    table = {{"video/mp4", "mp4"}, {"video/m4v", "m4v"}, {"video/quicktime", "mov"}, {"video/3gpp", "3gp"}};
}

// The match is exact: "video/quicktime" gives "mov", and a type outside the table gives an empty
// string, which onVastReady treats as a failed ad.
std::string extensionOf(const std::string& mimeType)
{
    std::lock_guard<std::mutex> lock(mimeLock());
    auto found = mimeExtensions().find(mimeType);
    return found != mimeExtensions().end() ? found->second : std::string();
}

// The first entry of a key, empty when there is none.
std::string firstOf(const VastTable& table, const std::string& key)
{
    auto found = table.find(key);
    return found != table.end() ? found->second : std::string();
}

// Rounded half up.
int roundedPercent(float percent)
{
    // 74.5 becomes floor(75.0) = 75, and 74.4 becomes floor(74.9) = 74.
    return clampedWholePart(std::floor(double(percent) + 0.5));
}

} // namespace

VideoView::VideoView(ViewListener* viewListener, ContentCache* cache)
    : View(viewListener), AsyncServiceBase(false), contentCache(cache)
{
    // The wrapper chain ends on another thread, so its result is queued as an event, and the
    // view's fields are written in this handler alone. The handler holds a plain this, which is
    // why the destructor drops the link.
    vastLink = lang::event::EventProcessor::getDefault().listen(
        vastReadyEvent,
        std::function<void(AdDescription, VastTable, std::string, std::string, int)>(
            [this](AdDescription ad, VastTable table, std::string mediaUrl, std::string clickThrough, int progressive)
            { onVastReady(ad, table, mediaUrl, clickThrough, progressive); }));
    // The cache's event concerns any download, also those of other views; onDownloadFinished picks
    // out its own by address.
    if (contentCache)
        cacheLink = lang::event::EventProcessor::getDefault().listen(
            contentCache->downloadFinished, std::function<void(std::string, bool)>(
                                                [this](std::string url, bool success) { onDownloadFinished(url, success); }));
}

VideoView::~VideoView()
{
    // The wrapper chain runs on the service thread: it ends before anything of the view goes.
    stopThread();
    unload();
    cacheLink = nullptr;
    vastLink = nullptr;
    if (player)
        player->setListener(nullptr);
}

bool VideoView::isSupported(const AdDescription& ad)
{
    return ViewFactory::isVideoSupported(ad);
}

void VideoView::registerWithFactory()
{
    // The view must be owned by a shared_ptr: shared_from_this() in the callbacks throws
    // std::bad_weak_ptr otherwise.
    ViewFactory::registerBuilder(ViewKind::Video,
                                 [](const ViewArguments& arguments) -> std::shared_ptr<View>
                                 { return std::make_shared<VideoView>(arguments.listener, arguments.cache); });
}

void VideoView::setVastFetchTimeoutForTests(int milliseconds)
{
    s_vastFetchTimeoutMs = milliseconds;
}

void VideoView::load(const AdDescription& description)
{
    if (!player)
    {
        player = new VideoPlayer();
        player->setListener(this);
    }
    // Without a supported player or a content entry, load returns with no report and leaves the ad
    // held before untouched.
    if (!player->isSupported())
        return;
    auto content = description.find("content");
    if (content == description.end())
        return;
    isVast = valueOf(description, "contentType") == "vast";
    if (isVast)
        fillMimeTable();
    linkEmbeddable = valueOf(description, "linkEmbeddable") == "true";
    displayCount = 0;
    maxDisplays = 0;
    if (description.count("adDisplayTimes") != 0)
        maxDisplays = readStrictInt(description, "adDisplayTimes");
    if (isVast)
    {
        // Even a document without wrappers, or one that fails to parse, answers through the queued
        // event, so the caller of load gets a single path for the outcome.
        processVast(description, content->second);
        return;
    }
    videoUrl = content->second;
    link = valueOf(description, "link");
    // A missing key means cacheable; a present one must be exactly "true". For VAST the media
    // file's delivery decides instead, in onVastReady.
    cacheable = description.count("cacheable") == 0 || valueOf(description, "cacheable") == "true";
    // A new ad's links replace those of the ad the view held before.
    trackingTable.clear();
    auto links = description.find("trackingLinks");
    if (links != description.end())
    {
        try
        {
            // Expects an object of arrays: {"start": ["a", "b"]} becomes two entries under
            // "start", kept in that order.
            const util::JSON parsed = util::JSON::parse(links->second);
            for (const auto& [event, urls] : parsed.getObject())
                for (const util::JSON& url : urls.getArray())
                    trackingTable.emplace(event, url.getString());
        }
        catch (const std::exception& e)
        {
            // Broken tracking links do not stop the ad. Entries added before the error stay in the
            // table.
            LANG_LOG(kVideoViewTag, lang::log::ERROR, "Error parsing tracking links: %s", e.what());
        }
    }
    loadVideo(description, std::string());
}

// Used for the delivered document and for each fetched one. It throws on oversized text, so
// callers need a try block that ends in postVastFailure, and load must have created the player
// first.
VastTable VideoView::parseDocument(const std::string& text) const
{
    if (text.size() > kMaxVastDocumentBytes)
        throw Exception("VAST document above 1 MiB");
    return player->parseVast(text);
}

void VideoView::processVast(const AdDescription& description, const std::string& text)
{
    try
    {
        const VastTable table = parseDocument(text);
        auto uri = table.find("VASTAdTagURI");
        // An address under this key marks a wrapper, whose table is carried along as the first
        // level; a document without it is already the inline one.
        if (uri != table.end())
            loadNextVast(description, uri->second, table);
        else
            completeVastParsing(description, table);
    }
    catch (const std::exception& e)
    {
        postVastFailure(description, e.what());
    }
}

void VideoView::postVastFailure(const AdDescription& description, const std::string& reason)
{
    LANG_LOG(kVideoViewTag, lang::log::ERROR, "Failed to get video URI: %s", reason.c_str());
    // The empty media address is the failure signal: onVastReady then reports NotReady. The empty
    // table means that no tracking address is called for it.
    lang::event::EventProcessor::getDefault().enqueue(0, 0.0f, vastReadyEvent, description, VastTable(),
                                                      std::string(), std::string(), -1);
}

// Fetches one wrapper's target and calls itself until a document names no further address. The
// table collected so far already holds the address being fetched, which the loop check relies on.
void VideoView::loadNextVast(const AdDescription& description, const std::string& uri, const VastTable& collected)
{
    Request request(uri);
    const std::string agent = AdRequester::getUserAgentHeader();
    if (!agent.empty())
        request.addHeader(agent);
    const int timeout = s_vastFetchTimeoutMs.load();
    request.setTimeout(timeout > 0 ? timeout : kVastFetchTimeoutMs);
    // The callbacks copy the description and the table, since the caller's objects may be gone
    // when the answer comes. They hold a plain this, which the destructor covers by stopping the
    // thread first.
    httpGet(
        request,
        [this, description, collected](const net::HttpResponse&& response)
        {
            // An exception from the status check, the parser or the loop check ends the chain here
            // as a posted failure, so that the view still gets an outcome.
            try
            {
                if (response.statusCode < 200 || response.statusCode > 299)
                    throw Exception("HTTP status " + std::to_string(response.statusCode));
                const VastTable next = parseDocument(response.body);
                auto nextUri = next.find("VASTAdTagURI");
                size_t wrappers = 0;
                if (nextUri != next.end())
                {
                    // Counts the addresses followed so far and compares each with the new one.
                    // With one address per document, the fifth fetch sees five collected
                    // addresses: an inline document is accepted, while yet another wrapper gives 5
                    // >= 5 and throws.
                    auto [from, to] = collected.equal_range("VASTAdTagURI");
                    for (auto it = from; it != to; ++it, ++wrappers)
                        if (it->second == nextUri->second)
                            throw Exception("Duplicate URIs found - possible loop detected");
                    if (wrappers >= size_t(kMaxVastWrappers))
                        throw Exception("More than " + std::to_string(kMaxVastWrappers) + " wrappers");
                }
                // Outer levels first: the multimap keeps equal keys in insertion order.
                VastTable merged = collected;
                // Inserting with end() as the hint puts an entry behind those of the same key, so
                // an outer wrapper's tracking addresses are called before the inner ones.
                for (const auto& entry : next)
                    merged.insert(merged.end(), entry);
                if (nextUri == next.end())
                    completeVastParsing(description, merged);
                else
                    loadNextVast(description, nextUri->second, merged);
            }
            catch (const std::exception& e)
            {
                postVastFailure(description, e.what());
            }
        },
        [this, description](const net::HttpError&& error) { postVastFailure(description, error.message); });
}

void VideoView::completeVastParsing(const AdDescription& description, const VastTable& table)
{
    try
    {
        auto media = table.find("MediaFile");
        if (media == table.end())
            throw Exception("No MediaFile provided");
        auto delivery = table.find("delivery");
        // The delivery travels with the result: only the posted handler changes the view.
        const int progressive = delivery == table.end() ? -1 : delivery->second == "progressive" ? 1 : 0;
        lang::event::EventProcessor::getDefault().enqueue(0, 0.0f, vastReadyEvent, description, table,
                                                          media->second, firstOf(table, "ClickThrough"),
                                                          progressive);
    }
    catch (const std::exception& e)
    {
        postVastFailure(description, e.what());
    }
}

void VideoView::onVastReady(const AdDescription& description, const VastTable& table, const std::string& mediaUrl,
                            const std::string& clickThrough, int progressive)
{
    // Keeps the view alive through the reports below, during which the listener may drop its last
    // reference.
    const std::shared_ptr<View> keep = shared_from_this();
    trackingTable = table;
    videoUrl = mediaUrl;
    link = clickThrough;
    // A value of -1 leaves cacheable as it was.
    if (progressive >= 0)
        cacheable = progressive == 1;
    const std::string type = firstOf(table, "type");
    const std::string extension = type.empty() ? std::string() : extensionOf(type);
    // A media address alone is not enough: a missing type or one outside the MIME table also makes
    // the ad NotReady.
    if (!videoUrl.empty() && !extension.empty())
    {
        loadVideo(description, extension);
        return;
    }
    // Comes after the new table is stored and before the name is cleared, because
    // onVideoTrackEvent needs both.
    onVideoTrackEvent(player.get(), "Error");
    placement.clear();
    listener->onViewStateChanged(this, Ads::NotReady, placement);
}

// Common last step of plain and VAST ads. videoUrl, link and cacheable must be set before the
// call.
void VideoView::loadVideo(const AdDescription& description, const std::string& extension)
{
    std::string properties = valueOf(description, "uiProperties");
    const bool rewardable = valueOf(description, "rewardable") == "true";
    const int32_t completion =
        description.count("videoCompletePercentage") != 0 ? readStrictInt(description, "videoCompletePercentage") : -1;
    // The properties are rewritten only when one of these settings departs from the default. An ad
    // with no properties, link, reward or percentage gets linkDisabled true, rewardable false and
    // videoCompletePercentage -1.
    if (rewardable || completion >= 0 || link.empty())
    {
        try
        {
            // No properties at all are an empty object.
            util::JSON object = util::JSON::parse(properties.empty() ? std::string("{}") : properties);
            object.checkType(util::JSON::Type::Object);
            object["linkDisabled"] = link.empty();
            object["rewardable"] = rewardable;
            object["videoCompletePercentage"] = completion;
            properties = object.toString();
        }
        catch (const std::exception& e)
        {
            // properties is assigned in the last step of the try block, so after an error the
            // player gets the original text.
            LANG_LOG(kVideoViewTag, lang::log::ERROR, "Error parsing uiProperties: %s", e.what());
        }
    }
    player->setMode(2, properties);
    landingPage = valueOf(description, "landingPage");
    // Without a landing page there is nothing to wait for; otherwise onEndCardReady sets the flag.
    endCardReady = landingPage.empty();
    if (!landingPage.empty())
    {
        const std::string standard = valueOf(description, "richMediaStandard");
        if (standard == "mraid")
            landingPage = wrapHtml(landingPage, false);
        player->loadEndCard(landingPage, standard);
    }
    // Must precede the request and the report, since onDownloadFinished and reportLoadResult do
    // nothing while loading is false.
    loading = true;
    if (cacheable)
    {
        if (contentCache)
            contentCache->request(videoUrl, extension);
        else
            reportLoadResult(true);
        return;
    }
    // A streamed video needs no download, so only the end card can still hold back Ready.
    videoReady = true;
    reportLoadResult(false);
}

// Ignores other addresses and downloads that end when no load is pending. A failure is reported at
// once, a success only when the end card is ready too.
void VideoView::onDownloadFinished(const std::string& url, bool success)
{
    if (!loading || url != videoUrl)
        return;
    const std::shared_ptr<View> keep = shared_from_this();
    if (!success)
        onVideoTrackEvent(player.get(), "Error");
    videoReady = success;
    reportLoadResult(!success);
}

// Called when either part settles. If the download ends first, endCardReady is still false and
// nothing is reported; the end card's callback then sends Ready. The first failure sends NotReady
// and clears loading, so the other part's later result is ignored.
void VideoView::reportLoadResult(bool failed)
{
    if (!loading)
        return;
    if (failed)
    {
        loading = false;
        placement.clear();
        listener->onViewStateChanged(this, Ads::NotReady, placement);
        return;
    }
    if (!videoReady || !endCardReady)
        return;
    // Cleared before the report, so that a listener starting a new load from it does not have its
    // flag overwritten afterwards.
    loading = false;
    placement.clear();
    listener->onViewStateChanged(this, Ads::Ready, placement);
}

bool VideoView::show(const std::string& placementName)
{
    placement = placementName;
    if (!player || !videoReady || !endCardReady || visible || (maxDisplays != 0 && displayCount >= maxDisplays))
        return false;
    // A cached ad plays from its file, a streamed one from its address.
    const std::string file = cacheable ? (contentCache ? contentCache->getPath(videoUrl) : std::string()) : videoUrl;
    if (file.empty())
    {
        // The cache has no file for the video any more: it is requested again, this show is
        // refused, and the listener hears Ready or NotReady when the download ends.
        videoReady = false;
        loading = true;
        if (contentCache)
            contentCache->request(videoUrl, std::string());
        return false;
    }
    // Set before the player is used, because onVideoEnded reports Closed only for a visible view.
    visible = true;
    if (!player->load(file))
    {
        // The player refused the file: nothing will play or end, so the show ends here.
        visible = false;
        videoReady = false;
        const std::shared_ptr<View> keep = shared_from_this();
        // Closed still carries the placement; NotReady follows with an empty one.
        listener->onViewStateChanged(this, Ads::Closed, placement);
        placement.clear();
        listener->onViewStateChanged(this, Ads::NotReady, placement);
        return false;
    }
    player->present();
    listener->onViewStateChanged(this, Ads::Visible, placement);
    ++displayCount;
    return true;
}

bool VideoView::hide(const std::string& placementName)
{
    placement = placementName;
    // inLinkClick is true only while onCustomControlClicked has the listener open the link, so at
    // other times hide refuses and the video runs on.
    if (!player || !visible || !inLinkClick)
        return false;
    // Cleared before dismiss(), so that an end reported by the player during it does not send a
    // second Closed.
    visible = false;
    player->dismiss();
    listener->onViewStateChanged(this, Ads::Closed, placement);
    placement.clear();
    return true;
}

void VideoView::unload()
{
    // Releases the file only while videoReady is set, and clears that flag next, so a repeated
    // unload, such as the destructor's after onVideoEnded, does not release it twice.
    if (videoReady && cacheable && !videoUrl.empty() && contentCache)
        contentCache->release(videoUrl);
    videoReady = false;
    loading = false;
    trackingTable.clear();
}

void VideoView::onVideoEnded(VideoPlayer*, bool, float percent)
{
    const std::shared_ptr<View> keep = shared_from_this();
    // Sent before the view closes, while the placement is still set.
    if (!placement.empty())
        listener->onViewVideoCompleted(this, roundedPercent(percent), std::string(), placement);
    // After one show of an unlimited ad this compares 1 with 0, and the ad stays loaded. With a
    // limit of 1 it is unloaded after its first show.
    if (displayCount == maxDisplays)
        unload();
    // A view that hide already closed is not visible here and gets no second Closed.
    if (visible)
    {
        visible = false;
        listener->onViewStateChanged(this, Ads::Closed, placement);
        placement.clear();
    }
}

void VideoView::onVideoTrackEvent(VideoPlayer*, const std::string& event)
{
    if (trackingTable.empty())
        return;
    // Each address stored for the event gives one call: three entries under "start" make three
    // onViewTrackUrl calls. Without a placement none is made.
    auto [from, to] = trackingTable.equal_range(event);
    for (auto it = from; it != to; ++it)
        if (!placement.empty())
            listener->onViewTrackUrl(this, it->second, placement);
}

void VideoView::onCustomControlClicked(VideoPlayer* source, const std::string& control, float percent)
{
    if (control != "link")
        return;
    const std::shared_ptr<View> keep = shared_from_this();
    onVideoTrackEvent(source, "ClickTracking");
    if (!placement.empty())
        listener->onViewLinkTracked(this, roundedPercent(percent), std::string(), placement);
    // Opens the window in which the listener may call hide from onViewOpenUrl. It is closed again
    // right after the call, so a later hide is refused.
    inLinkClick = true;
    if (!placement.empty())
        listener->onViewOpenUrl(this, link, linkEmbeddable, placement);
    inLinkClick = false;
}

void VideoView::onEndCardReady(VideoPlayer*, bool ready)
{
    const std::shared_ptr<View> keep = shared_from_this();
    // Stored before the call below, which reads it. A failed end card fails the whole load, even
    // if the video has arrived.
    endCardReady = ready;
    reportLoadResult(!ready);
}

void VideoView::onEndCardClick(VideoPlayer*, const std::string& url)
{
    // The address comes from the end card itself and not from the ad's link.
    if (!placement.empty())
        listener->onViewOpenUrl(this, url, linkEmbeddable, placement);
}

void VideoView::onEndCardTrackEvent(VideoPlayer*, const std::string& type, const std::string& eventId)
{
    if (placement.empty())
        return;
    // Other event types are dropped.
    if (type == "impression")
        listener->onViewImpression(this, eventId, placement);
    else if (type == "click")
        listener->onViewClicked(this, eventId, placement);
}

} // namespace hxn::ads
