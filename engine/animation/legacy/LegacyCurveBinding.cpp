/*
 * Builds the hash that curve keys are compared by, and turns material curve attributes into a bind
 * type word. ParseMaterialAttribute splits the text into index, property name and component; once
 * the name has an ID, PackMaterialBindType joins kind, component and ID.
 */
#include "engine/animation/legacy/LegacyCurveBinding.h"

#include "engine/animation/clips/AnimationClip.h"

#include <cstdlib>
#include <cstring>

namespace
{
constexpr int32_t kNameIDLimit = 1 << 24;
} // namespace

uint32_t ElfHash(const char* text)
{
    uint32_t h = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0; ++c)
    {
        h = (h << 4) + *c;
        // The top four bits are folded back in and then cleared, so the hash stays within 28 bits.
        const uint32_t g = h & 0xF0000000u;
        if (g != 0)
            h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

void CurveKey::ComputeHash()
{
    // The class ID mixed in is a constant, so keys that differ only in classID or script share a
    // hash and are told apart by operator==.
    const uint32_t h = ElfHash(path.c_str()) ^ static_cast<uint32_t>(kTransformClassID) ^ ElfHash(attribute.c_str());
    hash = h < 2 ? 2 : h;
}

bool ParseMaterialAttribute(const char* attribute, MaterialBinding& binding)
{
    binding = MaterialBinding();
    const char* part = attribute;
    if (attribute[0] == '[')
    {
        // The number ends at the bracket: "[1]._Color.a" gives index 1, name "_Color" and, from
        // the suffix "a", component 3.
        binding.materialIndex = static_cast<int32_t>(std::strtol(attribute + 1, nullptr, 10));
        const char* dot = std::strchr(attribute, '.');
        if (dot == nullptr)
            return false;
        part = dot + 1;
    }
    const char* dot = std::strchr(part, '.');
    if (dot == nullptr)
    {
        binding.kind = kBindMaterialFloat;
        binding.propertyName = part;
        return true;
    }
    binding.propertyName = EngineString(part, static_cast<size_t>(dot - part));
    const char* suffix = dot + 1;
    const char last = attribute[std::strlen(attribute) - 1];
    switch (suffix[0])
    {
    case 'r':
        if (suffix[1] != 0)
            return false;
        [[fallthrough]];
    case 'x':
        binding.kind = kBindMaterialColorComponent;
        binding.component = 0;
        return true;
    case 'y':
    case 'g':
        binding.kind = kBindMaterialColorComponent;
        binding.component = 1;
        return true;
    case 'z':
    case 'b':
        binding.kind = kBindMaterialColorComponent;
        binding.component = 2;
        return true;
    case 'w':
    case 'a':
        binding.kind = kBindMaterialColorComponent;
        binding.component = 3;
        return true;
    case 's':
        binding.kind = kBindMaterialScaleOffsetComponent;
        // Scale takes components 0 and 1, offset 2 and 3: "_MainTex.sy" gives 1, "_MainTex.ox"
        // gives 2.
        binding.component = last == 'x' ? 0 : 1;
        return true;
    case 'o':
        binding.kind = kBindMaterialScaleOffsetComponent;
        binding.component = last == 'x' ? 2 : 3;
        return true;
    default:
        return false;
    }
}

bool PackMaterialBindType(int32_t kind, int32_t component, int32_t nameID, int32_t& typeWord)
{
    if (nameID < 0 || nameID >= kNameIDLimit)
        return false;
    // Kind 11, component 3 and name ID 5 give 0x3000005B.
    const uint32_t word = static_cast<uint32_t>(kind) | (static_cast<uint32_t>(component) << 28) |
                          (static_cast<uint32_t>(nameID) << 4);
    typeWord = static_cast<int32_t>(word);
    return true;
}
