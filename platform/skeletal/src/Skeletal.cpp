/*
 * Turns skeleton text into SkeletonData and back, and runs two consumers of that data: a pose that
 * resolves bone transforms through their parents, and an animation state that plays queued entries
 * on tracks. The pose and the state each share ownership of the data, and track entries point
 * straight into its animation list, so the data must stay unchanged while they exist. Time enters
 * through Update, which runs Advance on each track; Advance and the calls that set, queue or clear
 * entries append to one pending list through Notify. The order in that list is the order in which
 * things happened, and TakeNotifications empties it.
 */
#include "platform/skeletal/Skeletal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace skeletal
{
// The result points into the animations vector, so it holds only as long as that vector is neither
// changed nor destroyed. The comparison is exact and case-sensitive.
const AnimationData* SkeletonData::FindAnimation(std::string_view name) const
{
    for (const AnimationData& animation : animations)
        if (animation.name == name)
            return &animation;
    return nullptr;
}

// During reading this searches only the bones stored so far, which is how the reader enforces that
// a parent comes earlier.
int32_t SkeletonData::FindBone(std::string_view name) const
{
    for (size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == name)
            return static_cast<int32_t>(i);
    return -1;
}

bool SkeletonData::HasSkin(std::string_view name) const
{
    return std::find(skins.begin(), skins.end(), name) != skins.end();
}

namespace
{
// The next whitespace-separated word of a line.
std::string_view Word(std::string_view& line)
{
    size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string_view::npos)
    {
        // Emptying the line makes further calls return an empty word too, so the reader can ask
        // for missing fields without checking first.
        line = {};
        return {};
    }
    size_t end = line.find_first_of(" \t\r", start);
    if (end == std::string_view::npos)
        end = line.size();
    std::string_view word = line.substr(start, end - start);
    // The separator after the word stays in the line; the next call skips it. Counting '\r' as a
    // separator lets files with CRLF line ends read the same.
    line.remove_prefix(end);
    return word;
}

// A finite number, negative ones too (offsets and angles).
bool ParseNumber(std::string_view word, float& value)
{
    if (word.empty())
        return false;
    const char* last = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), last, value);
    // The whole word must be consumed, so "1.5x" is refused, and the finite check turns away "inf"
    // and "nan", which from_chars accepts.
    return ec == std::errc() && ptr == last && std::isfinite(value);
}

bool ParseSeconds(std::string_view word, float& value)
{
    if (word.empty())
        return false;
    const char* last = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), last, value);
    return ec == std::errc() && ptr == last && std::isfinite(value) && value >= 0.0f;
}
} // namespace

// Works line by line and gives up at the first bad record, so the caller gets either complete data
// or null, never a part. The skeleton record may stand anywhere, but there must be exactly one.
std::unique_ptr<SkeletonData> ReadSkeletonData(std::string_view text, std::string& error)
{
    error.clear();
    if (text.size() > kMaxDataBytes)
    {
        error = "skeleton data of " + std::to_string(text.size()) + " bytes is over the limit";
        return nullptr;
    }
    auto data = std::make_unique<SkeletonData>();
    bool named = false;
    int lineNumber = 0;
    while (!text.empty())
    {
        ++lineNumber;
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline takes all the remaining text, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        std::string_view rest = line;
        const std::string_view keyword = Word(rest);
        if (keyword.empty())
            continue;
        // Returns nullptr so that a branch can set the message and leave the reader in one
        // statement.
        auto fail = [&](const char* what)
        {
            error = "skeleton data line " + std::to_string(lineNumber) + ": " + what;
            return nullptr;
        };
        const std::string_view name = Word(rest);
        if (name.empty())
            return fail("a record without a name");
        if (keyword == "skeleton")
        {
            if (named)
                return fail("a second skeleton record");
            data->name = name;
            named = true;
        }
        else if (keyword == "bone")
        {
            if (data->FindBone(name) >= 0)
                return fail("a second bone of the same name");
            BoneData bone;
            bone.name = name;
            if (const std::string_view parent = Word(rest); !parent.empty())
            {
                // For "-" the lookup is skipped and parent keeps its default of -1. The bone
                // itself is not stored yet, so naming itself as parent fails as well; each stored
                // parent index is therefore smaller than the bone's own.
                if (parent != "-" && (bone.parent = data->FindBone(parent)) < 0)
                    return fail("a bone whose parent is no earlier bone");
                // Evaluation runs left to right and stops at the first failure, so the three words
                // are taken as x, y and rotation in that order.
                if (!ParseNumber(Word(rest), bone.x) || !ParseNumber(Word(rest), bone.y) ||
                    !ParseNumber(Word(rest), bone.rotation))
                    return fail("a bone without a valid pose");
            }
            data->bones.push_back(std::move(bone));
        }
        else if (keyword == "skin")
        {
            if (data->HasSkin(name))
                return fail("a second skin of the same name");
            data->skins.emplace_back(name);
        }
        else if (keyword == "animation")
        {
            float duration = 0.0f;
            if (!ParseSeconds(Word(rest), duration))
                return fail("an animation without a valid duration");
            if (data->FindAnimation(name) != nullptr)
                return fail("a second animation of the same name");
            data->animations.push_back({std::string(name), duration, {}});
        }
        else if (keyword == "event")
        {
            if (data->animations.empty())
                return fail("an event before any animation");
            // Events go to the latest animation even when bone or skin records stand in between.
            AnimationData& animation = data->animations.back();
            float time = 0.0f;
            if (!ParseSeconds(Word(rest), time) || time > animation.duration)
                return fail("an event time outside its animation");
            animation.events.push_back({std::string(name), time});
        }
        else
            return fail("an unknown record");
        // One check serves every kind of record: each branch has taken its own words, so "skin a
        // b" fails here on the "b".
        if (!Word(rest).empty())
            return fail("more words than the record takes");
    }
    if (!named)
    {
        error = "skeleton data without a skeleton record";
        return nullptr;
    }
    // Events may be listed in any order within their animation, but Advance fires them in stored
    // order, so they are sorted by time. The stable sort keeps file order for events at the same
    // time.
    for (AnimationData& animation : data->animations)
        std::stable_sort(animation.events.begin(), animation.events.end(),
                         [](const EventData& a, const EventData& b) { return a.time < b.time; });
    return data;
}

// Bones go out in index order, which keeps parents ahead of children, and each event follows its
// own animation because the reader attaches it to the one above.
std::string WriteSkeletonData(const SkeletonData& data)
{
    std::ostringstream out;
    out << "skeleton " << data.name << '\n';
    char number[32];
    for (const BoneData& bone : data.bones)
    {
        out << "bone " << bone.name;
        // A root at rest is written as its name alone, matching the defaults the reader leaves in
        // place.
        if (bone.parent >= 0 || bone.x != 0.0f || bone.y != 0.0f || bone.rotation != 0.0f)
        {
            out << ' ' << (bone.parent >= 0 ? data.bones[static_cast<size_t>(bone.parent)].name : "-");
            for (float value : {bone.x, bone.y, bone.rotation})
            {
                // Nine significant digits are enough for any finite float to read back as the same
                // value.
                std::snprintf(number, sizeof number, "%.9g", value);
                out << ' ' << number;
            }
        }
        out << '\n';
    }
    for (const std::string& skin : data.skins)
        out << "skin " << skin << '\n';
    for (const AnimationData& animation : data.animations)
    {
        std::snprintf(number, sizeof number, "%.9g", animation.duration);
        out << "animation " << animation.name << ' ' << number << '\n';
        for (const EventData& event : animation.events)
        {
            std::snprintf(number, sizeof number, "%.9g", event.time);
            out << "event " << event.name << ' ' << number << '\n';
        }
    }
    return out.str();
}

// The data must not be null. The vectors are sized from m_data, not from the parameter, which is
// already moved from; this relies on m_data being declared first. The first skin listed is the one
// shown at the start.
SkeletonPose::SkeletonPose(std::shared_ptr<const SkeletonData> data)
    : m_data(std::move(data)), m_overrides(m_data->bones.size()), m_overridden(m_data->bones.size(), false)
{
    if (!m_data->skins.empty())
        m_skin = m_data->skins.front();
}

bool SkeletonPose::SetSkin(std::string_view name)
{
    if (!m_data->HasSkin(name))
        return false;
    m_skin = name;
    return true;
}

bool SkeletonPose::SetBoneOverride(std::string_view bone, BoneTransform local)
{
    const int32_t index = m_data->FindBone(bone);
    if (index < 0)
        return false;
    m_overrides[static_cast<size_t>(index)] = local;
    m_overridden[static_cast<size_t>(index)] = true;
    return true;
}

bool SkeletonPose::ClearBoneOverride(std::string_view bone)
{
    const int32_t index = m_data->FindBone(bone);
    if (index < 0 || !m_overridden[static_cast<size_t>(index)])
        return false;
    // Only the flag is dropped; the old transform stays in m_overrides but is not read until a new
    // override replaces it.
    m_overridden[static_cast<size_t>(index)] = false;
    return true;
}

bool SkeletonPose::HasBoneOverride(int32_t bone) const
{
    return bone >= 0 && static_cast<size_t>(bone) < m_overridden.size() &&
           m_overridden[static_cast<size_t>(bone)];
}

BoneTransform SkeletonPose::Local(int32_t bone) const
{
    if (bone < 0 || static_cast<size_t>(bone) >= m_data->bones.size())
        return {};
    if (HasBoneOverride(bone))
        return m_overrides[static_cast<size_t>(bone)];
    const BoneData& data = m_data->bones[static_cast<size_t>(bone)];
    return {data.x, data.y, data.rotation};
}

// Recurses up to the root and composes on the way back. Each level goes through Local, so an
// override on a parent also moves its children.
BoneTransform SkeletonPose::World(int32_t bone) const
{
    if (bone < 0 || static_cast<size_t>(bone) >= m_data->bones.size())
        return {};
    const BoneTransform local = Local(bone);
    const int32_t parent = m_data->bones[static_cast<size_t>(bone)].parent;
    // Parents come before their children (the reader takes no other), so the walk up ends; data made
    // otherwise treats a later parent as none.
    if (parent < 0 || parent >= bone)
        return local;
    const BoneTransform base = World(parent);
    const double radians = static_cast<double>(base.rotation) * 3.14159265358979323846 / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    // The local offset is turned by the parent's rotation, then added. With a parent at (10, 0)
    // turned 90 degrees and a child at (5, 0) turned 300, the child lands at about (10, 5) and its
    // rotation is 390 reduced to 30. fmod keeps the sign, so -390 becomes -30.
    return {static_cast<float>(base.x + c * local.x - s * local.y),
            static_cast<float>(base.y + s * local.x + c * local.y),
            static_cast<float>(std::fmod(static_cast<double>(base.rotation) + local.rotation, 360.0))};
}

AnimationState::AnimationState(std::shared_ptr<const SkeletonData> data) : m_data(std::move(data)) {}

// Needs a track of 0 or more, which the callers check. Growing creates the tracks in between as
// empty ones and can move the vector's storage, so a Track reference must not be kept across a
// call for a higher track.
AnimationState::Track& AnimationState::TrackAt(int32_t track)
{
    if (track >= static_cast<int32_t>(m_tracks.size()))
        m_tracks.resize(static_cast<size_t>(track) + 1);
    return m_tracks[static_cast<size_t>(track)];
}

void AnimationState::Notify(NotificationType type, int32_t track, const TrackEntry& entry,
                            std::string_view eventName)
{
    // The names are copied, so a notification stays valid after its entry has been erased.
    m_pending.push_back({type, track, entry.id, entry.animation->name, std::string(eventName)});
}

// Only entries that started get an End; queued ones that never began vanish without a
// notification. The track itself stays, so TrackCount does not drop.
void AnimationState::EndAll(int32_t track)
{
    if (track < 0 || track >= static_cast<int32_t>(m_tracks.size()))
        return;
    Track& t = m_tracks[static_cast<size_t>(track)];
    for (const TrackEntry& entry : t.entries)
        if (entry.started)
            Notify(NotificationType::End, track, entry);
    t.entries.clear();
    t.waiting = 0.0f;
}

const TrackEntry* AnimationState::SetAnimation(int32_t track, std::string_view name, bool loop)
{
    const AnimationData* animation = m_data ? m_data->FindAnimation(name) : nullptr;
    if (animation == nullptr || track < 0)
        return nullptr;
    // Runs after the name and track checks, so a refused call leaves the track playing. It also
    // puts the old entry's End ahead of the new Start.
    EndAll(track);
    Track& t = TrackAt(track);
    TrackEntry entry;
    entry.id = m_nextId++;
    entry.animation = animation;
    entry.loop = loop;
    entry.started = true;
    t.entries.push_back(entry);
    Notify(NotificationType::Start, track, t.entries.back());
    // The pointer leads into the track's entry vector and may dangle once that track is added to,
    // advanced past the entry or cleared.
    return &t.entries.back();
}

const TrackEntry* AnimationState::AddAnimation(int32_t track, std::string_view name, bool loop, float delay)
{
    const AnimationData* animation = m_data ? m_data->FindAnimation(name) : nullptr;
    if (animation == nullptr || track < 0)
        return nullptr;
    Track& t = TrackAt(track);
    TrackEntry entry;
    entry.id = m_nextId++;
    entry.animation = animation;
    entry.loop = loop;
    // An infinite or NaN delay counts as 0, which keeps the time arithmetic in Advance finite.
    entry.delay = std::isfinite(delay) ? delay : 0.0f;
    const bool first = t.entries.empty();
    t.entries.push_back(entry);
    if (first)
    {
        // With nothing before it, the entry waits out its own delay, and a negative one counts as
        // 0. Without a wait it starts within this call, not at the next Update.
        t.waiting = std::max(entry.delay, 0.0f);
        if (t.waiting <= 0.0f)
        {
            t.entries.front().started = true;
            Notify(NotificationType::Start, track, t.entries.front());
        }
    }
    return &t.entries.back();
}

void AnimationState::ClearTracks()
{
    for (int32_t track = 0; track < static_cast<int32_t>(m_tracks.size()); ++track)
        EndAll(track);
}

void AnimationState::ClearTrack(int32_t track)
{
    EndAll(track);
}

const TrackEntry* AnimationState::GetCurrent(int32_t track) const
{
    if (track < 0 || track >= static_cast<int32_t>(m_tracks.size()) ||
        m_tracks[static_cast<size_t>(track)].entries.empty())
        return nullptr;
    const TrackEntry& front = m_tracks[static_cast<size_t>(track)].entries.front();
    // A front entry still waiting out its delay does not count as current, so FireEvent does
    // nothing for it either.
    return front.started ? &front : nullptr;
}

void AnimationState::FireEvent(int32_t track, std::string_view eventName)
{
    if (const TrackEntry* entry = GetCurrent(track))
        Notify(NotificationType::Event, track, *entry, eventName);
}

void AnimationState::Update(float dt)
{
    // Written as a negated comparison so that NaN becomes 0 as well. A zero step still visits the
    // tracks and can start or hand over an entry that is already due.
    if (!(dt > 0.0f))
        dt = 0.0f;
    for (int32_t track = 0; track < static_cast<int32_t>(m_tracks.size()); ++track)
        Advance(track, dt);
}

void AnimationState::Advance(int32_t track, float dt)
{
    // Each pass plays the front entry up to where the next one takes over (or the whole step), then hands
    // the rest of the step to the next entry.
    for (;;)
    {
        Track& t = m_tracks[static_cast<size_t>(track)];
        if (t.entries.empty())
            return;
        if (!t.entries.front().started)
        {
            // With 0.3 seconds left to wait and a step of 0.5, the entry starts and plays the
            // remaining 0.2 in this same pass.
            if (t.waiting > dt)
            {
                t.waiting -= dt;
                return;
            }
            dt -= t.waiting;
            t.waiting = 0.0f;
            t.entries.front().started = true;
            Notify(NotificationType::Start, track, t.entries.front());
        }
        TrackEntry& entry = t.entries.front();
        const float d = entry.animation->duration;
        // A negative limit means nothing is queued behind, so the entry plays on. Otherwise it is
        // the track time at which the next entry takes over: with a duration of 2, a delay of -0.5
        // gives 1.5 and a delay of 3 gives 3.
        float limit = -1.0f;
        if (t.entries.size() > 1)
        {
            const float delay = t.entries[1].delay;
            limit = std::max(delay > 0.0f ? delay : d + delay, 0.0f);
        }
        const float a = entry.trackTime;
        float b = a + dt;
        bool handOver = limit >= 0.0f && b >= limit;
        // An entry queued late may find the limit already passed; taking at least a keeps track
        // time from running backwards, and the handover then happens at once with the whole step
        // left over.
        if (handOver)
            b = std::max(limit, a);
        // Events and completions passed from a to b.
        if (d <= 0.0f)
        {
            // An animation without length has no cycles to divide by, so its events and its one
            // completion fire in the first pass, even when looping; completions keeps them from
            // firing again.
            if (entry.completions == 0)
            {
                for (const EventData& event : entry.animation->events)
                    Notify(NotificationType::Event, track, entry, event.name);
                ++entry.completions;
                Notify(NotificationType::Complete, track, entry);
            }
        }
        else if (b > a || (a == 0.0f && entry.completions == 0 && b == a && dt > 0.0f))
        {
            int64_t cycle = static_cast<int64_t>(std::floor(a / d));
            float t0 = a;
            // Splits the stretch from a to b at cycle ends, so a long step on a looping entry
            // reports each cycle's events and completion in order.
            while (t0 < b)
            {
                // An entry that does not loop fires nothing after its first cycle, though its
                // track time keeps growing and it stays current until replaced or cleared.
                if (!entry.loop && cycle >= 1)
                    break;
                const float cycleStart = static_cast<float>(cycle) * d;
                const float cycleEnd = static_cast<float>(cycle + 1) * d;
                const float t1 = std::min(b, cycleEnd);
                const float local0 = t0 - cycleStart;
                const float local1 = t1 - cycleStart;
                const bool atStart = t0 == cycleStart;
                // The window leaves out its start and includes its end, so an event on the border
                // between two steps fires once. The start counts only at the beginning of a cycle,
                // for events at time 0. Looping with a duration of 1 from 0.75 to 1.25, an event
                // at 1 fires, then Complete, then an event at 0 in the next cycle.
                for (const EventData& event : entry.animation->events)
                    if ((event.time > local0 || (atStart && event.time == local0)) && event.time <= local1)
                        Notify(NotificationType::Event, track, entry, event.name);
                if (t1 >= cycleEnd)
                {
                    ++entry.completions;
                    Notify(NotificationType::Complete, track, entry);
                }
                t0 = t1;
                ++cycle;
                if (t1 < cycleEnd)
                    break;
            }
        }
        entry.trackTime = b;
        if (!handOver)
            return;
        // The part of the step beyond the handover goes to the next entry: from 1.0 with a step of
        // 1.0 and a limit of 1.5, the next one plays 0.5.
        const float rest = (a + dt) - b;
        Notify(NotificationType::End, track, entry);
        // A handover needs a second entry, so the vector is not empty after this. The entry
        // reference now names a different element, which is why End is sent and the track time
        // stored beforehand.
        t.entries.erase(t.entries.begin());
        t.entries.front().started = true;
        Notify(NotificationType::Start, track, t.entries.front());
        dt = std::max(rest, 0.0f);
    }
}

std::vector<Notification> AnimationState::TakeNotifications()
{
    std::vector<Notification> out;
    // The swap leaves the pending list empty, so each notification is handed out once, and
    // whatever a handler causes afterwards collects for the next call.
    out.swap(m_pending);
    return out;
}
} // namespace skeletal
