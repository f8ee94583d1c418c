/*
 * Turns each "audiomixer.N" line of a sample into a mixer object with its groups, its snapshots
 * and a packed block of constant data. The text is first parsed into a MixerLine in two steps:
 * options are checked and collected in the order they stand, then the names they use are resolved
 * to indexes once the whole line is known. The constant is then packed and read back, and objects
 * are added to the file only after that succeeds. The first bad line ends the run with 2, while
 * mixers of earlier lines stay in `to` and in `groups`.
 */
#include "tools/databuilder/AudioMixers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/audio/mixer/AudioMixer.h"
#include "engine/audio/mixer/AudioMixerConstant.h"
#include "engine/audio/mixer/AudioMixerConstantWriter.h"
#include "engine/audio/mixer/AudioMixerGroup.h"
#include "engine/audio/mixer/AudioMixerSnapshot.h"
#include "engine/audio/mixer/AudioMixerValues.h"
#include "tools/databuilder/SampleKeys.h"
#include "tools/databuilder/SampleObjectLines.h"

namespace
{
// One parsed line. `constant` becomes the mixer's packed block, while the other members are set on
// the mixer, group and snapshot objects themselves.
struct MixerLine
{
    std::string name;
    MixerConstant constant;
    std::vector<std::string> snapshotNames;
    // The names scripts know the exposed parameters by, in the order of the data's exposed values.
    std::vector<std::string> exposedNames;
    // An index into snapshotNames; 0, the first snapshot, holds unless a "start" option names
    // another.
    int32_t start = 0;
    float suspend = -80.0f;
    bool enableSuspend = true;
    bool unscaled = false;
};

// A group's GUID from the mixer's and the group's names: the same line gives the same data every build.
std::array<uint32_t, 4> GroupGUID(const std::string& mixer, const std::string& group)
{
    std::array<uint32_t, 4> words{};
    for (uint32_t k = 0; k < 4; ++k)
    {
        // An FNV-1a hash whose starting value has the word's index mixed in. Each step maps
        // different values to different values, so the four words of one group always differ from
        // each other although they hash the same text.
        uint32_t hash = 2166136261u ^ k;
        for (const char c : mixer + "/" + group)
            hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        words[k] = hash;
    }
    return words;
}

// Gives the position of the first equal name, or -1. Group and snapshot numbers are positions in
// their name lists, so this is how a name in the text becomes an index into the data.
int32_t IndexOf(const std::vector<std::string>& names, const std::string& name)
{
    const auto at = std::find(names.begin(), names.end(), name);
    return at == names.end() ? -1 : static_cast<int32_t>(at - names.begin());
}

// Reads the line into `out`; the problem as text, empty when read.
std::string ParseMixerLine(const std::string& text, MixerLine& out)
{
    const std::vector<std::string> fields = SplitFields(text, '|');
    if (fields.empty() || fields[0].empty())
        return "the line has no mixer name";
    out.name = fields[0];
    // A reference into `out`, so a line that fails halfway leaves `out` partly filled; the caller
    // has to drop it when a problem comes back.
    MixerConstant& c = out.constant;
    // The values a snapshot option names, applied once every group and snapshot is known.
    struct Setting
    {
        std::string snapshot, group;
        bool pitch;
        float value;
    };
    // Settings and transitions keep names rather than indexes, because "volume Quiet Music -20"
    // may stand before the options that list Quiet and Music.
    std::vector<Setting> settings;
    std::vector<std::pair<std::string, int32_t>> transitions;
    // Exposed parameters: a name, the group and whether its pitch (else its volume) is the value.
    struct Exposed
    {
        std::string name, group;
        bool pitch;
    };
    std::vector<Exposed> exposed;
    // Stays empty when there is no "start" option; when there are several, the last one counts.
    std::string start;
    // The position in this list is the number stored as the snapshot's transition type, so
    // "squared" is stored as 2. Reordering the words changes the data.
    const char* const kTransitions[] = {"linear", "smooth", "squared", "root", "atstart", "atend"};
    for (size_t i = 1; i < fields.size(); ++i)
    {
        const std::string& field = fields[i];
        if (field.empty())
            continue;
        const auto [option, rest] = SplitOption(field);
        // Words end at spaces, so a group or snapshot name cannot contain one: "group Big Drum"
        // asks for a group Big under the parent Drum. The mixer's own name is a whole field and
        // may contain spaces.
        const std::vector<std::string> words = SplitFields(rest, ' ');
        float number = 0.0f;
        // Tests the whole rest of the option as one finite number, which suits "suspend DB".
        // Options with names before the number parse their last word themselves.
        const bool isNumber = ParseFloats(rest, &number, 1) && std::isfinite(number);
        if (option == "group" && (words.size() == 1 || words.size() == 2))
        {
            if (IndexOf(c.groupNames, words[0]) >= 0)
                return "the group \"" + words[0] + "\" is listed twice";
            // A group with no parent named goes under group 0, and the first group gets -1, as
            // nothing is above it.
            int32_t parent = c.groups.empty() ? -1 : 0;
            if (words.size() == 2)
            {
                // Only groups already listed are searched, so a parent's index is always lower
                // than its child's and the tree cannot contain a loop.
                parent = IndexOf(c.groupNames, words[1]);
                if (parent < 0)
                    return "the parent \"" + words[1] + "\" of group \"" + words[0] +
                           "\" is not an earlier group";
            }
            else if (c.groups.empty())
                parent = -1;
            if (c.groups.empty() && words.size() == 2)
                return "the first group is the mixer's top and has no parent";
            const int32_t g = static_cast<int32_t>(c.groups.size());
            // Each group owns two neighbouring value slots, volume at 2 * g and pitch at 2 * g +
            // 1, so group 2 uses slots 4 and 5. The exposed indexes, the defaults and the settings
            // below compute their slots the same way and must change together with this.
            c.groups.push_back({parent, 2 * g, 2 * g + 1, false, false, false});
            // groupNames and groupGUIDs grow in step with groups, so one index serves all three.
            c.groupNames.push_back(words[0]);
            c.groupGUIDs.push_back(GroupGUID(out.name, words[0]));
        }
        else if (option == "snapshot" && words.size() == 1)
        {
            if (IndexOf(out.snapshotNames, words[0]) >= 0)
                return "the snapshot \"" + words[0] + "\" is listed twice";
            out.snapshotNames.push_back(words[0]);
        }
        else if ((option == "volume" || option == "pitch") && words.size() == 3)
        {
            float value = 0.0f;
            if (!ParseFloats(words[2], &value, 1) || !std::isfinite(value))
                return "\"" + field + "\" does not end in a number";
            if (option == "pitch" && !(value > 0.0f && value <= 10.0f))
                return "\"" + field + "\": a pitch is above 0 and at most 10";
            if (option == "volume" && !(value >= -80.0f && value <= 20.0f))
                return "\"" + field + "\": a volume is -80 to 20 dB";
            // Only the number's range is checked here; whether the snapshot and the group exist is
            // checked after the loop.
            settings.push_back({words[0], words[1], option == "pitch", value});
        }
        else if (option == "transition" && words.size() == 2 &&
                 std::find(std::begin(kTransitions), std::end(kTransitions), words[1]) !=
                     std::end(kTransitions))
            transitions.emplace_back(
                words[0],
                static_cast<int32_t>(std::find(std::begin(kTransitions), std::end(kTransitions), words[1]) -
                                     std::begin(kTransitions)));
        else if (option == "expose" && words.size() == 3 && (words[2] == "volume" || words[2] == "pitch"))
        {
            for (const Exposed& earlier : exposed)
                if (earlier.name == words[0])
                    return "the exposed parameter \"" + words[0] + "\" is listed twice";
            exposed.push_back({words[0], words[1], words[2] == "pitch"});
        }
        else if (option == "start" && words.size() == 1)
            start = words[0];
        else if (option == "suspend" && isNumber && number <= 0.0f)
            out.suspend = number;
        else if (option == "nosuspend" && rest.empty())
            out.enableSuspend = false;
        else if (option == "unscaled" && rest.empty())
            out.unscaled = true;
        else
            return "\"" + field +
                   "\" is not one of \"group NAME [PARENT]\", \"snapshot NAME\", \"volume SNAPSHOT GROUP "
                   "DB\", "
                   "\"pitch SNAPSHOT GROUP P\", \"transition SNAPSHOT "
                   "linear|smooth|squared|root|atstart|atend\", "
                   "\"expose NAME GROUP volume|pitch\", \"start SNAPSHOT\", \"suspend DB\" (0 or below), "
                   "\"nosuspend\", \"unscaled\"";
    }
    if (c.groups.empty())
        return "a mixer has at least one group";
    // With at least one snapshot guaranteed, the default start index 0 is valid. The name is added
    // before settings are resolved, so "volume Snapshot Music -6" works on a line that lists no
    // snapshot.
    if (out.snapshotNames.empty())
        out.snapshotNames.push_back("Snapshot");
    c.valueCount = static_cast<uint32_t>(2 * c.groups.size());
    for (const Exposed& parameter : exposed)
    {
        const int32_t g = IndexOf(c.groupNames, parameter.group);
        if (g < 0)
            return "\"" + parameter.group + "\" is not a group of the mixer";
        // The pitch of group 1 gives 2 * 1 + 1 = 3. The index and the name are pushed together, so
        // entry i of exposedNames belongs to entry i of exposedValueIndexes.
        c.exposedValueIndexes.push_back(2 * g + (parameter.pitch ? 1 : 0));
        out.exposedNames.push_back(parameter.name);
    }
    // Every volume starts at 0 dB and every pitch at 1: two groups give 0, 1, 0, 1.
    std::vector<float> defaults(c.valueCount, 0.0f);
    for (size_t g = 0; g < c.groups.size(); ++g)
        defaults[2 * g + 1] = 1.0f;
    // Each snapshot gets its own copy of the defaults, before the settings below overwrite single
    // slots.
    c.snapshots.assign(out.snapshotNames.size(), MixerSnapshotRecord{defaults, kMixerTransitionLinear, {}});
    for (const Setting& setting : settings)
    {
        const int32_t s = IndexOf(out.snapshotNames, setting.snapshot);
        const int32_t g = IndexOf(c.groupNames, setting.group);
        if (s < 0)
            return "\"" + setting.snapshot + "\" is not a snapshot of the mixer";
        if (g < 0)
            return "\"" + setting.group + "\" is not a group of the mixer";
        // With Music as group 1, "pitch Quiet Music 0.5" writes 0.5 to slot 3 of Quiet alone.
        // Settings are applied in the order of the line, so a repeated one replaces the earlier.
        c.snapshots[size_t(s)].values[size_t(2 * g + (setting.pitch ? 1 : 0))] = setting.value;
    }
    for (const auto& [snapshot, type] : transitions)
    {
        const int32_t s = IndexOf(out.snapshotNames, snapshot);
        if (s < 0)
            return "\"" + snapshot + "\" is not a snapshot of the mixer";
        c.snapshots[size_t(s)].transitionType = type;
    }
    if (!start.empty())
    {
        out.start = IndexOf(out.snapshotNames, start);
        if (out.start < 0)
            return "the start \"" + start + "\" is not a snapshot of the mixer";
    }
    return std::string();
}
} // namespace

int WriteAudioMixers(const std::map<std::string, std::string>& sample, const ObjectFileBuild& to,
                     std::map<std::string, AudioMixerGroup*>& groups)
{
    for (int i = 1; i <= kAudioMixerCount; ++i)
    {
        // Numbers without a line are passed over, so the list may have gaps.
        const std::string key = "audiomixer." + std::to_string(i);
        const std::string text = Get(sample, key.c_str());
        if (text.empty())
            continue;
        MixerLine line;
        std::string problem = ParseMixerLine(text, line);
        // `problem` has to be tested first: a line that failed to parse may have no group, and
        // then groupNames[0] does not exist.
        if (problem.empty() && groups.count(line.name + "/" + line.constant.groupNames[0]) != 0)
            problem = "an audio mixer \"" + line.name + "\" is listed twice";
        // What the engine reads must read back: the builder refuses a block the mixer would refuse.
        std::vector<uint8_t> block;
        if (problem.empty())
        {
            block = MixerBlockWriter().Write(line.constant);
            MixerConstant check;
            std::string error;
            if (!MixerConstant::Read(block.data(), block.size(), check, error))
                problem = "the mixer's data does not read back: " + error;
        }
        if (!problem.empty())
        {
            std::fprintf(stderr, "torvo_databuilder: %s: %s\n", PlaceOf(key).c_str(), problem.c_str());
            return 2;
        }
        // Nothing is added for a line until all its checks have passed. The mixer comes first
        // because its groups and snapshots point back to it.
        AudioMixer* mixer = AddFileObject<AudioMixer>(to);
        mixer->SetName(line.name.c_str());
        mixer->m_MixerConstant = block;
        mixer->m_ExposedParameters = line.exposedNames;
        mixer->m_SuspendThreshold = line.suspend;
        mixer->m_EnableSuspend = line.enableSuspend;
        mixer->m_UpdateMode = line.unscaled ? kAudioMixerUpdateUnscaledTime : kAudioMixerUpdateNormalTime;
        for (size_t g = 0; g < line.constant.groups.size(); ++g)
        {
            AudioMixerGroup* group = AddFileObject<AudioMixerGroup>(to);
            group->SetName(line.constant.groupNames[g].c_str());
            group->m_AudioMixer = mixer;
            // The same words are in the constant the block was written from, so the group object
            // and its entry in the data share one ID.
            group->m_GroupID.words = line.constant.groupGUIDs[g];
            if (g == 0)
                mixer->m_MasterGroup = group;
            groups[line.name + "/" + line.constant.groupNames[g]] = group;
        }
        for (const std::string& name : line.snapshotNames)
        {
            AudioMixerSnapshot* snapshot = AddFileObject<AudioMixerSnapshot>(to);
            snapshot->SetName(name.c_str());
            snapshot->m_AudioMixer = mixer;
            mixer->m_Snapshots.push_back(snapshot);
        }
        // m_Snapshots was filled in the order of snapshotNames, so the index found while parsing
        // fits here too.
        mixer->m_StartSnapshot = mixer->m_Snapshots[size_t(line.start)];
        std::printf("  audio mixer %s: %zu groups, %zu snapshots, %zu bytes of data\n", line.name.c_str(),
                    line.constant.groups.size(), line.snapshotNames.size(), block.size());
    }
    return 0;
}
