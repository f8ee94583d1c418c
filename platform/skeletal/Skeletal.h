#pragma once
// Our small skeletal-animation runtime behind the game's skeleton components: skeleton data read from the
// data builder's text format (bones with a bind pose, skins by name, animations with fixed durations and
// named events at set times), a pose whose bone override controllers hold bones at transforms of their
// own, and an
// animation state of tracks. A track plays one entry at a time (set with a loop flag, or queued after the
// current one with a delay); updating by a time step advances every track, fires the events passed, the
// completion of each cycle, the start of queued entries and the end of replaced or cleared ones. The
// notifications collect in order and the owner takes them after each call (TakeNotifications), so a
// handler that changes the state never runs inside the state's own loop.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace skeletal
{
struct EventData
{
    std::string name;
    float time = 0.0f;
};

struct AnimationData
{
    std::string name;
    float duration = 0.0f;
    std::vector<EventData> events; // ordered by time
};

// A bone and its bind pose, relative to its parent (an earlier bone, or -1 for a root): an offset and a
// rotation in degrees.
struct BoneData
{
    std::string name;
    int32_t parent = -1;
    float x = 0.0f;
    float y = 0.0f;
    float rotation = 0.0f;
};

struct SkeletonData
{
    std::string name;
    std::vector<BoneData> bones; // parents before their children
    std::vector<std::string> skins;
    std::vector<AnimationData> animations;

    const AnimationData* FindAnimation(std::string_view name) const;
    int32_t FindBone(std::string_view name) const; // -1 when none
    bool HasSkin(std::string_view name) const;
};

// Reads the text format, one record a line ('#' starts a comment):
//   skeleton NAME
//   bone NAME [PARENT X Y ROTATION]   (PARENT an earlier bone or '-'; without the pose a root at rest)
//   skin NAME
//   animation NAME DURATION
//   event NAME TIME          (belongs to the animation above; 0 <= TIME <= DURATION)
// Returns null and sets `error` (one line naming the line number) for anything else; a file of at most
// kMaxDataBytes only.
std::unique_ptr<SkeletonData> ReadSkeletonData(std::string_view text, std::string& error);
// The writer of the same format (the data builder's and the tests').
std::string WriteSkeletonData(const SkeletonData& data);
constexpr size_t kMaxDataBytes = 64 * 1024;

enum class NotificationType : uint8_t
{
    Start,
    End,
    Complete,
    Event,
};

struct Notification
{
    NotificationType type;
    int32_t track;
    uint32_t entryId;
    std::string animation; // the entry's animation name
    std::string eventName; // for Event only
};

struct TrackEntry
{
    uint32_t id = 0;
    const AnimationData* animation = nullptr;
    bool loop = false;
    float delay = 0.0f;     // seconds of the previous entry's time before this one starts (queued entries)
    float trackTime = 0.0f; // seconds played
    bool started = false;
    int32_t completions = 0; // cycles played to their end
};

// A bone's transform: an offset and a rotation in degrees (relative to the parent for a local transform,
// to the skeleton for a world one).
struct BoneTransform
{
    float x = 0.0f;
    float y = 0.0f;
    float rotation = 0.0f;
};

// One skeleton's pose: its bones at their bind pose unless a bone override controller holds a bone at a
// local transform of its own, the world transforms composed through the parents, and the skin shown.
class SkeletonPose
{
public:
    explicit SkeletonPose(std::shared_ptr<const SkeletonData> data);

    const SkeletonData* Data() const { return m_data.get(); }
    // Shows the named skin; false (the skin shown stays) when the skeleton has none of that name.
    bool SetSkin(std::string_view name);
    const std::string& Skin() const { return m_skin; }
    // Holds the bone at the local transform until cleared; false for an unknown bone.
    bool SetBoneOverride(std::string_view bone, BoneTransform local);
    // The bone goes back to its bind pose; false for an unknown bone or one without an override.
    bool ClearBoneOverride(std::string_view bone);
    bool HasBoneOverride(int32_t bone) const;
    BoneTransform Local(int32_t bone) const;
    // The rotation is kept within (-360, 360) degrees.
    BoneTransform World(int32_t bone) const;

private:
    std::shared_ptr<const SkeletonData> m_data;
    std::vector<BoneTransform> m_overrides;
    std::vector<bool> m_overridden;
    std::string m_skin;
};

class AnimationState
{
public:
    explicit AnimationState(std::shared_ptr<const SkeletonData> data);

    const SkeletonData* Data() const { return m_data.get(); }
    // Replaces what the track plays (the old entry and everything queued end) and starts the animation at
    // once. Null when the skeleton has no animation of that name (nothing changes).
    const TrackEntry* SetAnimation(int32_t track, std::string_view name, bool loop);
    // Queues the animation after the track's last entry: with delay <= 0 it starts when that entry's
    // animation has played once (plus the delay, which may be negative); with delay > 0 after that many
    // seconds of the entry. On an empty track it starts after the delay.
    const TrackEntry* AddAnimation(int32_t track, std::string_view name, bool loop, float delay);
    // Ends every track's entries.
    void ClearTracks();
    void ClearTrack(int32_t track);
    // Advances every track by dt seconds (negative steps count as 0).
    void Update(float dt);
    const TrackEntry* GetCurrent(int32_t track) const;
    int32_t TrackCount() const { return static_cast<int32_t>(m_tracks.size()); }
    // The test hook: fires a named event on the track's current entry as if its animation had reached it.
    void FireEvent(int32_t track, std::string_view eventName);

    std::vector<Notification> TakeNotifications();
    bool HasNotifications() const { return !m_pending.empty(); }

private:
    struct Track
    {
        std::vector<TrackEntry> entries; // front is current
        float waiting = 0.0f;            // delay left before the front entry starts (empty-track queue)
    };
    Track& TrackAt(int32_t track);
    void Notify(NotificationType type, int32_t track, const TrackEntry& entry,
                std::string_view eventName = {});
    void EndAll(int32_t track);
    void Advance(int32_t track, float dt);

    std::shared_ptr<const SkeletonData> m_data;
    std::vector<Track> m_tracks;
    std::vector<Notification> m_pending;
    uint32_t m_nextId = 1;
};
} // namespace skeletal
