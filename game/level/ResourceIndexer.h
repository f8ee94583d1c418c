// The resource indexer: hands out cached variants of materials (a copy of the material with the variant
// shader of a kind), recorded with the indexer, and keeps an index of the objects registered with it
// (material instances the screens made) until they are released.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct Material;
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

    void Ctor();
    // The live indexer; one is made on a game object of its own on first use.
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

    static void RegisterClass(rt::Image* image);
};
