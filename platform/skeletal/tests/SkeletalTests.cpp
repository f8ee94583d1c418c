// The skeletal runtime: the data format (read, write, and one refusal line per fault), and the animation
// state's tracks: set with loop, queue with a delay, clear, update by steps, with the order of the start,
// event, complete and end notifications and the test hook that fires an event.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/skeletal/Skeletal.h"

using namespace skeletal;

namespace
{
// Burst at 1.5 is listed before pop at 0 on purpose, so reading has to sort the events. The tests
// below count on the durations 1, 0.5 and 2 and on the event times, so a change here shifts their
// expected lines.
constexpr const char* kBox = R"(# a box
skeleton box
bone root
animation intro 1
event thud 0.5
animation idle 0.5
animation open 2
event burst 1.5
event pop 0
)";

// Parses the text anew on each call, so no test shares data with another. A helper that returns a
// value can't use ASSERT, so a failed read is reported here and returned as null.
std::shared_ptr<const SkeletonData> Box()
{
    std::string error;
    std::shared_ptr<const SkeletonData> data = ReadSkeletonData(kBox, error);
    EXPECT_TRUE(data) << error;
    return data;
}

// "Start intro", "Event intro thud", ... in order.
std::vector<std::string> Lines(AnimationState& state)
{
    std::vector<std::string> out;
    // Indexed by the numeric value of the notification type, so the names must stay in the order
    // of that enum.
    static const char* kNames[] = {"Start", "End", "Complete", "Event"};
    // Taking empties the state's list, so each call yields just what happened since the call
    // before. Some tests call it without using the result to drop the start lines.
    for (const Notification& n : state.TakeNotifications())
        out.push_back(std::string(kNames[static_cast<int>(n.type)]) + " " + n.animation +
                      (n.eventName.empty() ? "" : " " + n.eventName));
    return out;
}
using L = std::vector<std::string>;
} // namespace

TEST(SkeletalData, ReadsAndWritesTheFormat)
{
    std::shared_ptr<const SkeletonData> data = Box();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->name, "box");
    ASSERT_EQ(data->animations.size(), 3u);
    const AnimationData* open = data->FindAnimation("open");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->duration, 2.0f);
    ASSERT_EQ(open->events.size(), 2u);
    EXPECT_EQ(open->events[0].name, "pop") << "events sorted by time";
    std::string error;
    auto again = ReadSkeletonData(WriteSkeletonData(*data), error);
    ASSERT_TRUE(again) << error;
    // Two written texts are compared, not the text with kBox, which has a comment line and
    // unsorted events. Reading and writing again must change nothing.
    EXPECT_EQ(WriteSkeletonData(*again), WriteSkeletonData(*data));
}

TEST(SkeletalData, RefusesBadRecordsWithOneLine)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    // Lines are counted from 1. The empty text has no line to blame, so its error carries no
    // number. The nan case matters because nan compares false with everything, and a plain check
    // for a negative duration would let it through.
    const Case cases[] = {
        {"", "skeleton data without a skeleton record"},
        {"skeleton a\nanimation x -1\n", "skeleton data line 2: an animation without a valid duration"},
        {"skeleton a\nanimation x nan\n", "skeleton data line 2: an animation without a valid duration"},
        {"skeleton a\nevent e 0\n", "skeleton data line 2: an event before any animation"},
        {"skeleton a\nanimation x 1\nevent e 1.5\n", "skeleton data line 3: an event time outside its animation"},
        {"skeleton a\nanimation x 1\nanimation x 2\n", "skeleton data line 3: a second animation of the same name"},
        {"skeleton a\nskeleton b\n", "skeleton data line 2: a second skeleton record"},
        {"skeleton a\nwobble x\n", "skeleton data line 2: an unknown record"},
        {"skeleton a b\n", "skeleton data line 1: more words than the record takes"},
        {"skeleton\n", "skeleton data line 1: a record without a name"},
    };
    for (const Case& c : cases)
    {
        std::string error;
        EXPECT_FALSE(ReadSkeletonData(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    std::string error;
    // One byte over the limit, and all blanks, so the size is the only thing to refuse.
    EXPECT_FALSE(ReadSkeletonData(std::string(kMaxDataBytes + 1, ' '), error));
    EXPECT_NE(error.find("over the limit"), std::string::npos);
}

TEST(SkeletalState, SetPlaysOnceWithEventsAndCompletion)
{
    AnimationState state(Box());
    EXPECT_EQ(state.SetAnimation(0, "missing", false), nullptr);
    ASSERT_NE(state.SetAnimation(0, "intro", false), nullptr);
    EXPECT_EQ(Lines(state), (L{"Start intro"}));
    // Thud lies at 0.5. The track goes to 0.4 (nothing), 0.6 (thud) and 1.1, which passes the
    // duration of 1 and completes.
    state.Update(0.4f);
    EXPECT_TRUE(Lines(state).empty());
    state.Update(0.2f);
    EXPECT_EQ(Lines(state), (L{"Event intro thud"}));
    state.Update(0.5f);
    EXPECT_EQ(Lines(state), (L{"Complete intro"}));
    state.Update(5.0f);
    EXPECT_TRUE(Lines(state).empty()) << "a played animation holds its last pose";
    // The finished entry stays current, which is why its End comes only when idle replaces it
    // below.
    ASSERT_NE(state.GetCurrent(0), nullptr);
    state.SetAnimation(0, "idle", true);
    EXPECT_EQ(Lines(state), (L{"End intro", "Start idle"}));
}

TEST(SkeletalState, LoopCompletesEachCycleAndFiresTheStartEventEachTime)
{
    AnimationState state(Box());
    state.SetAnimation(0, "open", true);
    Lines(state);
    state.Update(4.5f); // two cycles and a quarter
    // 4.5 s of a 2 s loop: pop at 0, 2 and 4, burst at 1.5 and 3.5, complete at 2 and 4. At a loop
    // point Complete comes before the next cycle's event at 0. The first pop belongs to this
    // update and not to SetAnimation.
    EXPECT_EQ(Lines(state), (L{"Event open pop", "Event open burst", "Complete open", "Event open pop",
                               "Event open burst", "Complete open", "Event open pop"}));
}

TEST(SkeletalState, QueuedEntriesStartAfterTheirDelay)
{
    AnimationState state(Box());
    state.SetAnimation(0, "intro", false);
    // A delay of 0 behind another entry means the end of that entry's animation, here 1.0. A
    // positive delay, as on the next call, counts from the start of the entry before.
    state.AddAnimation(0, "idle", true, 0.0f); // after intro has played once
    state.AddAnimation(0, "open", false, 0.25f); // 0.25 s into idle
    Lines(state);
    state.Update(1.1f);
    EXPECT_EQ(Lines(state), (L{"Event intro thud", "Complete intro", "End intro", "Start idle"}));
    // The step overshoots intro's end by 0.1, and the rest is carried into idle instead of being
    // lost.
    EXPECT_FLOAT_EQ(state.GetCurrent(0)->trackTime, 0.1f);
    state.Update(0.2f);
    // Idle reaches 0.3 and was due to give way at 0.25, so open starts with 0.05 already played
    // and fires its event at 0 in the same update. Idle lasts 0.5 and is cut short, hence no
    // Complete.
    EXPECT_EQ(Lines(state), (L{"End idle", "Start open", "Event open pop"}));
    // Two carried remainders add up rounding errors, so this takes a tolerance where the check
    // above uses a float comparison.
    EXPECT_NEAR(state.GetCurrent(0)->trackTime, 0.05f, 1e-6f);
}

TEST(SkeletalState, AddOnAnEmptyTrackWaitsItsDelay)
{
    AnimationState state(Box());
    // With nothing before it the delay runs from now: 0.3 is too early, 0.6 is past 0.5. Until
    // then the track has no current entry.
    state.AddAnimation(1, "idle", false, 0.5f);
    EXPECT_TRUE(Lines(state).empty());
    EXPECT_EQ(state.GetCurrent(1), nullptr);
    state.Update(0.3f);
    EXPECT_TRUE(Lines(state).empty());
    state.Update(0.3f);
    EXPECT_EQ(Lines(state), (L{"Start idle"}));
    state.AddAnimation(2, "intro", false, 0.0f);
    EXPECT_EQ(Lines(state), (L{"Start intro"})) << "no delay starts at once";
}

TEST(SkeletalState, ClearEndsEveryStartedEntryAndTheHookFiresEvents)
{
    AnimationState state(Box());
    state.SetAnimation(0, "idle", true);
    state.SetAnimation(1, "intro", false);
    state.AddAnimation(1, "open", false, 0.0f);
    // The name need not be among the animation's own events; the hook reports it under the track's
    // current animation.
    state.FireEvent(1, "custom");
    state.FireEvent(5, "nothing"); // no such track: no notification
    EXPECT_EQ(Lines(state), (L{"Start idle", "Start intro", "Event intro custom"}));
    state.ClearTracks();
    EXPECT_EQ(Lines(state), (L{"End idle", "End intro"})) << "a queued entry never started, so never ends";
    EXPECT_EQ(state.GetCurrent(0), nullptr);
    // The queued open must be gone too, or this update would start it.
    state.Update(1.0f);
    EXPECT_TRUE(Lines(state).empty());
}

// Seeds of the skeletal data fuzz target, written into TORVO_WRITE_SKELETAL_CORPUS when it names a folder:
// the box of these tests and a looping character, each written by the format's writer and read back here.
TEST(SkeletalData, Corpus)
{
    SkeletonData character;
    character.name = "character";
    character.bones = {"root", "head", "jaw"};
    // Covers what the box lacks: several bones, the same event name twice in one animation, and
    // fractional times such as 0.25.
    character.animations = {{"idle", 2.0f, {{"blink", 0.25f}, {"blink", 1.5f}}},
                            {"eat", 1.0f, {{"chomp", 0.5f}}},
                            {"grow", 0.5f, {}}};
    const std::shared_ptr<const SkeletonData> box = Box();
    ASSERT_TRUE(box);
    const char* folder = std::getenv("TORVO_WRITE_SKELETAL_CORPUS");
    int index = 0;
    // The cast gives both pointers the same type, without which the braced list could not be
    // deduced.
    for (const SkeletonData* data : {box.get(), static_cast<const SkeletonData*>(&character)})
    {
        const std::string text = WriteSkeletonData(*data);
        std::string error;
        EXPECT_TRUE(ReadSkeletonData(text, error)) << error;
        // An unset or empty variable writes nothing, but the read-back check above runs either
        // way. The files are numbered from 0 in list order.
        if (folder != nullptr && *folder != 0)
            std::ofstream(std::filesystem::path(folder) / ("skeleton-" + std::to_string(index++)), std::ios::binary)
                << text;
    }
}
