#pragma once
// The kept corpus entries of a fuzz target that reads one record by its first byte (0 streamed, 1
// byte-swapped streamed, 2 by the type tree, 3 by the type tree with swapped bytes): the writer's bytes
// under the four modes.
#include "platform/testsupport/KeptCorpus.h"
#include "engine/objects/tests/support/StoredBytes.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/serialize/TypeTree.h"

#include <cstdint>
#include <string>
#include <vector>

inline std::vector<uint8_t> CorpusEntry(uint8_t mode, const dynamic_array<uint8_t>& bytes)
{
    std::vector<uint8_t> entry{mode};
    entry.insert(entry.end(), bytes.begin(), bytes.end());
    return entry;
}

// `testSource` is the calling test's __FILE__ (three folders below the source root).
inline void KeepReaderEntries(const char* testSource, const char* variable, const char* target, const char* prefix,
                              const TypeTree& tree, const dynamic_array<uint8_t>& bytes)
{
    const std::filesystem::path kept = KeptCorpusFolder(testSource, 3, target);
    dynamic_array<uint8_t> swapped = bytes;
    objects_test::SwapScalars(tree.Root(), swapped.data(), 0);
    const std::string name(prefix);
    KeepCorpusEntry(variable, kept, name + "_stream", CorpusEntry(0, bytes));
    KeepCorpusEntry(variable, kept, name + "_swapped", CorpusEntry(1, swapped));
    KeepCorpusEntry(variable, kept, name + "_typetree", CorpusEntry(2, bytes));
    KeepCorpusEntry(variable, kept, name + "_typetree_swapped", CorpusEntry(3, swapped));
}
