#include "Nimbrel/source/ads/RendererView.h"

#include "Nimbrel/source/ads/AdRequester.h"
#include "Nimbrel/source/ads/ViewFactory.h"
#include "Nimbrel/source/core/ContentCache.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/lang/Log.h"

#include <exception>

#include <cctype>

namespace hxn::ads
{

RendererView::RendererView(core::AsyncServiceBase* service, ViewListener* listener, Ads::Renderer renderer,
                           const std::string& placementName)
    : View(listener), m_renderer(std::move(renderer)), m_placementName(placementName),
      m_cache(new ContentCache(service, placementName, kCacheLimit))
{
    const std::string agent = AdRequester::getUserAgentHeader();
    if (!agent.empty())
        m_cache->setHeaders({agent});
    m_cacheLink = lang::event::EventProcessor::getDefault().listen(
        m_cache->downloadFinished,
        std::function<void(std::string, bool)>([this](std::string url, bool success)
                                               { onDownloadFinished(url, success); }));
}

RendererView::~RendererView()
{
    m_cacheLink = nullptr;
}

bool RendererView::isSupported(const AdDescription& ad)
{
    return ViewFactory::isRendererSupported(ad);
}

std::string RendererView::contentTypeOf(const std::string& path)
{
    std::string extension;
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && path.size() - dot - 1 <= 4)
        extension = path.substr(dot + 1);
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "png")
        return "image/png";
    if (extension == "jpg" || extension == "jpeg")
        return "image/jpg";
    if (extension == "json")
        return "application/json";
    return "application/octet-stream";
}

void RendererView::load(const AdDescription& description)
{
    auto content = description.find("content");
    if (content == description.end())
        return;
    m_contentUrl = content->second;
    m_ready = false;
    m_loading = true;
    m_cache->requestData(m_contentUrl);
}

void RendererView::onDownloadFinished(const std::string& url, bool success)
{
    if (url != m_contentUrl)
        return; // the cache serves other URLs too
    // The listener may drop its last reference to this view.
    const std::shared_ptr<View> keep = shared_from_this();
    const std::string type = contentTypeOf(m_cache->getPath(url));
    const std::vector<uint8_t> bytes = m_cache->takeData(url);
    m_loading = false;
    if (success && !bytes.empty())
    {
        try
        {
            m_ready = m_renderer && m_renderer(m_placementName, type, bytes);
        }
        catch (const std::exception& e)
        {
            // The game's renderer failing is a refusal, not a fault of the event pump.
            LANG_LOG("Ads/Manager", lang::log::ERROR, "The renderer failed: %s", e.what());
            m_ready = false;
        }
        if (m_ready)
        {
            placement.clear();
            listener->onViewStateChanged(this, Ads::Ready, std::string());
        }
        return;
    }
    m_ready = false;
    placement.clear();
    listener->onViewStateChanged(this, Ads::NotReady, std::string());
}

} // namespace hxn::ads
