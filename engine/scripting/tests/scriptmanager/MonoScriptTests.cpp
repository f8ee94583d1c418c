// MonoScript's stored form: its fields after the name, the old assembly identifier, and a round trip.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/objects/ObjectTransfer.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/tests/scriptmanager/ScriptManagerTestSupport.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"

using namespace smtest;

namespace
{
using MonoScriptTransfer = ScriptManagerTest;

// Turns the root and its direct children into lines of depth, name, type, byte size and flags, so
// that a whole layout can be compared in one check.
std::vector<std::string> Describe(const TypeTree& tree)
{
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        // Skips the nodes inside strings and the hash, leaving the script's own fields.
        if (it->m_Depth > 1)
            continue;
        char line[256];
        // The mask keeps the low 15 flag bits, so higher ones don't affect the comparison. A size
        // of -1 stands for a variable length, as the strings show.
        snprintf(line, sizeof(line), "%d %s (%s) %d 0x%x", it->m_Depth, it.Name(), it.Type(), it->m_ByteSize,
                 it->m_MetaFlag & 0x7FFFu);
        lines.push_back(line);
    }
    return lines;
}

// A script asset as stored by version 1: the assembly as one identifier text.
struct OldScript
{
    std::string name;
    int32_t executionOrder = 0;
    std::string className;
    std::string nameSpace;
    std::string identifier;
    // Same type name as the root node of the real class, so the stored tree looks like one of a
    // MonoScript.
    static const char* GetTypeString() { return "MonoScript"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The stored version is how the reading side can tell that the identifier has to be
        // mapped.
        transfer.SetVersion(1);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(executionOrder, "m_ExecutionOrder");
        transfer.Transfer(className, "m_ClassName");
        transfer.Transfer(nameSpace, "m_Namespace");
        transfer.Transfer(identifier, "m_AssemblyIdentifier");
    }
};

// Writes the old form and reads it into a current script. The tree and the bytes come from the
// same OldScript::Transfer, so they agree, and the reader matches fields through the tree.
void ReadOld(MonoScript& script, OldScript& old)
{
    TypeTree tree;
    {
        // The block ends the tree writer before the tree is handed to the reader.
        TypeTreeWriter writer(tree);
        writer.Transfer(old, "Base");
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // OldScript is not an Object, so it is written through a callback that gets it back from a
    // void pointer.
    WriteSerializedBytes(
        bytes, 0, [](StreamedBinaryWriter& w, void* v) { static_cast<OldScript*>(v)->Transfer(w); }, &old);
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, static_cast<int32_t>(bytes.size()), &cache);
    script.TransferSafeRead(reader);
    reader.EndReading();
}
} // namespace

// Pins the layout, the version and the byte count, then reads the bytes into a second script. A
// change to the stored fields has to show up in all three.
TEST_F(MonoScriptTransfer, StoredFormStartsWithTheNameAndRoundTrips)
{
    MonoScript* script = CreateObjectOfClass<MonoScript>();
    script->SetName("RecorderScript");
    script->Init("text that is not stored", "Recorder", "Game", "GameScripts.dll", true);
    script->SetExecutionOrder(-5);
    MonoScriptPropertiesHash hash;
    // Bytes 1 to 16 are all different, so a shifted or reversed hash would show; byte 15 must come
    // back as 16.
    for (int i = 0; i < 16; ++i)
        hash.bytes[i] = static_cast<uint8_t>(i + 1);
    script->SetPropertiesHash(hash);

    TypeTree tree;
    {
        TypeTreeWriter writer(tree);
        script->TransferTypeTree(writer);
    }
    const std::vector<std::string> expected = {
        "0 Base (MonoScript) -1 0x0",        "1 m_Name (string) -1 0x1",
        "1 m_ExecutionOrder (int) 4 0x10",   "1 m_PropertiesHash (Hash128) 16 0x10",
        "1 m_ClassName (string) -1 0x10",    "1 m_Namespace (string) -1 0x10",
        "1 m_AssemblyName (string) -1 0x10", "1 m_IsEditorScript (bool) 1 0x1",
    };
    EXPECT_EQ(Describe(tree), expected);
    EXPECT_EQ(TypeTreeIterator(&tree, 0)->m_Version, 4);

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // Strings take a 4-byte length, their characters, and padding up to a multiple of four:
    // "Recorder" 4 + 8 = 12, "Game" 4 + 4 = 8, "GameScripts.dll" 4 + 15 + 1 = 20. The closing bool
    // adds one byte without padding, giving 81 in total.
    ASSERT_TRUE(SerializeObjectToBytes(*script, bytes, 0));
    // name (4 + 14 + 2 padding), order, 16 hash bytes, three strings, one byte.
    EXPECT_EQ(bytes.size(), 20u + 4 + 16 + 12 + 8 + 20 + 1);

    MonoScript* back = CreateObjectOfClass<MonoScript>();
    ASSERT_TRUE(DeserializeObjectFromBytes(*back, bytes, 0));
    EXPECT_STREQ(back->GetName(), "RecorderScript");
    EXPECT_EQ(back->GetExecutionOrder(), -5);
    EXPECT_EQ(back->GetPropertiesHash().bytes[15], 16);
    EXPECT_EQ(back->GetScriptClassName(), "Recorder");
    EXPECT_EQ(back->GetNameSpace(), "Game");
    EXPECT_EQ(back->GetAssemblyName(), "GameScripts.dll");
    EXPECT_TRUE(back->IsEditorScript());
    // The text given to Init has no node in the layout, so it must come back empty.
    EXPECT_EQ(back->GetScriptText(), std::string());

    Object::DeleteInstance(back);
    Object::DeleteInstance(script);
}

// An identifier from version 1 has to become an assembly name, and for the two engine identifiers
// a new namespace too.
TEST_F(MonoScriptTransfer, VersionOneAssemblyIdentifiersAreMapped)
{
    // The stored namespace is "Game" in all three cases. The two "Special" identifiers replace it
    // with that of their assembly; "Game Code" keeps it and becomes "Assembly - Game Code.dll".
    const struct
    {
        const char* identifier;
        const char* assembly;
        const char* nameSpace;
    } cases[] = {
        {"Torvo Engine Special", "TorvoEngine.dll", "TorvoEngine"},
        {"Torvo Editor Special", "TorvoEditor.dll", "TorvoEditor"},
        {"Game Code", "Assembly - Game Code.dll", "Game"},
    };
    for (const auto& c : cases)
    {
        MonoScript* script = CreateObjectOfClass<MonoScript>();
        OldScript old;
        old.name = "Old";
        old.executionOrder = 3;
        old.className = "Recorder";
        old.nameSpace = "Game";
        old.identifier = c.identifier;
        ReadOld(*script, old);
        EXPECT_EQ(script->GetAssemblyName(), c.assembly) << c.identifier;
        EXPECT_EQ(script->GetNameSpace(), c.nameSpace) << c.identifier;
        // The order and class name have the same meaning in both versions and must pass through
        // unchanged.
        EXPECT_EQ(script->GetExecutionOrder(), 3);
        EXPECT_EQ(script->GetScriptClassName(), "Recorder");
        Object::DeleteInstance(script);
    }
}
