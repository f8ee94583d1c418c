// A loaded bundle from scripts: an asset by name and type from its container, the streamed-scene
// refusal, unloading a bundle whose archive is gone, and a destroyed bundle.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/objects/DestroyObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/player/assetbundles/AssetBundle.h"
#include "engine/player/assetbundles/AssetBundleLoadAssetOperation.h"
#include "engine/player/assetbundles/AssetBundleLoadOperation.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/TextAsset.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Resources.h"

namespace asset_bundle_binding_tests
{
namespace TE = TorvoEngine;
using TE::icall::Call;
using TE::icall::Id;

// Gives the runtime's type object for an engine class, in the form in which the load call takes
// its type argument.
template <class T> rt::Object* TypeOf()
{
    return reinterpret_cast<rt::Object*>(rt::ClassGetTypeObject(rt::ClassOf<T>()));
}

TEST(AssetBundleBindings, AssetsByNameAndTypeStreamedScenesRefusedAndAGoneArchiveLogged)
{
    rt::Frame frame;
    ::TextAsset* notes = CreateObjectOfClass<::TextAsset>();
    ::AssetBundle* bundle = CreateObjectOfClass<::AssetBundle>();
    AssetInfo info;
    // The info holds a PPtr to the asset. The bundle does not own the asset, so the test destroys
    // it separately at the end.
    info.asset = PPtr<Object>(notes);
    bundle->m_Container.emplace("assets/notes.txt", info);
    // The entry was put into the container directly, so the lookups built from it are refreshed
    // before the first load by name.
    bundle->RebuildLookups();
    auto* self = reinterpret_cast<TE::AssetBundle*>(Scripting::GetOrCreateScriptingObject(bundle));
    ASSERT_NE(self, nullptr);

    // The stored key is lower case with forward slashes. The first two rows reach it through
    // capitals and a backslash; the others fail on the type, on the name and on a null type.
    const struct
    {
        const char* name;
        rt::Object* type;
        bool found;
    } cases[] = {{"Assets/Notes.txt", TypeOf<TE::TextAsset>(), true},
                 {"assets\\notes.txt", TypeOf<TE::TextAsset>(), true},
                 {"assets/notes.txt", TypeOf<TE::GameObject>(), false},
                 {"assets/other.txt", TypeOf<TE::TextAsset>(), false},
                 {"assets/notes.txt", nullptr, false}};
    // Every row runs against the same bundle, so a failed lookup must not disturb the rows after
    // it.
    for (const auto& c : cases)
    {
        TE::Object* found = Call<Id::AssetBundle_LoadAsset_Internal>(self, rt::StringNew(c.name), c.type);
        // The native objects are compared, not the wrappers. A null result is kept away from the
        // unwrapping call and compared as null.
        EXPECT_EQ(found != nullptr ? Scripting::GetCachedPtrFromScriptingWrapper(
                                         reinterpret_cast<ScriptingObjectPtr>(found))
                                   : nullptr,
                  c.found ? notes : nullptr)
            << c.name;
    }

    // Set only after the lookup rows, because from here on the load call raises.
    bundle->m_IsStreamedSceneAssetBundle = true;
    // The container has no "x", and a missing name gave null above. The exception therefore comes
    // from the flag and not from the failed lookup.
    EXPECT_EQ(
        bindtest::Raised(
            [&]
            { Call<Id::AssetBundle_LoadAsset_Internal>(self, rt::StringNew("x"), TypeOf<TE::TextAsset>()); }),
        "InvalidOperationException: This method cannot be used on a streamed scene AssetBundle.");

    {
        // Unloading logs one line and raises nothing, and the bundle object is still there to be
        // deleted below.
        objects_test::LogCapture log;
        Call<Id::AssetBundle_Unload>(self, true); // never mounted: its archive is gone
        EXPECT_EQ(log.CountExact("Resource file has already been unloaded."), 1u);
    }
    // The asset is looked up by its ID to show that it survived an unload called with true, since
    // the unload stopped at the missing archive.
    EXPECT_NE(::Object::IDToPointer(notes->GetInstanceID()), nullptr);

    ::Object::DeleteInstance(bundle); // bundles refuse DestroyObject; the unload of a mounted one ends here
    // Deleting the bundle left its asset alive, so the asset is destroyed on its own.
    DestroyObject(notes);
    // The script object is still held but has no native bundle any more. The raised text is the
    // exception's name with an empty message.
    EXPECT_EQ(bindtest::Raised([&] { Call<Id::AssetBundle_Unload>(self, false); }),
              "NullReferenceException: ");
}
TEST(AssetBundleCreateRequestBindings, NoBundleBeforeTheLoadMadeItChecksRoundTripAndNoHandleRaises)
{
    rt::Frame frame;
    // The operation is created but not started here, so no bundle can have come out of it yet.
    AssetBundleLoadFromAsyncOperation* load = AssetBundleLoadFromAsyncOperation::Create("pending.bundle");
    auto* request = rt::NewObject<TE::AssetBundleCreateRequest>();
    // The cast to the base comes before the pointer is stored, so the request holds the address of
    // the AsyncOperation part, which in C++ need not equal that of the derived object.
    request->m_NativePtr = static_cast<::AsyncOperation*>(load);
    EXPECT_EQ(request->get_assetBundle(), nullptr); // nothing loaded yet
    // The last value is written as a bare number: the setter must pass it on as it is, so 7 comes
    // back as 7.
    const TE::AssetBundleCompatibilityCheck checks[] = {TE::AssetBundleCompatibilityCheck::None,
                                                        TE::AssetBundleCompatibilityCheck::ClassVersions,
                                                        TE::AssetBundleCompatibilityCheck(7)};
    for (TE::AssetBundleCompatibilityCheck check : checks)
    {
        request->set_compatibilityChecks(check);
        EXPECT_EQ(request->get_compatibilityChecks(), check);
        // The value is read from the operation too, which shows that the request writes through to
        // it and does not keep a copy of its own.
        EXPECT_EQ(load->GetCompatibilityChecks(), static_cast<int32_t>(check));
    }
    load->Release(); // the reference a completed load would have given back
    // After this the request has no operation and must behave like the empty one below, which is
    // why the loop tries both.
    request->InternalDestroy();

    // A request without an operation (made by a script constructor, or already destroyed).
    auto* empty = rt::NewObject<TE::AssetBundleCreateRequest>();
    // The plus turns each lambda into a plain function pointer. Without it the three would have
    // three different types and the list could not be deduced.
    for (auto call : {+[](TE::AssetBundleCreateRequest* r) { r->get_assetBundle(); },
                      +[](TE::AssetBundleCreateRequest* r) { r->get_compatibilityChecks(); },
                      +[](TE::AssetBundleCreateRequest* r)
                      { r->set_compatibilityChecks(TE::AssetBundleCompatibilityCheck::Runtime); }})
    {
        // The message here is "GetRef", unlike the empty message of a wrapper whose engine object
        // was destroyed.
        EXPECT_EQ(bindtest::Raised([&] { call(empty); }), "NullReferenceException: GetRef");
        EXPECT_EQ(bindtest::Raised([&] { call(request); }), "NullReferenceException: GetRef");
    }
}

// An asset load's request answers the loaded assets of the asked type, name by name in the load's
// order: the first one, or all of them; a request without an asset load raises.
TEST(AssetBundleRequestBindings, TheFirstOrEveryLoadedAssetOfTheAskedTypeInTheLoadsOrder)
{
    rt::Frame frame;
    ::TextAsset* first = CreateObjectOfClass<::TextAsset>();
    ::TextAsset* second = CreateObjectOfClass<::TextAsset>();
    ::AssetBundle* bundle = CreateObjectOfClass<::AssetBundle>();
    for (auto [key, asset] : {std::pair{"assets/a.txt", first}, std::pair{"assets/b.txt", second}})
    {
        AssetInfo info;
        info.asset = PPtr<Object>(asset);
        bundle->m_Container.emplace(key, info);
    }
    // One rebuild after both entries are in is enough, and it has to come before the first load.
    bundle->RebuildLookups();
    auto classOf = [](auto* typeObject) { return reinterpret_cast<ScriptingClassPtr>(typeObject); };
    const struct
    {
        // The names in the order asked for, which may differ from the container's order.
        std::vector<std::string> names;
        ScriptingClassPtr type;
        // The expected assets in the order of the names. In the first row b is asked for before a,
        // so the answer is second, then first.
        std::vector<::Object*> all;
    } cases[] = {
        {{"assets/b.txt", "assets/a.txt"}, classOf(rt::ClassOf<TE::TextAsset>()), {second, first}},
        {{"assets/missing.txt", "assets/a.txt"}, classOf(rt::ClassOf<TE::TextAsset>()), {first}},
        {{"assets/a.txt"}, classOf(rt::ClassOf<TE::GameObject>()), {}},
    };
    for (const auto& c : cases)
    {
        // In the second row the missing name leaves no gap: two names give one asset. In the third
        // the name exists but the type does not match, so nothing is loaded.
        AssetBundleLoadAssetOperation* load = AssetBundleLoadAssetOperation::Create(*bundle, c.names, c.type);
        auto* request = rt::NewObject<TE::AssetBundleRequest>();
        request->m_NativePtr = static_cast<::AsyncOperation*>(load);
        auto native = [](TE::Object* wrapper) {
            return Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(wrapper));
        };
        // The single getter must agree with the start of the full list, and gives null when that
        // list is empty.
        TE::Object* asset = request->get_asset();
        EXPECT_EQ(asset != nullptr ? native(asset) : nullptr, c.all.empty() ? nullptr : c.all[0])
            << c.names[0];
        // With nothing loaded the result is an empty array, not null.
        rt::Array<TE::Object*>* all = request->get_allAssets();
        ASSERT_NE(all, nullptr);
        // The length is asserted before the loop, which would otherwise read past the end of a
        // shorter array.
        ASSERT_EQ(all->Length(), static_cast<int32_t>(c.all.size())) << c.names[0];
        for (size_t i = 0; i < c.all.size(); ++i)
            EXPECT_EQ(native(all->Data()[i]), c.all[i]) << c.names[0] << " #" << i;
        // The test gives up an asset load through its request alone, while a bundle load also
        // needs a Release of its own.
        request->InternalDestroy();
    }

    // A request without an operation, or with a bundle load in place of an asset load.
    auto* empty = rt::NewObject<TE::AssetBundleRequest>();
    EXPECT_EQ(bindtest::Raised([&] { empty->get_asset(); }), "NullReferenceException: GetRef");
    EXPECT_EQ(bindtest::Raised([&] { empty->get_allAssets(); }), "NullReferenceException: GetRef");
    // This operation is real but of the wrong kind, so a check for null alone would let it
    // through.
    AssetBundleLoadFromAsyncOperation* bundleLoad =
        AssetBundleLoadFromAsyncOperation::Create("pending.bundle");
    auto* other = rt::NewObject<TE::AssetBundleRequest>();
    // Both kinds are stored through the same base, so the getter has to find out which kind it
    // holds.
    other->m_NativePtr = static_cast<::AsyncOperation*>(bundleLoad);
    EXPECT_EQ(bindtest::Raised([&] { other->get_asset(); }), "NullReferenceException: GetRef");
    bundleLoad->Release();
    other->InternalDestroy();

    ::Object::DeleteInstance(bundle);
    // The assets outlive the bundle that listed them and are destroyed one by one.
    DestroyObject(first);
    DestroyObject(second);
}
} // namespace asset_bundle_binding_tests
