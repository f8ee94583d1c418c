#pragma once
// What the rich-media web view's controller tells its owner: the rich-media view's web view, the video
// player whose end card it is, or nobody (the second part of an expansion).
#include <string>

namespace hxn::ads
{

class CRVWebViewControllerDelegate
{
public:
    virtual ~CRVWebViewControllerDelegate() = default;
    virtual void onWebViewHidden() = 0;
    virtual void onWebViewExpanded() = 0;
    virtual void onWebViewCollapsed() = 0;
    virtual void onWebViewLinkClicked(const std::string& url) = 0;
    virtual void onTazelTrackEvent(const std::string& type, const std::string& eventId) = 0;
    virtual void onVideoEnded(const std::string& videoId, float percentCompleted) = 0;
    virtual void onVideoStarted() = 0;
    virtual void onWebViewPageLoaded(bool success) = 0;
};

} // namespace hxn::ads
