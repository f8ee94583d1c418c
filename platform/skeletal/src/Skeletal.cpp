#include "platform/skeletal/Skeletal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace skeletal
{
const AnimationData* SkeletonData::FindAnimation(std::string_view name) const
{
    for (const AnimationData& animation : animations)
        if (animation.name == name)
            return &animation;
    return nullptr;
}

namespace
{
// The next whitespace-separated word of a line.
std::string_view Word(std::string_view& line)
{
    size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string_view::npos)
    {
        line = {};
        return {};
    }
    size_t end = line.find_first_of(" \t\r", start);
    if (end == std::string_view::npos)
        end = line.size();
    std::string_view word = line.substr(start, end - start);
    line.remove_prefix(end);
    return word;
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
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        std::string_view rest = line;
        const std::string_view keyword = Word(rest);
        if (keyword.empty())
            continue;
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
            data->bones.emplace_back(name);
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
            AnimationData& animation = data->animations.back();
            float time = 0.0f;
            if (!ParseSeconds(Word(rest), time) || time > animation.duration)
                return fail("an event time outside its animation");
            animation.events.push_back({std::string(name), time});
        }
        else
            return fail("an unknown record");
        if (!Word(rest).empty())
            return fail("more words than the record takes");
    }
    if (!named)
    {
        error = "skeleton data without a skeleton record";
        return nullptr;
    }
    for (AnimationData& animation : data->animations)
        std::stable_sort(animation.events.begin(), animation.events.end(),
                         [](const EventData& a, const EventData& b) { return a.time < b.time; });
    return data;
}

std::string WriteSkeletonData(const SkeletonData& data)
{
    std::ostringstream out;
    out << "skeleton " << data.name << '\n';
    for (const std::string& bone : data.bones)
        out << "bone " << bone << '\n';
    char number[32];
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

AnimationState::AnimationState(std::shared_ptr<const SkeletonData> data) : m_data(std::move(data)) {}

AnimationState::Track& AnimationState::TrackAt(int32_t track)
{
    if (track >= static_cast<int32_t>(m_tracks.size()))
        m_tracks.resize(static_cast<size_t>(track) + 1);
    return m_tracks[static_cast<size_t>(track)];
}

void AnimationState::Notify(NotificationType type, int32_t track, const TrackEntry& entry,
                            std::string_view eventName)
{
    m_pending.push_back({type, track, entry.id, entry.animation->name, std::string(eventName)});
}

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
    EndAll(track);
    Track& t = TrackAt(track);
    TrackEntry entry;
    entry.id = m_nextId++;
    entry.animation = animation;
    entry.loop = loop;
    entry.started = true;
    t.entries.push_back(entry);
    Notify(NotificationType::Start, track, t.entries.back());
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
    entry.delay = std::isfinite(delay) ? delay : 0.0f;
    const bool first = t.entries.empty();
    t.entries.push_back(entry);
    if (first)
    {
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

void AnimationState::ClearTrack(int32_t track) { EndAll(track); }

const TrackEntry* AnimationState::GetCurrent(int32_t track) const
{
    if (track < 0 || track >= static_cast<int32_t>(m_tracks.size()) ||
        m_tracks[static_cast<size_t>(track)].entries.empty())
        return nullptr;
    const TrackEntry& front = m_tracks[static_cast<size_t>(track)].entries.front();
    return front.started ? &front : nullptr;
}

void AnimationState::FireEvent(int32_t track, std::string_view eventName)
{
    if (const TrackEntry* entry = GetCurrent(track))
        Notify(NotificationType::Event, track, *entry, eventName);
}

void AnimationState::Update(float dt)
{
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
        float limit = -1.0f;
        if (t.entries.size() > 1)
        {
            const float delay = t.entries[1].delay;
            limit = std::max(delay > 0.0f ? delay : d + delay, 0.0f);
        }
        const float a = entry.trackTime;
        float b = a + dt;
        bool handOver = limit >= 0.0f && b >= limit;
        if (handOver)
            b = std::max(limit, a);
        // Events and completions passed from a to b.
        if (d <= 0.0f)
        {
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
            while (t0 < b)
            {
                if (!entry.loop && cycle >= 1)
                    break;
                const float cycleStart = static_cast<float>(cycle) * d;
                const float cycleEnd = static_cast<float>(cycle + 1) * d;
                const float t1 = std::min(b, cycleEnd);
                const float local0 = t0 - cycleStart;
                const float local1 = t1 - cycleStart;
                const bool atStart = t0 == cycleStart;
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
        const float rest = (a + dt) - b;
        Notify(NotificationType::End, track, entry);
        t.entries.erase(t.entries.begin());
        t.entries.front().started = true;
        Notify(NotificationType::Start, track, t.entries.front());
        dt = std::max(rest, 0.0f);
    }
}

std::vector<Notification> AnimationState::TakeNotifications()
{
    std::vector<Notification> out;
    out.swap(m_pending);
    return out;
}
} // namespace skeletal
