#pragma once
// The keys the legacy animation component binds its clips' curves by, and the material property curves
// that it binds itself: one distinct animated property per key, hashed from its path and attribute.
#include "engine/core/utilities/EngineString.h"

#include <cstdint>

class Object;

// The ELF string hash of the curve keys.
uint32_t ElfHash(const char* text);

struct CurveKey
{
    EngineString path;
    int32_t classID = 0;
    EngineString attribute;
    Object* script = nullptr;
    uint32_t hash = 0;

    // hash = H(path) XOR 4 XOR H(attribute); results below 2 become 2 (0 marks "not computed").
    void ComputeHash();
    friend bool operator==(const CurveKey& a, const CurveKey& b)
    {
        return a.hash == b.hash && a.classID == b.classID && a.path == b.path && a.attribute == b.attribute &&
               a.script == b.script;
    }
};

// Material property curves: the kind in bits 0-3 of the bind type word, the component in bits 28-31
// and the property name ID in bits 4-27.
enum MaterialBindingKind : int32_t
{
    kBindMaterialFloat = 10,
    kBindMaterialColorComponent = 11,
    kBindMaterialScaleOffsetComponent = 12,
};

struct MaterialBinding
{
    int32_t materialIndex = 0;
    int32_t kind = 0;
    int32_t component = 0;
    // The property name as the attribute gives it.
    EngineString propertyName;
};

// Reads a material curve attribute ("[1]._Color.a", "_Glossiness", "_MainTex.sy"); false when it names
// no property this component can write.
bool ParseMaterialAttribute(const char* attribute, MaterialBinding& binding);
// The bind type word of a material binding; false (leaving the curve unbound) when the name ID does
// not fit the 24 bits of the word, so that two names never share one word.
bool PackMaterialBindType(int32_t kind, int32_t component, int32_t nameID, int32_t& typeWord);
