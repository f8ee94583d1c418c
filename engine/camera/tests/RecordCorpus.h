#pragma once
// The four starting-corpus entries of a stored record for a fuzz target that reads it by mode: the record
// streamed, byte-swapped, and the same two for the type-tree reader, each behind one mode byte (the
// reader in the low two bits, ORed with `recordBits`), kept as "<prefix>_stream", "<prefix>_swapped",
// "<prefix>_typetree" and "<prefix>_typetree_swapped".
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/objects/Object.h"
#include "platform/testsupport/KeptCorpus.h"
#include "engine/objects/tests/support/StoredBytes.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"

inline void KeepRecordCorpus(Object& stored, const dynamic_array<uint8_t>& bytes, uint8_t recordBits,
                             const char* variable, const std::filesystem::path& kept,
                             const std::string& prefix)
{
    TypeTree tree;
    TypeTreeWriter treeWriter(tree, kNoTransferInstructionFlags);
    stored.TransferTypeTree(treeWriter);
    dynamic_array<uint8_t> swapped = bytes;
    objects_test::SwapScalars(tree.Root(), swapped.data(), 0);
    const char* const kinds[4] = {"_stream", "_swapped", "_typetree", "_typetree_swapped"};
    for (uint8_t mode = 0; mode < 4; ++mode)
    {
        const dynamic_array<uint8_t>& record = (mode & 1) != 0 ? swapped : bytes;
        std::vector<uint8_t> entry{(uint8_t)(mode | recordBits)};
        entry.insert(entry.end(), record.begin(), record.end());
        KeepCorpusEntry(variable, kept, prefix + kinds[mode], entry);
    }
}
