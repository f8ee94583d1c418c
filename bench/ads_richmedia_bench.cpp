// Rich-media command benchmarks; see ads_richmedia.cmake for the pair and its goal.
#include "Nimbrel/source/ads/platform/AdsUtils.h"
#include "Nimbrel/source/ads/platform/WebViewController.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// The commands a busy MRAID page sends, as the bridge script encodes them.
std::vector<std::string> commandTexts()
{
    const char* const kinds[] = {
        "useCustomClose?useCustomClose=true",
        "expand?url=&width=320&height=480&useCustomClose=false",
        "resize?width=300&height=250&offsetX=10&offsetY=-20&customClosePosition=top-right&allowOffscreen=false",
        "close",
        "useCustomClose?useCustomClose=false",
        "expand?url=https%3A%2F%2Fads.example.test%2Fexpanded%3Fid%3D42&width=-1&height=-1&useCustomClose=true",
    };
    std::vector<std::string> texts;
    for (int i = 0; i < 10000; ++i)
        texts.push_back(kinds[i % 6]);
    return texts;
}

const std::vector<std::string>& commands()
{
    static const std::vector<std::string> texts = commandTexts();
    return texts;
}

const std::vector<std::string>& navigations()
{
    static const std::vector<std::string> urls = []
    {
        std::vector<std::string> out;
        for (const std::string& c : commands())
            out.push_back("js-call:" + c);
        return out;
    }();
    return urls;
}

// A full-screen controller whose page has not loaded: every command is read and dispatched, and none
// changes the screen or sends an event to the page.
void DelegateAndDispatch_10000Navigations(benchmark::State& state)
{
    std::shared_ptr<hxn::ads::CRVWebViewController> controller =
        hxn::ads::CRVWebViewController::initWithDelegate(nullptr, false);
    controller->setRichMediaStandard("mraid");
    const std::vector<std::string>& urls = navigations();
    for (auto _ : state)
    {
        int refused = 0;
        for (const std::string& url : urls)
            refused += controller->ShouldStartLoad(controller->webView(), url, wv::kNavigationOther) ? 0 : 1;
        benchmark::DoNotOptimize(refused);
    }
}
BENCHMARK(DelegateAndDispatch_10000Navigations);

void ParseArgsAlone_10000Commands(benchmark::State& state)
{
    const std::vector<std::string>& texts = commands();
    for (auto _ : state)
    {
        size_t args = 0;
        for (const std::string& text : texts)
            if (const std::optional<hxn::ads::UrlArgs> parsed = hxn::ads::AdsUtils::parseArgsFromURL(text))
                args += parsed->size();
        benchmark::DoNotOptimize(args);
    }
}
BENCHMARK(ParseArgsAlone_10000Commands);

} // namespace

BENCHMARK_MAIN();
