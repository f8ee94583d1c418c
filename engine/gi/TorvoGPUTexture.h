#pragma once
// The output texture objects the GI kit's CPU solver writes a system's results through: one per output kind
// (0 irradiance as RGBM, 1 directionality), each owning an updater that describes where in the engine's
// atlas image the system's rectangle lies. Both are passive: filled at creation, read by the kit's worker
// threads while they write, released by the kit with the solution space that holds them.
#include <cstdint>

#include "platform/gikit/GpuTexture.h"

namespace gi
{
constexpr int32_t kTorvoUpdaterType = 3;
constexpr int32_t kTorvoOutputFormatCode = 5;
constexpr int32_t kOutputKindIrradiance = 0;
constexpr int32_t kOutputKindDirectionality = 1;

class TorvoGPUTextureUpdater final : public Enlighten::IGpuTextureUpdater
{
public:
    TorvoGPUTextureUpdater(int32_t updaterType, int32_t rowPitch, void* destination, int32_t width,
                           int32_t height, int32_t colourSpace, int32_t formatCode, int32_t outputKind);

    void Release() override;
    void* GetDestination() const override { return m_Destination; }
    int32_t GetRowPitch() const override { return m_RowPitch; }
    int32_t GetPendingUploadCount() const override { return 0; }
    bool IsReady() const override { return true; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void Lock() override {}
    void Unlock() override {}
    bool IsOfType(int32_t type) const override { return m_UpdaterType == type; }

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetColourSpace() const { return m_ColourSpace; }
    int32_t GetFormatCode() const { return m_FormatCode; }
    int32_t GetOutputKind() const { return m_OutputKind; }

private:
    ~TorvoGPUTextureUpdater() override = default;
    friend void Geo::GeoDelete<TorvoGPUTextureUpdater>(TorvoGPUTextureUpdater*);

    int32_t m_UpdaterType;
    int32_t m_RowPitch;
    int32_t m_Width;
    int32_t m_Height;
    void* m_Destination;
    int32_t m_ColourSpace;
    int32_t m_FormatCode;
    int32_t m_OutputKind;
};

class TorvoGPUTexture final : public Enlighten::IGpuTexture
{
public:
    explicit TorvoGPUTexture(Enlighten::IGpuTextureUpdater* updater) : m_Updater(updater) {}

    // Releases the updater (once), then the texture itself.
    void Release() override;
    Enlighten::IGpuTextureUpdater* GetUpdater() const override { return m_Updater; }

private:
    ~TorvoGPUTexture() override = default;
    friend void Geo::GeoDelete<TorvoGPUTexture>(TorvoGPUTexture*);

    Enlighten::IGpuTextureUpdater* m_Updater;
};

// Null when the allocation fails.
TorvoGPUTextureUpdater* CreateTorvoGPUTextureUpdater(int32_t updaterType, int32_t rowPitch, void* destination,
                                                     int32_t width, int32_t height, int32_t colourSpace,
                                                     int32_t formatCode, int32_t outputKind);
// Null when the updater is null or the allocation fails; otherwise the texture owns the updater.
TorvoGPUTexture* CreateTorvoGPUTexture(Enlighten::IGpuTextureUpdater* updater);

// A system's output rectangle inside an atlas image (4 bytes per texel, rows of atlasWidth texels).
struct AtlasOutputRect
{
    uint8_t* image = nullptr;
    int32_t atlasWidth = 0;
    int32_t atlasHeight = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// True when the rectangle lies wholly inside the atlas (non-negative offset, positive size, offset + size
// within the atlas, computed without overflow). The solver writes width x height texels from the
// destination on, so a rectangle that pokes out would write past the image.
bool AtlasOutputRectFits(const AtlasOutputRect& rect);

// The output texture of one kind for a system's rectangle: updater type 3, format code 5, the atlas row
// pitch, the destination image + y x pitch + x x 4. Null (nothing made) when the rectangle does not fit
// the atlas or an allocation fails.
TorvoGPUTexture* CreateAtlasOutputTexture(const AtlasOutputRect& rect, int32_t colourSpace, int32_t outputKind);
} // namespace gi
