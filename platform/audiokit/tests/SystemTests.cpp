/*
 * Drives the audio system through its public calls and checks drivers, the clock, settings, bad
 * arguments, channel handles and their end callbacks, injected faults, file opens and memory
 * callbacks. Most cases use the capture output, where a test pulls the mix itself with render()
 * and so decides how far the clock and the sounds get. Results that arrive through plain function
 * callbacks land in file-scope variables, which a test resets or points at its own data before it
 * triggers the callback. The memory tests stand apart: they install allocation callbacks first and
 * then run a complete create, play and release pass of their own.
 */
#include "platform/audiokit/tests/KitFixture.h"

#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>
#include <pthread.h>
#include <set>
#include <thread>

namespace
{

using audiokit_test::KitTest;
using audiokit_test::makeWav;
using audiokit_test::tone;

class AudioKitSystem : public KitTest
{
};

// Asks for the identifier alone, with no name buffer. If the call fails, the test is marked failed
// and the zeroed value is returned, so the comparisons after it still run on defined bytes.
FMOD_GUID guidOf(FMOD::System* s, int id)
{
    FMOD_GUID g{};
    EXPECT_EQ(s->getDriverInfo(id, nullptr, 0, &g), FMOD_OK);
    return g;
}

// A file-scope counter, because the callback is a plain function with no test object to reach. A
// test zeroes it before it registers the callback.
int g_systemCallbacks = 0;
FMOD_RESULT countSystemCallback(FMOD_SYSTEM*, FMOD_SYSTEM_CALLBACKTYPE type, void*, void*)
{
    if (type == FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
        ++g_systemCallbacks;
    return FMOD_OK;
}

TEST_F(AudioKitSystem, DriversHaveNamesAndStableIdentifiersAndSwitchWhileRunning)
{
    // Longer than the 64 byte buffer below, so reading it back shows the cut at 63 characters.
    const std::string longName(100, 'n');
    ASSERT_EQ(FMOD::Testing::addTestDriver(system, "Speakers", false), FMOD_OK);
    ASSERT_EQ(FMOD::Testing::addTestDriver(system, "Broken", true), FMOD_OK);
    ASSERT_EQ(FMOD::Testing::addTestDriver(system, longName.c_str(), false), FMOD_OK);
    int n = 0;
    ASSERT_EQ(system->getNumDrivers(&n), FMOD_OK);
    // Three drivers added plus the output's own one make indexes 0 to 3, so 4 is the first index
    // refused further down.
    ASSERT_EQ(n, 4); // the capture output's own driver first
    char name[64];
    ASSERT_EQ(system->getDriverInfo(1, name, sizeof name, nullptr), FMOD_OK);
    EXPECT_STREQ(name, "Speakers");
    ASSERT_EQ(system->getDriverInfo(3, name, sizeof name, nullptr), FMOD_OK);
    EXPECT_EQ(std::string(name), std::string(63, 'n')); // names are at most 63 bytes and a zero
    // Room for three characters and the closing zero: "Speakers" comes back as "Spe", and the cut
    // is still answered with FMOD_OK.
    char small[4];
    ASSERT_EQ(system->getDriverInfo(1, small, sizeof small, nullptr), FMOD_OK);
    EXPECT_STREQ(small, "Spe");
    EXPECT_EQ(system->getDriverInfo(4, name, sizeof name, nullptr), FMOD_ERR_INVALID_PARAM);

    // The identifier is a function of the name: another system sees the same one.
    FMOD::System* other = nullptr;
    ASSERT_EQ(FMOD::System_Create(&other), FMOD_OK);
    // Added in the opposite order on purpose. "Speakers" is index 1 in the first system and index
    // 2 here, so equal identifiers cannot come from the position in the list.
    ASSERT_EQ(FMOD::Testing::addTestDriver(other, "Broken", true), FMOD_OK);
    ASSERT_EQ(FMOD::Testing::addTestDriver(other, "Speakers", false), FMOD_OK);
    FMOD_GUID a = guidOf(system, 1), b = guidOf(other, 2), c = guidOf(system, 2);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    EXPECT_NE(std::memcmp(&a, &c, sizeof a), 0);
    EXPECT_EQ(other->release(), FMOD_OK);

    // Starting on the failing driver fails with 60 and leaves nothing running; another driver works.
    ASSERT_EQ(system->setDriver(2), FMOD_OK);
    EXPECT_EQ(system->init(32, FMOD_INIT_NORMAL, nullptr), FMOD_ERR_OUTPUT_INIT);
    // The same system object is used again after the failed init; nothing is closed or created
    // anew in between.
    ASSERT_EQ(system->setDriver(1), FMOD_OK);
    init(32);
    // Two blocks of 1024. With the one rendered after the switch they make the 3072 checked below,
    // so a clock that restarted with the new driver would show 1024 instead.
    render(2048);
    // Switching while running: to the failing one answers 60 and keeps the old; to another works.
    EXPECT_EQ(system->setDriver(2), FMOD_ERR_OUTPUT_INIT);
    int d = -1;
    ASSERT_EQ(system->getDriver(&d), FMOD_OK);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(system->setDriver(3), FMOD_OK);
    ASSERT_EQ(system->getDriver(&d), FMOD_OK);
    EXPECT_EQ(d, 3);
    unsigned hi = 0, lo = 0;
    render(1024);
    ASSERT_EQ(system->getDSPClock(&hi, &lo), FMOD_OK);
    EXPECT_EQ(lo, 3072u) << "the clock goes on across a driver switch";

    // A changed device list reaches the system callback at the next update, once.
    g_systemCallbacks = 0;
    // Registered only after the drivers were added, yet the first update must still report them.
    // The three additions arrive as one call, not three.
    ASSERT_EQ(system->setCallback(countSystemCallback), FMOD_OK);
    ASSERT_EQ(system->update(), FMOD_OK);
    EXPECT_EQ(g_systemCallbacks, 1); // the drivers added above
    ASSERT_EQ(system->update(), FMOD_OK);
    EXPECT_EQ(g_systemCallbacks, 1);
    // The system runs on driver 3 by now, so the device taken away is not the one in use.
    ASSERT_EQ(FMOD::Testing::removeTestDriver(system, "Speakers"), FMOD_OK);
    ASSERT_EQ(system->update(), FMOD_OK);
    EXPECT_EQ(g_systemCallbacks, 2);
}

TEST_F(AudioKitSystem, DspClockCountsBlocksAcrossThirtyTwoBitsAndRestartsAfterClose)
{
    init();
    // Start values that the call has to overwrite: a clock that wrote nothing would leave 9 and
    // fail the checks for 0.
    unsigned hi = 9, lo = 9;
    ASSERT_EQ(system->getDSPClock(&hi, &lo), FMOD_OK);
    EXPECT_EQ(hi, 0u);
    EXPECT_EQ(lo, 0u);
    // The mix is made in blocks of 1024, so 3000 frames take three blocks, 3072 frames, and leave
    // 72 over.
    render(3000); // whole blocks: three
    ASSERT_EQ(system->getDSPClock(&hi, &lo), FMOD_OK);
    EXPECT_EQ(lo, 3072u);
    // Takes exactly the 72 frames left over, so no new block is mixed and the clock, which counts
    // mixed frames, stays at 3072.
    render(72); // handed out from the block already mixed
    ASSERT_EQ(system->getDSPClock(&hi, &lo), FMOD_OK);
    EXPECT_EQ(lo, 3072u);

    ASSERT_EQ(system->close(), FMOD_OK);
    // Placed between close() and init() so that the new run begins here. From 2^32 - 1024, 2048
    // frames lead to 2^32 + 1024, which reads as hi 1 and lo 1024. The 1ull keeps the shift in 64
    // bits; on a 32-bit integer a shift by 32 is undefined.
    FMOD::Testing::setStartClock(system, (1ull << 32) - 1024);
    init();
    render(2048);
    ASSERT_EQ(system->getDSPClock(&hi, &lo), FMOD_OK);
    EXPECT_EQ(hi, 1u);
    EXPECT_EQ(lo, 1024u);
    EXPECT_EQ(system->init(8, FMOD_INIT_NORMAL, nullptr), FMOD_ERR_INITIALIZED);
}

TEST_F(AudioKitSystem, SettingsAreCheckedAndFixedAtInit)
{
    // Zero, a negative rate, and the values one below 8000 and one above 192000.
    for (int rate : {0, -48000, 7999, 192001})
    {
        EXPECT_EQ(
            system->setSoftwareFormat(rate, FMOD_SOUND_FORMAT_PCMFLOAT, 2, 2, FMOD_DSP_RESAMPLER_SPLINE),
            FMOD_ERR_INVALID_PARAM)
            << rate;
    }
    EXPECT_EQ(system->setSoftwareFormat(44100, FMOD_SOUND_FORMAT_PCMFLOAT, 2, 2, FMOD_DSP_RESAMPLER_SPLINE),
              FMOD_OK);
    // A refused init must leave the system as it was: the init() that follows succeeds and still
    // picks up the 44100 set above.
    EXPECT_EQ(system->init(5000, FMOD_INIT_NORMAL, nullptr), FMOD_ERR_INVALID_PARAM);
    init();
    int rate = 0;
    // Only the rate is wanted; the other outputs may be null.
    ASSERT_EQ(system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr), FMOD_OK);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(system->setSoftwareFormat(48000, FMOD_SOUND_FORMAT_PCMFLOAT, 2, 2, FMOD_DSP_RESAMPLER_SPLINE),
              FMOD_ERR_INITIALIZED);
    EXPECT_EQ(system->setOutput(FMOD_OUTPUTTYPE_NOSOUND), FMOD_ERR_INITIALIZED);
}

TEST_F(AudioKitSystem, NullPointersAnswerInvalidParam)
{
    init();
    FMOD::Sound* s = load(tone(1000, 0.5, 48000, 4800), 1, 48000);
    FMOD::Channel* ch = nullptr;
    // Started paused, so the channel cannot run to its end and the getters below have a live
    // handle. Their answer is then about the null pointer and not about the handle.
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, true, &ch), FMOD_OK);
    FMOD::ChannelGroup* master = nullptr;
    ASSERT_EQ(system->getMasterChannelGroup(&master), FMOD_OK);
    FMOD::Channel* other = nullptr;
    FMOD::Sound* t = nullptr;
    // The calls run while this table is being built, from top to bottom, and the loop afterwards
    // only compares the stored results. A new entry therefore has to be valid at this point, with
    // its objects created above.
    const std::pair<const char*, FMOD_RESULT> cases[] = {
        {"System_Create", FMOD::System_Create(nullptr)},
        {"getNumDrivers", system->getNumDrivers(nullptr)},
        {"getDSPClock", system->getDSPClock(nullptr, nullptr)},
        {"createSound out", system->createSound("x.wav", FMOD_DEFAULT, nullptr, nullptr)},
        {"createSound name", system->createSound(nullptr, FMOD_DEFAULT, nullptr, &t)},
        {"playSound sound", system->playSound(FMOD_CHANNEL_FREE, nullptr, false, &other)},
        {"getMasterChannelGroup", system->getMasterChannelGroup(nullptr)},
        {"createChannelGroup", system->createChannelGroup("g", nullptr)},
        {"isPlaying", ch->isPlaying(nullptr)},
        {"getVolume", ch->getVolume(nullptr)},
        {"getPosition", ch->getPosition(nullptr, FMOD_TIMEUNIT_PCM)},
        {"getLength", s->getLength(nullptr, FMOD_TIMEUNIT_PCM)},
        {"group getVolume", master->getVolume(nullptr)},
        {"addGroup", master->addGroup(nullptr)},
    };
    for (const auto& [name, result] : cases)
    {
        EXPECT_EQ(result, FMOD_ERR_INVALID_PARAM) << name;
    }
    // The rest of the record is zero and the other tests pass sizeof info, which leaves the size
    // as the thing being refused.
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = 100;
    EXPECT_EQ(system->createSound("x.wav", FMOD_DEFAULT, &info, &t), FMOD_ERR_INVALID_PARAM)
        << "wrong record size";
}

TEST_F(AudioKitSystem, NonFiniteFloatsAreRefusedAndTheValueKept)
{
    init();
    FMOD::Sound* s = load(tone(1000, 0.5, 48000, 4800), 1, 48000);
    FMOD::Channel* ch = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, true, &ch), FMOD_OK);
    // These values differ from one another and are exact in binary, so the checks after the loop
    // can compare with == and a value that was replaced or clamped would show.
    ASSERT_EQ(ch->setVolume(0.25f), FMOD_OK);
    ASSERT_EQ(ch->setPan(-0.5f), FMOD_OK);
    ASSERT_EQ(ch->setFrequency(22050.0f), FMOD_OK);
    FMOD::ChannelGroup* g = nullptr;
    ASSERT_EQ(system->createChannelGroup("g", &g), FMOD_OK);
    ASSERT_EQ(g->setVolume(0.5f), FMOD_OK);
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()})
    {
        EXPECT_EQ(ch->setVolume(bad), FMOD_ERR_INVALID_FLOAT);
        EXPECT_EQ(ch->setPan(bad), FMOD_ERR_INVALID_FLOAT);
        EXPECT_EQ(ch->setFrequency(bad), FMOD_ERR_INVALID_FLOAT);
        EXPECT_EQ(g->setVolume(bad), FMOD_ERR_INVALID_FLOAT);
        // The group's pitch is never given a valid value in this test, so the 1.0 read at the end
        // is its default, untouched by the refused calls.
        EXPECT_EQ(g->setPitch(bad), FMOD_ERR_INVALID_FLOAT);
    }
    float v = 0;
    ASSERT_EQ(ch->getVolume(&v), FMOD_OK);
    EXPECT_EQ(v, 0.25f);
    ASSERT_EQ(ch->getPan(&v), FMOD_OK);
    EXPECT_EQ(v, -0.5f);
    ASSERT_EQ(ch->getFrequency(&v), FMOD_OK);
    EXPECT_EQ(v, 22050.0f);
    ASSERT_EQ(g->getVolume(&v), FMOD_OK);
    EXPECT_EQ(v, 0.5f);
    ASSERT_EQ(g->getPitch(&v), FMOD_OK);
    EXPECT_EQ(v, 1.0f);
}

TEST_F(AudioKitSystem, ChannelCountIsTheInitLimit)
{
    init(512);
    FMOD::Sound* s = load(tone(1000, 0.5, 48000, 480), 1, 48000);
    FMOD::Channel* ch = nullptr;
    // Paused channels do not end, so each pass keeps its slot and after 512 passes none is free.
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, true, &ch), FMOD_OK) << i;
    EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, true, &ch), FMOD_ERR_CHANNEL_ALLOC);
    // ch still held the last good handle before this call, so null here proves that a failed
    // playSound clears its output.
    EXPECT_EQ(ch, nullptr);
}

struct EndLog
{
    std::vector<FMOD_CHANNEL*> ended;
    // Tells whether isPlaying() accepted the handle inside the callback, not whether the channel
    // was reported as playing.
    bool playingInside = false;
};
// Points at a local of the running test, which sets it before playing and back to null at its end.
// While it is null, logEnd records nothing.
EndLog* g_endLog = nullptr;

FMOD_RESULT logEnd(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*)
{
    if (type == FMOD_CHANNEL_CALLBACKTYPE_END && g_endLog)
    {
        g_endLog->ended.push_back(channel);
        // The channel is still valid inside its end callback.
        bool playing = false;
        g_endLog->playingInside = reinterpret_cast<FMOD::Channel*>(channel)->isPlaying(&playing) == FMOD_OK;
    }
    return FMOD_OK;
}

TEST_F(AudioKitSystem, StopEndsEveryStateWithTheCallbackBeforeReturningAndKillsTheHandle)
{
    init(4);
    EndLog log;
    g_endLog = &log;
    FMOD::Sound* s = load(tone(1000, 0.5, 48000, 48000), 1, 48000);
    unsigned hi = 0, lo = 0;
    // Read once, before the loop. The three passes render 2048 frames each, 6144 in all, so a
    // start 1000000 frames after this value is still far off when the delayed channel is stopped.
    ASSERT_EQ(system->getDSPClock(&hi, &lo), FMOD_OK);
    enum Kind
    {
        Playing,
        Paused,
        Delayed
    };
    for (Kind kind : {Playing, Paused, Delayed})
    {
        FMOD::Channel* ch = nullptr;
        ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, kind == Paused, &ch), FMOD_OK);
        ASSERT_EQ(ch->setCallback(logEnd), FMOD_OK);
        if (kind == Delayed)
        {
            ASSERT_EQ(ch->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, lo + 1000000), FMOD_OK);
        }
        render(2048);
        // Emptied just before stop(), so what is counted next came from that call. The count is
        // checked before update() runs, which is what shows that stop() calls back itself and does
        // not leave it to update().
        log.ended.clear();
        ASSERT_EQ(ch->stop(), FMOD_OK);
        ASSERT_EQ(log.ended.size(), 1u) << kind;
        EXPECT_EQ(log.ended[0], reinterpret_cast<FMOD_CHANNEL*>(ch));
        EXPECT_TRUE(log.playingInside);
        bool playing = true;
        EXPECT_EQ(ch->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE) << kind;
        EXPECT_EQ(ch->stop(), FMOD_ERR_INVALID_HANDLE);
        ASSERT_EQ(system->update(), FMOD_OK);
        EXPECT_EQ(log.ended.size(), 1u) << "no second end callback";
        // The slot is reused by the next channel; the old handle stays dead.
        FMOD::Channel* next = nullptr;
        ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, true, &next), FMOD_OK);
        EXPECT_NE(next, ch);
        // Different start values, so the two indexes cannot be taken for each other; the call on
        // the dead handle must fail even though a new channel is alive.
        int a = -1, b = -2;
        ASSERT_EQ(next->getIndex(&a), FMOD_OK);
        EXPECT_EQ(ch->getIndex(&b), FMOD_ERR_INVALID_HANDLE);
        EXPECT_EQ(ch->setVolume(0.5f), FMOD_ERR_INVALID_HANDLE);
        // Has no callback set, so it adds nothing to the log, and its slot is free again for the
        // next pass.
        ASSERT_EQ(next->stop(), FMOD_OK);
    }
    // close() ends what still plays, callbacks first.
    FMOD::Channel* ch = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, false, &ch), FMOD_OK);
    ASSERT_EQ(ch->setCallback(logEnd), FMOD_OK);
    log.ended.clear();
    ASSERT_EQ(system->close(), FMOD_OK);
    EXPECT_EQ(log.ended.size(), 1u);
    g_endLog = nullptr;
}

TEST_F(AudioKitSystem, NaturalEndIsReportedInUpdate)
{
    init();
    EndLog log;
    g_endLog = &log;
    // 1500 frames end inside the second block of 1024, well within the 4096 rendered below.
    FMOD::Sound* s = load(tone(1000, 0.5, 48000, 1500), 1, 48000);
    FMOD::Channel* ch = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, false, &ch), FMOD_OK);
    ASSERT_EQ(ch->setCallback(logEnd), FMOD_OK);
    render(4096);
    bool playing = true;
    // Between the end of the sound and the next update() the handle is still valid and answers
    // "not playing". Only update() runs the callback and then makes the handle invalid, as the
    // last check shows.
    ASSERT_EQ(ch->isPlaying(&playing), FMOD_OK);
    EXPECT_FALSE(playing);
    EXPECT_TRUE(log.ended.empty()) << "callbacks run only in update()";
    ASSERT_EQ(system->update(), FMOD_OK);
    EXPECT_EQ(log.ended.size(), 1u);
    EXPECT_EQ(ch->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
    g_endLog = nullptr;
}

TEST_F(AudioKitSystem, FaultsByCallNameAndTheJournal)
{
    // The last argument is the number of calls to fail. With 1, the next init answers the fault
    // and the init(8) after it succeeds.
    FMOD::Testing::setFault("System::init", FMOD_ERR_OUTPUT_INIT, 1);
    EXPECT_EQ(system->init(8, FMOD_INIT_NORMAL, nullptr), FMOD_ERR_OUTPUT_INIT);
    FMOD::Testing::clearJournal();
    init(8);
    // No count given, so the fault holds for both calls below and stays until clearFaults().
    FMOD::Testing::setFault("System::createSound", FMOD_ERR_FILE_NOTFOUND);
    FMOD::Sound* s = nullptr;
    EXPECT_EQ(system->createSound("x.wav", FMOD_DEFAULT, nullptr, &s), FMOD_ERR_FILE_NOTFOUND);
    EXPECT_EQ(system->createSound("x.wav", FMOD_DEFAULT, nullptr, &s), FMOD_ERR_FILE_NOTFOUND);
    FMOD::Testing::clearFaults();
    char text[256];
    FMOD::Testing::journal(text, sizeof text);
    // The journal was cleared after the faulted init, so it starts with the successful one. Calls
    // answered by a fault are listed too, in call order and one per line.
    EXPECT_STREQ(text, "System::init\nSystem::createSound\nSystem::createSound\n");
    FMOD::Testing::clearJournal();
}

TEST_F(AudioKitSystem, FilesAreReportedByTheirResult)
{
    init();
    FMOD::Sound* s = nullptr;
    EXPECT_EQ(system->createSound((m_dir / "missing.wav").c_str(), FMOD_DEFAULT, nullptr, &s),
              FMOD_ERR_FILE_NOTFOUND);
    // The file exists but holds 300 equal bytes with no WAV header, so the answer has to be about
    // the format and not about a missing file.
    std::string junk = writeFile("junk.wav", std::vector<unsigned char>(300, 7));
    EXPECT_EQ(system->createSound(junk.c_str(), FMOD_DEFAULT, nullptr, &s), FMOD_ERR_FORMAT);
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof info;
    info.suggestedsoundtype = FMOD_SOUND_TYPE_WAV;
    EXPECT_EQ(system->createSound(junk.c_str(), FMOD_DEFAULT, &info, &s), FMOD_ERR_FORMAT)
        << "a hint is no proof";
    // None of the three failed opens may have written a sound.
    EXPECT_EQ(s, nullptr);
}

// Written by the loader thread and read by the test, hence atomic. -1 stands for "not called yet";
// a test sets it before each open whose callback it waits for, or it would read the previous
// open's result.
std::atomic<int> g_nonblockResult{-1};
FMOD_RESULT nonblockDone(FMOD_SOUND*, FMOD_RESULT result)
{
    g_nonblockResult.store(result);
    return FMOD_OK;
}

// The result the open's callback reported. The loader thread publishes the open state first and calls
// the callback after it, so a caller that has seen the state end may still be ahead of the callback.
int nonblockResult()
{
    // If the wait gives up, the function returns -1, which matches no expected result, so the
    // caller's check fails rather than hangs.
    audiokit_test::waitUntil([] { return g_nonblockResult.load() != -1; });
    return g_nonblockResult.load();
}

// The open state once it has left loading, or loading when it never does (a hang guard).
FMOD_OPENSTATE waitOpen(FMOD::Sound* s)
{
    FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
    audiokit_test::waitUntil(
        [&]
        {
            EXPECT_EQ(s->getOpenState(&state, nullptr, nullptr), FMOD_OK);
            return state != FMOD_OPENSTATE_LOADING;
        });
    return state;
}

TEST_F(AudioKitSystem, NonBlockingOpensEndReadyOrInError)
{
    init();
    std::string good = writeFile("good.wav", makeWav(tone(1000, 0.5, 48000, 4800), 1, 48000, 16));
    std::string junk = writeFile("junk.wav", std::vector<unsigned char>(300, 7));
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof info;
    info.nonblockcallback = nonblockDone;

    // The gate is shut before the open starts. Otherwise a fast loader could finish first and the
    // checks for the loading state would depend on timing.
    FMOD::Testing::holdOpens(system, true);
    FMOD::Sound* s = nullptr;
    g_nonblockResult.store(-1);
    ASSERT_EQ(system->createSound(good.c_str(), FMOD_NONBLOCKING, &info, &s), FMOD_OK);
    // Starts as READY so that LOADING can only have come from the call.
    FMOD_OPENSTATE state = FMOD_OPENSTATE_READY;
    ASSERT_EQ(s->getOpenState(&state, nullptr, nullptr), FMOD_OK);
    EXPECT_EQ(state, FMOD_OPENSTATE_LOADING) << "held by the gate";
    FMOD::Channel* ch = nullptr;
    EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, false, &ch), FMOD_ERR_NOTREADY);
    unsigned length = 0;
    EXPECT_EQ(s->getLength(&length, FMOD_TIMEUNIT_PCM), FMOD_ERR_NOTREADY);
    FMOD::Testing::holdOpens(system, false);
    EXPECT_EQ(waitOpen(s), FMOD_OPENSTATE_READY);
    EXPECT_EQ(nonblockResult(), FMOD_OK);
    ASSERT_EQ(s->getLength(&length, FMOD_TIMEUNIT_PCM), FMOD_OK);
    EXPECT_EQ(length, 4800u);
    EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, false, &ch), FMOD_OK);
    EXPECT_EQ(s->release(), FMOD_OK);

    // A failing open ends in error and still hands out its sound.
    g_nonblockResult.store(-1);
    // With FMOD_NONBLOCKING the bad format is not createSound's answer: it returns FMOD_OK, and
    // the error shows in the open state and in the callback. The sound it handed out still has to
    // be released.
    ASSERT_EQ(system->createSound(junk.c_str(), FMOD_NONBLOCKING, &info, &s), FMOD_OK);
    EXPECT_EQ(waitOpen(s), FMOD_OPENSTATE_ERROR);
    EXPECT_EQ(nonblockResult(), FMOD_ERR_FORMAT);
    EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, false, &ch), FMOD_ERR_NOTREADY);
    EXPECT_EQ(s->release(), FMOD_OK);

    // Released or closed while held: the open ends first, nothing leaks.
    FMOD::Testing::holdOpens(system, true);
    // Opened without the record, so no callback is involved. The release is made with the gate
    // still shut and must come back all the same.
    ASSERT_EQ(system->createSound(good.c_str(), FMOD_NONBLOCKING, nullptr, &s), FMOD_OK);
    EXPECT_EQ(s->release(), FMOD_OK);
    // Set again so that the second open also starts held, whatever the release did to the gate.
    FMOD::Testing::holdOpens(system, true);
    ASSERT_EQ(system->createSound(good.c_str(), FMOD_NONBLOCKING, nullptr, &s), FMOD_OK);
    ASSERT_EQ(system->close(), FMOD_OK);
    // The sound can still be asked for its state after close(). Ready and error are both accepted;
    // what matters is that loading has ended.
    EXPECT_NE(waitOpen(s), FMOD_OPENSTATE_LOADING);
}

// ---- memory

struct Counting
{
    std::mutex mutex;
    // Blocks handed out and not yet freed; whatever is left after a scenario has leaked.
    std::set<void*> live;
    unsigned allocations = 0;
    unsigned byType[9] = {};
    std::atomic<int> failAfter{-1}; // allocations left before failing; -1 never
    // Allocations made on a thread other than the one stored in owner.
    std::atomic<unsigned> offThread{0};
    pthread_t owner{};
};
Counting* g_counting = nullptr;

void* countingAlloc(unsigned int size, FMOD_MEMORY_TYPE type, const char*)
{
    Counting& c = *g_counting;
    if (!pthread_equal(pthread_self(), c.owner))
        c.offThread.fetch_add(1);
    // With failAfter at 2, two allocations pass as it drops to 1 and then 0, and the third fails.
    // It stays at 0, so later ones fail as well until the test sets it back to -1.
    if (c.failAfter.load() == 0)
        return nullptr;
    if (c.failAfter.load() > 0)
        c.failAfter.fetch_sub(1);
    void* p = std::malloc(size);
    std::lock_guard<std::mutex> lock(c.mutex);
    c.live.insert(p);
    ++c.allocations;
    // Keeps the index inside the nine counters; a type above 8 counts in the total only.
    if (type <= 8)
        ++c.byType[type];
    return p;
}

void* countingRealloc(void*, unsigned int, FMOD_MEMORY_TYPE, const char*)
{
    // Answers like a failed allocation and touches no block, so a caller that resized memory
    // through it would see an error.
    return nullptr;
}

void countingFree(void* p, FMOD_MEMORY_TYPE, const char*)
{
    Counting& c = *g_counting;
    {
        // The block leaves the set before it is freed. The other way round, another thread could
        // be given the same address by malloc and add it, and this erase would then drop the new
        // block's entry.
        std::lock_guard<std::mutex> lock(c.mutex);
        EXPECT_EQ(c.live.erase(p), 1u) << "freed a block the callbacks did not make";
    }
    std::free(p);
}

// Does not build on KitTest: each scenario creates and releases a system of its own, so the
// callbacks see it from System_Create to the last free.
class AudioKitMemory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_counting.owner = pthread_self();
        // Set before the callbacks are installed, because they use this pointer without a check.
        // TearDown goes the opposite way and removes the callbacks first.
        g_counting = &m_counting;
        ASSERT_EQ(FMOD::Memory_Initialize(nullptr, 0, countingAlloc, countingRealloc, countingFree), FMOD_OK);
        // The process id keeps test processes that run at the same time from sharing the file.
        m_path =
            (std::filesystem::temp_directory_path() / ("audiokit-mem-" + std::to_string(::getpid()) + ".wav"))
                .string();
        auto bytes = makeWav(tone(440, 0.5, 44100, 44100), 1, 44100, 16);
        FILE* f = std::fopen(m_path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    void TearDown() override
    {
        FMOD::Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr);
        g_counting = nullptr;
        std::remove(m_path.c_str());
    }

    // Creates a system, plays a sound for a while on `output`, releases everything; the result of
    // the first failing step.
    FMOD_RESULT scenario(FMOD_OUTPUTTYPE output)
    {
        FMOD::System* s = nullptr;
        FMOD_RESULT r = FMOD::System_Create(&s);
        if (r != FMOD_OK)
            return r;
        FMOD::Sound* snd = nullptr;
        FMOD::Channel* ch = nullptr;
        FMOD::ChannelGroup* g = nullptr;
        // The chain stops at the first step that fails and r keeps that step's result.
        if ((r = s->setOutput(output)) == FMOD_OK &&
            (r = s->init(16, FMOD_INIT_NORMAL, nullptr)) == FMOD_OK &&
            (r = s->createSound(m_path.c_str(), FMOD_DEFAULT, nullptr, &snd)) == FMOD_OK &&
            (r = s->createChannelGroup("g", &g)) == FMOD_OK &&
            (r = s->playSound(FMOD_CHANNEL_FREE, snd, false, &ch)) == FMOD_OK)
        {
            // Results from here on do not reach r. The failing-allocator test expects an error for
            // every allocation counted, so a new step that allocates belongs in the chain above,
            // where its failure is returned.
            ch->setChannelGroup(g);
            if (output == FMOD_OUTPUTTYPE_CAPTURE)
            {
                std::vector<float> out(4096 * 2);
                FMOD::Testing::captureRender(s, out.data(), 4096);
            }
            else
            {
                // This output is not pulled by the test, so the thread waits to give the mixer
                // time to run.
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
            }
            s->update();
        }
        // Reached after a failed step as well. The sound, group and channel are not released one
        // by one, so the leak checks also cover what the system frees for them.
        s->release();
        return r;
    }

    Counting m_counting;
    std::string m_path;
};

TEST_F(AudioKitMemory, EveryAllocationGoesThroughTheCallbacksByTypeAndNoneOnTheMixer)
{
    ASSERT_EQ(scenario(FMOD_OUTPUTTYPE_NOSOUND), FMOD_OK);
    EXPECT_GT(m_counting.allocations, 4u);
    EXPECT_GT(m_counting.byType[FMOD_MEMORY_NORMAL], 0u);
    EXPECT_GT(m_counting.byType[FMOD_MEMORY_SAMPLEDATA], 0u);
    EXPECT_GT(m_counting.byType[FMOD_MEMORY_DSPBUFFER], 0u);
    // The owner is the thread that ran SetUp, which also makes the calls in scenario(), so an
    // allocation on the mixer's thread would be counted here.
    EXPECT_EQ(m_counting.offThread.load(), 0u) << "the mixer thread allocated";
    EXPECT_TRUE(m_counting.live.empty()) << m_counting.live.size() << " blocks leaked";
}

TEST_F(AudioKitMemory, AFailingAllocatorGivesNotEnoughMemoryAndLeaksNothing)
{
    // An undisturbed pass that finds how many allocations the scenario makes. The loop relies on
    // later passes making the same ones in number. The total is copied because the counter keeps
    // growing.
    ASSERT_EQ(scenario(FMOD_OUTPUTTYPE_CAPTURE), FMOD_OK);
    const unsigned total = m_counting.allocations;
    ASSERT_TRUE(m_counting.live.empty());
    // Fail the n-th allocation for every n the scenario makes.
    for (unsigned n = 0; n < total; ++n)
    {
        // n allocations succeed before the failure: 0 hits the first one made by System_Create,
        // total - 1 the last one of the pass. Each time, what had been allocated up to then must
        // be freed.
        m_counting.failAfter.store(int(n));
        FMOD_RESULT r = scenario(FMOD_OUTPUTTYPE_CAPTURE);
        m_counting.failAfter.store(-1);
        EXPECT_EQ(r, FMOD_ERR_MEMORY) << "allocation " << n;
        EXPECT_TRUE(m_counting.live.empty())
            << "allocation " << n << ": " << m_counting.live.size() << " leaked";
    }
}

} // namespace

namespace
{

// With file callbacks in the record, the name is the caller's own pointer: here a record that is no
// text at all, which the callbacks turn into a file.
struct OpaqueFile
{
    uint32_t magic;
    const char* path;
};

FMOD_RESULT opaqueOpen(const char* name, int, unsigned int* size, void** handle, void**)
{
    const auto* token = reinterpret_cast<const OpaqueFile*>(name);
    // Proves that the caller's pointer arrived unchanged. The number has a zero byte in it, so a
    // name copied as text would end there and lose the path behind it.
    if (token->magic != 0xA0D10u)
        return FMOD_ERR_FILE_NOTFOUND;
    FILE* f = std::fopen(token->path, "rb");
    if (!f)
        return FMOD_ERR_FILE_NOTFOUND;
    // Finds the size by going to the end, then returns to the start, where the first read is
    // expected to begin.
    std::fseek(f, 0, SEEK_END);
    *size = unsigned(std::ftell(f));
    std::fseek(f, 0, SEEK_SET);
    *handle = f;
    return FMOD_OK;
}
FMOD_RESULT opaqueClose(void* handle, void*)
{
    std::fclose(static_cast<FILE*>(handle));
    return FMOD_OK;
}
FMOD_RESULT opaqueRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    *read = unsigned(std::fread(buffer, 1, size, static_cast<FILE*>(handle)));
    // A short read reports the end of the file, while *read still tells how many bytes were
    // delivered. A read that ends exactly at the last byte is a full one, and the next gives 0
    // bytes.
    return *read < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}
FMOD_RESULT opaqueSeek(void* handle, unsigned int pos, void*)
{
    return std::fseek(static_cast<FILE*>(handle), long(pos), SEEK_SET) == 0 ? FMOD_OK
                                                                            : FMOD_ERR_FILE_COULDNOTSEEK;
}

TEST_F(AudioKitSystem, FileCallbacksInTheRecordTakeTheNameAsTheirOwnPointer)
{
    init();
    std::string path = writeFile("opaque.wav", makeWav(tone(1000, 0.5, 48000, 1234), 1, 48000, 16));
    // The engine is given this address and not a copy, so the token and the path must outlive the
    // open. For the non-blocking mode that holds because the loop waits for the open to finish.
    OpaqueFile token{0xA0D10u, path.c_str()};
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof info;
    info.useropen = opaqueOpen;
    info.userclose = opaqueClose;
    info.userread = opaqueRead;
    info.userseek = opaqueSeek;
    // The casts give the entries one type, which a braced list in a range-based for needs.
    for (FMOD_MODE mode : {FMOD_MODE(FMOD_CREATESAMPLE), FMOD_MODE(FMOD_CREATESTREAM),
                           FMOD_MODE(FMOD_CREATESAMPLE | FMOD_NONBLOCKING)})
    {
        FMOD::Sound* s = nullptr;
        ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(&token), mode, &info, &s), FMOD_OK)
            << mode;
        // Needed for the non-blocking mode, where getLength() would answer FMOD_ERR_NOTREADY
        // during loading.
        EXPECT_EQ(waitOpen(s), FMOD_OPENSTATE_READY) << mode;
        unsigned length = 0;
        ASSERT_EQ(s->getLength(&length, FMOD_TIMEUNIT_PCM), FMOD_OK);
        EXPECT_EQ(length, 1234u) << mode;
        ASSERT_EQ(s->release(), FMOD_OK);
    }
}

} // namespace
