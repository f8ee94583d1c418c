// The resource indexer: hands out cached variants of materials (a copy of the material with the variant
// shader of a kind), recorded with the indexer.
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

    void Ctor();
    // The live indexer; one is made on a game object of its own on first use.
    static ResourceIndexer* get_Instance();
    static bool HasInstance();
    // The cached variant of `material` for `kind` (null for a null material).
    TorvoEngine::Material* GetMaterialVariant(TorvoEngine::Material* material, int32_t kind);
    // Shader name of a variant kind (null when the kind has none).
    static const char* VariantShaderName(int32_t kind);

    static void RegisterClass(rt::Image* image);
};
