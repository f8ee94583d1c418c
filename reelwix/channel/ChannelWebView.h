#pragma once
// The channel's front page in a platform web view: loads, shows and hides it, passes its loads, tapped
// links and bridge messages to one listener (the channel view), and sends the page the channel's calls
// into "Tazel.Front.Channel.API", each run on the page's next turn. Main thread only.
#include "Vortel/modules/lang/Object.h"
#include "Vortel/modules/pf/WebView.h"

#include <string>

namespace reelwix
{

class ChannelConfig;
class ChannelModel;

class ChannelWebViewListener
{
public:
    virtual ~ChannelWebViewListener() = default;
    virtual void onPageLoaded(bool success) = 0;
    // 0 do not follow the link, 1 follow it inside the web view, 2 open it outside the application.
    virtual int onLinkClicked(const std::string& url) = 0;
    virtual void onJavaScriptCall(const std::string& message) = 0;
};

class ChannelWebView : public lang::Object, public pf::WebViewListener
{
public:
    // The rectangle in device pixels; the page is opaque. The listener may be null.
    ChannelWebView(int32_t x, int32_t y, int32_t width, int32_t height, ChannelWebViewListener* listener);
    ~ChannelWebView() override;

    virtual void loadUrl(const std::string& url);
    virtual void showView();
    virtual void hideView();

    // pf::WebViewListener: a cancelled load arrives as a success; without a listener links are refused.
    void onLoadFinished(bool success, const std::string& title, pf::WebView* webView) override;
    int onLinkClicked(const std::string& url, pf::WebView* webView) override;
    void onJavaScriptCall(const std::string& message, pf::WebView* webView) override;

    // The page's initialisation: session token, environment, ids, watched videos, service address.
    virtual void onInitialized(const ChannelConfig& config, const ChannelModel& model,
                               const std::string& lastOpenedTimestamp, const std::string& accessToken,
                               const std::string& appEnvironment, const std::string& clientId,
                               const std::string& groupId);
    virtual void onVideoWatched(const std::string& videoId, bool completed);
    virtual void onVideoPlayerError(int reason);
    virtual void onAccessTokenUpdated(const std::string& token);
    virtual void onActivated(bool active);
    virtual void openChannel(const std::string& channelId, const std::string& groupId);
    virtual void openDefaultView(const std::string& groupId);
    virtual void onBackKeyUp();
    virtual void show();
    virtual void dim();
    virtual void reloadData();
    virtual void showBackButton();

    // Nothing reaches the listener any more (its owner is going while this object lives on a little).
    void detachListener() { m_listener = nullptr; }
    // The address of the page shown now (empty before any load).
    std::string currentUrl();
    pf::WebView& platformView() { return *m_webView; }

    // The texts sent to the page, before the platform wraps them for its next turn.
    static std::string initializedScript(const ChannelConfig& config, const ChannelModel& model,
                                         const std::string& lastOpenedTimestamp, const std::string& accessToken,
                                         const std::string& appEnvironment, const std::string& clientId,
                                         const std::string& groupId);
    static std::string videoWatchedScript(const std::string& videoId, bool completed);
    static std::string videoPlayerErrorScript(int reason);
    static std::string accessTokenUpdatedScript(const std::string& token);
    static std::string activatedScript(bool active);
    static std::string openChannelScript(const std::string& channelId, const std::string& groupId);
    static std::string openDefaultViewScript(const std::string& groupId);

protected:
    virtual void execute(const std::string& script);

private:
    lang::Ptr<pf::WebView> m_webView;
    ChannelWebViewListener* m_listener;
};

} // namespace reelwix
