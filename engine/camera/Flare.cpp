/*
 * Serializes a flare with its elements and works out which part of the flare texture an image
 * occupies. Flare::Transfer is one template for reading, writing and reference remapping, so the
 * order of its calls is the stored field order and must not change lightly. FlareImageRect needs
 * only the layout number, the image index and the insets; it measures rows from the top and
 * converts to a bottom origin at the end.
 */
#include "engine/camera/Flare.h"

#include "engine/camera/StoredFields.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"

TORVO_IMPLEMENT_CLASS(Flare, "Flare")

namespace
{
// Transfers an object reference under the type name PPtr<Texture>. It holds a reference, so a
// value read lands in the caller's variable.
struct StoredFlareTexture
{
    PPtr<Object>& ref;
    static const char* GetTypeString() { return "PPtr<Texture>"; }
    static constexpr bool MightContainPPtr() { return true; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { ref.Transfer(transfer); }
};
} // namespace

template <> struct SerializeTraits<FlareElement>
{
    typedef FlareElement value_type;
    static const char* GetTypeString() { return "FlareElement"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template <class TransferFunction> static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_ImageIndex, "m_ImageIndex");
        transfer.Transfer(data.m_Position, "m_Position");
        transfer.Transfer(data.m_Size, "m_Size");
        StoredColor color{data.m_Color};
        transfer.Transfer(color, "m_Color");
        transfer.Transfer(data.m_UseLightColor, "m_UseLightColor");
        transfer.Transfer(data.m_Rotate, "m_Rotate");
        transfer.Transfer(data.m_Zoom, "m_Zoom");
        transfer.Transfer(data.m_Fade, "m_Fade");
        transfer.Align();
    }
};

template <class TransferFunction> void Flare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    PPtr<Object> texture = PPtr<Object>::FromInstanceID(m_FlareTexture);
    StoredFlareTexture stored{texture};
    transfer.Transfer(stored, "m_FlareTexture");
    // The transfer works on a temporary built from the instance ID, so passes that can change the
    // reference must copy it back.
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
        m_FlareTexture = texture.GetInstanceID();
    transfer.Transfer(m_TextureLayout, "m_TextureLayout");
    // Elements declare that they contain no object references, so a remap pass has nothing to do
    // in them.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        transfer.Transfer(m_Elements, "m_Elements");
    transfer.Transfer(m_UseFog, "m_UseFog");
    transfer.Align();
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(Flare)

bool FlareImageRect(int32_t layout, uint32_t index, float hx, float hy, float rect[4])
{
    float u0 = 0, u1 = 0, upper = 0, lower = 0;
    const int32_t k = static_cast<int32_t>(index);
    // A larger index would be negative in k and slip past the upper limits below.
    if (index > 0x7FFFFFFFu)
        return false;
    if (layout == kFlareLayoutLargeRestSmall)
    {
        if (k > 4)
            return false;
        if (k == 0)
        {
            u0 = hx;
            u1 = 1 - hx;
            upper = hy;
            lower = 0.5f - hy;
        }
        else
        {
            // Images 1 to 4 fill the lower half in rows of two, odd ones left: k = 4 gives r = 1,
            // u 0.5 to 1 and rows 0.75 to 1 before the insets.
            const int32_t r = (k - 1) / 2;
            u0 = (k & 1) != 0 ? hx : 0.5f + hx;
            u1 = (k & 1) != 0 ? 0.5f - hx : 1 - hx;
            upper = 0.5f + 0.25f * r + hy;
            lower = 0.5f + 0.25f * (r + 1) - hy;
        }
    }
    else if (layout == kFlareLayoutMixed)
    {
        if (k > 10)
            return false;
        if (k == 0)
        {
            u0 = 0;
            u1 = 1 - hx;
            upper = 0;
            lower = 0.5f - hy;
        }
        else if (k == 1 || k == 2)
        {
            u0 = 0;
            u1 = 0.5f - hx;
            upper = k == 1 ? 0.5f : 0.75f;
            lower = (k == 1 ? 0.75f : 1.0f) - hy;
        }
        else
        {
            // Images 3 to 10 fill the lower right quarter: k = 6 gives r = 1, c = 1, u 0.75 to 1
            // and rows 0.625 to 0.75 before the insets.
            const int32_t r = (k - 3) / 2;
            const int32_t c = (k & 1) == 0 ? 1 : 0;
            u0 = 0.5f + 0.25f * c + hx;
            u1 = 0.5f + 0.25f * (c + 1) - hx;
            upper = 0.5f + 0.125f * r + hy;
            lower = 0.5f + 0.125f * (r + 1) - hy;
        }
    }
    else if (layout >= kFlareLayoutFirstGrid && layout <= kFlareLayoutLastGrid)
    {
        const int32_t cells = layout - 1;
        if (k >= cells * cells)
            return false;
        const float g = 1.0f / static_cast<float>(cells);
        // With 3 cells a side, k = 5 is row 1, column 2.
        const int32_t row = k / cells, column = k % cells;
        u0 = column * g + hx;
        u1 = (column + 1) * g - hx;
        upper = row * g + hy;
        lower = (row + 1) * g - hy;
    }
    else
        return false;
    // Flipping swaps the edges: upper 0.5 and lower 0.75 become 0.25 to 0.5. The array is written
    // only on success.
    rect[0] = u0;
    rect[1] = 1 - lower;
    rect[2] = u1;
    rect[3] = 1 - upper;
    return true;
}

void RegisterFlareClassCallbacks()
{
    RegisterClassCallbacks(Flare::kClassID, &Flare::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
}
