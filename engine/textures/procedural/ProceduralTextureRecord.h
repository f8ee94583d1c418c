#pragma once
// The part of a procedural output texture that its material keeps a copy of: what the generator must
// produce for the output and how it was uploaded.
#include <cstdint>

struct ProceduralTextureRecord
{
    enum Flags : uint32_t
    {
        kUploaded = 0x2,
        kRepointMaterial = 0x4,
        kShared = 0x8
    };
    enum UploadState : int32_t
    {
        kNothing = 0,
        kPlaceholder = 1,
        kBakedPixels = 3,
        kGeneratedPixels = 4
    };

    int32_t texture = 0; // the texture's own instance ID
    int32_t Type = 0;
    uint32_t flags = 0;
    int32_t AlphaSource = 0;
    uint32_t selectedUID = 0;
    int32_t engineFormat = 0;
    int32_t Format = 0;
    bool AlphaSourceIsGrayscale = true;
    bool m_AlphaSourceIsInverted = false;
    int32_t m_Mipmaps = 0;
    uint64_t m_SubstanceTextureUID = 0; // low: the current UID after linking; high: the package UID
    uint64_t m_AlphaSourceUID = 0;
    int32_t uploadState = kNothing;
    bool hasData = false;
    int32_t usage = 0;

    uint32_t GetPackageUID() const { return static_cast<uint32_t>(m_SubstanceTextureUID >> 32); }
    uint32_t GetAlphaSourcePackageUID() const { return static_cast<uint32_t>(m_AlphaSourceUID >> 32); }
    void SetAlphaSourcePackageUID(uint32_t uid)
    {
        m_AlphaSourceUID = (m_AlphaSourceUID & 0xFFFFFFFFull) | (static_cast<uint64_t>(uid) << 32);
    }
};

// The engine texture format of a stored output format: 0 gives 33, 1 (RAW) 4, 2 gives 32, 3 gives 4.
int32_t GetEngineFormatOfSubstanceFormat(int32_t format);
// The engine texture format of pixels the kit generated: 0 gives 4, 1 gives 10, 7 gives 33, 11 gives 34,
// 17 gives 12; any other logs an error and counts as 0.
int32_t GetEngineFormatOfKitFormat(int32_t kitFormat);
// The same without the message: -1 for a format outside the table.
int32_t GetEngineFormatOfKitFormatQuiet(int32_t kitFormat);
