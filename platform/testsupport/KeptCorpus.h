#pragma once
// Header-only test support shared by the tests of every layer, so it sits below them all.
// The starting corpora of the fuzz targets are made by the tests from the system's own writers. A test
// hands each entry to KeepCorpusEntry: when the environment variable it names points at a folder, the
// entry is written there (to make the corpus again); otherwise it must equal the entry kept in the
// source tree, so the kept corpus always holds what the writers make today.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The folder of a fuzz target's kept corpus, from the path of a test source `levels` folders below the
// source root (for example 3 for engine/meshes/tests/X.cpp).
inline std::filesystem::path KeptCorpusFolder(const char* testSource, int levels, const char* target)
{
    std::filesystem::path root = std::filesystem::path(testSource).parent_path();
    for (int i = 0; i < levels; ++i)
        root = root.parent_path();
    return root / "fuzz" / "corpus" / target;
}

inline void KeepCorpusEntry(const char* variable, const std::filesystem::path& kept, const std::string& name,
                            const std::vector<uint8_t>& entry)
{
    if (const char* folder = std::getenv(variable))
    {
        const std::string path = std::string(folder) + "/" + name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(entry.data()), static_cast<std::streamsize>(entry.size()));
        ASSERT_TRUE(out.good()) << path;
        return;
    }
    const std::filesystem::path file = kept / name;
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in.good()) << file << " is missing: set " << variable << " to its folder to write it";
    const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, entry) << file << " differs from what the writers make now: set " << variable
                             << " to its folder to write it again";
}
