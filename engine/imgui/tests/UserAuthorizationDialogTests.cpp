// The user-authorization dialog's game object follows the record's active word: made once while
// active (unnamed, Transform then the dialog component), destroyed when inactive, made again when the
// object went away meanwhile.
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/imgui/UserAuthorizationDialog.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/transform/Transform.h"

namespace imgui_test
{
// Stands in for the script component the dialog's game object carries.
class DialogBehaviour : public Behaviour
{
    TORVO_DECLARE_CLASS(DialogBehaviour, Behaviour, 114)

public:
    DialogBehaviour(MemoryLabel label, CreationRegistration mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};
} // namespace imgui_test
TORVO_IMPLEMENT_CLASS(imgui_test::DialogBehaviour, "UserAuthorizationDialog")

TEST(UserAuthorizationDialog, GameObjectFollowsTheActiveWord)
{
    EXPECT_EQ(nullptr, GetUserAuthorizationDialogComponent()); // inactive, nothing to destroy
    EXPECT_EQ(0, GetUserAuthorizationDialogRecord().gameObjectInstanceID);

    SetUserAuthorizationDialogActive(true);
    Torvo::Component* dialog = GetUserAuthorizationDialogComponent();
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(114, dialog->GetClassID());
    GameObject& gameObject = dialog->GetGameObject();
    EXPECT_EQ(gameObject.GetInstanceID(), GetUserAuthorizationDialogRecord().gameObjectInstanceID);
    EXPECT_STREQ("", gameObject.GetName());
    EXPECT_TRUE(gameObject.IsActive());
    ASSERT_EQ(2, gameObject.GetComponentCount());
    EXPECT_EQ(kClassTransform, gameObject.GetComponentAtIndex(0).GetClassID());

    // Later passes answer the same component.
    EXPECT_EQ(dialog, GetUserAuthorizationDialogComponent());

    SetUserAuthorizationDialogActive(false);
    const int32_t id = GetUserAuthorizationDialogRecord().gameObjectInstanceID;
    EXPECT_EQ(nullptr, GetUserAuthorizationDialogComponent());
    EXPECT_EQ(nullptr, Object::IDToPointer(id));

    // Destroyed from elsewhere while active: the next pass makes a new one.
    SetUserAuthorizationDialogActive(true);
    Torvo::Component* first = GetUserAuthorizationDialogComponent();
    ASSERT_NE(nullptr, first);
    const int32_t firstID = first->GetGameObject().GetInstanceID();
    DestroyObject(&first->GetGameObject());
    Torvo::Component* second = GetUserAuthorizationDialogComponent();
    ASSERT_NE(nullptr, second);
    EXPECT_NE(firstID, second->GetGameObject().GetInstanceID());

    SetUserAuthorizationDialogActive(false);
    EXPECT_EQ(nullptr, GetUserAuthorizationDialogComponent());
}

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = []
    {
        RegisterTransformClassCallbacks();
        RegisterBehaviourClassCallbacks();
        RegisterClassCallbacks(imgui_test::DialogBehaviour::kClassID,
                               &imgui_test::DialogBehaviour::RegisterClassInfoStatic, nullptr, nullptr,
                               nullptr);
    };
    return startup;
}
