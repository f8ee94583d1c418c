// The channel group's API.
#include "platform/audiokit/src/SystemImpl.h"

using namespace audiokit;

namespace FMOD
{

namespace
{
// Passes one group change on to the mixer's copy. Setters first store the value in the group,
// where the getters read it, and then call this. Numbers travel in f, flags in a and pointers in
// u: setMute(true) sends f = 0 and a = 1.
void sendGroup(GroupImpl* g, Op op, float f, uint32_t a = 0, uint64_t u = 0)
{
    SystemImpl* s = g->system;
    if (!s->initialised)
    {
        // Nothing mixes: the mixer's copy can be set directly.
        Command c{op, 0, 0, g, f, u, a, 0};
        s->apply(c);
        return;
    }
    Command c{op, 0, 0, g, f, u, a, 0};
    s->push(c);
}
} // namespace

// Whatever points at the group is moved away first, then the mixer drops it, and its memory goes
// last. Emptying the chain relies on DSP::remove shortening chainLength and shifting the next unit
// into chain[0].
FMOD_RESULT ChannelGroup::release()
{
    KIT_ENTER("ChannelGroup::release");
    GroupImpl* g = gimpl(this);
    SystemImpl* s = g->system;
    // The master group takes over the orphans below, so it cannot be released itself.
    if (g == s->master)
        return FMOD_ERR_BADCOMMAND;
    // Children and channels move to the master group before the group goes.
    for (GroupImpl* c = s->groups; c; c = c->nextGroup)
        if (c->parent == g)
        {
            c->parent = s->master;
            sendGroup(c, Op::GroupParent, 0.0f, 0, reinterpret_cast<uintptr_t>(s->master));
        }
    for (int i = 0; i < s->maxChannels; ++i)
    {
        Slot& slot = s->slots[i];
        if (slot.used && slot.group == g)
        {
            slot.group = s->master;
            Command c{Op::Group, uint32_t(i), slot.gen, s->master, 0.0f, 0, 0, 0};
            s->push(c);
        }
    }
    // Its units leave with it and stay alive until released.
    while (g->chainLength > 0)
        g->chain[0]->remove();
    // The head unit is not in the chain, so units added to it as inputs need their own pass;
    // otherwise their feeds would still point at the head of a released group.
    if (g->headUnit)
        unfeedAll(g->headUnit);
    if (s->initialised)
    {
        Command c{Op::GroupRemove, 0, 0, g, 0.0f, 0, 0, 0};
        s->push(c);
        s->flush(); // no block the mixer runs from now on reaches the group
    }
    for (GroupImpl** p = &s->groups; *p; p = &(*p)->nextGroup)
        if (*p == g)
        {
            *p = g->nextGroup;
            break;
        }
    // Queued commands may still hold the bare group pointer, so deletion is left to retire.
    s->retire([](void* p) { deleteGroup(static_cast<GroupImpl*>(p)); }, g);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setVolume(float volume)
{
    KIT_ENTER("ChannelGroup::setVolume");
    if (!finite(volume))
        return FMOD_ERR_INVALID_FLOAT;
    GroupImpl* g = gimpl(this);
    g->volume = volume;
    sendGroup(g, Op::GroupVolume, volume);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getVolume(float* volume)
{
    KIT_ENTER("ChannelGroup::getVolume");
    return ReadInto(volume, gimpl(this)->volume);
}

FMOD_RESULT ChannelGroup::setPitch(float pitch)
{
    KIT_ENTER("ChannelGroup::setPitch");
    if (!finite(pitch))
        return FMOD_ERR_INVALID_FLOAT;
    // NaN would slip through this comparison, which is why finiteness is tested first. A pitch of
    // 0 is accepted.
    if (pitch < 0.0f)
        return FMOD_ERR_INVALID_PARAM;
    GroupImpl* g = gimpl(this);
    g->pitch = pitch;
    sendGroup(g, Op::GroupPitch, pitch);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getPitch(float* pitch)
{
    KIT_ENTER("ChannelGroup::getPitch");
    return ReadInto(pitch, gimpl(this)->pitch);
}

FMOD_RESULT ChannelGroup::setMute(bool mute)
{
    KIT_ENTER("ChannelGroup::setMute");
    GroupImpl* g = gimpl(this);
    g->mute = mute;
    sendGroup(g, Op::GroupMute, 0.0f, mute ? 1 : 0);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getMute(bool* mute)
{
    KIT_ENTER("ChannelGroup::getMute");
    return ReadInto(mute, gimpl(this)->mute);
}

FMOD_RESULT ChannelGroup::addGroup(ChannelGroup* group)
{
    KIT_ENTER("ChannelGroup::addGroup");
    GroupImpl* g = gimpl(this);
    GroupImpl* child = group ? gimpl(group) : nullptr;
    if (!child || child->system != g->system || child == g->system->master)
        return FMOD_ERR_INVALID_PARAM;
    // The walk begins at this group, so adding a group to itself is refused too. With B inside A,
    // B.addGroup(A) visits B, then A, and is refused there. Loops that climb parent until null, as
    // in stop, might never end on a cycle.
    for (GroupImpl* p = g; p; p = p->parent)
        if (p == child)
            return FMOD_ERR_INVALID_PARAM; // would make a cycle
    child->parent = g;                     // re-parents: a group has one parent
    sendGroup(child, Op::GroupParent, 0.0f, 0, reinterpret_cast<uintptr_t>(g));
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getParentGroup(ChannelGroup** group)
{
    KIT_ENTER("ChannelGroup::getParentGroup");
    return ReadInto(group, gimpl(this)->parent);
}

FMOD_RESULT ChannelGroup::getNumGroups(int* numgroups)
{
    KIT_ENTER("ChannelGroup::getNumGroups");
    GroupImpl* g = gimpl(this);
    int n = 0;
    for (GroupImpl* c = g->system->groups; c; c = c->nextGroup)
        n += c->parent == g ? 1 : 0;
    return ReadInto(numgroups, n);
}

FMOD_RESULT ChannelGroup::getGroup(int index, ChannelGroup** group)
{
    KIT_ENTER("ChannelGroup::getGroup");
    if (!group)
        return FMOD_ERR_INVALID_PARAM;
    *group = nullptr;
    GroupImpl* g = gimpl(this);
    // Only children use up the index, since && skips the decrement for other groups. With index 1,
    // the first child lowers it to 0 and the second is returned.
    for (GroupImpl* c = g->system->groups; c; c = c->nextGroup)
        if (c->parent == g && index-- == 0)
        {
            *group = c;
            return FMOD_OK;
        }
    return FMOD_ERR_INVALID_PARAM;
}

FMOD_RESULT ChannelGroup::getNumChannels(int* numchannels)
{
    KIT_ENTER("ChannelGroup::getNumChannels");
    if (!numchannels)
        return FMOD_ERR_INVALID_PARAM;
    GroupImpl* g = gimpl(this);
    SystemImpl* s = g->system;
    int n = 0;
    // Counts channels placed directly in this group; those in its subgroups are left out, although
    // stop reaches them.
    for (int i = 0; i < s->maxChannels; ++i)
        n += s->slots[i].used && s->slots[i].group == g ? 1 : 0;
    *numchannels = n;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::stop()
{
    KIT_ENTER("ChannelGroup::stop");
    GroupImpl* g = gimpl(this);
    SystemImpl* s = g->system;
    for (int i = 0; i < s->maxChannels; ++i)
    {
        if (!s->slots[i].used)
            continue;
        // Climbs from the channel's own group, so nested channels stop too: for a channel in C,
        // inside B, inside A, A.stop() visits C, B and A before stopping it.
        for (GroupImpl* p = s->slots[i].group; p; p = p->parent)
            if (p == g)
            {
                s->stopSlot(uint32_t(i));
                break;
            }
    }
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setUserData(void* userdata)
{
    gimpl(this)->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getUserData(void** userdata)
{
    return ReadInto(userdata, gimpl(this)->userData);
}
} // namespace FMOD
