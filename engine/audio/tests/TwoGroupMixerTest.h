// A capture test over one mixer of two groups, Master and its child Music, and two snapshots: Full, with
// every group at 0 dB, and Quiet, with Music at -20 dB. Full is the start snapshot.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/mixer/AudioMixer.h"
#include "engine/audio/mixer/AudioMixerConstantWriter.h"
#include "engine/audio/mixer/AudioMixerGroup.h"
#include "engine/audio/mixer/AudioMixerSnapshot.h"
#include "engine/audio/tests/AudioCaptureTestSupport.h"

namespace audio_test
{
class TwoGroupMixerTest : public GameObjectCaptureTest
{
protected:
    // Makes the mixer (named "Mix"), with the exposed parameters given (each an index of the constant's
    // values: Music's volume is value 2).
    void MakeMixer(const std::vector<std::string>& exposedNames = {},
                   const std::vector<int32_t>& exposedValues = {})
    {
        MixerConstant constant;
        constant.groups = {{-1, 0, 1, false, false, false}, {0, 2, 3, false, false, false}};
        constant.groupGUIDs = {{1, 2, 3, 4}, {5, 6, 7, 8}};
        constant.groupNames = {"Master", "Music"};
        constant.snapshots = {{{0.0f, 1.0f, 0.0f, 1.0f}, 0, {}}, {{0.0f, 1.0f, -20.0f, 1.0f}, 0, {}}};
        constant.valueCount = 4;
        for (int32_t index : exposedValues)
            constant.exposedValueIndexes.push_back(index);

        m_Mixer = CreateObjectOfClass<AudioMixer>();
        m_Mixer->SetName("Mix");
        m_Mixer->m_EnableSuspend = false;
        m_Mixer->m_MixerConstant = MixerBlockWriter().Write(constant);
        m_Mixer->m_ExposedParameters = exposedNames;
        const char* const groupNames[] = {"Master", "Music"};
        for (int g = 0; g < 2; ++g)
        {
            m_Groups[g] = CreateObjectOfClass<AudioMixerGroup>();
            m_Groups[g]->SetName(groupNames[g]);
            m_Groups[g]->m_AudioMixer = m_Mixer;
            m_Groups[g]->m_GroupID.words = constant.groupGUIDs[size_t(g)];
        }
        m_Mixer->m_MasterGroup = m_Groups[0];
        const char* const snapshotNames[] = {"Full", "Quiet"};
        for (int s = 0; s < 2; ++s)
        {
            m_Snapshots[s] = CreateObjectOfClass<AudioMixerSnapshot>();
            m_Snapshots[s]->SetName(snapshotNames[s]);
            m_Snapshots[s]->m_AudioMixer = m_Mixer;
            m_Mixer->m_Snapshots.push_back(m_Snapshots[s]);
        }
        m_Mixer->m_StartSnapshot = m_Snapshots[0];
    }
    void TearDown() override
    {
        for (GameObject* go : m_Objects)
            DestroyObject(go);
        m_Objects.clear();
        if (m_Mixer != nullptr)
            DestroyObject(m_Mixer);
        for (AudioMixerGroup* group : m_Groups)
            DestroyObject(group);
        for (AudioMixerSnapshot* snapshot : m_Snapshots)
            DestroyObject(snapshot);
        GameObjectCaptureTest::TearDown();
    }

    // The kit's block length in frames.
    unsigned Block() const
    {
        unsigned int block = 0;
        int buffers = 0;
        Kit()->getDSPBufferSize(&block, &buffers);
        return block;
    }

    AudioMixer* m_Mixer = nullptr;
    AudioMixerGroup* m_Groups[2] = {};
    AudioMixerSnapshot* m_Snapshots[2] = {};
};
} // namespace audio_test
