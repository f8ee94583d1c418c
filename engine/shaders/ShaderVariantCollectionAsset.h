#pragma once
// The shader-variant collection asset (class 200, registered as "ShaderVariantCollection"): shaders, each
// with the variants (pass type and keywords) to prepare before the first frame needs them. The graphics
// settings list the collections to warm up at graphics start; warming one draws each listed variant once
// with a zero-sized triangle (ShaderVariantWarmup.h) and happens once per collection.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/objects/NamedObject.h"
#include "engine/objects/PPtr.h"

class Shader;

class ShaderVariantCollectionAsset : public NamedObject
{
    TORVO_DECLARE_CLASS(ShaderVariantCollectionAsset, NamedObject, 200)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    struct Variant
    {
        // Keyword names separated by spaces.
        std::string keywords;
        int32_t passType = 0;
        static const char* GetTypeString() { return "ShaderVariant"; }
        static constexpr bool MightContainPPtr() { return false; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer);
    };
    struct ShaderEntry
    {
        PPtr<Shader> shader;
        std::vector<Variant> variants;
        static const char* GetTypeString() { return "ShaderInfo"; }
        static constexpr bool MightContainPPtr() { return true; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer);
    };

    ShaderVariantCollectionAsset(MemoryLabel label, CreationRegistration mode) : NamedObject(label, mode) {}
    ~ShaderVariantCollectionAsset() override {}

    std::vector<ShaderEntry>& GetShaders() { return m_Shaders; }
    const std::vector<ShaderEntry>& GetShaders() const { return m_Shaders; }

    // Prepares every listed variant on the current graphics device, once: a later call does nothing, as
    // does a call without a device or with nothing listed. A shader that is gone or not parsed is skipped.
    void WarmUp();
    bool IsWarmedUp() const { return m_WarmedUp; }

private:
    std::vector<ShaderEntry> m_Shaders;
    bool m_WarmedUp = false;
};

// The graphics settings' warm-up handler: warms the collection when the object is one.
void WarmUpShaderVariantCollectionObject(Object& object);
// Hands the class to the class registry (after NamedObject's).
void RegisterShaderVariantCollectionClassCallbacks();
