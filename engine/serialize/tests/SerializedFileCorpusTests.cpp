// The fuzz target's starting corpus: small engine object files made by the
// writer. Every file must open; with TORVO_WRITE_FUZZ_CORPUS=<folder> set, the
// files are also written there (fuzz/corpus/serializedfile/).
#include "SerializeTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/core/utilities/EngineString.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SerializeTraits.h"
#include "engine/serialize/SerializeTraitsMap.h"
#include "engine/serialize/SerializedFileFormat.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TransferFunctions.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"

namespace
{
// The same field list as the fuzz target's record.
struct CorpusRecord
{
    int32_t m_Int = 0;
    float m_Float = 0;
    bool m_Flag = false;
    EngineString m_Name;
    std::vector<int16_t> m_Shorts;
    std::map<int32_t, EngineString> m_Map;

    DECLARE_SERIALIZE(CorpusRecord)
};
// One field list serves both uses in MakeFile: GenerateTypeTree describes the record from it and
// StreamOut writes the bytes from it. A field added or moved here changes the tree and the data
// together, which keeps them in agreement.
template <class TransferFunction> void CorpusRecord::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Int);
    TRANSFER(m_Float);
    TRANSFER(m_Flag);
    // The flag takes a single byte, so the stream is aligned again before the name that follows
    // it.
    transfer.Align();
    TRANSFER(m_Name);
    TRANSFER(m_Shorts);
    TRANSFER(m_Map);
}

// Object data in the running byte order (big-endian files carry it as is).
dynamic_array<uint8_t> StreamOut(CorpusRecord& record)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer;
    // The cached writer may be used only between BeginWriting and EndWriting, and the writing is
    // ended before bytes is returned.
    writer.GetCachedWriter().BeginWriting(&cache);
    record.Transfer(writer);
    writer.GetCachedWriter().EndWriting();
    return bytes;
}

// Builds one file whose objects share the same data bytes and type. Path IDs count up from 1, so
// objects = 2 gives path IDs 1 and 2.
dynamic_array<uint8_t> MakeFile(uint32_t version, bool big, bool typeTrees, int objects)
{
    CorpusRecord record;
    record.m_Int = 7;
    record.m_Float = 1.5f;
    record.m_Flag = true;
    record.m_Name = EngineString("name");
    record.m_Shorts = {1, 2, 3};
    record.m_Map = {{1, EngineString("one")}, {2, EngineString("two")}};
    TypeTree tree;
    GenerateTypeTree(record, "CorpusRecord", tree);
    const dynamic_array<uint8_t> data = StreamOut(record);

    SerializedFileWriter writer(version, big);
    // The tree is handed to AddType in either case; this switch decides whether the file carries
    // it, as "v16_le_plain" does not.
    writer.SetWriteTypeTrees(typeTrees);
    const int32_t type = writer.AddType(1, &tree);
    for (int i = 0; i < objects; ++i)
        writer.AddObject(i + 1, type, 1, data.data(), data.size(), -1);
    // Script types are added only from version 11 on, so the older entries are made without one.
    if (version >= 11)
        writer.AddScriptType(1, 5);
    const uint32_t guid[4] = {0, 0, 14, 0};
    writer.AddExternal("library/torvo default resources", guid, 0);
    return writer.Write();
}
} // namespace

TEST(SerializedFileCorpus, WriterFilesOpenAndAreWrittenOnRequest)
{
    struct Entry
    {
        const char* name;
        uint32_t version;
        bool big;
        bool typeTrees;
        int objects;
    } entries[] = {
        {"v17_le_trees", 17, false, true, 2},     {"v17_be_trees", 17, true, true, 1},
        {"v16_le_plain", 16, false, false, 2},    {"v14_be_trees", 14, true, true, 1},
        {"v11_le_nodelist", 11, false, true, 1},  {"v10_be_blob", 10, true, true, 1},
        {"v9_le_nodelist", 9, false, true, 1},    {"v8_le_end_metadata", 8, false, true, 1},
        {"v6_be_end_metadata", 6, true, true, 1},
    };
    const char* folder = std::getenv("TORVO_WRITE_FUZZ_CORPUS");
    for (const Entry& entry : entries)
    {
        SCOPED_TRACE(entry.name);
        const dynamic_array<uint8_t> bytes =
            MakeFile(entry.version, entry.big, entry.typeTrees, entry.objects);
        MemoryCacheReader reader(bytes);
        SerializedFileFormat file;
        // A file that does not open ends the test here, before it is written to the folder.
        ASSERT_EQ(0, file.ReadHeader(reader, entry.name, 0, 0, -1));
        EXPECT_EQ((size_t)entry.objects, file.GetObjects().size());
        // The variable is unset in a normal run, which leaves only the open checks.
        if (folder != nullptr)
        {
            const std::string path = std::string(folder) + "/" + entry.name;
            FILE* out = std::fopen(path.c_str(), "wb");
            // fopen does not create folders, so a missing folder stops the test at the first file.
            ASSERT_NE(nullptr, out);
            EXPECT_EQ(bytes.size(), std::fwrite(bytes.data(), 1, bytes.size(), out));
            std::fclose(out);
        }
    }
}
