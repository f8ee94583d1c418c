// guisystem.StencilMaterialCache: shared copies of a material with other stencil settings, for masked
// graphics and stencil masks. Equal requests share one copy and count its users; the copy is destroyed
// when the last user gives it back.
#pragma once

#include "engine/scripting/api/rendering/Material.h"
#include "platform/runtime/List.h"

namespace guisystem
{
// What a passing pixel does to the stencil buffer.
enum class StencilOp : int32_t
{
    Keep = 0,
    Zero = 1,
    Replace = 2,
    IncrementSaturate = 3,
    DecrementSaturate = 4,
    Invert = 5,
    IncrementWrap = 6,
    DecrementWrap = 7,
};

enum class CompareFunction : int32_t
{
    Disabled = 0,
    Never = 1,
    Less = 2,
    Equal = 3,
    LessEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterEqual = 7,
    Always = 8,
};

// The colour channels a draw writes (bits a 1, b 2, g 4, r 8).
enum class ColorWriteMask : int32_t
{
    Alpha = 1,
    Blue = 2,
    Green = 4,
    Red = 8,
    All = 15,
};

struct StencilMaterialEntry : rt::Object
{
    TorvoEngine::Material* baseMaterial;
    TorvoEngine::Material* customMaterial;
    int32_t count;
    int32_t stencilId;
    StencilOp operation;
    CompareFunction compareFunction;
    int32_t readMask;
    int32_t writeMask;
    bool useAlphaClip;
    ColorWriteMask colorMask;

    void Ctor() { compareFunction = CompareFunction::Always; }
};

struct StencilMaterialCache : rt::Object
{
    // The properties and keyword of the UI shaders (samples/shaders/UI-Default.shader).
    static constexpr const char* kStencilProperty = "_Stencil";
    static constexpr const char* kOperationProperty = "_StencilOp";
    static constexpr const char* kCompareProperty = "_StencilComp";
    static constexpr const char* kReadMaskProperty = "_StencilReadMask";
    static constexpr const char* kWriteMaskProperty = "_StencilWriteMask";
    static constexpr const char* kColorMaskProperty = "_ColorMask";
    static constexpr const char* kAlphaClipProperty = "_UseUIAlphaClip";
    static constexpr const char* kAlphaClipKeyword = "UI_ALPHA_CLIP";
    static constexpr const char* kMissingPropertyFormat =
        "Material {0} has no {1} property: it is drawn without stencil settings (its shader is not a UI shader).";
    static constexpr const char* kCopyNameFormat =
        "Stencil Id:{0}, Op:{1}, Comp:{2}, WriteMask:{3}, ReadMask:{4}, ColorMask:{5} AlphaClip:{6} ({7})";
    static constexpr int32_t kCopyHideFlags = 61;

    static inline rt::List<StencilMaterialEntry*>* s_entries = nullptr;

    static TorvoEngine::Material* Acquire(TorvoEngine::Material* baseMaterial, int32_t stencilId, StencilOp operation,
                                          CompareFunction compareFunction, ColorWriteMask colorWriteMask,
                                          int32_t readMask, int32_t writeMask);
    static TorvoEngine::Material* Acquire(TorvoEngine::Material* baseMaterial, int32_t stencilId, StencilOp operation,
                                          CompareFunction compareFunction, ColorWriteMask colorWriteMask)
    {
        return Acquire(baseMaterial, stencilId, operation, compareFunction, colorWriteMask, 255, 255);
    }
    static void Return(TorvoEngine::Material* material);
    static rt::List<StencilMaterialEntry*>* Entries();
    // Destroys every copy still handed out (kept loaded, so the player's stop would not) and forgets them.
    static void ReleaseAll();
};

void RegisterStencilMaterialClasses(rt::Image* image);
} // namespace guisystem
