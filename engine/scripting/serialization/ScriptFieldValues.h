#pragma once
// Engine values that script fields hold through managed wrapper objects and that no other module of
// this tree provides yet: the rectangle offset and the immediate-mode GUI style with its states. Each
// has one transfer function for every transfer kind (the stored layout of both is fixed).
#include <cstdint>

#include "engine/core/utilities/EngineString.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/serialize/SerializeTraits.h"
#include "engine/serialize/TransferFlags.h"

// Left, right, top, bottom.
struct RectOffset
{
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;

    static const char* GetTypeString() { return "RectOffset"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(left, "m_Left");
        transfer.Transfer(right, "m_Right");
        transfer.Transfer(top, "m_Top");
        transfer.Transfer(bottom, "m_Bottom");
    }
};

namespace guistyle_detail
{
// A reference held as an instance ID, stored as (m_FileID, m_PathID).
template <const char* const* kTypeName> struct InstanceIDRef
{
    int32_t& instanceID;
    static const char* GetTypeString() { return *kTypeName; }
    static constexpr bool MightContainPPtr() { return true; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsRemapPPtrTransfer())
        {
            const int32_t remapped = transfer.GenerateInstanceID(instanceID);
            if (transfer.IsWriteBack())
                instanceID = remapped;
        }
        else
            pptr_transfer_detail::TransferInstanceID(instanceID, transfer);
    }
};
inline const char* const kTexturePPtr = "PPtr<Texture2D>";
inline const char* const kFontPPtr = "PPtr<Font>";
typedef InstanceIDRef<&kTexturePPtr> TextureRef;
typedef InstanceIDRef<&kFontPPtr> FontRef;

struct FloatsProxy
{
    float* values;
    static constexpr bool MightContainPPtr() { return false; }
};
struct ColorProxy : FloatsProxy
{
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(values[0], "r");
        transfer.Transfer(values[1], "g");
        transfer.Transfer(values[2], "b");
        transfer.Transfer(values[3], "a");
    }
};
struct Vector2Proxy : FloatsProxy
{
    static const char* GetTypeString() { return "Vector2f"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(values[0], "x");
        transfer.Transfer(values[1], "y");
    }
};
} // namespace guistyle_detail

// Structured members are matched by name whatever their stored type name.
#define TORVO_GUISTYLE_UNCOMPARED_TRAITS(Type)                                                               \
    template <> struct SerializeTraits<Type>                                                                 \
    {                                                                                                        \
        typedef Type value_type;                                                                             \
        static const char* GetTypeString() { return Type::GetTypeString(); }                                 \
        static constexpr bool IsBasicType() { return false; }                                                \
        static constexpr bool MightContainPPtr() { return Type::MightContainPPtr(); }                        \
        static constexpr bool AllowTypeMismatch() { return true; }                                           \
        template <class TransferFunction> static void Transfer(value_type& data, TransferFunction& transfer) \
        {                                                                                                    \
            data.Transfer(transfer);                                                                         \
        }                                                                                                    \
    };
TORVO_GUISTYLE_UNCOMPARED_TRAITS(guistyle_detail::TextureRef)
TORVO_GUISTYLE_UNCOMPARED_TRAITS(guistyle_detail::FontRef)
TORVO_GUISTYLE_UNCOMPARED_TRAITS(guistyle_detail::ColorProxy)
TORVO_GUISTYLE_UNCOMPARED_TRAITS(guistyle_detail::Vector2Proxy)
TORVO_GUISTYLE_UNCOMPARED_TRAITS(RectOffset)

struct GUIStyleState
{
    int32_t background = 0; // texture instance ID
    float textColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};

    static const char* GetTypeString() { return "GUIStyleState"; }
    static constexpr bool MightContainPPtr() { return true; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        guistyle_detail::TextureRef texture{background};
        transfer.Transfer(texture, "m_Background");
        guistyle_detail::ColorProxy color{{textColor}};
        transfer.Transfer(color, "m_TextColor");
    }
};
TORVO_GUISTYLE_UNCOMPARED_TRAITS(GUIStyleState)

// The style a GUIStyle wrapper owns: the name, eight states, four offsets, the font and the layout
// numbers and flags. A new style has no name, no backgrounds, black text, rich text and stretch width.
struct GUIStyle
{
    EngineString name;
    GUIStyleState states[8];
    RectOffset border, margin, padding, overflow;
    int32_t font = 0; // font instance ID
    int32_t fontSize = 0;
    int32_t fontStyle = 0;
    int32_t alignment = 0;
    bool wordWrap = false;
    bool richText = true;
    int32_t textClipping = 0;
    int32_t imagePosition = 0;
    float contentOffset[2] = {0.0f, 0.0f};
    float fixedWidth = 0.0f;
    float fixedHeight = 0.0f;
    bool stretchWidth = true;
    bool stretchHeight = false;
    // Where the content is drawn from when it is clipped (a scrolled text field); set while drawing, never
    // saved.
    float clipOffset[2] = {0.0f, 0.0f};

    // The whole style, so that the target equals the source.
    void Assign(const GUIStyle& other) { *this = other; }

    static const char* GetTypeString() { return "GUIStyle"; }
    static constexpr bool MightContainPPtr() { return true; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kStates[8] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                               "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
        transfer.Transfer(name, "m_Name");
        transfer.Align();
        for (int i = 0; i < 8; ++i)
            transfer.Transfer(states[i], kStates[i]);
        transfer.Transfer(border, "m_Border");
        transfer.Transfer(margin, "m_Margin");
        transfer.Transfer(padding, "m_Padding");
        transfer.Transfer(overflow, "m_Overflow");
        guistyle_detail::FontRef fontRef{font};
        transfer.Transfer(fontRef, "m_Font");
        transfer.Transfer(fontSize, "m_FontSize");
        transfer.Transfer(fontStyle, "m_FontStyle");
        transfer.Transfer(alignment, "m_Alignment");
        transfer.Transfer(wordWrap, "m_WordWrap");
        transfer.Transfer(richText, "m_RichText");
        transfer.Align();
        transfer.Transfer(textClipping, "m_TextClipping");
        transfer.Transfer(imagePosition, "m_ImagePosition");
        guistyle_detail::Vector2Proxy offset{{contentOffset}};
        transfer.Transfer(offset, "m_ContentOffset", kMetaFlagCompoundValue);
        transfer.Transfer(fixedWidth, "m_FixedWidth");
        transfer.Transfer(fixedHeight, "m_FixedHeight");
        transfer.Transfer(stretchWidth, "m_StretchWidth");
        transfer.Transfer(stretchHeight, "m_StretchHeight");
        transfer.Align();
    }
};
#undef TORVO_GUISTYLE_UNCOMPARED_TRAITS
