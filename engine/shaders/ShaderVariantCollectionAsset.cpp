/*
 * Loads and saves a list of shaders with their variants, and turns it into draws that warm them
 * up. WarmUp translates the stored entries into a temporary ShaderVariantCollection, with keyword
 * texts parsed into sets and each parsed shader wrapped in a RuntimeShaderWarmup. It then hands
 * that to WarmupShaderVariantCollection over the current graphics device and keeps only whether
 * the work is done.
 */
#include "engine/shaders/ShaderVariantCollectionAsset.h"

#include <memory>

#include "engine/gfx/GfxDevice.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/RuntimeShaderWarmup.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderVariantWarmup.h"

TORVO_IMPLEMENT_CLASS(ShaderVariantCollectionAsset, "ShaderVariantCollection")

template <class TransferFunction>
void ShaderVariantCollectionAsset::Variant::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the order of the serialized fields, so reordering them changes
    // the data layout. The alignment follows the string because its length can leave the stream
    // off a boundary before the integer.
    transfer.Transfer(keywords, "keywords");
    transfer.Align();
    transfer.Transfer(passType, "passType");
}

template <class TransferFunction>
void ShaderVariantCollectionAsset::ShaderEntry::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(shader, "shader");
    transfer.Transfer(variants, "variants");
}

template <class TransferFunction> void ShaderVariantCollectionAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Shaders, "m_Shaders");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(ShaderVariantCollectionAsset)

void ShaderVariantCollectionAsset::WarmUp()
{
    if (m_WarmedUp || !IsGfxDevice())
        return;
    GlobalShaderState& globals = GetGlobalShaderState();
    std::vector<std::unique_ptr<Tintwork::RuntimeShaderWarmup>> shaders;
    ShaderVariantCollection collection;
    for (const ShaderEntry& entry : m_Shaders)
    {
        Shader* shader = entry.shader;
        if (shader == nullptr)
            continue;
        shader->ParseIfNeeded();
        Tintwork::RuntimeShader* parsed = shader->GetParsedShader();
        if (parsed == nullptr)
            continue;
        // The collection below holds raw pointers to these wrappers. Separate heap objects keep
        // their addresses when the vector grows, and the vector must outlive the warm-up call.
        shaders.push_back(std::make_unique<Tintwork::RuntimeShaderWarmup>(*parsed, shader->GetInstanceID(),
                                                                          &globals.properties));
        ShaderVariantCollection::ShaderEntry warm;
        warm.shader = shaders.back().get();
        for (const Variant& variant : entry.variants)
            warm.variants.push_back({variant.passType, ShaderKeywords::ParseKeywordSet(variant.keywords)});
        collection.shaders.push_back(std::move(warm));
    }
    ShaderVariantWarmupGfxDevice device(GetGfxDevice());
    // If the device has no room for the vertices, collection.warmedUp stays false, so a later
    // WarmUp builds everything again and retries.
    WarmupShaderVariantCollection(collection, device, Shader::GetGlobalMaximumLOD());
    // A collection that lists nothing has nothing left to do either.
    m_WarmedUp = collection.warmedUp || collection.shaders.empty();
}

// An object of another type is ignored, since the cast then gives null.
void WarmUpShaderVariantCollectionObject(Object& object)
{
    if (ShaderVariantCollectionAsset* collection = dynamic_cast<ShaderVariantCollectionAsset*>(&object))
        collection->WarmUp();
}

void RegisterShaderVariantCollectionClassCallbacks()
{
    RegisterClassCallbacks(ShaderVariantCollectionAsset::kClassID,
                           &ShaderVariantCollectionAsset::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
}
