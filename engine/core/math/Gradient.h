#pragma once
// Colour gradients: up to eight colour keys and eight alpha keys on a 16-bit
// time axis (0..65535 meaning 0..1), and the packed form that particle code
// evaluates with 8-bit fixed-point blending.
//
// Transfer is a template over the transfer kind, so this header does not
// depend on the serialization module.
#include <cstdint>

#include "engine/core/math/Color.h"

struct PackedGradient
{
    uint32_t colors[16];      // r | g << 8 | b << 16 | a << 24
    uint32_t times[16];       // 16-bit times, ascending
    uint32_t reciprocals[16]; // [k] for k >= 1: 0x1000000 / (times[k] - times[k - 1]) + 1
    uint32_t count;           // number of used times
};

namespace gradient_detail
{
// One colour key in its serialized form "ColorRGBA" (version 2) holding "rgba".
struct ColorKeyProxy
{
    ColorRGBA32& color;
    static const char* GetTypeString() { return "ColorRGBA"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        if constexpr (TransferFunction::IsStreamedBinaryReader())
        {
            // The four colour bytes as stored, in either byte order.
            transfer.ReadDirect(&color, 4);
        }
        else
        {
            uint32_t rgba = color.AsUInt32();
            transfer.Transfer(rgba, "rgba");
            if constexpr (TransferFunction::IsReading())
                color = ColorRGBA32(rgba);
        }
    }
};
} // namespace gradient_detail

struct Gradient
{
    ColorRGBA32 keys[8];    // colour key i: r, g, b of keys[i]; alpha key i: a of keys[i]
    uint16_t colorTimes[8]; // time of colour key i
    uint16_t alphaTimes[8]; // time of alpha key i
    uint8_t numColorKeys;   // 2..8
    uint8_t numAlphaKeys;   // 2..8

    // Two white opaque keys at times 0 and 65535 for colour and alpha.
    Gradient();

    // Builds the packed form from the union of the colour and alpha key times.
    void Pack(PackedGradient& out) const;

    // After a read: fewer than two colour (alpha) keys become two spanning 0..65535.
    void RepairKeyCounts();

    static const char* GetTypeString() { return "GradientNEW"; }
    static constexpr bool MightContainPPtr() { return false; }

    // One function for every kind: the stream kinds see the 68-byte record
    // (32 colour bytes, 16 + 16 bytes of times, two counts, alignment).
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kKeyNames[8] = {"key0", "key1", "key2", "key3",
                                                 "key4", "key5", "key6", "key7"};
        static const char* const kColorTimeNames[8] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                       "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kAlphaTimeNames[8] = {"atime0", "atime1", "atime2", "atime3",
                                                       "atime4", "atime5", "atime6", "atime7"};
        for (int i = 0; i < 8; ++i)
        {
            gradient_detail::ColorKeyProxy key{keys[i]};
            transfer.Transfer(key, kKeyNames[i]);
        }
        for (int i = 0; i < 8; ++i)
            transfer.Transfer(colorTimes[i], kColorTimeNames[i]);
        for (int i = 0; i < 8; ++i)
            transfer.Transfer(alphaTimes[i], kAlphaTimeNames[i]);
        transfer.Transfer(numColorKeys, "m_NumColorKeys");
        transfer.Transfer(numAlphaKeys, "m_NumAlphaKeys");
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
            RepairKeyCounts();
    }

    // The per-kind entries the script serialization calls by name.
    template <class Writer> void TransferStreamWrite(Writer& writer) { Transfer(writer); }
    template <class Reader> void TransferStreamRead(Reader& reader) { Transfer(reader); }
    template <class Reader> void TransferStreamReadSwapped(Reader& reader) { Transfer(reader); }
    template <class Reader> void TransferSafeRead(Reader& reader) { Transfer(reader); }
    template <class Writer> void TransferTypeTree(Writer& writer) { Transfer(writer); }
};
