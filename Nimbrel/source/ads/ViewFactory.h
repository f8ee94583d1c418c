#pragma once
// Picks the view kind for an ad and builds it. The renderer view is built here; the rich-media, video
// and ad-network kinds each come with one registration of their builder, and until a kind is registered
// its ads get no view.
#include "Nimbrel/source/ads/AdAnswers.h"
#include "Nimbrel/source/ads/View.h"

#include <functional>
#include <memory>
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

class Config;
struct Ad;

enum class ViewKind
{
    Renderer,
    RichMedia,
    Video,
    AdsSdk
};

// What a registered builder receives: the factory's arguments, and for rich-media views the frame the
// factory worked out.
struct ViewArguments
{
    core::AsyncServiceBase* service = nullptr;
    std::string placement;
    ViewListener* listener = nullptr;
    const Ad* record = nullptr;
    std::shared_ptr<Config> config;
    ContentCache* cache = nullptr;
    bool newsFeed = false;
    int x = 0, y = 0, width = 0, height = 0;
    float scale = 1.0f;
};

class ViewFactory
{
public:
    using Builder = std::function<std::shared_ptr<View>(const ViewArguments&)>;

    // The acceptance tests of the four kinds, reading only the ad description.
    static bool isRendererSupported(const AdDescription& ad);
    static bool isRichMediaSupported(const AdDescription& ad);
    static bool isVideoSupported(const AdDescription& ad);
    static bool isAdsSdkSupported(const AdDescription& ad);

    // Installs (or, with an empty builder, removes) the builder of a kind other than the renderer's.
    static void registerBuilder(ViewKind kind, Builder builder);
    // Installs the builder a kind ships with, unless another is installed (a test's stays).
    static void registerDefaultBuilder(ViewKind kind, Builder builder);

    // The view for the record's ad; empty, after the log line "Failed to create view for %s", when no kind
    // accepts it, a rich-media banner has no size, or its kind has no builder.
    static std::shared_ptr<View> createView(core::AsyncServiceBase* service, const std::string& placement,
                                            ViewListener* listener, const Ad& record,
                                            std::shared_ptr<Config> config, ContentCache* cache);
};

} // namespace hxn::ads
