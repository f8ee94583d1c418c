// The part count label: the count of its own part type written in its text (other types ignored), and the
// item's looks switched between their available and used-up materials: registry-named materials take the
// registry's active or disabled entry of their kind, any other the item renderer's first or second one.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/TextRecorder.h"
#include "game/level/PartSelectorPanel.h"
#include "game/level/ResourceIndexer.h"
#include "game/ui/level/PartCountLabel.h"

namespace part_count_label_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

// Its address gives test materials a non-null native pointer; the value is not read here.
int g_standIn = 0;
std::map<TE::Object*, std::string> g_names;
std::map<gametest::NativeObject*, std::string> g_texts;
// The shared material each renderer holds now. Reading a renderer without an entry yields null,
// because the map lookup inserts one.
std::map<TE::Renderer*, TE::Material*> g_shared;
// The replaced getter hands out this one array whichever renderer asks.
rt::Array<TE::Material*>* g_itemMaterials = nullptr;

// Call this after SetUp has replaced the native create call with an empty body. The name has to go
// into g_names because the native pointer leads to a plain int, not to a named native object.
TE::Material* NewMaterial(const char* name)
{
    auto* material = rt::NewObject<TE::Material>(static_cast<TE::Shader*>(nullptr));
    material->m_NativePtr = &g_standIn;
    g_names[material] = name;
    return material;
}

class PartCountLabelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        g_names.clear();
        g_texts.clear();
        g_shared.clear();
        gametest::ReplaceBody<Id::Material_Internal_CreateWithShader>([](TE::Material*, TE::Shader*) {});
        gametest::RecordTexts(g_texts);
        // Materials are looked up by address first; anything not in g_names falls back to the name
        // of its native object.
        gametest::ReplaceBody<Id::Object_get_name>(
            [](TE::Object* o) -> rt::String*
            {
                auto found = g_names.find(o);
                return rt::StringNew(found != g_names.end() ? found->second.c_str()
                                                            : gametest::NativeOf(o)->name.c_str());
            });
        gametest::ReplaceBody<Id::Renderer_get_sharedMaterial>([](TE::Renderer* r) { return g_shared[r]; });
        gametest::ReplaceBody<Id::Renderer_set_sharedMaterial>([](TE::Renderer* r, TE::Material* m)
                                                               { g_shared[r] = m; });
        gametest::ReplaceBody<Id::Renderer_get_sharedMaterials>([](TE::Renderer*) { return g_itemMaterials; });
        m_available = NewMaterial("Part available");
        m_usedUp = NewMaterial("Part used up");
        g_itemMaterials = rt::NewArray<TE::Material*>(2);
        (*g_itemMaterials)[0] = m_available;
        (*g_itemMaterials)[1] = m_usedUp;
        // The registry must exist before its lists can be filled. Entry 0 of both lists is a
        // filler, with the shared kind at 1 and the special kind at 2, so wrongly taking the first
        // entry would show up as "unused".
        ResourceIndexer::s_instance = gametest::Create<ResourceIndexer>();
        for (const char* name : {"unused", "PartIconShared active", "PartIconSpecial active"})
            ResourceIndexer::s_instance->m_activeMaterials->Add(NewMaterial(name));
        for (const char* name : {"unused", "PartIconShared disabled", "PartIconSpecial disabled"})
            ResourceIndexer::s_instance->m_disabledMaterials->Add(NewMaterial(name));
        // The panel item with its renderer (the item's two materials) and a looks child; the label below.
        m_item = gametest::Create<PartPanelItem>();
        // This renderer sits on the item itself, while the looks are a separate child object whose
        // shared material the tests watch.
        gametest::AddSibling(m_item, rt::ClassOf<TE::Renderer>());
        auto* looks = static_cast<TE::Renderer*>(gametest::CreateComponent(rt::ClassOf<TE::Renderer>()));
        gametest::Place(looks, "Looks", m_item);
        m_looks = looks;
        m_label = gametest::Create<PartCountLabel>();
        gametest::AddSibling(m_label, rt::ClassOf<TE::TextMesh>());
        gametest::Place(m_label, "Count", m_item);
        m_label->m_partType = 22;
        // Awake is called by hand once the parent, the text mesh and the part type are in place.
        m_label->Awake();
    }
    void TearDown() override
    {
        // OnDestroy runs while the replaced bodies and the engine objects still exist. The static
        // registry pointer is cleared so that it does not carry over into the next test.
        m_label->OnDestroy();
        ResourceIndexer::s_instance = nullptr;
        g_itemMaterials = nullptr;
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    // Gives "" as long as nothing was recorded for the label's text mesh, which is how a test sees
    // that an event was ignored.
    std::string Text() { return g_texts[gametest::NativeOf(m_label->m_label)]; }
    void Send(int32_t type, int32_t count)
    {
        EventManager::Send<PartStockChangedEvent>(PartStockChangedEvent{type, count});
    }

    PartPanelItem* m_item = nullptr;
    TE::Renderer* m_looks = nullptr;
    PartCountLabel* m_label = nullptr;
    TE::Material *m_available = nullptr, *m_usedUp = nullptr;
};

TEST_F(PartCountLabelTest, TheCountOfItsTypeIsWrittenAndTheLooksFollowAvailableOrUsedUp)
{
    ASSERT_NE(m_label->m_label, nullptr);
    g_shared[m_looks] = m_available;
    Send(5, 9); // another type: nothing
    EXPECT_EQ(Text(), "");
    // Zero already counts as used up: the looks go from the item's first material to its second,
    // and the 3 below brings them back.
    Send(22, 0);
    EXPECT_EQ(Text(), "0");
    EXPECT_EQ(g_shared[m_looks], m_usedUp);
    Send(22, 3);
    EXPECT_EQ(Text(), "3");
    EXPECT_EQ(g_shared[m_looks], m_available);
    // A negative count is written as it is, with its sign, not clamped to 0.
    Send(22, -2);
    EXPECT_EQ(Text(), "-2");
}

TEST_F(PartCountLabelTest, RegistryNamedMaterialsTakeTheRegistrysEntryOfTheirKind)
{
    const struct
    {
        // The words after the kind differ from those in the registry's entries, so the kind must
        // be recognised from part of the name. A count of 1 is the smallest one tried that still
        // selects the active entry.
        const char* material;
        int32_t count;
        const char* chosen;
    } cases[] = {{"PartIconShared wheel", 2, "PartIconShared active"},
                 {"PartIconShared wheel", 0, "PartIconShared disabled"},
                 {"PartIconSpecial rocket", 1, "PartIconSpecial active"},
                 {"PartIconSpecial rocket", 0, "PartIconSpecial disabled"},
                 {"plain", 4, "Part available"},
                 {"plain", 0, "Part used up"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.material) + " " + std::to_string(c.count));
        TE::Material* chosen = m_label->GetMaterialForCount(NewMaterial(c.material), c.count);
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(g_names[chosen], c.chosen);
    }
    // A null current material is accepted and treated like a plain one, so a count of 1 gives the
    // item's first material.
    EXPECT_EQ(m_label->GetMaterialForCount(nullptr, 1), m_available);
}
} // namespace part_count_label_tests
