#pragma once
// LowerResBlitTexture: the texture that stands for the shell's back buffer when the shell renders at a
// lower resolution than the display and scales the image up. The shell owns the GL texture and sets
// its ID and size here; the engine only samples it, so the texture uploads nothing and, when it goes,
// removes its ID from the device's texture-ID map without deleting the GL texture.
#include "engine/interfaces/TextureClasses.h"

class LowerResBlitTexture : public Texture
{
public:
    LowerResBlitTexture(MemoryLabel label, CreationRegistration mode) : Texture(label, mode) {}

    // A registered run-time object under the base-object label, reset and woken as created in code.
    static LowerResBlitTexture* Create();

    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Height; }
    int32_t GetDimension() const override { return kTextureDimension2D; }
    void UploadToGfxDevice() override {}
    void ApplySettings() override {}
    int64_t GetRuntimeMemorySize() const override { return 0; }
    int64_t GetStorageMemorySize() const override { return 0; }
    void CleanupBeforeDestroy() override;

    void SetSize(int32_t width, int32_t height)
    {
        m_Width = width;
        m_Height = height;
    }
    // Texel size as the shell computes it (the vertical one is negative on Metal).
    void SetTexelSize(float x, float y)
    {
        m_TexelSizeX = x;
        m_TexelSizeY = y;
    }
    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    float m_TexelSizeX = 0.0f;
    float m_TexelSizeY = 0.0f;
};
