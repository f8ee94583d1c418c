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

TEST(UnloadUnusedAssetsTest, LeafClasses)
{
    for (int32_t id : {115, 149, 147, 150, 27, 28, 117, 187, 89, 84, 142, 43, 78, 158, 171})
        EXPECT_TRUE(IsLeafClassForUnusedAssets(id)) << id;
    for (int32_t id : {1, 4, 21, 23, 114})
        EXPECT_FALSE(IsLeafClassForUnusedAssets(id)) << id;
}
