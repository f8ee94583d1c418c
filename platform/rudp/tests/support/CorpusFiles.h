#pragma once
// Writes fuzz targets' starting inputs to fuzz/corpus/ under the source root named by TORVO_WRITE_RUDP_CORPUS;
// without it nothing is written (the tests still check that each input reads as intended).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace rudptest
{
using CorpusFiles = std::vector<std::pair<std::string, std::string>>; // (corpus/name, bytes)

inline void WriteCorpusFiles(const CorpusFiles& files)
{
    const char* root = std::getenv("TORVO_WRITE_RUDP_CORPUS");
    if (root == nullptr)
        return;
    for (const auto& [name, bytes] : files)
    {
        const std::string path = std::string(root) + "/fuzz/corpus/" + name;
        ::mkdir(path.substr(0, path.rfind('/')).c_str(), 0777);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr) << path;
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
}
} // namespace rudptest
