// Reads arbitrary bytes as an ad's "sdkConfig" (the first byte chooses rewardable, banner and the
// "uiProperties" text): nothing escapes the view's load, a key without adapter ends not ready with the
// poke timer stopped, and the configuration text the view hands on becomes a dictionary holding exactly
// the members of its object, strings as their text.
#include "Nimbrel/source/ads/AdsSdkView.h"
#include "Nimbrel/source/ads/platform/AdsSdk.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/util/Json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

struct NoListener : hxn::ads::ViewListener
{
    void onViewStateChanged(hxn::ads::View*, hxn::Ads::State s, const std::string&) override { last = s; }
    void onViewSizeChanged(hxn::ads::View*, int, int, const std::string&) override {}
    void onViewClicked(hxn::ads::View*, const std::string&, const std::string&) override {}
    void onViewLinkTracked(hxn::ads::View*, int, const std::string&, const std::string&) override {}
    void onViewImpression(hxn::ads::View*, const std::string&, const std::string&) override {}
    void onViewVideoCompleted(hxn::ads::View*, int, const std::string&, const std::string&) override {}
    void onViewTrackUrl(hxn::ads::View*, const std::string&, const std::string&) override {}
    void onViewOpenUrl(hxn::ads::View*, const std::string&, bool, const std::string&) override {}
    int last = -1;
};

// The dictionary must hold one entry per member of the text's object, or nothing when it is no object.
void checkDictionary(const std::string& text)
{
    const hxn::ads::AdsSdkDictionary dictionary = hxn::ads::AdsSdk::jsonToDictionary(text);
    if (text.size() > hxn::ads::AdsSdk::kConfigLimit)
    {
        if (!dictionary.empty())
            std::abort();
        return;
    }
    util::JSON parsed;
    try
    {
        parsed = util::JSON::parse(text);
    }
    catch (const std::exception&)
    {
        if (!dictionary.empty())
            std::abort();
        return;
    }
    if (parsed.type() != util::JSON::Type::Object)
    {
        if (!dictionary.empty())
            std::abort();
        return;
    }
    if (dictionary.size() != parsed.getObject().size())
        std::abort();
    for (const auto& [key, value] : parsed.getObject())
    {
        auto found = dictionary.find(key);
        if (found == dictionary.end())
            std::abort();
        if (value.type() == util::JSON::Type::String && found->second != value.getString())
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    const uint8_t flags = data[0];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    NoListener listener;
    {
        hxn::ads::AdsSdkView view(&listener, nullptr);
        hxn::ads::AdDescription ad{
            {"type", "otherSDK"}, {"adType", (flags & 2) ? "banner" : "interstitial"}, {"sdkConfig", text}};
        if (flags & 1)
            ad["rewardable"] = "true";
        if (flags & 4)
            ad["uiProperties"] = "{\"close\":\"right\"}";
        view.load(ad);
        // No adapter is registered in this program: every load ends not ready at once.
        if (view.isLoading() || view.isReady() || view.isPokeTimerRunning() ||
            listener.last != hxn::Ads::NotReady)
            std::abort();
        checkDictionary(view.getSdkConfig());
    }
    checkDictionary(text);
    // The poke timers' queued notifications, for nobody now.
    lang::event::EventProcessor::updateDefault(120.0f);
    return 0;
}
