#pragma once
// Writes a mixer's constant data block from its read form, in the layout MixerConstant::Read takes: the
// header, then the group records, GUIDs, effect records with their parameter lists, snapshot records with
// their values and overrides, the names and the exposed parameters. Offsets count from their own field.
// The data builder writes the mixers of a bundle with it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/mixer/AudioMixerConstant.h"

class MixerBlockWriter
{
public:
    std::vector<uint8_t> Write(const MixerConstant& mixer);

private:
    size_t Append(size_t bytes);
    size_t Strings(const std::vector<std::string>& strings);
    void U32(size_t at, uint32_t v);
    void Offset(size_t field, size_t target);
    size_t Target(size_t field) const;

    std::vector<uint8_t> m_Bytes;
    std::vector<std::pair<size_t, size_t>> m_Targets;
};
