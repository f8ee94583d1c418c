// DSP units: their creation and play, a group's chain of units, their parameters, and the graph of
// inputs and connections between them.
#include "platform/audiokit/src/SystemImpl.h"

using namespace audiokit;

namespace audiokit
{

namespace
{
DspImpl* dimpl(FMOD::DSP* d)
{
    return static_cast<DspImpl*>(d);
}

void sendDsp(DspImpl* d, Op op, uint32_t a, uint64_t u = 0, void* ptr = nullptr, float f = 0.0f)
{
    SystemImpl* s = d->system;
    Command c{op, 0, 0, ptr ? ptr : d, f, u, a, 0};
    if (!s->initialised)
        s->apply(c); // nothing mixes: the mixer's copy is set directly
    else
        s->push(c);
}

// The mix of the unit's output (wet) or of the dry path around it as the mixer uses it.
void sendDspMix(DspImpl* d, bool dry, float mix)
{
    sendDsp(d, Op::DspMix, dry ? 1 : 0, 0, nullptr, mix);
}

// The graph of a group: units in processing order, then the group's head, whose output is the head
// of the parent group. A unit's input is the unit before it.
DspImpl* inputOf(DspImpl* d)
{
    GroupImpl* g = d->group;
    if (!g || d->cut)
        return nullptr;
    if (d->head)
        return g->chainLength ? g->chain[g->chainLength - 1] : nullptr;
    for (int i = 1; i < g->chainLength; ++i)
        if (g->chain[i] == d)
            return g->chain[i - 1];
    return nullptr;
}

DspImpl* outputOf(DspImpl* d)
{
    if (d->feeds)
        return d->feeds;
    GroupImpl* g = d->group;
    if (!g)
        return nullptr;
    if (d->head)
        return g->parent ? g->parent->headUnit : nullptr;
    for (int i = 0; i < g->chainLength; ++i)
        if (g->chain[i] == d)
        {
            DspImpl* next = i + 1 < g->chainLength ? g->chain[i + 1] : g->headUnit;
            return next && !next->cut ? next : nullptr;
        }
    return nullptr;
}

// Inputs in order: the unit before it in its chain, if connected, then the units added to it.
int numInputsOf(DspImpl* d)
{
    return (inputOf(d) ? 1 : 0) + d->numInputs;
}

DspImpl* inputAt(DspImpl* d, int index)
{
    DspImpl* chained = inputOf(d);
    if (chained && index-- == 0)
        return chained;
    return index >= 0 && index < d->numInputs ? d->inputs[index] : nullptr;
}
} // namespace

// Takes `x` out of the inputs of the unit it was added to.
void unfeed(DspImpl* x)
{
    DspImpl* d = x->feeds;
    if (!d)
        return;
    int j = 0;
    for (int i = 0; i < d->numInputs; ++i)
        if (d->inputs[i] != x)
            d->inputs[j++] = d->inputs[i];
    for (int i = j; i < d->numInputs; ++i)
        d->inputs[i] = nullptr;
    d->numInputs = j;
    x->feeds = nullptr;
    sendDsp(d, Op::DspInput, 0, reinterpret_cast<uintptr_t>(x));
}

// Takes every unit added to `d` out of its inputs.
void unfeedAll(DspImpl* d)
{
    while (d->numInputs > 0)
        unfeed(d->inputs[d->numInputs - 1]);
}

} // namespace audiokit

namespace FMOD
{

namespace
{
// A unit of `description`, listed in the system. `plugindata` is a built-in effect's state, handed to
// the unit instead of running a create callback.
FMOD_RESULT newDsp(SystemImpl* s, const FMOD_DSP_DESCRIPTION& description, void* plugindata, DSP** dsp)
{
    DspImpl* d = kitNew<DspImpl>(FMOD_MEMORY_NORMAL, "dsp");
    if (!d)
        return FMOD_ERR_MEMORY;
    d->system = s;
    d->desc = description;
    d->desc.name[sizeof d->desc.name - 1] = 0;
    d->state.instance = reinterpret_cast<FMOD_DSP*>(static_cast<DSP*>(d));
    d->state.plugindata = plugindata;
    d->userData = description.userdata;
    if (!plugindata && d->desc.create)
    {
        FMOD_RESULT r = d->desc.create(&d->state);
        if (r != FMOD_OK)
        {
            kitDelete(d, FMOD_MEMORY_NORMAL, "dsp");
            return r;
        }
    }
    d->nextDsp = s->dsps;
    s->dsps = d;
    *dsp = d;
    return FMOD_OK;
}
} // namespace

FMOD_RESULT System::createDSP(FMOD_DSP_DESCRIPTION* description, DSP** dsp)
{
    KIT_ENTER("System::createDSP");
    if (!description || !dsp)
        return FMOD_ERR_INVALID_PARAM;
    *dsp = nullptr;
    if (description->numparameters < 0 || (description->numparameters > 0 && !description->paramdesc))
        return FMOD_ERR_INVALID_PARAM;
    return newDsp(impl(this), *description, nullptr, dsp);
}

FMOD_RESULT System::createDSPByType(FMOD_DSP_TYPE type, DSP** dsp)
{
    KIT_ENTER("System::createDSPByType");
    if (!dsp)
        return FMOD_ERR_INVALID_PARAM;
    *dsp = nullptr;
    SystemImpl* s = impl(this);
    FMOD_DSP_DESCRIPTION description{};
    void* state = nullptr;
    FMOD_RESULT r = makeBuiltInEffect(type, s->rate, s->outChannels, &description, &state);
    if (r != FMOD_OK)
        return r;
    r = newDsp(s, description, state, dsp);
    if (r != FMOD_OK)
    {
        FMOD_DSP_STATE unit{};
        unit.plugindata = state;
        description.release(&unit);
    }
    return r;
}

FMOD_RESULT System::playDSP(FMOD_CHANNELINDEX channelid, DSP* dsp, bool paused, Channel** channel)
{
    KIT_ENTER("System::playDSP");
    SystemImpl* s = impl(this);
    if (channel)
        *channel = nullptr;
    if (!dsp || (channelid != FMOD_CHANNEL_FREE && channelid != FMOD_CHANNEL_REUSE))
        return FMOD_ERR_INVALID_PARAM;
    if (!s->initialised)
        return FMOD_ERR_UNINITIALIZED;
    DspImpl* d = dimpl(dsp);
    if (d->system != s || d->head)
        return FMOD_ERR_INVALID_PARAM;
    int index = -1;
    for (int i = 0; i < s->maxChannels; ++i)
        if (!s->slots[i].used)
        {
            index = i;
            break;
        }
    if (index < 0)
        return FMOD_ERR_CHANNEL_ALLOC;
    if (!d->active)
    {
        d->active = true;
        sendDsp(d, Op::DspActive, 1);
    }
    Slot& slot = s->startSlot(uint32_t(index), nullptr, d, float(s->rate), kDspChannelMode, paused);
    Command c{Op::Start, uint32_t(index), slot.gen, d, 0.0f, 0, paused ? 1u : 0u, 1};
    s->push(c);
    if (channel)
        *channel = s->handleOf(uint32_t(index));
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::addDSP(DSP* dsp, DSPConnection** connection)
{
    KIT_ENTER("ChannelGroup::addDSP");
    if (connection)
        *connection = nullptr;
    GroupImpl* g = gimpl(this);
    if (!dsp)
        return FMOD_ERR_INVALID_PARAM;
    DspImpl* d = dimpl(dsp);
    if (d->system != g->system || d->head)
        return FMOD_ERR_INVALID_PARAM;
    if (d->group || d->feeds)
        return FMOD_ERR_DSP_CONNECTION; // a unit sits in one place; remove it first
    if (g->chainLength >= kMaxChain)
        return FMOD_ERR_DSP_TOOMANYCONNECTIONS;
    for (int i = g->chainLength; i > 0; --i)
        g->chain[i] = g->chain[i - 1];
    g->chain[0] = d;
    ++g->chainLength;
    d->group = g;
    if (!d->active)
    {
        d->active = true;
        sendDsp(d, Op::DspActive, 1);
    }
    sendDsp(d, Op::DspAdd, 0, reinterpret_cast<uintptr_t>(d), g);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getDSPHead(DSP** dsp)
{
    KIT_ENTER("ChannelGroup::getDSPHead");
    return ReadInto(dsp, gimpl(this)->headUnit);
}

FMOD_RESULT DSP::remove()
{
    KIT_ENTER("DSP::remove");
    DspImpl* d = dimpl(this);
    GroupImpl* g = d->group;
    if (d->feeds)
    {
        unfeed(d);
        d->system->flush(); // from here on no block runs the unit as an input
        return FMOD_OK;
    }
    if (!g || d->head)
        return FMOD_OK;
    int j = 0;
    for (int i = 0; i < g->chainLength; ++i)
        if (g->chain[i] != d)
            g->chain[j++] = g->chain[i];
    for (int i = j; i < g->chainLength; ++i)
        g->chain[i] = nullptr;
    g->chainLength = j;
    d->group = nullptr;
    if (d->cut)
    {
        d->cut = false; // out of the chain, so nothing before it to be cut from
        sendDsp(d, Op::DspCut, 0);
    }
    // Out of the chain, its connections there are gone.
    if (d->dryLinked || d->wetConnection.mix != 1.0f)
    {
        d->dryLinked = false;
        d->dryConnection.mix = 1.0f;
        d->wetConnection.mix = 1.0f;
        sendDspMix(d, false, 1.0f);
        sendDspMix(d, true, 0.0f);
    }
    sendDsp(d, Op::DspRemove, 0, reinterpret_cast<uintptr_t>(g));
    d->system->flush(); // from here on no block calls the unit from that chain
    return FMOD_OK;
}

FMOD_RESULT DSP::release()
{
    KIT_ENTER("DSP::release");
    DspImpl* d = dimpl(this);
    if (d->head)
        return FMOD_ERR_BADCOMMAND;
    SystemImpl* s = d->system;
    unfeed(d);
    unfeedAll(d);
    remove();
    if (s->initialised)
    {
        for (int i = 0; i < s->maxChannels; ++i)
            if (s->slots[i].used && s->slots[i].dsp == d)
                s->stopSlot(uint32_t(i));
        s->flush(); // no block the mixer runs from now on calls the unit
    }
    if (d->desc.release)
        d->desc.release(&d->state);
    for (DspImpl** p = &s->dsps; *p; p = &(*p)->nextDsp)
        if (*p == d)
        {
            *p = d->nextDsp;
            break;
        }
    // Commands still queued (a bypass, a move) may write to it: its memory goes once they are applied.
    s->retire([](void* p) { kitDelete(static_cast<DspImpl*>(p), FMOD_MEMORY_NORMAL, "dsp"); }, d);
    return FMOD_OK;
}

FMOD_RESULT DSP::setParameter(int index, float value)
{
    KIT_ENTER("DSP::setParameter");
    DspImpl* d = dimpl(this);
    if (index < 0 || index >= d->desc.numparameters)
        return FMOD_ERR_INVALID_PARAM;
    if (!finite(value))
        return FMOD_ERR_INVALID_FLOAT;
    const FMOD_DSP_PARAMETERDESC& p = d->desc.paramdesc[index];
    if (value < p.min || value > p.max)
        return FMOD_ERR_INVALID_PARAM;
    if (!d->desc.setparameter)
        return FMOD_ERR_UNSUPPORTED;
    return d->desc.setparameter(&d->state, index, value);
}

FMOD_RESULT DSP::getParameter(int index, float* value, char* valuestr, int valuestrlen)
{
    KIT_ENTER("DSP::getParameter");
    DspImpl* d = dimpl(this);
    if (index < 0 || index >= d->desc.numparameters)
        return FMOD_ERR_INVALID_PARAM;
    if (!d->desc.getparameter)
        return FMOD_ERR_UNSUPPORTED;
    char text[32] = {};
    float v = 0.0f;
    FMOD_RESULT r = d->desc.getparameter(&d->state, index, &v, text);
    if (value)
        *value = v;
    if (valuestr && valuestrlen > 0)
        std::snprintf(valuestr, std::size_t(valuestrlen), "%.*s", int(sizeof text - 1), text);
    return r;
}

FMOD_RESULT DSP::getNumParameters(int* numparams)
{
    return ReadInto(numparams, dimpl(this)->desc.numparameters);
}

FMOD_RESULT DSP::setBypass(bool bypass)
{
    KIT_ENTER("DSP::setBypass");
    DspImpl* d = dimpl(this);
    d->bypass = bypass;
    sendDsp(d, Op::DspBypass, bypass ? 1 : 0);
    return FMOD_OK;
}

FMOD_RESULT DSP::getBypass(bool* bypass)
{
    return ReadInto(bypass, dimpl(this)->bypass);
}

FMOD_RESULT DSP::setActive(bool active)
{
    KIT_ENTER("DSP::setActive");
    DspImpl* d = dimpl(this);
    d->active = active;
    sendDsp(d, Op::DspActive, active ? 1 : 0);
    return FMOD_OK;
}

FMOD_RESULT DSP::getActive(bool* active)
{
    return ReadInto(active, dimpl(this)->active);
}

FMOD_RESULT DSP::reset()
{
    KIT_ENTER("DSP::reset");
    DspImpl* d = dimpl(this);
    return d->desc.reset ? d->desc.reset(&d->state) : FMOD_OK;
}

FMOD_RESULT DSP::getInfo(char* name, unsigned int* version, int* channels, int* configwidth,
                         int* configheight)
{
    DspImpl* d = dimpl(this);
    if (name)
        std::memcpy(name, d->desc.name, sizeof d->desc.name);
    if (version)
        *version = d->desc.version;
    if (channels)
        *channels = d->desc.channels;
    if (configwidth)
        *configwidth = d->desc.configwidth;
    if (configheight)
        *configheight = d->desc.configheight;
    return FMOD_OK;
}

FMOD_RESULT DSP::getNumInputs(int* numinputs)
{
    KIT_ENTER("DSP::getNumInputs");
    return ReadInto(numinputs, numInputsOf(dimpl(this)));
}

FMOD_RESULT DSP::getNumOutputs(int* numoutputs)
{
    KIT_ENTER("DSP::getNumOutputs");
    return ReadInto(numoutputs, outputOf(dimpl(this)) ? 1 : 0);
}

FMOD_RESULT DSP::getInput(int index, DSP** input, DSPConnection** inputconnection)
{
    KIT_ENTER("DSP::getInput");
    DspImpl* d = dimpl(this);
    DspImpl* in = inputAt(d, index);
    if (inputconnection)
        *inputconnection = in && in == inputOf(d) ? &in->wetConnection : nullptr;
    return ReadInto(input, in);
}

FMOD_RESULT DSP::getOutput(int index, DSP** output, DSPConnection** outputconnection)
{
    KIT_ENTER("DSP::getOutput");
    DspImpl* d = dimpl(this);
    DspImpl* out = index == 0 ? outputOf(d) : nullptr;
    if (outputconnection)
        *outputconnection = out && !d->feeds && !d->head ? &d->wetConnection : nullptr;
    return ReadInto(output, out);
}

FMOD_RESULT DSP::addInput(DSP* target, DSPConnection** connection)
{
    KIT_ENTER("DSP::addInput");
    if (connection)
        *connection = nullptr;
    if (!target)
        return FMOD_ERR_INVALID_PARAM;
    DspImpl* d = dimpl(this);
    DspImpl* x = dimpl(target);
    if (x->system != d->system || x->head)
        return FMOD_ERR_INVALID_PARAM;
    if (DspImpl* between = inputOf(d); between && !between->head && x->group && inputOf(between) == x)
    {
        // The unit before the one before: the dry path around the unit between them.
        if (!between->dryLinked)
        {
            between->dryLinked = true;
            between->dryConnection.mix = 1.0f;
            sendDspMix(between, true, 1.0f);
        }
        if (connection)
            *connection = &between->dryConnection;
        return FMOD_OK;
    }
    // An added unit has one output and no chain; one level deep, so the graph has no cycles.
    if (x == d || x->group || x->feeds || x->numInputs > 0 || d->feeds)
        return FMOD_ERR_DSP_CONNECTION;
    if (numInputsOf(d) >= kMaxInputs)
        return FMOD_ERR_DSP_TOOMANYCONNECTIONS;
    d->inputs[d->numInputs++] = x;
    x->feeds = d;
    if (!x->active)
    {
        x->active = true;
        sendDsp(x, Op::DspActive, 1);
    }
    sendDsp(d, Op::DspInput, 1, reinterpret_cast<uintptr_t>(x));
    return FMOD_OK;
}

FMOD_RESULT DSP::disconnectAll(bool inputs, bool outputs)
{
    KIT_ENTER("DSP::disconnectAll");
    DspImpl* d = dimpl(this);
    if (outputs && d->head)
        return FMOD_ERR_UNSUPPORTED; // a group's own unit always feeds its parent group
    if (outputs)
    {
        if (d->feeds)
            unfeed(d);
        else if (d->group)
            remove(); // out of its chain: nothing hears it any more
    }
    if (inputs)
    {
        unfeedAll(d);
        if ((d->group || d->head) && !d->cut)
        {
            d->cut = true;
            sendDsp(d, Op::DspCut, 1);
        }
    }
    d->system->flush(); // from here on no block runs a unit through a connection that is gone
    return FMOD_OK;
}

FMOD_RESULT DSP::setUserData(void* userdata)
{
    dimpl(this)->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT DSP::getUserData(void** userdata)
{
    return ReadInto(userdata, dimpl(this)->userData);
}

FMOD_RESULT DSP::getSystemObject(System** system)
{
    return ReadInto(system, dimpl(this)->system);
}

// -- connections

namespace
{
ConnectionImpl* cimpl(FMOD::DSPConnection* c)
{
    return static_cast<ConnectionImpl*>(c);
}
} // namespace

FMOD_RESULT DSPConnection::setMix(float volume)
{
    KIT_ENTER("DSPConnection::setMix");
    if (!(volume == volume))
        return FMOD_ERR_INVALID_FLOAT;
    ConnectionImpl* c = cimpl(this);
    if (c->dry && !c->unit->dryLinked)
        return FMOD_ERR_INVALID_HANDLE;
    c->mix = volume;
    sendDspMix(c->unit, c->dry, volume);
    return FMOD_OK;
}

FMOD_RESULT DSPConnection::getMix(float* volume)
{
    KIT_ENTER("DSPConnection::getMix");
    return ReadInto(volume, cimpl(this)->mix);
}

FMOD_RESULT DSPConnection::getInput(DSP** input)
{
    KIT_ENTER("DSPConnection::getInput");
    ConnectionImpl* c = cimpl(this);
    return ReadInto(input, c->dry ? inputOf(c->unit) : c->unit);
}

FMOD_RESULT DSPConnection::getOutput(DSP** output)
{
    KIT_ENTER("DSPConnection::getOutput");
    return ReadInto(output, outputOf(cimpl(this)->unit));
}

} // namespace FMOD
