#pragma once
// Stream and type-tree round trips of particle records for the tests.
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

namespace particle_tests
{
// The streamed bytes of a value.
template <class T> dynamic_array<uint8_t> WriteStream(T& value)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_TRUE(WriteSerializedBytes(
        bytes, 0, [](StreamedBinaryWriter& w, void* o) { static_cast<T*>(o)->Transfer(w); }, &value));
    return bytes;
}

// Reads streamed bytes into a value.
template <class T> void ReadStream(T& value, const dynamic_array<uint8_t>& bytes)
{
    EXPECT_TRUE(ReadSerializedBytes(
        bytes, 0, kMemTempAlloc, [](StreamedBinaryReader& r, void* o) { static_cast<T*>(o)->Transfer(r); },
        &value));
}

// Reads `stored` into `target` through the safe reader over the stored record's own type tree.
template <class Stored, class Target> void SafeRead(Stored& stored, Target& target)
{
    TypeTree tree;
    GenerateTypeTree(stored, Stored::GetTypeString(), tree);
    const dynamic_array<uint8_t> bytes = WriteStream(stored);
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, static_cast<int32_t>(bytes.size()), &cache);
    reader.Transfer(target, "Base");
    reader.EndReading();
}
// Writes a module, reads it into a fresh one and expects the same bytes written again.
template <class Module> void ExpectByteIdenticalRoundTrip(Module& module, const char* name)
{
    const dynamic_array<uint8_t> bytes = WriteStream(module);
    EXPECT_EQ(bytes.size() % 4, 0u) << name;
    Module read;
    ReadStream(read, bytes);
    const dynamic_array<uint8_t> again = WriteStream(read);
    EXPECT_TRUE(again.size() == bytes.size() && std::equal(bytes.begin(), bytes.end(), again.begin()))
        << name;
}
// Writes a fuzz corpus entry of the bytes under `folder` (when not null) twice: "<name>_stream" read as
// streamed (mode byte 0) and "<name>_typetree" read by the type tree (mode byte 2), each the mode byte then
// the bytes.
// `classBits` joins the reader mode byte (the fuzz target's choice of class).
inline void WriteCorpusEntries(const char* folder, const std::string& name, const dynamic_array<uint8_t>& bytes,
                               uint8_t classBits = 0)
{
    if (folder == nullptr)
        return;
    for (uint8_t mode : {uint8_t(0), uint8_t(2)})
    {
        const std::string path = std::string(folder) + "/" + name + (mode == 0 ? "_stream" : "_typetree");
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr) << path;
        const uint8_t first = uint8_t(mode | classBits);
        std::fwrite(&first, 1, 1, file);
        std::fwrite(bytes.begin(), 1, bytes.size(), file);
        std::fclose(file);
    }
}
} // namespace particle_tests
