/*
 * Turns a system's rectangle in an atlas image into an output texture for the kit. The rectangle
 * is checked first, then pitch and start address are derived, and an updater holding them is
 * wrapped in a texture that takes it over. No texels are copied: the updater points into the
 * atlas, so the image has to outlive the texture.
 */
#include "engine/gi/TorvoGPUTexture.h"

#include <climits>

namespace gi
{
namespace
{
constexpr int32_t kAtlasBytesPerTexel = 4;
}

TorvoGPUTextureUpdater::TorvoGPUTextureUpdater(int32_t updaterType, int32_t rowPitch, void* destination,
                                               int32_t width, int32_t height, int32_t colourSpace,
                                               int32_t formatCode, int32_t outputKind)
    : m_UpdaterType(updaterType), m_RowPitch(rowPitch), m_Width(width), m_Height(height),
      m_Destination(destination), m_ColourSpace(colourSpace), m_FormatCode(formatCode), m_OutputKind(outputKind)
{
}

void TorvoGPUTextureUpdater::Release()
{
    Geo::GeoDelete(this);
}

void TorvoGPUTexture::Release()
{
    if (m_Updater)
    {
        // The updater goes first, while the texture that holds its pointer still exists.
        m_Updater->Release();
        m_Updater = nullptr;
    }
    Geo::GeoDelete(this);
}

TorvoGPUTextureUpdater* CreateTorvoGPUTextureUpdater(int32_t updaterType, int32_t rowPitch, void* destination,
                                                     int32_t width, int32_t height, int32_t colourSpace,
                                                     int32_t formatCode, int32_t outputKind)
{
    return Geo::GeoNew<TorvoGPUTextureUpdater>(updaterType, rowPitch, destination, width, height, colourSpace,
                                               formatCode, outputKind);
}

TorvoGPUTexture* CreateTorvoGPUTexture(Enlighten::IGpuTextureUpdater* updater)
{
    if (!updater)
        return nullptr;
    return Geo::GeoNew<TorvoGPUTexture>(updater);
}

bool AtlasOutputRectFits(const AtlasOutputRect& rect)
{
    if (!rect.image || rect.x < 0 || rect.y < 0 || rect.width <= 0 || rect.height <= 0)
        return false;
    // INT32_MAX / 4 is 536870911, so a width of 536870912 is refused: times 4 it would be 2^31.
    if (rect.atlasWidth > INT32_MAX / kAtlasBytesPerTexel)
        return false; // the row pitch would not fit its field
    return int64_t(rect.x) + rect.width <= rect.atlasWidth && int64_t(rect.y) + rect.height <= rect.atlasHeight;
}

TorvoGPUTexture* CreateAtlasOutputTexture(const AtlasOutputRect& rect, int32_t colourSpace, int32_t outputKind)
{
    if (!AtlasOutputRectFits(rect))
        return nullptr;
    const int32_t rowPitch = rect.atlasWidth * kAtlasBytesPerTexel;
    // In an atlas 8 texels wide, x = 2 and y = 3 give 3 x 32 + 2 x 4 = 104 bytes from the image
    // start.
    uint8_t* destination =
        rect.image + int64_t(rect.y) * rowPitch + int64_t(rect.x) * kAtlasBytesPerTexel;
    TorvoGPUTextureUpdater* updater =
        CreateTorvoGPUTextureUpdater(kTorvoUpdaterType, rowPitch, destination, rect.width, rect.height,
                                     colourSpace, kTorvoOutputFormatCode, outputKind);
    TorvoGPUTexture* texture = CreateTorvoGPUTexture(updater);
    // A null texture with a live updater means the second allocation failed, and nothing else owns
    // the updater yet.
    if (!texture && updater)
        updater->Release();
    return texture;
}
} // namespace gi
