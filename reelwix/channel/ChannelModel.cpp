/*
 * Keeps a channel's saved state in one JSON document and turns single video entries into VideoInfo
 * records. At the document's root, group ids sit beside two members of the model's own, so the
 * writers check the id before they create anything. Readers walk down with findPath and fall back
 * to an empty or default value; most writers go through ensureObject, which builds missing levels.
 * toString gives the text that the constructor takes back on a later start. parseVideoInfo works
 * apart from the document and raises on certain wrong types. The advertisement countdown lives in
 * memory and is not in that text.
 */
#include "reelwix/channel/ChannelModel.h"

#include "Vortel/modules/lang/Log.h"
#include "reelwix/channel/ChannelConstants.h"
#include "reelwix/channel/ChannelUtils.h"

#include <cmath>
#include <ctime>
#include <exception>
#include <limits>

namespace reelwix
{

using util::JSON;
using Type = util::JSON::Type;

namespace
{

// Root members that share their key space with the group ids. A group stored under either name
// would collide with the cross-group list or the last watch time, which is why isUsableGroupId
// refuses both.
constexpr const char* kAllWatched = "allWatchedVideos";
constexpr const char* kLastWatched = "lastWatchedVideo";

// The member at the end of a path of Objects, or null.
const JSON* findPath(const JSON* value, std::initializer_list<std::string_view> keys)
{
    // value may be null from the start, so the result of group() can be passed straight in. A
    // missing key makes value null and the next turn returns it; a missing last key leaves the
    // loop as null.
    for (std::string_view key : keys)
    {
        if (value == nullptr || value->type() != Type::Object)
            return nullptr;
        value = value->tryGet(key);
    }
    return value;
}

// A member of the wrong type is treated like a missing one, so getters built on this give their
// default instead of raising on odd saved data.
const JSON* findPath(const JSON* value, std::initializer_list<std::string_view> keys, Type type)
{
    const JSON* found = findPath(value, keys);
    return found != nullptr && found->type() == type ? found : nullptr;
}

// The member as an Object: a missing member or one of another type becomes an empty Object.
JSON& ensureObject(JSON& parent, std::string_view key)
{
    // A parent of another type is replaced whole and what it held is lost. This is how the Null
    // document of an empty model becomes an Object at its first write.
    if (parent.type() != Type::Object)
        parent = JSON(Type::Object);
    JSON& member = parent[key];
    if (member.type() != Type::Object)
        member = JSON(Type::Object);
    return member;
}

// The integer milliseconds of a Number; a value that is not finite reads as 0, others are clamped.
int32_t lengthOf(const JSON& value)
{
    value.checkType(Type::Number);
    const double number = value.getDouble();
    if (!std::isfinite(number))
        return 0;
    // The limits are tested before the cast, because converting a double outside the range of
    // int32_t is undefined. 12.9 gives 12 and 3000000000 gives 2147483647.
    if (number >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (number <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(number);
}

const std::string& stringOf(const JSON& value)
{
    value.checkType(Type::String);
    return value.getString();
}

double numberOf(const JSON& value)
{
    value.checkType(Type::Number);
    return value.getDouble();
}

// Whole seconds toward zero; a value that is not finite or lies outside 32 bits gives 0 or the nearest end,
// so that damaged cue times never reach an undefined conversion.
int64_t wholeSeconds(float seconds)
{
    if (!std::isfinite(seconds))
        return 0;
    // The literal rounds to 2147483648.0f, since a float cannot hold 2147483647. With >= in the
    // test, a float that gets past it is below that value and fits.
    if (seconds >= 2147483647.0f)
        return std::numeric_limits<int32_t>::max();
    if (seconds <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return int64_t(seconds);
}

// "video/sports" gives "sports"; a text without a slash comes back whole, and one that ends in a
// slash gives an empty string.
std::string lastPathPiece(const std::string& text)
{
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// The "url" of an "images" or "actions" entry, counted only when it directly follows "id" in key order.
bool urlAfterId(const JSON& entry, std::string& id, std::string& url)
{
    entry.checkType(Type::Object);
    const auto& members = entry.getObject().storage();
    // Walked by index because the neighbour of "id" matters, which a lookup by key cannot tell.
    // Members in the order "id", "url" succeed; "id", "width", "url" or "url", "id" give false. id
    // may already be filled when false comes back.
    for (size_t i = 0; i < members.size(); ++i)
        if (members[i].first == "id")
        {
            id = stringOf(members[i].second);
            if (i + 1 < members.size() && members[i + 1].first == "url")
            {
                url = stringOf(members[i + 1].second);
                return true;
            }
            return false;
        }
    return false;
}

void readFactors(const JSON& sizes, float& width, float& height)
{
    sizes.checkType(Type::Object);
    // A side that is missing keeps the caller's value. readCuePoints later derives a height factor
    // that is still 0 from the width factor.
    if (const JSON* w = sizes.tryGet("width"))
        width = float(numberOf(*w));
    if (const JSON* h = sizes.tryGet("height"))
        height = float(numberOf(*h));
}

// Two String members of an Object (each optional); a member of another type raises.
void readTwoStrings(const JSON& object, std::string_view firstKey, std::string& first, std::string_view secondKey,
                    std::string& second)
{
    object.checkType(Type::Object);
    if (const JSON* value = object.tryGet(firstKey))
        first = stringOf(*value);
    if (const JSON* value = object.tryGet(secondKey))
        second = stringOf(*value);
}

// Goes through the members in their stored order and passes over names it does not know. A known
// member of the wrong type raises through stringOf, numberOf or checkType, which ends the whole
// parseVideoInfo call.
void readMetadata(const JSON& metadata, PromoViewParams& params)
{
    metadata.checkType(Type::Object);
    for (const auto& [key, value] : metadata.getObject())
    {
        if (key == "name")
            params.name = stringOf(value);
        else if (key == "type")
            params.type = stringOf(value);
        else if (key == "position")
            readTwoStrings(value, "x", params.positionX, "y", params.positionY);
        else if (key == "scaleFactor")
        {
            value.checkType(Type::Object);
            if (const JSON* normal = value.tryGet("normal"))
                readFactors(*normal, params.widthFactor, params.heightFactor);
            if (const JSON* pressed = value.tryGet("pressed"))
                readFactors(*pressed, params.pressedWidthFactor, params.pressedHeightFactor);
        }
        else if (key == "images" || key == "actions")
        {
            value.checkType(Type::Array);
            const bool images = key == "images";
            for (const JSON& entry : value.getArray())
            {
                std::string id, url;
                if (!urlAfterId(entry, id, url))
                    continue;
                // The same loop serves both lists, but an id is matched only against the names of
                // its own list. Other ids are ignored, and a later entry with the same id replaces
                // the earlier one.
                if (images)
                {
                    if (id == "low-res")
                        params.lowResUrl = url;
                    else if (id == "medium-res")
                        params.mediumResUrl = url;
                    else if (id == "high-res")
                        params.highResUrl = url;
                }
                else if (id == "appstore")
                    params.appStoreUrl = url;
                else if (id == "google-play")
                    params.googlePlayUrl = url;
                else if (id == "redirect")
                    params.redirectUrl = url;
            }
        }
        else if (key == "animation")
            readTwoStrings(value, "type", params.animationType, "direction", params.animationDirection);
        else if (key == "durationMillis")
        {
            // -1 is kept as a mark, where scaling would turn it into -0.001. The promo view starts
            // no timer for a duration that is not above 0. 5000 becomes 5 seconds.
            const double millis = numberOf(value);
            params.durationSeconds = millis == -1.0 ? -1.0f : float(millis * 0.001);
        }
        else if (key == "timerShowPermanentElementMillis")
            params.timerShowPermanentElement = float(numberOf(value) * 0.001);
    }
}

// video.length must be set before this runs, since the test for the end of the video uses it. An
// error raised here leaves video half filled, and parseVideoInfo then does not return it.
void readCuePoints(const JSON& cuePoints, VideoInfo& video, const bool& promotionsEnabled, int referenceWidth,
                   int referenceHeight)
{
    for (const JSON& entry : cuePoints.getArray())
    {
        entry.checkType(Type::Object);
        pf::VideoPlayerListener::CuePoint point;
        bool hasTime = false;
        bool dropped = false;
        PromoViewParams params;
        for (const auto& [key, value] : entry.getObject())
        {
            if (key == "metadata")
            {
                params.referenceWidth = referenceWidth;
                params.referenceHeight = referenceHeight;
                readMetadata(value, params);
            }
            else if (key == "milliseconds")
            {
                point.time = float(numberOf(value) * 0.001);
                hasTime = true;
            }
            else if (key == "name")
                point.name = stringOf(value);
            else if (key == "type")
            {
                point.type = stringOf(value);
                // The check happens when "type" comes up in key order: metadata read before it
                // goes away with params, and members after it are not looked at. Cue points
                // already in video.cuePoints stay.
                if (point.type == kCuePointPromotion && !promotionsEnabled)
                {
                    // A switched-off promotion takes every promotion record read so far with it.
                    video.cuePointMetadata.clear();
                    dropped = true;
                    break;
                }
            }
        }
        if (dropped)
            continue;
        // A cue point without "milliseconds" is left out of the list, yet its metadata record is
        // still stored below.
        if (hasTime)
        {
            video.cuePoints.push_back(point);
            // Whole seconds left once the promotion is over. With a length of 60000, a duration of
            // 10 s and a cue at 49.6 s this is 60 - 10 - 49 = 1, so the promotion counts as
            // running to the end and gets -1, which means no hiding timer. Cutting each part to
            // whole seconds can leave that 1. The 64-bit type keeps the subtraction from
            // overflowing at the 32-bit ends.
            const int64_t rest = int64_t(video.length / 1000) - wholeSeconds(params.durationSeconds) - wholeSeconds(point.time);
            if (rest == 0 || rest == 1)
                params.durationSeconds = -1;
        }
        // A height factor of 0 means half the width factor, so 0.4 gives 0.2. This has to wait
        // until the whole entry is read, as the metadata may come in any place.
        if (params.heightFactor == 0)
            params.heightFactor = params.widthFactor * 0.5f;
        if (params.pressedHeightFactor == 0)
            params.pressedHeightFactor = params.pressedWidthFactor * 0.5f;
        // Keyed by the name in the metadata: a later record of the same name replaces the earlier
        // one.
        video.cuePointMetadata[params.name] = params;
    }
}

// The field keeps its earlier value when the entry has no such String, so defaults set beforehand
// survive.
void readString(const JSON& entry, std::string_view key, std::string& field)
{
    if (const JSON* value = entry.tryGetString(key))
        field = value->getString();
}

void readBool(const JSON& entry, std::string_view key, bool& field)
{
    if (const JSON* value = entry.tryGet<Type::Bool>(key))
        field = value->getBool();
}

void logError(const char* function, const std::string& message)
{
    lang::log::print(kLogTag, __FILE__, function, __LINE__, lang::log::ERROR, "%s", message.c_str());
}

} // namespace

VideoInfo parseVideoInfo(const std::string& groupId, const JSON& entry, const bool& promotionsEnabled,
                         int referenceWidth, int referenceHeight)
{
    VideoInfo video;
    // Set before the members are read, so that an entry without "shareable" counts as shareable.
    video.shareable = true;
    video.groupId = groupId;
    if (entry.type() != Type::Object)
        entry.checkType(Type::Object);
    if (const JSON* length = entry.tryGet("length"))
        video.length = lengthOf(*length);
    readBool(entry, "shareable", video.shareable);
    readString(entry, "ageRating", video.ageRating);
    readString(entry, "contentUrl", video.contentUrl);
    readString(entry, "id", video.id);
    // The last element of "categories" wins: "news", "sports" gives "sports". Once "categories" is
    // present, even if empty or of another type, "category" is not consulted.
    if (const JSON* categories = entry.tryGet("categories"))
    {
        if (categories->type() == Type::Array && !categories->getArray().empty())
            video.category = stringOf(categories->getArray().back());
    }
    else if (const JSON* category = entry.tryGetString("category"))
        video.category = lastPathPiece(category->getString());
    readString(entry, "title", video.title);
    readString(entry, "marketingName", video.marketingName);
    readBool(entry, "noAds", video.noAds);
    readString(entry, "thumbnailUrl", video.thumbnailUrl);
    readString(entry, "sharingDescription", video.sharingDescription);
    readString(entry, "playbackProgressUrl", video.playbackProgressUrl);
    readString(entry, "playbackStartUrl", video.playbackStartUrl);
    // An address in the entry takes precedence. The built one needs video.id, so "id" must have
    // been read by this point.
    if (const JSON* sharing = entry.tryGetString("sharingUrl"))
        video.sharingUrl = sharing->getString();
    else
        video.sharingUrl = buildSharingUrl(groupId, video.id);
    if (const JSON* cuePoints = entry.tryGetArray("cuePoints"))
        readCuePoints(*cuePoints, video, promotionsEnabled, referenceWidth, referenceHeight);
    return video;
}

bool ChannelModel::isUsableGroupId(const std::string& groupId)
{
    return !groupId.empty() && groupId != kAllWatched && groupId != kLastWatched;
}

ChannelModel::ChannelModel(const std::string& savedText)
{
    bool parsed = true;
    try
    {
        m_document = JSON::parse(savedText);
    }
    catch (const std::exception&)
    {
        parsed = false;
    }
    // The model only ever writes an Object (or "null" while empty); any other saved value counts as an
    // empty document, and a damaged one is said once.
    if (!parsed || m_document.type() != Type::Object)
    {
        // An empty text and a saved null start empty without a warning.
        if (!savedText.empty() && (!parsed || m_document.type() != Type::Null))
            lang::log::print(kLogTag, __FILE__, "ChannelModel", __LINE__, lang::log::WARNING,
                             "ChannelModel: the saved data is damaged; starting empty.");
        // Null rather than an empty Object: findPath finds nothing in it, and the first write
        // turns it into an Object.
        m_document = JSON();
    }
}

ChannelModel::~ChannelModel() = default;

std::string ChannelModel::toString() const
{
    return m_document.toString(false);
}

// Gives null for a refused id, so getters that start here cannot take one of the root's own
// members for a group. The result points into the document and must not be kept across a change to
// it.
const JSON* ChannelModel::group(const std::string& groupId) const
{
    if (!isUsableGroupId(groupId))
        return nullptr;
    return findPath(&m_document, {groupId}, Type::Object);
}

// Creates both levels as needed: for group "g" and member "newVideos" an empty document becomes
// {"g":{"newVideos":{}}}. The id is not checked here, so callers must do that first.
JSON& ChannelModel::ensureGroupMember(const std::string& groupId, const char* member)
{
    return ensureObject(ensureObject(m_document, groupId), member);
}

bool ChannelModel::setGroupContent(const std::string& groupId, const std::string& contentText,
                                   const std::string& timestamp)
{
    try
    {
        if (!isUsableGroupId(groupId))
            throw std::invalid_argument("refused group id \"" + groupId + "\"");
        // The id, the text and its "content" are checked before m_document is touched, so a
        // refused text leaves the group's earlier content in place.
        JSON content = JSON::parse(contentText);
        if (content.tryGetArray("content") == nullptr)
            throw std::invalid_argument("the content document has no \"content\" array");
        // The stamp is kept inside the content document, so it is replaced together with the
        // content it belongs to.
        content["lastGroupContentUpdatedTimestamp"] = timestamp;
        if (m_document.type() != Type::Object)
            m_document = JSON(Type::Object);
        // In an existing group just contentVideos is replaced; its newVideos and watchedVideos
        // carry over to the new content.
        JSON& entry = m_document[groupId];
        if (entry.type() == Type::Null)
            entry = JSON(Type::Object);
        entry["contentVideos"] = std::move(content);
        return true;
    }
    catch (const std::exception& e)
    {
        logError("setGroupContent", std::string("ChannelModel::setGroupContent failed: ") + e.what());
        return false;
    }
}

JSON ChannelModel::getGroupContent(const std::string& groupId) const
{
    const JSON* content = findPath(group(groupId), {"contentVideos"});
    return content ? *content : JSON();
}

// Returned by value, so the list outlasts a later setGroupContent. A missing group and an empty
// list look the same to the caller.
std::vector<JSON> ChannelModel::getVideos(const std::string& groupId) const
{
    const JSON* list = findPath(group(groupId), {"contentVideos", "content"}, Type::Array);
    return list ? list->getArray() : std::vector<JSON>{};
}

std::vector<JSON> ChannelModel::getCategories(const std::string& groupId) const
{
    const JSON* list = findPath(group(groupId), {"contentVideos", "categories"}, Type::Array);
    return list ? list->getArray() : std::vector<JSON>{};
}

JSON ChannelModel::findVideo(const std::string& groupId, const std::string& videoId) const
{
    if (videoId.empty())
        return JSON();
    const JSON* list = findPath(group(groupId), {"contentVideos", "content"}, Type::Array);
    if (list != nullptr)
        for (const JSON& entry : list->getArray())
        {
            // An entry counts when both "id" and "contentUrl" are Strings. One with the right id
            // but no contentUrl is passed over and the search goes on; the first full match in
            // list order is returned.
            const JSON* id = findPath(&entry, {"id"}, Type::String);
            if (id != nullptr && findPath(&entry, {"contentUrl"}, Type::String) != nullptr &&
                id->getString() == videoId)
                return entry;
        }
    return JSON();
}

JSON ChannelModel::findCategory(const std::string& groupId, const std::string& categoryId) const
{
    if (categoryId.empty())
        return JSON();
    const JSON* list = findPath(group(groupId), {"contentVideos", "categories"}, Type::Array);
    if (list != nullptr)
        for (const JSON& entry : list->getArray())
        {
            const JSON* id = findPath(&entry, {"id"}, Type::String);
            if (id != nullptr && id->getString() == categoryId)
                return entry;
        }
    return JSON();
}

std::string ChannelModel::getLastContentUpdateTimestamp(const std::string& groupId) const
{
    const JSON* stamp = findPath(group(groupId), {"contentVideos", "lastGroupContentUpdatedTimestamp"}, Type::String);
    return stamp ? stamp->getString() : std::string(kDefaultTimestamp);
}

void ChannelModel::setNewVideosCount(const std::string& groupId, int32_t count, bool stamp)
{
    if (!isUsableGroupId(groupId))
        return;
    JSON& entry = ensureGroupMember(groupId, "newVideos");
    // Without stamp the earlier lastNewVideoUpdatedTimestamp stays, so the count can change while
    // the recorded time does not.
    entry["num"] = JSON(count);
    if (stamp)
        entry["lastNewVideoUpdatedTimestamp"] = formatTimestamp(int64_t(std::time(nullptr)));
}

int32_t ChannelModel::getNewVideosCount(const std::string& groupId) const
{
    const JSON* num = findPath(group(groupId), {"newVideos", "num"}, Type::Number);
    return num ? int32_t(num->getInt()) : 0;
}

// Tells a stored count of 0 from no record at all, which getNewVideosCount cannot.
// setLastOpenedTimestamp creates the same member, so this is also true for a group that was merely
// opened.
bool ChannelModel::hasNewVideosEntry(const std::string& groupId) const
{
    const JSON* entry = group(groupId);
    return entry != nullptr && entry->hasKey("newVideos");
}

void ChannelModel::setLastOpenedTimestamp(const std::string& groupId, const std::string& timestamp)
{
    if (!isUsableGroupId(groupId))
        return;
    ensureGroupMember(groupId, "newVideos")["lastOpenedTimestamp"] = timestamp;
}

std::string ChannelModel::getLastOpenedTimestamp(const std::string& groupId) const
{
    // Looks up any group id, an empty one too (which only a saved text can hold).
    const JSON* stamp = findPath(&m_document, {groupId, "newVideos", "lastOpenedTimestamp"}, Type::String);
    return stamp ? stamp->getString() : std::string(kDefaultTimestamp);
}

void ChannelModel::markVideoWatched(const std::string& groupId, const std::string& videoId, bool& firstToday)
{
    markVideoWatched(groupId, videoId, firstToday, int64_t(std::time(nullptr)));
}

void ChannelModel::markVideoWatched(const std::string& groupId, const std::string& videoId, bool& firstToday,
                                    int64_t now)
{
    // firstToday is left as it was on this path, so the caller must give it a value beforehand.
    if (!isUsableGroupId(groupId) || videoId.empty())
        return;
    JSON& watched = ensureGroupMember(groupId, "watchedVideos");
    const std::string stamp = formatTimestamp(now);
    JSON entry(Type::Object);
    entry["ts"] = stamp;
    // The group's own record is stored before groupId is added, as its place already names the
    // group. The cross-group record needs groupId, which getWatchedVideoList reads back. Watching
    // a video again overwrites both records with the new time.
    watched[videoId] = entry;
    entry["groupId"] = groupId;
    ensureObject(m_document, kAllWatched)[videoId] = std::move(entry);

    JSON& last = m_document[kLastWatched];
    if (last.type() == Type::Object)
    {
        // The old time has to be compared before it is overwritten at the end. A mark at 09:00
        // gives true if the last one was yesterday, and a second mark at 10:00 gives false. A
        // record without a String "ts" counts as the first of the day.
        const JSON* ts = last.tryGetString("ts");
        firstToday = !(ts != nullptr && isSameDay(parseLong(ts->getString()), now));
    }
    else
    {
        firstToday = true;
        last = JSON(Type::Object);
    }
    last["ts"] = stamp;
}

// Looks in the group's own list alone, without the fallback to the cross-group list that
// getWatchedVideos has.
bool ChannelModel::isVideoWatched(const std::string& groupId, const VideoInfo& video) const
{
    return !video.id.empty() && findPath(group(groupId), {"watchedVideos", video.id}, Type::Object) != nullptr;
}

std::vector<ChannelModel::WatchedVideo> ChannelModel::getWatchedVideos(const std::string& groupId) const
{
    const JSON* watched = findPath(group(groupId), {"watchedVideos"}, Type::Object);
    // A group without a list of its own gets the cross-group list, whose entries also carry
    // groupId. An empty list of its own does not trigger this.
    if (watched == nullptr)
        watched = findPath(&m_document, {kAllWatched}, Type::Object);
    std::vector<WatchedVideo> out;
    if (watched != nullptr)
        for (const auto& [id, entry] : watched->getObject())
            out.emplace_back(id, entry);
    return out;
}

bool ChannelModel::hasWatchedVideos(const std::string& groupId) const
{
    return !getWatchedVideos(groupId).empty();
}

std::vector<std::pair<std::string, std::string>> ChannelModel::getWatchedVideoList(const std::string& groupId) const
{
    std::vector<std::pair<std::string, std::string>> out;
    const JSON* all = findPath(&m_document, {kAllWatched}, Type::Object);
    // With an empty group id each pair takes its group from the record itself. If there is no
    // cross-group list yet, the code below yields an empty result.
    if (groupId.empty() && all != nullptr)
    {
        for (const auto& [id, entry] : all->getObject())
            out.emplace_back(id, entry.at("groupId").getString());
        return out;
    }
    for (const WatchedVideo& video : getWatchedVideos(groupId))
        out.emplace_back(video.first, groupId);
    return out;
}

void ChannelModel::setAdsRatio(int32_t ratio)
{
    m_adsRatio = ratio;
    // The countdown runs from ratio - 1 down to 0. A ratio of 3 gives 2, 1, 0 and then 2 again
    // through countDownAds, so 0 comes up once in three steps. A ratio of 1 or less stays at 0.
    m_adsCountdown = ratio >= 1 ? ratio - 1 : 0;
}

void ChannelModel::countDownAds()
{
    if (m_adsCountdown != 0)
        --m_adsCountdown;
    else
        m_adsCountdown = m_adsRatio >= 1 ? m_adsRatio - 1 : 0;
}

} // namespace reelwix
