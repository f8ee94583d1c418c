// The asset service on this machine: a second download of unchanged server bytes gets a file of its own,
// so the copy the game already uses is neither written over nor lost when the new one is deleted.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "game/services/LocalAssetService.h"

namespace
{
namespace fs = std::filesystem;

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(LocalAssetService, EveryDownloadGetsAFileOfItsOwn)
{
    std::string root = "/tmp/torvo-asset-service-XXXXXX";
    ASSERT_NE(mkdtemp(root.data()), nullptr);
    fs::create_directories(fs::path(root) / "server");
    std::ofstream(fs::path(root) / "server" / "episode1.bundle", std::ios::binary) << "bundle bytes";
    LocalAssetService service((fs::path(root) / "server").string(), (fs::path(root) / "downloads").string());

    std::map<std::string, std::string> paths[2];
    for (auto& stored : paths)
    {
        service.load(
            {"episode1.bundle"}, [&stored](const std::map<std::string, std::string>& p) { stored = p; },
            nullptr, nullptr);
        service.pump();
        ASSERT_EQ(stored.count("episode1.bundle"), 1u);
    }
    const fs::path first = paths[0]["episode1.bundle"], second = paths[1]["episode1.bundle"];
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), fs::path(root) / "downloads");
    EXPECT_EQ(second.parent_path(), fs::path(root) / "downloads");
    // Deleting the second copy (a download that failed its check) keeps the first.
    fs::remove(second);
    EXPECT_EQ(Read(first), "bundle bytes");
    EXPECT_EQ(LocalAssetService::fileHash(first.string()),
              service.fileHash((fs::path(root) / "server" / "episode1.bundle").string()));
    fs::remove_all(root);
}
} // namespace
