// Saving the channel's watch history: a model with 2,000 watched videos written to "channel.data" the way
// the game's channel object saves it (the model's text through the local storage), against writing the same
// JSON text with nlohmann-json and fwrite.
#include "Nimbrel/source/session/LocalStorage.h"
#include "Vortel/modules/io/StorageRoots.h"
#include "reelwix/channel/ChannelModel.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

constexpr int kWatchedVideos = 2000;

lang::Ptr<reelwix::ChannelModel> watchedModel()
{
    lang::Ptr<reelwix::ChannelModel> model(new reelwix::ChannelModel(""));
    bool firstToday = false;
    for (int i = 0; i < kWatchedVideos; ++i)
        model->markVideoWatched("g" + std::to_string(i % 4), "video" + std::to_string(i), firstToday,
                                1700000000 + i);
    return model;
}

// The benchmark's own app-data folder, removed at exit.
const std::filesystem::path& benchFolder()
{
    static const std::filesystem::path folder = []
    {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("channel_save_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        io::setAppDataRoot(path.string());
        std::atexit([] { std::filesystem::remove_all(benchFolder()); });
        return path;
    }();
    return folder;
}

void ChannelModelSave(benchmark::State& state)
{
    benchFolder();
    const lang::Ptr<reelwix::ChannelModel> model = watchedModel();
    for (auto _ : state)
    {
        hxn::LocalStorage storage("channel.data");
        storage.setData(model->toString());
        storage.save();
    }
    state.SetLabel(std::to_string(model->toString().size()) + " bytes of text");
}
BENCHMARK(ChannelModelSave)->Unit(benchmark::kMillisecond);

void NlohmannDumpAndFwrite(benchmark::State& state)
{
    const nlohmann::json document = nlohmann::json::parse(watchedModel()->toString());
    const std::string path = (benchFolder() / "reference.json").string();
    for (auto _ : state)
    {
        const std::string text = document.dump();
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr)
        {
            state.SkipWithError("cannot write the reference file");
            return;
        }
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}
BENCHMARK(NlohmannDumpAndFwrite)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
