/*
 * Checks how a script behaviour is described and carried by serialization: which older field names
 * are accepted, the order of its fields in the type tree, a byte round trip, and the recorded
 * field offsets. The tests that need live behaviours first create a MonoScript for the class,
 * attach the script to a game object, and then walk the generated tree. They clean up by hand,
 * deleting the script after the behaviours that refer to it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/SerializedFile.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/tests/behaviour/BehaviourTestClasses.h"
#include "engine/scripting/tests/behaviour/BehaviourTestSupport.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"

using namespace bhtest;

// The class set-up lets older stored names match their fields; other names and other types do not.
TEST(MonoBehaviourTransfer, FormerFieldNamesAreAcceptedUnderTheirTypes)
{
    struct Case
    {
        const char* type;
        const char* current;
        const char* stored;
        bool accepted;
    };
    // The first two rows are accepted pairs. The third reuses the GUISkin pair under another type,
    // and the fourth changes only the case of the first letter; both must be refused.
    const Case cases[] = {
        {"GUISkin", "m_CustomStyles", "customStyles", true},
        {"MonoBehaviour", "m_ScriptingClassIdentifier", "m_EditorClassIdentifier", true},
        {"MonoBehaviour", "m_CustomStyles", "customStyles", false},
        {"GUISkin", "m_CustomStyles", "CustomStyles", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsFormerFieldName(c.type, c.current, c.stored), c.accepted) << c.type << " " << c.stored;
}

TEST(MonoBehaviourTransfer, ScriptReferenceAndNameFollowTheBehaviourFields)
{
    World world;
    MonoScript* script = MonoScript::CreateForClass(Scripting::ClassFromName("Tests", "Receiver"));
    ASSERT_NE(script, nullptr);
    GameObject* go = NewGameObject("Source");
    MonoBehaviour* source = AddScript(*go, "Receiver");
    // Adding the script by class name must pick up the MonoScript made above, not a second one for
    // the same class.
    EXPECT_EQ(source->GetScript().GetInstanceID(), script->GetInstanceID());

    TypeTree tree;
    GenerateTypeTree(*source, "MonoBehaviour", tree);
    std::vector<std::string> names;
    std::string scriptType, nameType;
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        // Depth 1 holds the behaviour's direct fields; the root is at 0, and deeper nodes are
        // parts of those fields, such as the members of a reference.
        if (it->m_Depth != 1)
            continue;
        names.push_back(it.Name());
        if (names.back() == "m_Script")
            scriptType = it.Type();
        if (names.back() == "m_Name")
            nameType = it.Type();
    }
    // Fatal on purpose: with fewer than three names the unsigned subtractions below would wrap and
    // index out of range.
    ASSERT_GE(names.size(), 3u);
    // Counted from the end, so fields written ahead of m_Enabled do not affect the check.
    EXPECT_EQ(names[names.size() - 3], "m_Enabled");
    EXPECT_EQ(names[names.size() - 2], "m_Script");
    EXPECT_EQ(names[names.size() - 1], "m_Name");
    EXPECT_EQ(scriptType, "PPtr<MonoScript>");
    EXPECT_EQ(nameType, "string");

    // Reading the stream sets the script, which creates the instance.
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(SerializeObjectToBytes(*source, bytes, 0));
    // Created without a script, so the script reference and instance checked below can only come
    // from the read.
    MonoBehaviour* copy = CreateObjectOfClass<MonoBehaviour>();
    copy->Reset();
    ASSERT_TRUE(DeserializeObjectFromBytes(*copy, bytes, 0));
    EXPECT_EQ(copy->GetScript().GetInstanceID(), script->GetInstanceID());
    ASSERT_NE(copy->GetInstance(), nullptr);
    EXPECT_EQ(copy->GetScriptClassName(), "Receiver");
    EXPECT_EQ(copy->GetScriptFullClassName(), "Tests.Receiver");

    Object::DeleteInstance(copy);
    DestroyGameObject(go);
    Object::DeleteInstance(script);
}

// The layout a file's stored tree is compared with records where each field lives: the behaviour's own
// fields inside the behaviour, the script's fields inside the script instance (bit 31 set).
TEST(MonoBehaviourTransfer, GeneratedTreeRecordsScriptFieldOffsetsInTheInstance)
{
    World world;
    MonoScript* script = MonoScript::CreateForClass(Scripting::ClassFromName("Tests", "Tagged"));
    ASSERT_NE(script, nullptr);
    GameObject* go = NewGameObject("Holder");
    MonoBehaviour* behaviour = AddScript(*go, "Tagged");
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    Tagged* instance = reinterpret_cast<Tagged*>(behaviour->GetInstance());

    TypeTree tree;
    SerializedFile::GenerateTypeTree(*behaviour, tree, 0);
    // Both start at the no-offset marker, so a field missing from the tree stays recognisable.
    uint32_t tagOffset = kTypeTreeNoByteOffset;
    uint32_t enabledOffset = kTypeTreeNoByteOffset;
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        if (it->m_Depth != 1)
            continue;
        if (std::string(it.Name()) == "tag")
            tagOffset = it.GetByteOffset();
        if (std::string(it.Name()) == "m_Enabled")
            enabledOffset = it.GetByteOffset();
    }
    // Distance of the field from the start of the instance; a field 0x18 bytes in, for example,
    // would be recorded as 0x80000018.
    const uint32_t inInstance = (uint32_t)((uintptr_t)&instance->tag - (uintptr_t)instance);
    EXPECT_EQ(tagOffset, inInstance | 0x80000000u);
    EXPECT_EQ(enabledOffset & 0x80000000u, 0u);
    // A clear top bit alone does not prove that an offset was recorded, so the marker is ruled out
    // separately.
    EXPECT_NE(enabledOffset, kTypeTreeNoByteOffset);

    DestroyGameObject(go);
    Object::DeleteInstance(script);
}
