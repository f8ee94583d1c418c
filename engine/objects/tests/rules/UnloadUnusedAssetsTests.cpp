#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "engine/core/utilities/Logging.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/BatchDelete.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/UnloadUnusedAssets.h"
#include "engine/objects/tests/rules/RulesTestSupport.h"

using namespace rules_test;

namespace
{
std::string& Console()
{
    static std::string text;
    return text;
}

bool CaptureConsole(LogType type, const char* format, va_list args)
{
    if (type == kLogTypeConsole)
    {
        char buffer[1024];
        vsnprintf(buffer, sizeof(buffer), format, args);
        Console() += buffer;
    }
    return false;
}

int32_t s_ProvidedRoot = 0;
void ProvideRoot(GenericSlowGarbageCollector& collector)
{
    collector.GenerateInstanceID(s_ProvidedRoot, 0);
}

bool Alive(int32_t id)
{
    return Object::IDToPointer(id) != nullptr;
}
} // namespace

TEST(UnloadUnusedAssetsTest, KeepsWhatIsReachableAndDeletesTheRest)
{
    // Scene: a game object whose component refers to an asset chain A -> B.
    GameObject* scene = MakeEmptyGameObject("Scene");
    AddComponent(*scene, kClassTransform);
    LinkComponent* link = static_cast<LinkComponent*>(AddComponent(*scene, LinkComponent::kClassID));
    RefAsset* a = CreateObjectOfClass<RefAsset>();
    PlainAsset* b = CreateObjectOfClass<PlainAsset>();
    link->m_Target = a;
    a->m_Ref = b;
    // Unreferenced: an asset, and a cycle of two assets.
    PlainAsset* lonely = CreateObjectOfClass<PlainAsset>();
    RefAsset* c1 = CreateObjectOfClass<RefAsset>();
    RefAsset* c2 = CreateObjectOfClass<RefAsset>();
    c1->m_Ref = c2;
    c2->m_Ref = c1;
    // Kept by its flag, and by a root provider.
    PlainAsset* flagged = CreateObjectOfClass<PlainAsset>();
    flagged->SetHideFlags(0x20);
    RefAsset* provided = CreateObjectOfClass<RefAsset>();
    PlainAsset* providedChild = CreateObjectOfClass<PlainAsset>();
    provided->m_Ref = providedChild;
    s_ProvidedRoot = provided->GetInstanceID();
    RegisterUnusedAssetRootCallback(&ProvideRoot);

    const int32_t lonelyID = lonely->GetInstanceID(), c1ID = c1->GetInstanceID(), c2ID = c2->GetInstanceID();
    const int32_t kept[] = {scene->GetInstanceID(),
                            link->GetInstanceID(),
                            a->GetInstanceID(),
                            b->GetInstanceID(),
                            flagged->GetInstanceID(),
                            provided->GetInstanceID(),
                            providedChild->GetInstanceID()};

    Console().clear();
    SetConsoleHook(&CaptureConsole);
    const size_t before = Object::GetLoadedObjectCount();
    EXPECT_EQ(UnloadUnusedAssets(true), 3);
    SetConsoleHook(nullptr);
    UnregisterUnusedAssetRootCallback(&ProvideRoot);

    EXPECT_FALSE(Alive(lonelyID));
    EXPECT_FALSE(Alive(c1ID));
    EXPECT_FALSE(Alive(c2ID));
    for (int32_t id : kept)
        EXPECT_TRUE(Alive(id)) << id;

    const std::string expected = "\nUnloading 3 unused Assets to reduce memory usage. Loaded Objects now: " +
                                 std::to_string(before - 3) + ".\nTotal: ";
    EXPECT_EQ(Console().substr(0, expected.size()), expected);
    EXPECT_NE(Console().find(" ms  DeleteObjects: "), std::string::npos);

    WaitForBatchDeleteIdle();
    DestroyObject(scene);
    for (int32_t id : kept)
        if (Object* object = Object::IDToPointer(id))
            DestroyObject(object);
    WaitForBatchDeleteIdle();
}

// A scene game object whose script component does not point back at it (damaged scene data: the game
// object's own path ID changed, so the component's reference to it reads as null) still lists the
// component and sends it messages: the component is kept. A script component that nothing lists and that
// has no game object is unused and goes.
TEST(UnloadUnusedAssetsTest, KeepsScriptComponentsThatASceneObjectListsWithoutABackReference)
{
    GameObject* scene = MakeEmptyGameObject("Scene");
    AddComponent(*scene, kClassTransform);
    MonoBehaviour* listed = CreateObjectOfClass<MonoBehaviour>();
    scene->AddComponentInternal(listed);
    listed->SetGameObjectInternal(nullptr);
    MonoBehaviour* orphan = CreateObjectOfClass<MonoBehaviour>();
    const int32_t listedID = listed->GetInstanceID(), orphanID = orphan->GetInstanceID();

    UnloadUnusedAssets(false);
    WaitForBatchDeleteIdle();

    EXPECT_TRUE(Alive(listedID)) << "the scene object still lists it";
    EXPECT_FALSE(Alive(orphanID));
    ASSERT_EQ(scene->GetComponentCount(), 2);
    EXPECT_EQ(scene->GetComponentContainer()[1].component.GetInstanceID(), listedID);

    listed->SetGameObjectInternal(scene);
    DestroyObject(scene);
    WaitForBatchDeleteIdle();
}

TEST(UnloadUnusedAssetsTest, LeafClasses)
{
    for (int32_t id : {115, 149, 147, 150, 27, 28, 117, 187, 89, 84, 142, 43, 78, 158, 171})
        EXPECT_TRUE(IsLeafClassForUnusedAssets(id)) << id;
    for (int32_t id : {1, 4, 21, 23, 114})
        EXPECT_FALSE(IsLeafClassForUnusedAssets(id)) << id;
}
