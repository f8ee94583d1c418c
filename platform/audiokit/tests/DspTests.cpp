// DSP units on channel groups and as channel sources, read back through the capture output.
#include "platform/audiokit/tests/KitFixture.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace
{

using audiokit_test::KitTest;

struct Unit
{
    enum Kind
    {
        Times2,
        Plus01,
        Clip03,
        Silent,
        Source
    } kind;
    int reads = 0;
    int creates = 0;
    int releases = 0;
};

FMOD_RESULT unitCreate(FMOD_DSP_STATE* state)
{
    FMOD::DSP* dsp = reinterpret_cast<FMOD::DSP*>(state->instance);
    void* user = nullptr;
    dsp->getUserData(&user);
    static_cast<Unit*>(user)->creates++;
    state->plugindata = user;
    return FMOD_OK;
}

FMOD_RESULT unitRelease(FMOD_DSP_STATE* state)
{
    static_cast<Unit*>(state->plugindata)->releases++;
    return FMOD_OK;
}

FMOD_RESULT unitRead(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inch, int outch)
{
    Unit* u = static_cast<Unit*>(state->plugindata);
    u->reads++;
    EXPECT_EQ(inch, outch);
    for (unsigned i = 0; i < length * unsigned(outch); ++i)
    {
        switch (u->kind)
        {
        case Unit::Times2:
            out[i] = in[i] * 2.0f;
            break;
        case Unit::Plus01:
            out[i] = in[i] + 0.1f;
            break;
        case Unit::Clip03:
            out[i] = std::min(in[i], 0.3f);
            break;
        case Unit::Silent:
            if (out[i] != in[i])
                ADD_FAILURE() << "the output did not start as a copy of the input";
            return FMOD_OK; // writes nothing
        case Unit::Source:
            out[i] = 0.5f;
            break;
        }
    }
    return FMOD_OK;
}

class AudioKitDsp : public KitTest
{
protected:
    FMOD::DSP* make(Unit& u)
    {
        FMOD_DSP_DESCRIPTION d{};
        std::snprintf(d.name, sizeof d.name, "unit %d", int(u.kind));
        d.create = unitCreate;
        d.release = unitRelease;
        d.read = unitRead;
        d.userdata = &u;
        FMOD::DSP* dsp = nullptr;
        EXPECT_EQ(system->createDSP(&d, &dsp), FMOD_OK);
        EXPECT_EQ(u.creates, 1) << "create runs inside createDSP";
        return dsp;
    }

    // A constant 0.5 through `group`; the left side of one block after the changes settled.
    float through(FMOD::ChannelGroup* group)
    {
        if (!m_channel)
        {
            m_sound = load(std::vector<float>(48000 * 4, 0.5f), 1, 48000, FMOD_LOOP_NORMAL);
            EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, m_sound, false, &m_channel), FMOD_OK);
            EXPECT_EQ(m_channel->setPan(-1.0f), FMOD_OK); // all of it on the left
            EXPECT_EQ(m_channel->setChannelGroup(group), FMOD_OK);
        }
        render(1024);
        auto out = render(1024);
        return out[2 * 512];
    }

    // A unit that lives until after TearDown, whose release of the system releases every unit still in
    // a group: the release callback still finds it there.
    Unit& kept(Unit::Kind kind)
    {
        m_units.push_back(std::make_unique<Unit>(Unit{kind}));
        return *m_units.back();
    }

    FMOD::Sound* m_sound = nullptr;
    FMOD::Channel* m_channel = nullptr;
    std::vector<std::unique_ptr<Unit>> m_units;
};

TEST_F(AudioKitDsp, ALaterUnitProcessesFirst)
{
    init();
    Unit &a = kept(Unit::Times2), &b = kept(Unit::Plus01), &c = kept(Unit::Clip03);
    FMOD::DSP *da = make(a), *db = make(b), *dc = make(c);
    FMOD::ChannelGroup* g = nullptr;
    ASSERT_EQ(system->createChannelGroup("fx", &g), FMOD_OK);
    for (FMOD::DSP* d : {da, db, dc})
    {
        ASSERT_EQ(g->addDSP(d, nullptr), FMOD_OK);
    }
    EXPECT_EQ(g->addDSP(da, nullptr), FMOD_ERR_DSP_CONNECTION) << "one chain at a time";
    EXPECT_EQ(through(g), 2.0f * (std::min(0.5f, 0.3f) + 0.1f)); // A(B(C(x)))
    EXPECT_GT(a.reads, 0);

    // The graph: C feeds B feeds A feeds the group's head, which feeds the master's head.
    FMOD::DSP *in = nullptr, *out = nullptr, *head = nullptr, *masterHead = nullptr;
    FMOD::ChannelGroup* master = nullptr;
    ASSERT_EQ(system->getMasterChannelGroup(&master), FMOD_OK);
    ASSERT_EQ(master->getDSPHead(&masterHead), FMOD_OK);
    ASSERT_EQ(g->getDSPHead(&head), FMOD_OK);
    ASSERT_EQ(db->getInput(0, &in, nullptr), FMOD_OK);
    EXPECT_EQ(in, dc);
    ASSERT_EQ(da->getOutput(0, &out, nullptr), FMOD_OK);
    EXPECT_EQ(out, head);
    ASSERT_EQ(head->getOutput(0, &out, nullptr), FMOD_OK);
    EXPECT_EQ(out, masterHead);
    // A connection that does not exist answers 0 and null.
    ASSERT_EQ(masterHead->getOutput(0, &out, nullptr), FMOD_OK);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(masterHead->getInput(0, &in, nullptr), FMOD_OK);
    EXPECT_EQ(in, nullptr);
    ASSERT_EQ(dc->getInput(3, &in, nullptr), FMOD_OK);
    EXPECT_EQ(in, nullptr);

    // Removing B leaves A(C(x)).
    ASSERT_EQ(db->remove(), FMOD_OK);
    EXPECT_EQ(through(g), 2.0f * 0.3f);
    EXPECT_EQ(b.releases, 0);
    ASSERT_EQ(db->release(), FMOD_OK);
    EXPECT_EQ(b.releases, 1) << "release runs inside DSP::release";
}

// A unit's output connection scales its effect, and adding the unit before it as an input of the unit
// after it makes a dry path around it: the unit's output is wet x effect + dry x input, bypassed
// (wet + dry) x input. Out of its chain, the unit's connections are gone.
TEST_F(AudioKitDsp, ConnectionMixesMakeAParallelDryPath)
{
    init();
    Unit &times2 = kept(Unit::Times2), &plus = kept(Unit::Plus01);
    FMOD::DSP *effect = make(times2), *before = make(plus);
    FMOD::ChannelGroup* g = nullptr;
    ASSERT_EQ(system->createChannelGroup("fx", &g), FMOD_OK);
    ASSERT_EQ(g->addDSP(effect, nullptr), FMOD_OK);
    ASSERT_EQ(g->addDSP(before, nullptr), FMOD_OK); // processes first: 0.5 + 0.1, then times 2
    EXPECT_FLOAT_EQ(through(g), 1.2f);
    FMOD::DSP *in = nullptr, *out = nullptr, *head = nullptr;
    FMOD::DSPConnection *wet = nullptr, *dry = nullptr;
    ASSERT_EQ(g->getDSPHead(&head), FMOD_OK);
    ASSERT_EQ(effect->getInput(0, &in, nullptr), FMOD_OK);
    ASSERT_EQ(effect->getOutput(0, &out, &wet), FMOD_OK);
    EXPECT_EQ(in, before);
    EXPECT_EQ(out, head);
    ASSERT_NE(wet, nullptr);
    ASSERT_EQ(out->addInput(in, &dry), FMOD_OK);
    ASSERT_NE(dry, nullptr);
    FMOD::DSP* end = nullptr;
    ASSERT_EQ(dry->getInput(&end), FMOD_OK);
    EXPECT_EQ(end, before);
    ASSERT_EQ(dry->getOutput(&end), FMOD_OK);
    EXPECT_EQ(end, head);
    EXPECT_FLOAT_EQ(through(g), 1.2f + 0.6f) << "a new dry path is at mix 1";

    ASSERT_EQ(wet->setMix(0.5f), FMOD_OK);
    ASSERT_EQ(dry->setMix(0.25f), FMOD_OK);
    float mix = 0.0f;
    ASSERT_EQ(dry->getMix(&mix), FMOD_OK);
    EXPECT_EQ(mix, 0.25f);
    EXPECT_FLOAT_EQ(through(g), 0.5f * 1.2f + 0.25f * 0.6f);
    ASSERT_EQ(effect->setBypass(true), FMOD_OK);
    EXPECT_FLOAT_EQ(through(g), 0.75f * 0.6f);
    ASSERT_EQ(effect->setBypass(false), FMOD_OK);
    EXPECT_EQ(wet->setMix(std::numeric_limits<float>::quiet_NaN()), FMOD_ERR_INVALID_FLOAT);

    ASSERT_EQ(effect->remove(), FMOD_OK);
    EXPECT_FLOAT_EQ(through(g), 0.6f);
    EXPECT_EQ(dry->setMix(0.5f), FMOD_ERR_INVALID_HANDLE) << "the dry path went with the chain";
    ASSERT_EQ(g->addDSP(effect, nullptr), FMOD_OK); // back first in the chain, without the old mixes
    EXPECT_FLOAT_EQ(through(g), 2.0f * 0.5f + 0.1f);
}

TEST_F(AudioKitDsp, BypassPassesInactiveSilencesAndAnEmptyReadPasses)
{
    init();
    Unit &silent = kept(Unit::Silent), &times2 = kept(Unit::Times2);
    FMOD::DSP* ds = make(silent);
    FMOD::DSP* dt = make(times2);
    FMOD::ChannelGroup* g = nullptr;
    ASSERT_EQ(system->createChannelGroup("fx", &g), FMOD_OK);
    ASSERT_EQ(g->addDSP(dt, nullptr), FMOD_OK);
    ASSERT_EQ(g->addDSP(ds, nullptr), FMOD_OK);
    const float x = 0.5f;
    EXPECT_EQ(through(g), 2.0f * x);
    EXPECT_GT(silent.reads, 0);

    ASSERT_EQ(dt->setBypass(true), FMOD_OK);
    render(1024);
    int before = times2.reads;
    EXPECT_EQ(through(g), x);
    EXPECT_EQ(times2.reads, before) << "a bypassed unit is not called";
    ASSERT_EQ(dt->setBypass(false), FMOD_OK);

    ASSERT_EQ(dt->setActive(false), FMOD_OK);
    render(1024);
    before = times2.reads;
    int silentBefore = silent.reads;
    EXPECT_EQ(through(g), 0.0f);
    EXPECT_EQ(times2.reads, before) << "an inactive unit is not called";
    EXPECT_EQ(silent.reads, silentBefore) << "nor what feeds it";
    ASSERT_EQ(dt->setActive(true), FMOD_OK);
    EXPECT_EQ(through(g), 2.0f * x);

    // The group's head unit, inactive, silences the group.
    FMOD::DSP* head = nullptr;
    ASSERT_EQ(g->getDSPHead(&head), FMOD_OK);
    ASSERT_EQ(head->setActive(false), FMOD_OK);
    EXPECT_EQ(through(g), 0.0f);
    ASSERT_EQ(head->setActive(true), FMOD_OK);
    EXPECT_EQ(through(g), 2.0f * x);
    EXPECT_EQ(system->createDSPByType(FMOD_DSP_TYPE_REVERB, &head), FMOD_ERR_UNSUPPORTED);
}

TEST_F(AudioKitDsp, AddedInputsAreSummedAndDisconnectsCutThem)
{
    init();
    Unit a{Unit::Times2}, src{Unit::Source}, moved{Unit::Plus01};
    FMOD::DSP *da = make(a), *ds = make(src), *dm = make(moved);
    FMOD::ChannelGroup *g = nullptr, *other = nullptr;
    ASSERT_EQ(system->createChannelGroup("fx", &g), FMOD_OK);
    ASSERT_EQ(system->createChannelGroup("other", &other), FMOD_OK);
    ASSERT_EQ(g->addDSP(da, nullptr), FMOD_OK);
    EXPECT_EQ(through(g), 1.0f); // 2 x 0.5

    // An added unit runs on silence and its output joins the input of the unit it was added to.
    ASSERT_EQ(da->addInput(ds, nullptr), FMOD_OK);
    EXPECT_EQ(through(g), 2.0f * (0.5f + 0.5f));
    int n = 0;
    FMOD::DSP* p = nullptr;
    ASSERT_EQ(da->getNumInputs(&n), FMOD_OK);
    EXPECT_EQ(n, 1);
    ASSERT_EQ(da->getInput(0, &p, nullptr), FMOD_OK);
    EXPECT_EQ(p, ds);
    ASSERT_EQ(ds->getOutput(0, &p, nullptr), FMOD_OK);
    EXPECT_EQ(p, da);

    // Refused connections change nothing.
    FMOD::DSP* head = nullptr;
    ASSERT_EQ(g->getDSPHead(&head), FMOD_OK);
    struct Refused
    {
        FMOD::DSP* to;
        FMOD::DSP* input;
        FMOD_RESULT result;
    };
    const Refused refused[] = {
        {da, ds, FMOD_ERR_DSP_CONNECTION}, // already an input
        {da, da, FMOD_ERR_DSP_CONNECTION}, // itself
        {ds, dm, FMOD_ERR_DSP_CONNECTION}, // an added unit takes no inputs
        {dm, da, FMOD_ERR_DSP_CONNECTION}, // a unit in a chain
        {da, head, FMOD_ERR_INVALID_PARAM}, {da, nullptr, FMOD_ERR_INVALID_PARAM},
    };
    for (const Refused& r : refused)
        EXPECT_EQ(r.to->addInput(r.input, nullptr), r.result);
    EXPECT_EQ(g->addDSP(ds, nullptr), FMOD_ERR_DSP_CONNECTION) << "an added unit sits in no chain";
    EXPECT_EQ(through(g), 2.0f);

    // Eight inputs at most.
    std::vector<Unit> extra(8, Unit{Unit::Silent});
    std::vector<FMOD::DSP*> extraDsp;
    for (Unit& u : extra)
        extraDsp.push_back(make(u));
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(da->addInput(extraDsp[std::size_t(i)], nullptr), FMOD_OK);
    EXPECT_EQ(da->addInput(extraDsp[7], nullptr), FMOD_ERR_DSP_TOOMANYCONNECTIONS);
    EXPECT_EQ(through(g), 2.0f) << "units that write nothing add their silence";
    for (FMOD::DSP* d : extraDsp)
        ASSERT_EQ(d->release(), FMOD_OK);
    ASSERT_EQ(da->getNumInputs(&n), FMOD_OK);
    EXPECT_EQ(n, 1) << "a released unit leaves the inputs";

    // Outputs disconnected: the added unit is no longer heard or called.
    ASSERT_EQ(ds->disconnectAll(false, true), FMOD_OK);
    int reads = src.reads;
    EXPECT_EQ(through(g), 1.0f);
    EXPECT_EQ(src.reads, reads);
    ASSERT_EQ(ds->getOutput(0, &p, nullptr), FMOD_OK);
    EXPECT_EQ(p, nullptr);

    // A unit taken out of another chain and added as an input: 2 x (0.5 + (0 + 0.1)).
    ASSERT_EQ(other->addDSP(dm, nullptr), FMOD_OK);
    ASSERT_EQ(dm->disconnectAll(false, true), FMOD_OK);
    ASSERT_EQ(other->getDSPHead(&p), FMOD_OK);
    ASSERT_EQ(p->getNumInputs(&n), FMOD_OK);
    EXPECT_EQ(n, 0);
    ASSERT_EQ(da->addInput(dm, nullptr), FMOD_OK);
    EXPECT_NEAR(through(g), 1.2f, 1e-6f);

    // Inputs disconnected: neither the channel before it nor the added unit reaches it.
    ASSERT_EQ(da->disconnectAll(true, false), FMOD_OK);
    EXPECT_EQ(through(g), 0.0f);
    ASSERT_EQ(da->getNumInputs(&n), FMOD_OK);
    EXPECT_EQ(n, 0);
    ASSERT_EQ(dm->getOutput(0, &p, nullptr), FMOD_OK);
    EXPECT_EQ(p, nullptr);
    // Out of the chain and back, it hears the channel again.
    ASSERT_EQ(da->remove(), FMOD_OK);
    ASSERT_EQ(g->addDSP(da, nullptr), FMOD_OK);
    EXPECT_EQ(through(g), 1.0f);

    // A group's own unit always feeds its parent.
    EXPECT_EQ(head->disconnectAll(false, true), FMOD_ERR_UNSUPPORTED);
    // Inputs added to a group's head join the group's mix; the group's release drops them.
    ASSERT_EQ(head->addInput(ds, nullptr), FMOD_OK);
    EXPECT_EQ(through(g), 1.5f); // 2 x 0.5, then + 0.5
    ASSERT_EQ(m_channel->setChannelGroup(nullptr), FMOD_OK);
    ASSERT_EQ(g->release(), FMOD_OK);
    ASSERT_EQ(ds->getOutput(0, &p, nullptr), FMOD_OK);
    EXPECT_EQ(p, nullptr);
    for (FMOD::DSP* d : {da, ds, dm})
        ASSERT_EQ(d->release(), FMOD_OK);
}

TEST_F(AudioKitDsp, AUnitPlaysOnAChannel)
{
    init();
    Unit src{Unit::Source};
    FMOD::DSP* d = make(src);
    FMOD::Channel* ch = nullptr;
    ASSERT_EQ(system->playDSP(FMOD_CHANNEL_FREE, d, true, &ch), FMOD_OK);
    ASSERT_EQ(ch->setVolume(0.5f), FMOD_OK);
    ASSERT_EQ(ch->setPaused(false), FMOD_OK);
    auto out = render(2048);
    EXPECT_FLOAT_EQ(out[100], 0.25f);
    EXPECT_FLOAT_EQ(out[101], 0.25f);
    ASSERT_EQ(d->release(), FMOD_OK); // stops its channel
    bool playing = true;
    EXPECT_EQ(ch->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
    out = render(2048);
    EXPECT_EQ(out[100], 0.0f);
}

// A generator: a 440 Hz sine at the rate the system mixes at, on every channel.
struct Tone
{
    int rate = 0;
    uint64_t frame = 0;
};

FMOD_RESULT toneRead(FMOD_DSP_STATE* state, float*, float* out, unsigned int length, int, int outch)
{
    auto* t = static_cast<Tone*>(state->plugindata);
    for (unsigned i = 0; i < length; ++i, ++t->frame)
    {
        const float v = 0.5f * float(std::sin(2.0 * 3.14159265358979 * 440.0 * double(t->frame) / t->rate));
        for (int c = 0; c < outch; ++c)
            out[std::size_t(i) * std::size_t(outch) + std::size_t(c)] = v;
    }
    return FMOD_OK;
}

TEST_F(AudioKitDsp, AGeneratorChannelRunsAtTheOutputRate)
{
    for (int rate : {48000, 44100})
    {
        SCOPED_TRACE(rate);
        if (rate != 48000)
        {
            ASSERT_EQ(system->release(), FMOD_OK);
            ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
            ASSERT_EQ(system->setOutput(FMOD_OUTPUTTYPE_CAPTURE), FMOD_OK);
            ASSERT_EQ(
                system->setSoftwareFormat(rate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 0, FMOD_DSP_RESAMPLER_LINEAR),
                FMOD_OK);
        }
        init();
        Tone tone;
        ASSERT_EQ(system->getSoftwareFormat(&tone.rate, nullptr, nullptr, nullptr, nullptr, nullptr),
                  FMOD_OK);
        ASSERT_EQ(tone.rate, rate);
        FMOD_DSP_DESCRIPTION d{};
        d.read = toneRead;
        d.userdata = &tone;
        d.create = audiokit_test::userDataAsState;
        FMOD::DSP* dsp = nullptr;
        ASSERT_EQ(system->createDSP(&d, &dsp), FMOD_OK);
        FMOD::Channel* ch = nullptr;
        ASSERT_EQ(system->playDSP(FMOD_CHANNEL_FREE, dsp, true, &ch), FMOD_OK);
        // What the channel starts with, and what the bridge sets again.
        FMOD_MODE mode = 0;
        float frequency = 0;
        ASSERT_EQ(ch->getMode(&mode), FMOD_OK);
        EXPECT_EQ(mode, FMOD_MODE(0x52));
        ASSERT_EQ(ch->getFrequency(&frequency), FMOD_OK);
        EXPECT_EQ(frequency, float(rate));
        ASSERT_EQ(ch->setMode(FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_NORMAL), FMOD_OK);
        ASSERT_EQ(ch->setFrequency(float(rate)), FMOD_OK);
        ASSERT_EQ(ch->getMode(&mode), FMOD_OK);
        EXPECT_EQ(mode, FMOD_MODE(0x52));
        ASSERT_EQ(ch->setPaused(false), FMOD_OK);
        ASSERT_EQ(system->update(), FMOD_OK); // at the listener: 3D leaves it as loud, centred
        auto left = side(render(unsigned(rate)), 0);
        // One second of output holds 440 whole periods of the tone, and nothing else.
        double peak = 0, other = 0;
        for (double hz : {440.0, 220.0, 880.0, 441.0})
        {
            const double k = 2.0 * std::cos(2.0 * 3.14159265358979 * hz / rate);
            double s1 = 0, s2 = 0;
            for (float x : left)
            {
                const double s0 = double(x) + k * s1 - s2;
                s2 = s1;
                s1 = s0;
            }
            const double p = (s1 * s1 + s2 * s2 - k * s1 * s2) / (double(left.size()) * double(left.size()));
            (hz == 440.0 ? peak : other) += p;
        }
        EXPECT_NEAR(peak, 0.0625, 0.001) << "a 440 Hz tone of amplitude 0.5";
        EXPECT_LT(other, peak * 1e-6);
        // Far away, its roll-off turns it down as a sound's channel's would.
        FMOD_VECTOR far{0, 0, 100};
        ASSERT_EQ(ch->set3DAttributes(&far, nullptr), FMOD_OK);
        ASSERT_EQ(system->update(), FMOD_OK);
        left = side(render(4096), 0);
        EXPECT_LT(rmsDb(left, 2048), 10.0 * std::log10(0.125) - 30.0);
        ASSERT_EQ(ch->setMode(FMOD_2D), FMOD_OK);
        left = side(render(4096), 0);
        EXPECT_NEAR(rmsDb(left, 2048), 10.0 * std::log10(0.125), 0.1) << "made 2D, it is heard whole again";
        ASSERT_EQ(dsp->release(), FMOD_OK);
    }
}

} // namespace

namespace
{

FMOD_RESULT halfRead(FMOD_DSP_STATE*, float* in, float* out, unsigned int length, int, int outch)
{
    for (unsigned i = 0; i < length * unsigned(outch); ++i)
        out[i] = in[i] * 0.5f + 0.01f;
    return FMOD_OK;
}

// One scenario of sounds, groups, a unit, 3D and parameter changes between blocks; the hash of all
// it mixed.
class AudioKitScenario : public audiokit_test::KitTest
{
protected:
    uint64_t run(bool threaded)
    {
        FMOD::Testing::setThreadedCapture(system, threaded);
        init(16);
        using audiokit_test::tone;
        FMOD::Sound* a = load(tone(1000, 0.5, 44100, 44100), 1, 44100);
        FMOD::Sound* b = load(tone(300, 0.3, 48000, 4000), 1, 48000, FMOD_LOOP_NORMAL | FMOD_3D);
        FMOD::ChannelGroup* g = nullptr;
        EXPECT_EQ(system->createChannelGroup("g", &g), FMOD_OK);
        FMOD_DSP_DESCRIPTION d{};
        d.read = halfRead;
        FMOD::DSP* unit = nullptr;
        EXPECT_EQ(system->createDSP(&d, &unit), FMOD_OK);
        EXPECT_EQ(g->addDSP(unit, nullptr), FMOD_OK);
        FMOD::Channel *ca = nullptr, *cb = nullptr;
        EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, a, true, &ca), FMOD_OK);
        EXPECT_EQ(ca->setChannelGroup(g), FMOD_OK);
        EXPECT_EQ(ca->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, 3000), FMOD_OK);
        EXPECT_EQ(ca->setPaused(false), FMOD_OK);
        EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, b, false, &cb), FMOD_OK);
        FMOD_VECTOR pos{3, 0, 4}, vel{0, 0, -5};
        EXPECT_EQ(cb->set3DAttributes(&pos, &vel), FMOD_OK);
        uint64_t hash = 1469598103934665603ull;
        float nonZero = 0;
        for (int step = 0; step < 40; ++step)
        {
            EXPECT_EQ(system->update(), FMOD_OK);
            if (step == 5)
            {
                EXPECT_EQ(ca->setPan(0.5f), FMOD_OK);
            }
            if (step == 9)
            {
                EXPECT_EQ(g->setVolume(0.3f), FMOD_OK);
            }
            if (step == 14)
            {
                EXPECT_EQ(ca->setFrequency(30000.0f), FMOD_OK);
            }
            if (step == 20)
            {
                EXPECT_EQ(unit->setBypass(true), FMOD_OK);
            }
            if (step == 30)
            {
                EXPECT_EQ(cb->stop(), FMOD_OK);
            }
            auto out = render(700); // not a whole block: the kit hands out what is left first
            for (float x : out)
            {
                uint32_t bits;
                std::memcpy(&bits, &x, 4);
                hash = (hash ^ bits) * 1099511628211ull;
                nonZero += x != 0.0f ? 1.0f : 0.0f;
            }
        }
        EXPECT_GT(nonZero, 1000.0f);
        return hash;
    }
};

TEST_F(AudioKitScenario, ThreadedMixingHashesLikeSynchronous)
{
    uint64_t synchronous = run(false);
    ASSERT_EQ(system->release(), FMOD_OK);
    ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
    ASSERT_EQ(system->setOutput(FMOD_OUTPUTTYPE_CAPTURE), FMOD_OK);
    uint64_t threaded = run(true);
    EXPECT_EQ(synchronous, threaded);
}

} // namespace
