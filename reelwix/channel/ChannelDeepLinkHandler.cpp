/*
 * Pulls ids out of link text by plain substring search and turns them into video or channel
 * records. The static parsers only cut strings; the two lookup methods call them, pass the ids
 * through one shared check and only then ask the model, falling back to a record of bare ids when
 * it has no entry. Ads links go through the same id check but never reach the model. Apart from
 * the model pointer, the parsing code here uses no stored state, so calls may come in any order.
 */
#include "reelwix/channel/ChannelDeepLinkHandler.h"

#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/lang/String.h"
#include "Vortel/modules/util/Json.h"
#include "reelwix/channel/ChannelConstants.h"
#include "reelwix/channel/ChannelModel.h"
#include "reelwix/channel/ChannelUtils.h"

#include <exception>

namespace reelwix
{

namespace
{

// Decodes only the slash, in both hex spellings. Any other escape stays in the text, and its
// percent sign later makes the id check refuse the id.
std::string decodedChannelLink(const std::string& link)
{
    std::string text = link;
    replaceAll(text, "%2F", "/");
    replaceAll(text, "%2f", "/");
    return text;
}

// A link whose ids are not handled is damaged outside input: one line, then the link is not handled.
bool linkIdsHandled(const char* function, std::initializer_list<const std::string*> ids)
{
    // Stops at the first refused id, so a link logs one line at most. An empty id is refused too,
    // which is why callers test for empty ids first and return without logging.
    for (const std::string* id : ids)
        if (!ChannelDeepLinkHandler::isSafeLinkId(*id))
        {
            lang::log::print(kLogTag, __FILE__, function, __LINE__, lang::log::ERROR,
                             "ChannelDeepLinkHandler: link id \"%.64s\" refused", id->c_str());
            return false;
        }
    return true;
}

std::string hostPrefix(std::string_view host, std::string_view piece)
{
    return std::string(host) + std::string(piece);
}

} // namespace

// A whitelist over explicit ASCII ranges, so the locale plays no part and bytes above 127 are
// refused. "ep_12.a" passes; "a/b" and "a%2Fb" do not, which keeps an id to one path segment.
bool ChannelDeepLinkHandler::isSafeLinkId(const std::string& id)
{
    if (id.empty() || id == "..")
        return false;
    for (const char c : id)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-'))
            return false;
    return true;
}

// The model is held as a raw pointer and not owned, so it must outlive the handler's lookups. Null
// is accepted and makes every lookup a miss.
ChannelDeepLinkHandler::ChannelDeepLinkHandler(ChannelModel* model) : m_model(model) {}

ChannelDeepLinkHandler::~ChannelDeepLinkHandler() = default;

// The outputs are written only where a form supplies a value: with no matching form both keep what
// the caller passed in, and an id that ends the link leaves groupId untouched. Callers should
// therefore pass empty strings.
void ChannelDeepLinkHandler::parseVideoLink(const std::string& link, std::string& videoId, std::string& groupId)
{
    const std::string prefixes[] = {"reelwix/video/", "reelwix/channels/",
                                    hostPrefix(kChannelWebsiteHost, "/channels/"),
                                    hostPrefix(kCloudServicesHost, "/channel/")};
    // Forms are tried in array order and the first one found anywhere in the link decides; later
    // forms are not looked at.
    for (size_t form = 0; form < 4; ++form)
    {
        const size_t at = link.find(prefixes[form]);
        if (at == std::string::npos)
            continue;
        const size_t start = at + prefixes[form].size();
        if (start == link.size())
        {
            videoId.clear();
            return;
        }
        const size_t slash = link.find('/', start);
        if (slash == std::string::npos)
        {
            videoId = link.substr(start);
            return;
        }
        // Only the first form can name a group. "reelwix/video/V1/x/group/G7" gives video "V1" and
        // group "G7", the 6 skipped below being the length of "group/". The other forms take the
        // last piece of the link as the video and clear the group.
        if (form == 0)
        {
            videoId = link.substr(start, slash - start);
            const size_t group = link.find("group/", slash);
            if (group == std::string::npos)
                groupId.clear();
            else
            {
                const size_t from = group + 6;
                const size_t end = link.find('/', from);
                groupId = link.substr(from, end == std::string::npos ? std::string::npos : end - from);
            }
        }
        else
        {
            videoId = lang::split(link, "/").back();
            groupId.clear();
        }
        return;
    }
}

VideoInfo ChannelDeepLinkHandler::getVideoInfoFromLink(const std::string& link, bool& promoIosEnabled, bool&,
                                                       int referenceWidth, int referenceHeight) const
{
    std::string videoId, groupId;
    parseVideoLink(link, videoId, groupId);
    // Without a group the link has no video of the channel (nothing to refuse).
    if (videoId.empty() || groupId.empty() || !linkIdsHandled("getVideoInfoFromLink", {&videoId, &groupId}))
        return VideoInfo();
    const util::JSON entry = m_model ? m_model->findVideo(groupId, videoId) : util::JSON();
    if (entry.type() != util::JSON::Type::Null)
    {
        VideoInfo video = parseVideoInfo(groupId, entry, promoIosEnabled, referenceWidth, referenceHeight);
        // Set after parsing, so the record carries the group the link named.
        video.groupId = groupId;
        return video;
    }
    VideoInfo video;
    video.id = videoId;
    video.groupId = groupId;
    return video;
}

VideoInfo ChannelDeepLinkHandler::videoInfoFromText(const std::string& groupId, const std::string& text,
                                                    bool& promoIosEnabled, bool&, int referenceWidth,
                                                    int referenceHeight) const
{
    // Parsing and reading both sit inside the try, so a malformed answer ends as an empty record
    // and no std::exception reaches the caller.
    try
    {
        return parseVideoInfo(groupId, util::JSON::parse(text), promoIosEnabled, referenceWidth, referenceHeight);
    }
    catch (const std::exception& e)
    {
        lang::log::print(kLogTag, __FILE__, "videoInfoFromText", __LINE__, lang::log::ERROR,
                         "ChannelDeepLinkHandler: the video answer could not be read: %s", e.what());
        return VideoInfo();
    }
}

std::string ChannelDeepLinkHandler::extractGroupId(const std::string& link)
{
    const std::string text = decodedChannelLink(link);
    const size_t marker = text.find(kChannelLinkMarker);
    if (marker == std::string::npos)
        return {};
    const size_t start = marker + kChannelLinkMarker.size();
    const size_t slash = text.find('/', start);
    // The group id must be closed by a slash: a link that stops right after the id gives an empty
    // string, unlike the channel id, which may end the link.
    if (start >= text.size() || slash == std::string::npos)
        return {};
    return text.substr(start, slash - start);
}

std::string ChannelDeepLinkHandler::extractChannelId(const std::string& link)
{
    const std::string text = decodedChannelLink(link);
    const size_t marker = text.find(kChannelLinkMarker);
    if (marker == std::string::npos)
        return {};
    // The search begins behind the marker, so a channel piece earlier in the link is not picked
    // up.
    const size_t piece = text.find(kChannelLinkChannelPiece, marker + kChannelLinkMarker.size());
    if (piece == std::string::npos)
        return {};
    const size_t start = piece + kChannelLinkChannelPiece.size();
    const size_t end = text.find('/', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

ChannelLinkInfo ChannelDeepLinkHandler::parseChannelInfo(const util::JSON& entry)
{
    ChannelLinkInfo info;
    // The type is tested before any member is read. An entry that is no object, or has no string
    // id, gives an empty record.
    const util::JSON* id = entry.type() == util::JSON::Type::Object ? entry.tryGetString("id") : nullptr;
    if (id == nullptr)
        return info;
    info.id = id->getString();
    if (const util::JSON* name = entry.tryGetString("marketingName"))
        info.marketingName = name->getString();
    if (const util::JSON* title = entry.tryGetString("title"))
        info.title = title->getString();
    if (const util::JSON* content = entry.tryGetArray("content"))
        for (const util::JSON& element : content->getArray())
        {
            element.checkType(util::JSON::Type::String);
            info.content.push_back(element.getString());
        }
    return info;
}

// An exception raised by parseChannelInfo for a malformed model entry is not caught here and
// reaches the caller.
ChannelLinkInfo ChannelDeepLinkHandler::getChannelInfoFromLink(const std::string& link) const
{
    const std::string channelId = extractChannelId(link);
    const std::string groupId = extractGroupId(link);
    if (channelId.empty() || groupId.empty() || !linkIdsHandled("getChannelInfoFromLink", {&channelId, &groupId}))
        return {};
    const util::JSON entry = m_model ? m_model->findCategory(groupId, channelId) : util::JSON();
    ChannelLinkInfo info;
    if (entry.type() != util::JSON::Type::Null)
        info = parseChannelInfo(entry);
    else
        info.id = channelId;
    info.groupId = groupId;
    return info;
}

bool ChannelDeepLinkHandler::parseAdsLink(const std::string& link, AdsLink& out)
{
    if (link.compare(0, kAdsLinkPrefix.size(), kAdsLinkPrefix) != 0)
        return false;
    // Piece 0 is the prefix itself. "OpenReelwix/G1/C2" gives group "G1", channel "C2" and an
    // empty video; pieces after the fourth are ignored.
    const std::vector<std::string> pieces = lang::split(link, "/");
    AdsLink parsed;
    parsed.groupId = pieces.size() > 1 ? pieces[1] : "";
    parsed.channelId = pieces.size() > 2 ? pieces[2] : "";
    parsed.videoId = pieces.size() > 3 ? pieces[3] : "";
    // Empty pieces are allowed (the configured defaults apply); others must be ids that are handled.
    for (const std::string* id : {&parsed.groupId, &parsed.channelId, &parsed.videoId})
        if (!id->empty() && !linkIdsHandled("parseAdsLink", {id}))
            return false;
    // Assigned only once all three ids have passed, so a false result leaves the caller's struct
    // unchanged.
    out = parsed;
    return true;
}

} // namespace reelwix
