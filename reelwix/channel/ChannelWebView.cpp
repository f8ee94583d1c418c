/*
 * Turns the channel's calls into script text for its front page and relays the page's events to
 * the listener. A call with arguments is split in two: a static function builds the text without
 * touching the web view, and the member of similar name hands it to execute. Calls without
 * arguments build their text in place. In the other direction, the platform view reports to this
 * object, which drops its own view pointer and forwards the rest to m_listener while one is
 * attached.
 */
#include "reelwix/channel/ChannelWebView.h"

#include "Vortel/modules/lang/Format.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/pf/QWWebViewController.h"
#include "Vortel/modules/util/Json.h"
#include "reelwix/channel/ChannelConfig.h"
#include "reelwix/channel/ChannelConstants.h"
#include "reelwix/channel/ChannelModel.h"

#include <exception>

namespace reelwix
{

namespace
{

// Ends in a dot so that a function name can follow directly: with "show()" it gives
// Tazel.Front.Channel.API.show(). videoPlayerErrorScript spells the same prefix out in its format
// string, so the two must change together.
constexpr const char* kApi = "Tazel.Front.Channel.API.";

// A script string literal: JSON's escaping, so that an id or a token cannot end the literal early.
std::string literal(const std::string& text)
{
    // The result carries its own quotes, so callers add none: a"b becomes "a\"b".
    return util::JSON(text).toString();
}

} // namespace

ChannelWebView::ChannelWebView(int32_t x, int32_t y, int32_t width, int32_t height,
                               ChannelWebViewListener* listener)
    : m_webView(new pf::WebView(x, y, width, height, false)), m_listener(listener)
{
    // Registered last, when m_listener is already set, so an event arriving from here on finds
    // both members ready.
    m_webView->setListener(this);
}

ChannelWebView::~ChannelWebView()
{
    // No platform event reaches this object once it is going.
    m_webView->setListener(nullptr);
    // Drops only this object's reference. The listener has to be cleared first, while the pointer
    // is still valid, because another holder could keep the platform view going.
    m_webView = nullptr;
}

void ChannelWebView::loadUrl(const std::string& url)
{
    m_webView->loadUrl(url);
}

void ChannelWebView::showView()
{
    m_webView->show();
}

void ChannelWebView::hideView()
{
    m_webView->hide();
}

void ChannelWebView::onLoadFinished(bool success, const std::string&, pf::WebView*)
{
    // Null when none was given or after detachListener; the event is then dropped.
    if (m_listener)
        m_listener->onPageLoaded(success);
}

int ChannelWebView::onLinkClicked(const std::string& url, pf::WebView*)
{
    return m_listener ? m_listener->onLinkClicked(url) : 0;
}

void ChannelWebView::onJavaScriptCall(const std::string& message, pf::WebView*)
{
    if (m_listener)
        m_listener->onJavaScriptCall(message);
}

std::string ChannelWebView::currentUrl()
{
    const QWWebViewController& controller = m_webView->controller();
    // Without a native view behind the controller the address is empty, so callers must accept an
    // empty string.
    return controller.webView ? controller.webView->CurrentURL() : std::string();
}

void ChannelWebView::execute(const std::string& script)
{
    // Virtual, and the one way to the page for the calls below, so an override sees every script
    // they send.
    m_webView->executeJavaScript(script);
}

std::string ChannelWebView::initializedScript(const ChannelConfig& config, const ChannelModel& model,
                                              const std::string& lastOpenedTimestamp,
                                              const std::string& accessToken, const std::string& appEnvironment,
                                              const std::string& clientId, const std::string& groupId)
{
    try
    {
        // Sent as an object with video ids for keys, such as {"a":1,"b":1}. Only the ids of the
        // model's entries are used; their values are left out.
        util::JSON watched{util::JSON::Type::Object};
        for (const auto& entry : model.getWatchedVideoList(groupId))
            watched[entry.first] = 1;
        util::JSON payload{util::JSON::Type::Object};
        // Nothing is put between the environment address and the service name, so the address must
        // bring its own slash: "E/", "svc" and "v1" give "E/svc/v1/".
        payload["url"] = config.getEnvironmentUrl() + config.getServiceName() + "/" + config.getServiceVersion() + "/";
        payload["platformVersion"] = std::string(kPlatformVersion);
        payload["watchedVideos"] = watched;
        payload["lastOpenedTimestamp"] = lastOpenedTimestamp;
        payload["accessToken"] = accessToken;
        payload["clientId"] = clientId;
        payload["groupId"] = groupId;
        // The environment, like the opening below, is left out when empty, so the page sees a
        // missing key and not an empty string.
        if (!appEnvironment.empty())
            payload["appEnv"] = appEnvironment;
        const std::string opening = config.getSettings().opening;
        if (!opening.empty())
            payload["opening"] = opening;
        return std::string(kApi) + "v2.onInitialized(" + payload.toString() + ")";
    }
    catch (const std::exception& e)
    {
        lang::log::print(kLogTag, __FILE__, "onInitialized", __LINE__, lang::log::ERROR,
                         "ChannelWebView::onInitialized: JSON data can't be converted to string! %s", e.what());
        // The page's function is still called when the payload can't be built, only without an
        // argument.
        return std::string(kApi) + "v2.onInitialized()";
    }
}

std::string ChannelWebView::videoWatchedScript(const std::string& videoId, bool completed)
{
    // The flag goes as a number, unlike the true or false of activatedScript: a completed "v7"
    // gives onVideoWatched("v7", 1).
    return std::string(kApi) + "onVideoWatched(" + literal(videoId) + ", " + (completed ? "1" : "0") + ")";
}

std::string ChannelWebView::videoPlayerErrorScript(int reason)
{
    return lang::format(lang::Format("Tazel.Front.Channel.API.onVideoPlayerError({0})", reason));
}

std::string ChannelWebView::accessTokenUpdatedScript(const std::string& token)
{
    return std::string(kApi) + "onAccessTokenUpdated(" + literal(token) + ")";
}

std::string ChannelWebView::activatedScript(bool active)
{
    return std::string(kApi) + "onActivated(" + (active ? "true" : "false") + ")";
}

std::string ChannelWebView::openChannelScript(const std::string& channelId, const std::string& groupId)
{
    // Serialised JSON serves directly as the script argument, and toString escapes the ids, so
    // literal isn't needed here.
    util::JSON argument{util::JSON::Type::Object};
    argument["channelId"] = channelId;
    argument["groupId"] = groupId;
    return std::string(kApi) + "openChannel(" + argument.toString() + ")";
}

std::string ChannelWebView::openDefaultViewScript(const std::string& groupId)
{
    util::JSON argument{util::JSON::Type::Object};
    argument["groupId"] = groupId;
    return std::string(kApi) + "v2.openDefaultView(" + argument.toString() + ")";
}

void ChannelWebView::onInitialized(const ChannelConfig& config, const ChannelModel& model,
                                   const std::string& lastOpenedTimestamp, const std::string& accessToken,
                                   const std::string& appEnvironment, const std::string& clientId,
                                   const std::string& groupId)
{
    // The watched videos and settings are read during this call; the script doesn't follow later
    // changes to them.
    execute(initializedScript(config, model, lastOpenedTimestamp, accessToken, appEnvironment, clientId, groupId));
}

void ChannelWebView::onVideoWatched(const std::string& videoId, bool completed)
{
    execute(videoWatchedScript(videoId, completed));
}

void ChannelWebView::onVideoPlayerError(int reason)
{
    execute(videoPlayerErrorScript(reason));
}

void ChannelWebView::onAccessTokenUpdated(const std::string& token)
{
    execute(accessTokenUpdatedScript(token));
}

void ChannelWebView::onActivated(bool active)
{
    execute(activatedScript(active));
}

void ChannelWebView::openChannel(const std::string& channelId, const std::string& groupId)
{
    execute(openChannelScript(channelId, groupId));
}

void ChannelWebView::openDefaultView(const std::string& groupId)
{
    execute(openDefaultViewScript(groupId));
}

void ChannelWebView::onBackKeyUp()
{
    execute(std::string(kApi) + "onBackKeyUp()");
}

// Asks the page's own script to show itself; showView acts on the platform view instead.
void ChannelWebView::show()
{
    execute(std::string(kApi) + "show()");
}

void ChannelWebView::dim()
{
    execute(std::string(kApi) + "dim()");
}

void ChannelWebView::reloadData()
{
    execute(std::string(kApi) + "reloadData()");
}

void ChannelWebView::showBackButton()
{
    execute(std::string(kApi) + "showBackButton()");
}

} // namespace reelwix
