#pragma once
// A group of a mixer asset: the name sources see, the mixer it belongs to and the GUID by which the
// mixer's constant data knows it. A source whose output is a group plays into that group's channel group
// in its mixer's runtime.
#include <array>
#include <cstdint>

#include "engine/objects/NamedObject.h"
#include "engine/objects/PPtr.h"

class AudioMixer;

// The four 32-bit words of a group's GUID, stored as a "GUID".
struct AudioMixerGroupGUID
{
    std::array<uint32_t, 4> words{};

    static const char* GetTypeString() { return "GUID"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

class AudioMixerGroup : public NamedObject
{
    TORVO_DECLARE_CLASS(AudioMixerGroup, NamedObject, 273)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    AudioMixerGroup(MemoryLabel label, CreationRegistration mode) : NamedObject(label, mode) {}
    ~AudioMixerGroup() override {}

    AudioMixer* GetAudioMixer() const;

    PPtr<AudioMixer> m_AudioMixer;
    // As the constant data's group GUIDs hold it.
    AudioMixerGroupGUID m_GroupID;
};
