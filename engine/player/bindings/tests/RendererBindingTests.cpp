// Script renderers and materials on the engine's: material slots and the renderer's own copy, sorting
// order truncation, property blocks copied into the renderer, material properties by name and ID with the
// main colour and texture names, and the logged refusals.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/meshes/Mesh.h"
#include "engine/meshes/Renderer.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/player/bindings/ScriptPass.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/rendering/Sprite.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderPropertySheet.h"
#include "engine/shaders/tests/ShaderObjectSupport.h"
#include "engine/textures/Texture2D.h"
#include "platform/runtime/ClassBuilder.h"

namespace renderer_binding_tests
{
namespace TE = TorvoEngine;
using bindtest::Raised;

// The script-side members take runtime strings, so C literals in these tests pass through here
// first.
rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

::Object* Native(const void* wrapper)
{
    // Follows the native pointer cached in the wrapper; const is cast away just to form the handle
    // type. The answer is a plain ::Object, so a caller that needs engine members casts it to the
    // class it knows the object to be.
    return Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(const_cast<void*>(wrapper)));
}

// Builds the script objects for the tests and remembers what to destroy by instance ID rather than
// by pointer, so teardown can tell whether an object is still there.
class RendererBindingTest : public testing::Test
{
protected:
    // Returns the script wrapper of the MeshRenderer. The game object is what gets recorded for
    // teardown, as the renderer is one of its components.
    TE::Renderer* MakeRenderer(const char* name)
    {
        // The null entry ends the component list.
        static const char* const kComponents[] = {"Transform", "MeshRenderer", nullptr};
        ::GameObject* go = CreateGameObject(name, kComponents);
        m_Made.push_back(go->GetInstanceID());
        return reinterpret_cast<TE::Renderer*>(Scripting::GetOrCreateScriptingObject(go->QueryComponent<::Renderer>()));
    }
    // The name is set on the native object because later checks read it back, in "Paint
    // (Instance)" and in the logged pass error.
    TE::Material* MakeMaterial(const char* name)
    {
        // The cast selects the constructor that takes a shader: a material can also be made from
        // another material, so a bare nullptr would not say which is meant.
        TE::Material* material = rt::NewObject<TE::Material>(static_cast<TE::Shader*>(nullptr));
        Native(material)->SetName(name);
        Keep(material);
        return material;
    }
    // A material on a shader that declares _MainTex and _Color, as the main-texture members need.
    TE::Material* MakeTexturedMaterial(const char* name)
    {
        // Set up on first use, so tests that need no shader skip it. A second textured material in
        // the same test reuses the same world.
        if (m_Shaders == nullptr)
        {
            m_ShaderRuntime = std::make_unique<shader_objects_test::NullDeviceShaderRuntime>();
            m_Shaders = std::make_unique<shader_objects_test::ShaderWorld>();
        }
        auto* shader = reinterpret_cast<TE::Shader*>(
            Scripting::GetOrCreateScriptingObject(m_Shaders->ReadTexturedShader()));
        TE::Material* material = rt::NewObject<TE::Material>(shader);
        Native(material)->SetName(name);
        Keep(material);
        return material;
    }
    // Records an object that already exists, which includes the copies a renderer makes in
    // get_material. The wrapper must still have a live native object, since its ID is read at
    // once.
    void Keep(const void* wrapper) { m_Made.push_back(Native(wrapper)->GetInstanceID()); }
    void TearDown() override
    {
        // Newest first, so materials go before the renderers' game objects that were made ahead of
        // them. An ID that no longer resolves is skipped, which keeps an object already gone from
        // being destroyed twice.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (::Object* object = ::Object::IDToPointer(*it))
                DestroyObject(object);
    }
    // Both outlive the materials made on them.
    std::unique_ptr<shader_objects_test::NullDeviceShaderRuntime> m_ShaderRuntime;
    // Declared after m_ShaderRuntime and therefore destroyed before it; swapping the two members
    // would take the runtime away while the shader world still exists.
    std::unique_ptr<shader_objects_test::ShaderWorld> m_Shaders;
    // As a member, the frame is open before the test body starts and closes after TearDown, so the
    // fixture's helpers need none of their own.
    rt::Frame m_Frame;
    // Instance IDs in creation order; TearDown depends on that order.
    std::vector<int32_t> m_Made;
};

// Follows one shared material through two renderers: reading `material` swaps a renderer's slot to
// a private copy, while the shared members show whatever the slot holds.
TEST_F(RendererBindingTest, MaterialSlotsAndTheRenderersOwnCopy)
{
    TE::Renderer* a = MakeRenderer("A");
    TE::Renderer* b = MakeRenderer("B");
    EXPECT_EQ(a->get_sharedMaterial(), nullptr);
    TE::Material* shared = MakeMaterial("Paint");
    a->set_sharedMaterial(shared);
    b->set_sharedMaterial(shared);
    EXPECT_EQ(a->get_sharedMaterials()->Length(), 1);
    EXPECT_EQ(a->get_sharedMaterial(), shared);

    // The first read makes the copy and puts it in slot 0. The second read has to find that copy
    // again, or repeated reads would pile up materials.
    TE::Material* own = a->get_material();
    Keep(own);
    EXPECT_NE(own, shared);
    EXPECT_EQ(a->get_material(), own);
    EXPECT_STREQ(Native(own)->GetName(), "Paint (Instance)");
    // Renderer b still holds the original, so its copy comes from "Paint" and not from a's copy;
    // the name carries a single suffix.
    TE::Material* other = b->get_material();
    Keep(other);
    EXPECT_NE(other, own);
    EXPECT_STREQ(Native(other)->GetName(), "Paint (Instance)");
    // The shared getter does not go back to the original: after the copy was made it answers the
    // copy.
    EXPECT_EQ(a->get_sharedMaterial(), own);

    // Three slots: setting `material` replaces slot 0 only.
    rt::Array<TE::Material*>* three = rt::NewArray<TE::Material*>(3);
    (*three)[0] = shared;
    (*three)[2] = shared;
    // The slots go in as shared, null, shared and must come out as other, null, shared. The null
    // in the middle checks that an empty slot is kept and not squeezed out.
    a->set_sharedMaterials(three);
    a->set_material(other);
    rt::Array<TE::Material*>* slots = a->get_sharedMaterials();
    // An assertion rather than an expectation, because the lines below index all three slots.
    ASSERT_EQ(slots->Length(), 3);
    EXPECT_EQ((*slots)[0], other);
    EXPECT_EQ((*slots)[1], nullptr);
    EXPECT_EQ((*slots)[2], shared);

    // A null array is refused before anything is changed, so the three slots survive. An empty
    // array is a valid value and clears them.
    EXPECT_EQ(Raised([&] { a->set_materials(nullptr); }), "NullReferenceException: material array is null");
    EXPECT_EQ(a->get_sharedMaterials()->Length(), 3);
    a->set_materials(rt::NewArray<TE::Material*>(0));
    EXPECT_EQ(a->get_sharedMaterials()->Length(), 0);
    // With no slots at all, the slot 0 getter answers null instead of raising.
    EXPECT_EQ(a->get_sharedMaterial(), nullptr);
}

// The renderer's own copy of a later slot: made from that slot's material and stored in that slot only,
// answered again on the next call; a negative slot has none.
TEST_F(RendererBindingTest, TheMaterialInstanceOfALaterSlotTakesThatSlot)
{
    // The native renderer is needed here because the script property `material` reaches slot 0
    // alone, while GetMaterialInstance takes a slot index.
    TE::Renderer* script = MakeRenderer("Two");
    ::Renderer& renderer = *static_cast<::Renderer*>(Native(script));
    TE::Material* first = MakeMaterial("First");
    TE::Material* second = MakeMaterial("Second");
    rt::Array<TE::Material*>* two = rt::NewArray<TE::Material*>(2);
    (*two)[0] = first;
    (*two)[1] = second;
    // Two different materials, so the copy's name tells which slot it was made from.
    script->set_sharedMaterials(two);

    ::Material* own = renderer.GetMaterialInstance(1, 1);
    ASSERT_NE(own, nullptr);
    // The copy is a new object that no helper made, so its ID is added by hand for teardown.
    m_Made.push_back(own->GetInstanceID());
    EXPECT_STREQ(own->GetName(), "Second (Instance)");
    // The copy stores the renderer's instance ID as its owner.
    EXPECT_EQ(own->GetInstanceOwner(), renderer.GetInstanceID());
    EXPECT_EQ(renderer.GetMaterialCount(), 2);
    EXPECT_EQ(renderer.GetMaterialID(1), own->GetInstanceID());
    EXPECT_EQ(renderer.GetMaterialID(0), Native(first)->GetInstanceID()) << "slot 0 keeps its material";
    // Slot 1 now holds the renderer's own copy, so asking again must answer the same object and
    // not a copy of the copy.
    EXPECT_EQ(renderer.GetMaterialInstance(1, 1), own);
    EXPECT_EQ(renderer.GetMaterialInstance(-1, 1), nullptr);
}

// Values wider than their storage must be cut down without spilling into neighbouring state.
TEST_F(RendererBindingTest, SortingOrderKeepsSixteenSignedBitsAndFlagsKeepTheirBits)
{
    TE::Renderer* renderer = MakeRenderer("Sorted");
    // The stored order is the low sixteen bits read as signed: 32767 still fits, 32768 wraps to
    // -32768, and 40000 becomes 40000 - 65536 = -25536.
    const struct
    {
        int32_t set, read;
    } cases[] = {{32767, 32767}, {32768, -32768}, {40000, -25536}, {-1, -1}};
    for (const auto& c : cases)
    {
        renderer->set_sortingOrder(c.set);
        EXPECT_EQ(renderer->get_sortingOrder(), c.read) << c.set;
    }
    // Switched off before the shadow mode is written, so that a mode value running over its own
    // bits would show up in this flag.
    renderer->set_receiveShadows(false);
    EXPECT_FALSE(renderer->get_receiveShadows());
    // 6 is 110 in binary and reads back as 2, its low two bits. The third bit must be dropped;
    // receiveShadows is read again below to show that it stayed false.
    renderer->set_shadowCastingMode(static_cast<TE::Rendering::ShadowCastingMode>(6));
    EXPECT_EQ(static_cast<::Renderer*>(Native(renderer))->GetCastShadows(), 2u);
    EXPECT_FALSE(renderer->get_receiveShadows());
    renderer->set_lightProbeUsage(TE::Rendering::LightProbeUsage::BlendProbes);
    EXPECT_EQ(renderer->get_lightProbeUsage(), TE::Rendering::LightProbeUsage::BlendProbes);
    renderer->set_enabled(false);
    EXPECT_FALSE(renderer->get_enabled());
}

// The block and the renderer hold separate sheets. Values move between them when SetPropertyBlock
// or GetPropertyBlock is called and at no other time.
TEST_F(RendererBindingTest, APropertyBlockIsCopiedIntoTheRenderer)
{
    TE::Renderer* renderer = MakeRenderer("Blocked");
    ::Renderer* native = static_cast<::Renderer*>(Native(renderer));
    auto* block = rt::NewObject<TE::MaterialPropertyBlock>();
    ASSERT_NE(block->m_Ptr, nullptr);
    // The block's m_Ptr is its native sheet. The test writes to it directly, so just the transfer
    // between block and renderer is under test.
    auto* sheet = static_cast<ShaderPropertySheet*>(block->m_Ptr);
    const FastPropertyName glow("_Glow");
    sheet->SetFloat(glow, 2.5f);
    renderer->SetPropertyBlock(block);
    ASSERT_NE(native->GetCustomProperties(), nullptr);
    // A different address shows that the renderer holds its own sheet rather than sharing the
    // block's.
    ASSERT_NE(native->GetCustomProperties(), sheet);
    float value = 0;
    EXPECT_TRUE(native->GetCustomProperties()->GetFloat(glow, value));
    EXPECT_EQ(value, 2.5f);
    // A later change of the block reaches the renderer only through another SetPropertyBlock.
    sheet->SetFloat(glow, 7.0f);
    native->GetCustomProperties()->GetFloat(glow, value);
    EXPECT_EQ(value, 2.5f);

    // A second block receives the renderer's values, which are still the 2.5 of the first transfer
    // and not the 7.0 written to the first block since.
    auto* dest = rt::NewObject<TE::MaterialPropertyBlock>();
    renderer->GetPropertyBlock(dest);
    static_cast<ShaderPropertySheet*>(dest->m_Ptr)->GetFloat(glow, value);
    EXPECT_EQ(value, 2.5f);
    EXPECT_EQ(Raised([&] { renderer->GetPropertyBlock(nullptr); }),
              "NullReferenceException: dest property block is null");

    // A null block removes the renderer's sheet altogether. Reading into dest afterwards has to
    // empty it: the _Glow that dest received above must not linger.
    renderer->SetPropertyBlock(nullptr);
    EXPECT_EQ(native->GetCustomProperties(), nullptr);
    renderer->GetPropertyBlock(dest);
    EXPECT_FALSE(static_cast<ShaderPropertySheet*>(dest->m_Ptr)->HasProperty(glow));
    // The finalizer's release frees the sheet once.
    block->Finalize();
    // The cleared pointer is what lets the second Finalize run without releasing the sheet again.
    EXPECT_EQ(block->m_Ptr, nullptr);
    block->Finalize();
}

// The same property is written one way and read another: by name, by ID, through the main-colour
// and main-texture members, and from the native material.
TEST_F(RendererBindingTest, MaterialPropertiesByNameAndIDWithTheMainNames)
{
    TE::Material* material = MakeTexturedMaterial("Props");
    ::Material* native = static_cast<::Material*>(Native(material));
    // These components are exact in binary floating point, so the checks can compare for equality.
    material->set_color(TE::Color{0.25f, 0.5f, 0.75f, 1});
    // Reading _Color by ID shows that set_color writes that named property and not a field of its
    // own.
    const TE::Color color = material->GetColor(TE::Shader::PropertyToID(S("_Color")));
    EXPECT_EQ(color.g, 0.5f);
    EXPECT_EQ(material->get_color().b, 0.75f);

    // An integer property is stored as a float, so 3 reads back natively as 3.0.
    material->SetInt(S("_Mode"), 3);
    EXPECT_EQ(native->GetFloat(FastPropertyName("_Mode")), 3.0f);
    EXPECT_EQ(material->HasProperty(S("_Mode")), material->HasProperty(TE::Shader::PropertyToID(S("_Mode"))));
    EXPECT_TRUE(material->HasProperty(S("_Mode")));
    EXPECT_EQ(TE::Shader::PropertyToID(S("_Mode")), TE::Shader::PropertyToID(S("_Mode")));

    // Scale is set by name and offset through the main-texture member. Both belong to _MainTex, so
    // the scale is read after the offset was written to show that one does not overwrite the
    // other.
    material->SetTextureScale(S("_MainTex"), TE::Vector2{2, 3});
    material->set_mainTextureOffset(TE::Vector2{0.5f, 0.25f});
    EXPECT_EQ(material->GetTextureScale(S("_MainTex")).x, 2.0f);
    EXPECT_EQ(material->GetTextureScale(S("_MainTex")).y, 3.0f);
    EXPECT_EQ(material->get_mainTextureOffset().x, 0.5f);
    EXPECT_EQ(material->GetTextureOffset(S("_MainTex")).y, 0.25f);

    ::Texture2D* texture = CreateObjectOfClass<::Texture2D>();
    ASSERT_NE(texture, nullptr);
    texture->Reset();
    m_Made.push_back(texture->GetInstanceID());
    auto* scriptTexture = reinterpret_cast<TE::Texture*>(Scripting::GetOrCreateScriptingObject(texture));
    material->set_mainTexture(scriptTexture);
    // Wrappers are compared by address: the same native texture must come back as the same script
    // object by either route.
    EXPECT_EQ(material->get_mainTexture(), scriptTexture);
    EXPECT_EQ(material->GetTexture(S("_MainTex")), scriptTexture);

    // A copy made from the material carries its values.
    TE::Material* copy = rt::NewObject<TE::Material>(material);
    Keep(copy);
    EXPECT_EQ(copy->get_color().r, 0.25f);
    EXPECT_EQ(copy->GetTextureScale(S("_MainTex")).y, 3.0f);
}

// Bad arguments here are logged and turned down without an exception, and the material keeps its
// previous state.
TEST_F(RendererBindingTest, MaterialRefusalsAreLogged)
{
    TE::Material* material = MakeMaterial("Checked");
    objects_test::LogCapture log;
    // A refused pass leaves what immediate drawing reads as it was.
    bindings::CurrentScriptPass().shaderID = 77;
    // Passes count from 0, so the count itself is the first index out of range. That is why the
    // expected message shows the same number twice.
    const int32_t passes = material->get_passCount();
    EXPECT_FALSE(material->SetPass(passes));
    EXPECT_EQ(log.CountExact("Trying to access pass " + std::to_string(passes) +
                             ", but material 'Checked' subshader (0) has only " + std::to_string(passes) +
                             " valid passes."),
              1u);
    EXPECT_FALSE(material->SetPass(-1));
    // Checked after both refusals, the one past the end and the negative one.
    EXPECT_EQ(bindings::CurrentScriptPass().shaderID, 77);
    // The pass state is reached through a free function and is not part of the fixture, so the
    // test puts it back to its defaults itself.
    bindings::CurrentScriptPass() = bindings::ScriptPassState{};
    material->set_color(TE::Color{1, 0, 0, 1});
    // The null source is reported and the red set just above must survive.
    material->CopyPropertiesFromMaterial(nullptr);
    EXPECT_EQ(log.CountExact("Trying to copy properties from null material."), 1u);
    EXPECT_EQ(material->get_color().r, 1.0f);
    EXPECT_EQ(TE::Shader::Find(S("No Such Shader")), nullptr);
    material->set_renderQueue(2450);
    EXPECT_EQ(material->get_renderQueue(), 2450);
    // A negative custom queue answers the shader's; without a shader, the default shader's geometry queue.
    material->set_renderQueue(-1);
    EXPECT_EQ(material->get_renderQueue(), 2000);
}

// The scripts hand over wrappers, while the native renderer stores bones and mesh as instance IDs;
// the test compares those IDs.
TEST_F(RendererBindingTest, SkinnedRendererTakesBonesMeshAndOffscreenFlagFromScripts)
{
    static const char* const kComponents[] = {"Transform", "SkinnedMeshRenderer", nullptr};
    ::GameObject* go = CreateGameObject("Skin", kComponents);
    m_Made.push_back(go->GetInstanceID());
    auto* native = go->QueryComponent<::SkinnedMeshRenderer>();
    ASSERT_NE(native, nullptr);
    auto* skin = reinterpret_cast<TE::SkinnedMeshRenderer*>(Scripting::GetOrCreateScriptingObject(native));
    ::GameObject* boneA = CreateGameObject("BoneA", kComponents);
    ::GameObject* boneB = CreateGameObject("BoneB", kComponents);
    m_Made.push_back(boneA->GetInstanceID());
    m_Made.push_back(boneB->GetInstanceID());
    auto wrapper = [](::GameObject* bone)
    {
        return reinterpret_cast<TE::Transform*>(
            Scripting::GetOrCreateScriptingObject(bone->QueryComponent<::Transform>()));
    };

    // Instance IDs in array order, a null bone kept as 0; a null array clears the list.
    auto* bones = rt::NewArray<TE::Transform*>(3);
    // Element 1 is left null and B comes before A, so a list that was sorted, or that dropped the
    // null, would not match.
    bones->Data()[0] = wrapper(boneB);
    bones->Data()[2] = wrapper(boneA);
    skin->set_bones(bones);
    const std::vector<int32_t> expected = {boneB->QueryComponent<::Transform>()->GetInstanceID(), 0,
                                           boneA->QueryComponent<::Transform>()->GetInstanceID()};
    EXPECT_EQ(native->GetBones(), expected);
    skin->set_bones(nullptr);
    EXPECT_TRUE(native->GetBones().empty());

    ::Mesh* mesh = CreateObjectOfClass<::Mesh>();
    m_Made.push_back(mesh->GetInstanceID());
    skin->set_sharedMesh(reinterpret_cast<TE::Mesh*>(Scripting::GetOrCreateScriptingObject(mesh)));
    EXPECT_EQ(native->GetMeshID(), mesh->GetInstanceID());
    // A null mesh is stored as ID 0, the same value that marks a null bone.
    skin->set_sharedMesh(nullptr);
    EXPECT_EQ(native->GetMeshID(), 0);

    EXPECT_FALSE(native->GetUpdateWhenOffscreen());
    skin->set_updateWhenOffscreen(true);
    EXPECT_TRUE(native->GetUpdateWhenOffscreen());

    // The script wrapper outlives its native component. Using it afterwards must raise a null
    // reference, here with an empty message, rather than reach the destroyed renderer.
    DestroyObject(native);
    EXPECT_EQ(Raised([&] { skin->set_updateWhenOffscreen(false); }), "NullReferenceException: ");
}

// Both lookups of the same text use separate string objects, so the ID depends on the characters
// and not on the string's address. -1 is kept for a null name.
TEST(ShaderPropertyIDs, ANullNameHasNoIDAndANameKeepsItsID)
{
    rt::Frame frame;
    EXPECT_EQ(TE::Shader::PropertyToID(nullptr), -1);
    const int32_t id = TE::Shader::PropertyToID(S("_BindingProbe"));
    EXPECT_NE(id, -1);
    EXPECT_EQ(TE::Shader::PropertyToID(S("_BindingProbe")), id);
    EXPECT_NE(TE::Shader::PropertyToID(S("_BindingProbe2")), id);
}

// The sprite slot: set from a script, read back as the same sprite; the renderer links itself into the
// sprite's users and a sprite with an alpha texture switches the external-alpha keyword on its material.
TEST_F(RendererBindingTest, SpriteRendererTakesItsSpriteFromScripts)
{
    // The tests above use a mesh or skinned renderer; this one needs the component that holds a
    // sprite.
    static const char* const kComponents[] = {"Transform", "SpriteRenderer", nullptr};
    ::GameObject* go = CreateGameObject("Sprite", kComponents);
    m_Made.push_back(go->GetInstanceID());
    auto* native = go->QueryComponent<::SpriteRenderer>();
    ASSERT_NE(native, nullptr);
    auto* script = reinterpret_cast<TE::SpriteRenderer*>(Scripting::GetOrCreateScriptingObject(native));
    ::Sprite* sprite = CreateObjectOfClass<::Sprite>();
    m_Made.push_back(sprite->GetInstanceID());
    ::Texture2D* alpha = CreateObjectOfClass<::Texture2D>();
    m_Made.push_back(alpha->GetInstanceID());
    // The alpha texture must be in place before the sprite is assigned, because the keyword is
    // checked right after set_sprite.
    sprite->GetRenderData().alphaTexture = alpha;
    ::Material* material = CreateObjectOfClass<::Material>();
    m_Made.push_back(material->GetInstanceID());
    // The slot has to exist before a material goes into it. The material is assigned natively, so
    // the object whose keywords are read below is the very one in the slot.
    native->SetMaterialCount(1);
    native->SetMaterial(material->GetInstanceID(), 0);

    EXPECT_EQ(script->get_sprite(), nullptr);
    auto* scriptSprite = reinterpret_cast<TE::Sprite*>(Scripting::GetOrCreateScriptingObject(sprite));
    script->set_sprite(scriptSprite);
    EXPECT_EQ(native->GetSpriteID(), sprite->GetInstanceID());
    EXPECT_EQ(native->GetCachedSprite(), sprite);
    EXPECT_EQ(script->get_sprite(), scriptSprite);
    EXPECT_TRUE(sprite->HasUsers());
    EXPECT_NE(material->GetShaderKeywords().find("ETC1_EXTERNAL_ALPHA"), std::string::npos);

    ::Sprite* plain = CreateObjectOfClass<::Sprite>();
    m_Made.push_back(plain->GetInstanceID());
    // Changing to a sprite without an alpha texture has to undo both effects of the first one: the
    // keyword goes from the material, and the old sprite loses its user.
    script->set_sprite(reinterpret_cast<TE::Sprite*>(Scripting::GetOrCreateScriptingObject(plain)));
    EXPECT_EQ(material->GetShaderKeywords().find("ETC1_EXTERNAL_ALPHA"), std::string::npos);
    EXPECT_FALSE(sprite->HasUsers());
    script->set_sprite(nullptr);
    EXPECT_EQ(native->GetCachedSprite(), nullptr);
}
} // namespace renderer_binding_tests
