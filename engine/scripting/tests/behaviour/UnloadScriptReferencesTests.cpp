// Unused-asset collection with script references traced: what script statics and script instances of
// behaviours hold survives, what nothing holds is deleted.
#include <gtest/gtest.h>

#include "engine/objects/CloneObject.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/Object.h"
#include "engine/objects/ScriptingBridgeInterface.h"
#include "engine/objects/UnloadUnusedAssets.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingBridgeImpl.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/TextAsset.h"
#include "engine/scripting/tests/behaviour/BehaviourTestClasses.h"
#include "engine/scripting/tests/behaviour/BehaviourTestSupport.h"

namespace
{
using namespace bhtest;
constexpr int32_t kTextAssetClassID = 49;

struct ScriptTextAsset : ScriptObject
{
};

// Holds an asset wrapper in a static field.
struct StaticAssetHolder : rt::Object
{
    static inline rt::Object* s_Held = nullptr;
};

// A script component holding an asset wrapper in an instance field, through a plain script object.
struct AssetBox : rt::Object
{
    rt::Object* m_Asset;
};
struct AssetHolder : ScriptMonoBehaviour
{
    AssetBox* m_Box;
};

// The script side of rect transforms: records the wrappers its driver notification receives.
struct ScriptRectTransform : ScriptObject
{
    static inline std::vector<rt::Object*> s_Reapplied;
    static void SendReapplyDrivenProperties(ScriptObject* driven) { s_Reapplied.push_back(driven); }
};

void RegisterClassesOnce()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    rt::Image* engine = rt::ImageGetOrCreate("TorvoEngine.dll");
    rt::ClassBuilder<ScriptTextAsset, ScriptObject>(engine, "TorvoEngine", "TextAsset");
    rt::ClassBuilder<ScriptRectTransform, ScriptObject>(engine, "TorvoEngine", "RectTransform")
        .TORVO_RT_METHOD(ScriptRectTransform, SendReapplyDrivenProperties);
    rt::Image* img = rt::ImageGetOrCreate("Assembly-Behaviour.dll");
    rt::ClassBuilder<StaticAssetHolder>(img, "Tests", "StaticAssetHolder")
        .TORVO_RT_STATIC_FIELD(StaticAssetHolder, s_Held);
    rt::ClassBuilder<AssetBox>(img, "Tests", "AssetBox").TORVO_RT_FIELD(AssetBox, m_Asset);
    rt::ClassBuilder<AssetHolder, ScriptMonoBehaviour>(img, "Tests", "AssetHolder")
        .TORVO_RT_FIELD(AssetHolder, m_Box);
}

TextAsset* NewAsset(const char* name)
{
    TextAsset* asset = CreateObjectOfClass<TextAsset>();
    asset->Reset();
    asset->SetName(name);
    asset->AfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return asset;
}

class UnloadScriptReferencesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterClassesOnce();
        SetWrapperClassForClassID(kTextAssetClassID, Scripting::ClassFromName("TorvoEngine", "TextAsset"));
    }
    void TearDown() override
    {
        StaticAssetHolder::s_Held = nullptr;
        SetWrapperClassForClassID(kTextAssetClassID, nullptr);
        DestroyGameObject(m_GameObject);
    }

    // Three run-time assets: one held by a script static, one by nothing, one by a behaviour's
    // script instance (through a further script object).
    void Build()
    {
        TextAsset* byStatic = NewAsset("byStatic");
        TextAsset* unused = NewAsset("unused");
        TextAsset* byInstance = NewAsset("byInstance");
        m_ByStatic = byStatic->GetInstanceID();
        m_Unused = unused->GetInstanceID();
        m_ByInstance = byInstance->GetInstanceID();
        StaticAssetHolder::s_Held =
            reinterpret_cast<rt::Object*>(GetScriptingBridge().GetOrCreateScriptingObject(byStatic));
        ASSERT_NE(StaticAssetHolder::s_Held, nullptr);

        m_GameObject = NewGameObject("holder");
        MonoBehaviour* behaviour = AddScript(*m_GameObject, "AssetHolder");
        AssetHolder* instance = reinterpret_cast<AssetHolder*>(behaviour->GetInstance());
        ASSERT_NE(instance, nullptr);
        AssetBox* box = static_cast<AssetBox*>(rt::ObjectNew(rt::ClassFromName("Tests", "AssetBox")));
        box->m_Asset =
            reinterpret_cast<rt::Object*>(GetScriptingBridge().GetOrCreateScriptingObject(byInstance));
        instance->m_Box = box;
    }

    GameObject* m_GameObject = nullptr;
    int32_t m_ByStatic = 0;
    int32_t m_Unused = 0;
    int32_t m_ByInstance = 0;
};

TEST_F(UnloadScriptReferencesTest, TracedScriptReferencesKeepTheirAssets)
{
    Build();
    UnloadUnusedAssets(true);
    EXPECT_NE(Object::IDToPointer(m_ByStatic), nullptr);
    EXPECT_EQ(Object::IDToPointer(m_Unused), nullptr);
    EXPECT_NE(Object::IDToPointer(m_ByInstance), nullptr);
    // Once the static lets go, the next collection frees that asset too.
    StaticAssetHolder::s_Held = nullptr;
    UnloadUnusedAssets(true);
    EXPECT_EQ(Object::IDToPointer(m_ByStatic), nullptr);
    EXPECT_NE(Object::IDToPointer(m_ByInstance), nullptr);
}

TEST_F(UnloadScriptReferencesTest, UntracedCollectionIgnoresScriptStatics)
{
    Build();
    UnloadUnusedAssets(false);
    EXPECT_EQ(Object::IDToPointer(m_ByStatic), nullptr);
    EXPECT_EQ(Object::IDToPointer(m_Unused), nullptr);
}

} // namespace

namespace
{
// Cloning a script component: the copy gets the source's script asset when it resolves, else its
// script class, before any state is copied.
TEST(CloneScriptComponentTest, CloneKeepsScriptAssetAndClass)
{
    RegisterClassesOnce();
    GameObject* source = bhtest::NewGameObject("source");
    MonoBehaviour* behaviour = bhtest::AddScript(*source, "AssetHolder");
    ASSERT_NE(behaviour->GetScriptClass(), nullptr);

    GameObject* clone = static_cast<GameObject*>(CloneObject(*source));
    ASSERT_NE(clone, nullptr);
    MonoBehaviour* copy = clone->QueryComponent<MonoBehaviour>();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, behaviour);
    EXPECT_EQ(copy->GetScriptClass(), behaviour->GetScriptClass());
    EXPECT_EQ(copy->GetScript().GetInstanceID(), behaviour->GetScript().GetInstanceID());
    EXPECT_NE(copy->GetInstance(), nullptr);
    EXPECT_NE(copy->GetInstance(), behaviour->GetInstance());
    bhtest::DestroyGameObject(clone);
    bhtest::DestroyGameObject(source);
}
} // namespace

namespace
{
// The bridge calls the script-side static with the object's wrapper as its argument.
TEST(ReapplyDrivenPropertiesTest, BridgeCallsTheScriptSideStatic)
{
    RegisterClassesOnce();
    RunScriptingClassCacheClearCallbacks(); // the table is built anew with the class above
    SetWrapperClassForClassID(kTextAssetClassID, Scripting::ClassFromName("TorvoEngine", "TextAsset"));
    TextAsset* driven = NewAsset("driven");
    ScriptRectTransform::s_Reapplied.clear();
    GetScriptingBridge().SendReapplyDrivenProperties(driven);
    ASSERT_EQ(ScriptRectTransform::s_Reapplied.size(), 1u);
    EXPECT_EQ(ScriptRectTransform::s_Reapplied[0],
              reinterpret_cast<rt::Object*>(GetScriptingBridge().GetOrCreateScriptingObject(driven)));
    GetScriptingBridge().SendReapplyDrivenProperties(nullptr);
    EXPECT_EQ(ScriptRectTransform::s_Reapplied.size(), 1u);
    SetWrapperClassForClassID(kTextAssetClassID, nullptr);
    ScriptRectTransform::s_Reapplied.clear();
    DestroyObject(driven);
}
} // namespace
