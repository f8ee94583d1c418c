#pragma once
// The view of image and rich-media banners that the game draws itself: it downloads the ad's content
// into a cache of its own, works out the content type from the file's extension and hands the bytes to
// the placement's renderer. It never counts as on screen.
#include "Nimbrel/source/ads/View.h"
#include "Vortel/modules/lang/Link.h"

#include <string>

namespace hxn
{
class ContentCache;
namespace core
{
class AsyncServiceBase;
}
} // namespace hxn

namespace hxn::ads
{

class RendererView : public View
{
public:
    static constexpr uint64_t kCacheLimit = 5242880;

    RendererView(core::AsyncServiceBase* service, ViewListener* listener, Ads::Renderer renderer,
                 const std::string& placementName);
    ~RendererView() override;

    static bool isSupported(const AdDescription& ad);
    // "image/png", "image/jpg", "application/json" or "application/octet-stream" for a file's path.
    static std::string contentTypeOf(const std::string& path);

    void load(const AdDescription& description) override;
    bool isVisible() override { return false; }
    void unload() override { m_ready = false; }
    bool isLoading() override { return m_loading; }
    bool isReady() override { return m_ready; }

private:
    void onDownloadFinished(const std::string& url, bool success);

    Ads::Renderer m_renderer;
    std::string m_placementName;
    std::string m_contentUrl;
    bool m_ready = false;
    bool m_loading = false;
    lang::Ptr<ContentCache> m_cache;
    lang::Ptr<lang::event::Link> m_cacheLink;
};

} // namespace hxn::ads
