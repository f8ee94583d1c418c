#pragma once
// Stored forms shared by the camera module's records and the GUI elements: a colour as "ColorRGBA" with
// its four float nodes, a rectangle as "Rectf", a layer mask as "BitField" and a reference under the type
// name of the class it points to.
#include <cstdint>

#include "engine/core/math/Color.h"
#include "engine/objects/PPtr.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/serialize/TransferFlags.h"

struct StoredColor
{
    ColorRGBAf& color;
    static const char* GetTypeString() { return "ColorRGBA"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(color.r, "r");
        transfer.Transfer(color.g, "g");
        transfer.Transfer(color.b, "b");
        transfer.Transfer(color.a, "a");
    }
};

struct StoredRect
{
    UI::Rectf& rect;
    static const char* GetTypeString() { return "Rectf"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(rect.x, "x");
        transfer.Transfer(rect.y, "y");
        transfer.Transfer(rect.width, "width");
        transfer.Transfer(rect.height, "height");
    }
};

struct StoredBitField
{
    uint32_t& bits;
    static const char* GetTypeString() { return "BitField"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(bits, "m_Bits", kMetaFlagBitMask | kMetaFlagHidden);
    }
};

// A reference stored under the type name of the class it points to (the classes are above this layer).
template <class Tag> struct StoredRef
{
    PPtr<Object>& ref;
    static const char* GetTypeString() { return Tag::kName; }
    static constexpr bool MightContainPPtr() { return true; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { ref.Transfer(transfer); }
};
struct Texture2DTag
{
    static constexpr const char* kName = "PPtr<Texture2D>";
};
