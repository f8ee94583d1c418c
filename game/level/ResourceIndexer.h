// The resource indexer: hands out cached variants of materials (a copy of the material with the variant
// shader of a kind), recorded with the indexer, and keeps an index of the objects registered with it
// (material instances the screens made) until they are released. Material copies made at run time are
// registered under the texture index of their main texture (its slot among the indexer's texture paths),
// so the indexer's texture swaps reach them too; RuntimeMaterialCopy makes such a copy for one renderer.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Collections.h"

namespace TorvoEngine
{
struct Material;
struct Renderer;
}

struct ResourceIndexer : TorvoEngine::MonoBehaviour
{
    static inline ResourceIndexer* s_instance = nullptr;
    rt::List<TorvoEngine::Material*>* m_variantSources; // source and variant, kind, in threes
    rt::List<TorvoEngine::Material*>* m_variants;
    rt::List<int32_t>* m_variantKinds;
    rt::List<TorvoEngine::Object*>* m_indexed; // registered objects by index; a released one leaves null
    // The collected look of level items: 0 for plain items, 1 for those whose material has the
    // secondary-look prefix (set in the scene; missing entries leave an item's material as it is).
    rt::List<TorvoEngine::Material*>* m_collectedMaterials;
    // One resource path per texture index (set in the prefab); its count bounds the valid indexes.
    rt::List<rt::String*>* m_slotPaths;
    // Per texture index, the registered material copies (made on the first registration).
    rt::Dictionary<int32_t, rt::List<TorvoEngine::Material*>*>* m_copyUsers;

    static constexpr const char* kPrefabPath = "Managers/ResourceIndexer";

    void Ctor();
    // The live indexer; made on first use from its prefab in the resources (kept across scene loads), or
    // on a game object of its own when this build's content has no such prefab.
    static ResourceIndexer* get_Instance();
    static bool HasInstance();
    static bool Exists() { return HasInstance(); }
    // The index of `object` in the indexer (made on first use); an unknown object is registered first.
    static int32_t GetIndex(TorvoEngine::Object* object);
    // Forgets `object` (nothing when it was not registered or no indexer exists).
    static void Release(TorvoEngine::Object* object);
    // The cached variant of `material` for `kind` (null for a null material).
    TorvoEngine::Material* GetMaterialVariant(TorvoEngine::Material* material, int32_t kind);
    // Shader name of a variant kind (null when the kind has none).
    static const char* VariantShaderName(int32_t kind);
    // Entry `index` of the collected-look materials, or null when the list has none there.
    TorvoEngine::Material* GetCollectedMaterial(int32_t index);
    // The texture index of the material's main texture: the slot whose path ends in the texture's name
    // (with or without an extension); -1 for a null material, no texture or no such slot.
    int32_t IndexOf(TorvoEngine::Material* material);
    // Appends the copy to its texture index's list (again when it is there already); nothing for a null
    // material or an index outside the slots.
    void RegisterMaterialCopy(TorvoEngine::Material* material);
    // Removes the first occurrence of the copy from its texture index's list, when it has one.
    void ReleaseIndex(TorvoEngine::Material* material);

    static void RegisterClass(rt::Image* image);
};

// A private copy of a material for the renderer of its object, registered with the resource indexer while
// its object lives.
struct RuntimeMaterialCopy : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Material* m_sourceMaterial;
    TorvoEngine::Renderer* m_renderer;
    TorvoEngine::Material* m_materialCopy;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Start();
    // The copy released with the indexer, which is never made for a release.
    void OnDestroy();

    static void RegisterClass(rt::Image* image);
};
