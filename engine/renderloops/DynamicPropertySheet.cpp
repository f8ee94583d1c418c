/*
 * Stores per-draw shader values with a list of those written, and hands them to the device
 * together before a draw.
 */
#include "engine/renderloops/DynamicPropertySheet.h"

#include "engine/gfx/GfxDevice.h"

void DynamicPropertySheet::Record(uint32_t kind, FastPropertyName name)
{
    const int32_t i = FindProperty(kind, name);
    const uint32_t offset = i >= 0 ? DescriptorOffset(GetDescriptor(i)) : 0;
    // A value written twice before a send keeps one entry with a refreshed offset, so the list
    // holds no duplicates.
    for (PendingProperty& pending : m_PendingProperties)
        if (pending.kind == kind && pending.name == name)
        {
            pending.offset = offset;
            return;
        }
    m_PendingProperties.push_back(PendingProperty{kind, name, offset});
}

void DynamicPropertySheet::SetPendingVector(FastPropertyName name, const float value[4])
{
    // Stored first, because Record looks up the value's offset in the sheet.
    SetVector(name, value);
    Record(kShaderPropVector, name);
}

void DynamicPropertySheet::SetPendingMatrix(FastPropertyName name, const float value[16])
{
    SetMatrix(name, value);
    Record(kShaderPropMatrix, name);
}

void DynamicPropertySheet::SetPendingTexture(FastPropertyName name, uint32_t textureID, int32_t dimension)
{
    SetTexture(name, textureID, dimension);
    Record(kShaderPropTexture, name);
}

void DynamicPropertySheet::SendPending(GfxDevice& device)
{
    if (!HasPendingProperties())
        return;
    // Queued values have to be in the sheet before the device gets it, and the sheet is emptied
    // only afterwards.
    MergeQueuedProperties();
    device.SetShaderPropertiesCopied(*this);
    Clear();
    m_PendingProperties.clear();
}

void CreateDynamicPropertySheet(DynamicPropertySheetHolder& holder, GfxDevice& device)
{
    holder.device = &device;
    holder.builtins = &device.GetBuiltinParamValues();
    holder.sheet.Clear();
    holder.sheet.m_PendingProperties.clear();
}
