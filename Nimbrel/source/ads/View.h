#pragma once
// The contract between the ads service and the views that show its ads: a view loads an ad's content,
// puts it on screen or hands it to the game, and reports what happens to it to its listener (the
// service).
#include "Nimbrel/source/ads/AdAnswers.h"
#include "Nimbrel/source/ads/Ads.h"
#include "Vortel/modules/lang/Object.h"

#include <memory>
#include <string>

namespace hxn::ads
{

class View;

class ViewListener
{
public:
    virtual ~ViewListener();
    virtual void onViewStateChanged(View* view, Ads::State state, const std::string& placement) = 0;
    virtual void onViewSizeChanged(View* view, int width, int height, const std::string& placement) = 0;
    virtual void onViewClicked(View* view, const std::string& linkId, const std::string& placement) = 0;
    virtual void onViewLinkTracked(View* view, int percentComplete, const std::string& linkId,
                                   const std::string& placement) = 0;
    virtual void onViewImpression(View* view, const std::string& adId, const std::string& placement) = 0;
    virtual void onViewVideoCompleted(View* view, int percentComplete, const std::string& adId,
                                      const std::string& placement) = 0;
    virtual void onViewTrackUrl(View* view, const std::string& url, const std::string& placement) = 0;
    virtual void onViewOpenUrl(View* view, const std::string& url, bool embeddable,
                               const std::string& placement) = 0;
};

// Views are held by std::shared_ptr (the placement record and the cached views).
class View : public lang::Object, public std::enable_shared_from_this<View>
{
public:
    explicit View(ViewListener* listener) : listener(listener) {}
    ~View() override;

    virtual void load(const AdDescription& description) = 0;
    virtual bool show(const std::string& placementName);
    virtual bool hide(const std::string& placementName);
    virtual bool isVisible() = 0;
    virtual void unload() = 0;
    virtual bool isLoading() = 0;
    virtual bool isReady() = 0;

    AdDescription ad;
    ViewListener* listener;
    std::string placement;
};

} // namespace hxn::ads
