// The resource indexer: hands out cached variants of materials (a copy of the material with the variant
// shader of a kind), recorded with the indexer, and keeps the material copies the screens made under the
// texture index of their main texture until they are released, so that its texture swaps reach them.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Collections.h"

namespace TorvoEngine
{
struct GameObject;
struct Material;
struct Renderer;
struct Texture;
} // namespace TorvoEngine
struct BundleAssetReference;

struct ResourceIndexer : TorvoEngine::MonoBehaviour
{
    static inline ResourceIndexer* s_instance = nullptr;
    rt::List<TorvoEngine::Material*>* m_variantSources; // source and variant, kind, in threes
    rt::List<TorvoEngine::Material*>* m_variants;
    rt::List<int32_t>* m_variantKinds;
    // The collected look of level items: 0 for plain items, 1 for those whose material has the
    // secondary-look prefix (set in the scene; missing entries leave an item's material as it is).
    rt::List<TorvoEngine::Material*>* m_collectedMaterials;

    // The texture slots of the scenery: up to five slots, each with one material in each of seven groups
    // (index k of every group belongs to slot k; group 0's material names name the slots) and the
    // resource path of the material whose texture is the slot's full texture. Every slot can go on the
    // placeholder texture (the cover hides the scene meanwhile) or back on its full texture; the copies
    // registered with the indexer follow their slot.
    static constexpr int32_t kGroupCount = 7;
    static constexpr int32_t kSlotCount = 5;
    static constexpr const char* kSlotPaths[kSlotCount] = {
        "Materials/Scenery/SlotMaterial0", "Materials/Scenery/SlotMaterial1", "Materials/Scenery/SlotMaterial2",
        "Materials/Scenery/SlotMaterial3", "Materials/Scenery/SlotMaterial4"};
    // A material whose name carries the marker is itself a variant: its key takes the name before the
    // first underscore.
    static constexpr const char* kVariantMarker = "_variant";
    static constexpr const char* kVariantKeyFormat = "{0}/{1}";
    static constexpr const char* kPrefabPath = "Prefabs/ResourceIndexer";
    TorvoEngine::Texture* m_placeholderTexture;
    TorvoEngine::GameObject* m_cover;
    rt::List<TorvoEngine::Material*>* m_baseMaterials;
    rt::List<TorvoEngine::Material*>* m_materialGroup1;
    rt::List<TorvoEngine::Material*>* m_activeMaterials;
    rt::List<TorvoEngine::Material*>* m_alternateMaterials;
    rt::List<TorvoEngine::Material*>* m_disabledMaterials;
    rt::List<TorvoEngine::Material*>* m_materialGroup5;
    rt::List<TorvoEngine::Material*>* m_materialGroup6;
    // The per-group copies GetVariant handed out, by key (a material without a pair is kept as null).
    rt::Dictionary<rt::String*, TorvoEngine::Material*>* m_groupVariants;
    rt::Dictionary<int32_t, rt::List<TorvoEngine::Material*>*>* m_registered;
    rt::Dictionary<int32_t, rt::String*>* m_slotPaths;

    void Ctor();
    // The live indexer. On first use it is made from its prefab (kPrefabPath), else taken from the scene, else
    // made on a game object of its own; it is kept across scene loads.
    static ResourceIndexer* get_Instance();
    static bool HasInstance();
    static bool Exists() { return HasInstance(); }
    // The texture index of a material (the indexer made on first use), its copy recorded under it; -1 for an
    // object it does not know (no material, or no texture index), which is not recorded.
    static int32_t GetIndex(TorvoEngine::Object* object);
    // Takes one record of the material off its index (nothing when it holds none or no indexer exists).
    static void Release(TorvoEngine::Object* object);
    // The cached variant of `material` for `kind` (null for a null material).
    TorvoEngine::Material* GetMaterialVariant(TorvoEngine::Material* material, int32_t kind);
    // Shader name of a variant kind (null when the kind has none).
    static const char* VariantShaderName(int32_t kind);
    // Entry `index` of the collected-look materials, or null when the list has none there.
    TorvoEngine::Material* GetCollectedMaterial(int32_t index);

    rt::List<TorvoEngine::Material*>* get_BaseMaterials() { return m_baseMaterials; }
    rt::List<TorvoEngine::Material*>* get_MaterialGroup1() { return m_materialGroup1; }
    rt::List<TorvoEngine::Material*>* get_ActiveMaterials() { return m_activeMaterials; }
    rt::List<TorvoEngine::Material*>* get_AlternateMaterials() { return m_alternateMaterials; }
    rt::List<TorvoEngine::Material*>* get_DisabledMaterials() { return m_disabledMaterials; }
    rt::List<TorvoEngine::Material*>* get_MaterialGroup5() { return m_materialGroup5; }
    rt::List<TorvoEngine::Material*>* get_MaterialGroup6() { return m_materialGroup6; }
    // Group 0 to 6, null outside.
    rt::List<TorvoEngine::Material*>* Group(int32_t group);
    // The name of a group value, as variant keys carry it.
    static const char* GroupName(int32_t group);
    void UsePlaceholderTextures() { Refresh(true); }
    void UseFullTextures() { Refresh(false); }
    // Every slot on the placeholder texture or on its full one, the cover in front of the main camera
    // shown while placeholders are used; then unused assets are unloaded and garbage collected.
    void Refresh(bool placeholder);
    void ApplyTextures(bool placeholder);
    rt::Iterator RefreshRoutine(bool flag);
    rt::Iterator RefreshLaterRoutine(bool flag);
    // The copy of `material` for `group` (made on first use from the group's material of the same slot;
    // null when there is none, which is kept).
    TorvoEngine::Material* GetVariant(TorvoEngine::Material* material, int32_t group);
    static rt::String* MakeVariantKey(TorvoEngine::Material* material, int32_t group);
    TorvoEngine::Material* CreateVariant(TorvoEngine::Material* material, int32_t group);
    TorvoEngine::Material* FindPairedMaterial(TorvoEngine::Material* material, int32_t group);
    // The texture index of a material: the slot whose group-0 name starts its main texture's name, the last
    // such slot first; -1 for none or a null material.
    int32_t IndexOf(TorvoEngine::Material* material);
    int32_t GetGroupOf(TorvoEngine::Material* material);
    // The indexer component of the prefab asset as the resources hold it (not instantiated), or null.
    static ResourceIndexer* LoadPrefabComponent();
    // A material copy appended to the list of its texture index (nothing without a valid index), so that
    // texture swaps reach it; ReleaseIndex removes one occurrence from that list.
    void RegisterMaterialCopy(TorvoEngine::Material* material);
    void ReleaseIndex(TorvoEngine::Material* material);
    // The material's valid texture index (below the slot count) or -1; makes the copies' table.
    int32_t CopyIndex(TorvoEngine::Material* material);

    static void RegisterClass(rt::Image* image);
};

// A private copy of a material for the renderer of its object, registered with the resource indexer while
// its object lives (so the indexer's texture swaps reach it).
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

// Fills materials with textures from asset bundles once the bundles are ready (at once when they are),
// then removes its own object.
struct BundleTextureEntry : rt::Object
{
    TorvoEngine::Material* m_material;
    BundleAssetReference* m_texture;

    void Ctor() {}
};

struct BundleTextureApplier : TorvoEngine::MonoBehaviour
{
    rt::List<BundleTextureEntry*>* m_bundleTextures;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Awake();
    void LoadTextures();
    void OnDestroy();

    static void RegisterClass(rt::Image* image);
};
