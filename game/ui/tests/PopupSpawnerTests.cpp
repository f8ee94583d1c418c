// The popup spawner over the test engine's resources: an existing dialog is returned as it is (no message,
// no callback); a new popup of kind 1 gets only the set-up message with its argument, kind 2 the second
// message too, kind 3 hides its optional child first; placed 1.5 units in front of the main camera. The
// template children add copies to the existing children; the label group shows and hides its object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/tests/GameTestClasses.h"
#include "game/core/tests/GameTestNative.h"
#include "game/ui/PopupSpawner.h"

namespace popup_spawner_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

// Log of sent messages in call order, each entry being the object's name, the message and, when
// there is one, the text argument, joined by spaces. The replaced engine bodies below capture
// nothing, so they reach this log and the camera through globals.
std::vector<std::string> g_messages;
TE::GameObject* g_camera = nullptr;

class PopupSpawnerTest : public testing::Test
{
protected:
    // The engine is reset before the prefab paths, the camera and the replaced bodies are put in
    // place, so each test begins with the same scene and an empty log.
    void SetUp() override
    {
        gametest::ResetEngine();
        g_messages.clear();
        gametest::Engine().resources[PopupSpawner::kDialogPath] = "DialogPrefab";
        gametest::Engine().resources[PopupSpawner::kPopupPath] = "PopupPrefab";
        auto* camera = gametest::Create<gametest::Plain>();
        // The camera stands off the origin on all three axes, so a popup placed without regard to
        // it would fail the position checks.
        gametest::NativeOf(camera->get_gameObject())->position = {1.0f, 2.0f, -10.0f};
        g_camera = camera->get_gameObject();
        // Only the spawner's own camera tag finds an object; any other tag gives null.
        gametest::ReplaceBody<Id::GameObject_FindGameObjectWithTag>(
            [](rt::String* tag) -> TE::GameObject*
            { return rt::StringToUtf8(tag) == PopupSpawner::kCameraTag ? g_camera : nullptr; });
        // Messages are recorded instead of delivered, so no receiver component is needed on the
        // prefabs. The send options are ignored.
        gametest::ReplaceBody<Id::GameObject_SendMessage>(
            [](TE::GameObject* g, rt::String* message, rt::Object* value, TE::SendMessageOptions)
            {
                auto* text = rt::As<rt::String>(value);
                g_messages.push_back(rt::StringToUtf8(g->get_name()) + " " + rt::StringToUtf8(message) +
                                     (text != nullptr ? " " + rt::StringToUtf8(text) : std::string()));
            });
    }
    // The camera pointer is dropped before the reset, so the global does not outlast the scene it
    // points into.
    void TearDown() override
    {
        g_camera = nullptr;
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
};

TEST_F(PopupSpawnerTest, AnExistingDialogIsReturnedWithoutMessagesANewOneIsPlacedAndSetUp)
{
    auto* existing = gametest::Create<gametest::Plain>();
    gametest::Place(existing, "Shop", nullptr);
    EXPECT_EQ(PopupSpawner::ShowDialog(rt::StringNew("Shop"), rt::StringNew("arg"), nullptr), existing->get_gameObject());
    EXPECT_TRUE(g_messages.empty());
    TE::GameObject* made = PopupSpawner::ShowDialog(rt::StringNew("Daily"), rt::StringNew("arg"), nullptr);
    // An assertion rather than an expectation: the test must stop here if nothing was made,
    // because the next lines dereference the result.
    ASSERT_TRUE(TE::Object::op_Implicit(made));
    EXPECT_EQ(rt::StringToUtf8(made->get_name()), "Daily");
    EXPECT_EQ(g_messages, (std::vector<std::string>{"Daily Setup arg"}));
    // The offset runs along z only: -10 + 1.5 = -8.5, with x and y taken unchanged from the
    // camera.
    const TE::Vector3 at = made->get_transform()->get_position();
    EXPECT_FLOAT_EQ(at.x, 1.0f);
    EXPECT_FLOAT_EQ(at.y, 2.0f);
    EXPECT_FLOAT_EQ(at.z, -8.5f) << "1.5 units in front of the main camera";
}

TEST_F(PopupSpawnerTest, APopupsKindDecidesTheSecondMessageNewOrExisting)
{
    // The vectors are compared whole, so the order counts too: set-up has to come before the
    // second message.
    const struct
    {
        int32_t kind;
        std::vector<std::string> messages;
    } cases[] = {
        {1, {"P1 Setup a"}},
        {2, {"P2 Setup a", "P2 ShowSecond"}},
        {3, {"P3 Setup a", "P3 ShowSecond"}},
    };
    for (const auto& c : cases)
    {
        g_messages.clear();
        // A name of its own for each kind keeps the first call from finding the popup left by the
        // case before, which would skip the set-up message.
        const std::string name = "P" + std::to_string(c.kind);
        TE::GameObject* popup =
            PopupSpawner::ShowPopup(c.kind, rt::StringNew(name.c_str()), rt::StringNew("a"), nullptr, nullptr);
        ASSERT_TRUE(TE::Object::op_Implicit(popup));
        EXPECT_EQ(g_messages, c.messages) << c.kind;
        // Shown again while it is in the scene: no set-up message, only the kind's own.
        g_messages.clear();
        EXPECT_EQ(PopupSpawner::ShowPopup(c.kind, rt::StringNew(name.c_str()), nullptr, nullptr, nullptr), popup);
        EXPECT_TRUE(popup->get_activeSelf());
        EXPECT_EQ(g_messages.size(), c.kind == 1 ? 0u : 1u) << c.kind;
    }
}

TEST_F(PopupSpawnerTest, TemplateChildrenAddCopiesBesideTheExistingChildren)
{
    // Local position is read and written straight from the native object's single position field,
    // so parent offsets play no part in this test.
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>(
        [](TE::Transform* t, TE::Vector3* out) { *out = gametest::NativeOf(t->get_gameObject())->position; });
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
        [](TE::Transform* t, TE::Vector3* v) { gametest::NativeOf(t->get_gameObject())->position = *v; });
    auto* holder = gametest::Create<TemplateChildren>();
    auto* existing = gametest::Create<gametest::Plain>();
    gametest::Place(existing, "Kept", holder);
    // Positions are recorded while "Kept" is still the only child, before any copies join it.
    holder->RecordPositions();
    auto* source = gametest::Create<gametest::Plain>();
    for (const char* name : {"A", "B"})
        gametest::Place(gametest::Create<gametest::Plain>(), name, source);
    holder->m_template = source->get_gameObject();
    holder->Rebuild();
    EXPECT_EQ(holder->get_transform()->get_childCount(), 3) << "1 of its own, 2 copies";
    // Rebuilding is additive, not idempotent: the holder now has 3 children against the template's
    // 2, so another 2 are added, giving 5.
    holder->Rebuild();
    EXPECT_EQ(holder->get_transform()->get_childCount(), 5) << "counts still differ: two more copies";
    holder->DestroyChildren();
}

TEST_F(PopupSpawnerTest, TheLabelGroupShowsAndHidesItsObjectAndHasNoSpriteWithoutAnAtlas)
{
    auto* group = gametest::Create<LabelGroup>();
    auto* toggled = gametest::Create<gametest::Plain>();
    group->m_toggledObject = toggled->get_gameObject();
    // The flag is the inverse of the object's active state: true deactivates it, false activates
    // it again.
    group->SetHidden(true);
    EXPECT_FALSE(toggled->get_gameObject()->get_activeSelf());
    group->SetHidden(false);
    EXPECT_TRUE(toggled->get_gameObject()->get_activeSelf());
    EXPECT_EQ(group->GetStateSprite(true), nullptr);
}
} // namespace popup_spawner_tests
