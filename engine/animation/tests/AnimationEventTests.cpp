/*
 * Checks how an animation event is stored and how a list of events is kept in order. One sample
 * event is written to memory and compared byte for byte, then read back in both byte orders
 * through the same Transfer method. The type tree made from an event must name the same fields in
 * the stored order. The last test inserts events one at a time and checks where equal and NaN
 * times end up.
 */
#include "engine/animation/clips/AnimationEvent.h"

#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
dynamic_array<uint8_t> Bytes(std::initializer_list<uint8_t> list)
{
    dynamic_array<uint8_t> bytes;
    for (uint8_t b : list)
        bytes.push_back(b);
    return bytes;
}

// The reader type picks the byte order, so both orders run the same code. The end offset goes back
// to the caller, who can then tell that every byte was consumed.
template <class Reader> AnimationEvent Read(const dynamic_array<uint8_t>& bytes, size_t& end)
{
    AnimationEvent event;
    MemoryCacheReader cache(bytes);
    Reader reader(0, kMemDefault);
    reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
    event.Transfer(reader);
    end = reader.GetCachedReader().EndReading();
    return event;
}

void ExpectSample(const AnimationEvent& e)
{
    EXPECT_EQ(e.time, 1.5f);
    EXPECT_STREQ(e.functionName.c_str(), "Hit");
    EXPECT_STREQ(e.stringParameter.c_str(), "ab");
    EXPECT_EQ(e.objectReferenceParameter.GetInstanceID(), 0);
    EXPECT_EQ(e.floatParameter, 2.5f);
    EXPECT_EQ(e.intParameter, 7);
    EXPECT_EQ(e.messageOptions, 1);
    // The sender is not part of the stored data, so reading leaves it null.
    EXPECT_EQ(e.stateSender, nullptr);
}

TEST(AnimationEventTest, StreamsItsFieldsInOrderWithAlignedStrings)
{
    AnimationEvent event;
    event.time = 1.5f;
    event.functionName = "Hit";
    event.stringParameter = "ab";
    event.floatParameter = 2.5f;
    event.intParameter = 7;
    event.messageOptions = 1;
    dynamic_array<uint8_t> written;
    {
        MemoryCacheWriter cache(written);
        StreamedBinaryWriter writer(0);
        writer.GetCachedWriter().BeginWriting(&cache);
        event.Transfer(writer);
        // Writing has to end successfully before the bytes are compared.
        ASSERT_TRUE(writer.GetCachedWriter().EndWriting());
    }
    // 44 bytes: time 1.5 as 00 00 C0 3F, length 3 with "Hit" and one padding byte, length 2 with
    // "ab" and two padding bytes, twelve zero bytes for the null object reference, then 2.5, 7 and
    // 1 at four bytes each.
    const dynamic_array<uint8_t> little = Bytes({0, 0, 0xC0, 0x3F, 3, 0, 0, 0, 'H', 'i', 't', 0, 2, 0, 0, 0, 'a', 'b',
                                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0x40, 7, 0,
                                                 0, 0, 1, 0, 0, 0});
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), std::vector<uint8_t>(little.begin(), little.end()));

    size_t end = 0;
    ExpectSample(Read<StreamedBinaryReader>(little, end));
    EXPECT_EQ(end, little.size());

    // The same layout with the bytes of each number reversed; the characters and the padding keep
    // their places.
    const dynamic_array<uint8_t> big = Bytes({0x3F, 0xC0, 0, 0, 0, 0, 0, 3, 'H', 'i', 't', 0, 0, 0, 0, 2, 'a', 'b',
                                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x20, 0, 0, 0, 0,
                                              0, 7, 0, 0, 0, 1});
    ExpectSample(Read<StreamedBinaryReaderSwapped>(big, end));
    EXPECT_EQ(end, big.size());
}

TEST(AnimationEventTest, TypeTreeNamesTheStoredFields)
{
    AnimationEvent event;
    TypeTree tree;
    GenerateTypeTree(event, "AnimationEvent", tree);
    const std::string dump = DumpTypeTree(tree.Root());
    std::vector<std::string> fields;
    size_t at = 0;
    // A newline and two spaces start a line of the first level below the root. A third space means
    // a deeper level, such as the inside of a string, and is skipped. The text up to the closing
    // bracket is kept, as in "time (float)".
    while ((at = dump.find("\n  ", at)) != std::string::npos)
    {
        at += 3;
        if (dump[at] != ' ')
            fields.push_back(dump.substr(at, dump.find(')', at) + 1 - at));
    }
    // The member stringParameter is stored under the name "data"; the others keep their C++ names.
    const std::vector<std::string> expected{"time (float)",           "functionName (string)",
                                            "data (string)",          "objectReferenceParameter (PPtr<Object>)",
                                            "floatParameter (float)", "intParameter (int)",
                                            "messageOptions (int)"};
    EXPECT_EQ(fields, expected) << dump;
}

TEST(AnimationEventTest, InsertionKeepsTimeOrderAndGoesBeforeEqualTimes)
{
    std::vector<AnimationEvent> events;
    const auto add = [&](float time, const char* name)
    {
        AnimationEvent e;
        e.time = time;
        e.functionName = name;
        InsertAnimationEvent(events, e);
    };
    add(2.0f, "late");
    add(0.5f, "early");
    add(1.0f, "first");
    add(1.0f, "second");
    add(1.0f, "third");
    std::vector<std::string> order;
    for (const AnimationEvent& e : events)
        order.push_back(e.functionName.c_str());
    // Each new event at 1.0 goes before those already there, so "first", "second" and "third" come
    // out reversed.
    EXPECT_EQ(order, (std::vector<std::string>{"early", "third", "second", "first", "late"}));

    // A NaN time compares unordered with every time: no event counts as less, so it goes first.
    add(std::nanf(""), "nan");
    ASSERT_EQ(events.size(), 6u);
    // NaN is not equal even to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(events.front().time));
    EXPECT_EQ(events[1].time, 0.5f);
}
} // namespace
