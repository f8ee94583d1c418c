// The system object's command ring, channel slots, 3D and voice ranking, and drivers and output; its
// groups, and the lookup from a channel handle to its slot.
#include "platform/audiokit/src/SystemImpl.h"

using namespace audiokit;

namespace audiokit
{

// -- commands

void SystemImpl::push(const Command& c)
{
    for (;;)
    {
        uint64_t h = head.load(std::memory_order_relaxed);
        // Both counters only grow, and their difference is the number of commands waiting: head
        // 5000 and tail 904 give 4096, a full ring. The acquire pairs with the release in
        // applyCommands(), so an entry is written again only after it was read.
        if (h - tail.load(std::memory_order_acquire) < ringSize)
        {
            ring[h % ringSize] = c;
            // The release store comes after the entry is written; the other way round, the mixer
            // could read a command that is only half there.
            head.store(h + 1, std::memory_order_release);
            return;
        }
        // Full: the mixer drains it at its next block, or this thread does when nothing mixes.
        if (!device || !device->mixesOnItsOwn())
        {
            // The mutex is recursive, so a thread that already holds it can drain the ring here
            // too. Afterwards the loop tries the push again.
            std::lock_guard<std::recursive_mutex> lock(renderMutex);
            applyCommands();
        }
        else
            sched_yield();
    }
}

void SystemImpl::applyCommands()
{
    uint64_t t = tail.load(std::memory_order_relaxed);
    // The end is read once, so commands pushed while this runs wait for the next call.
    uint64_t h = head.load(std::memory_order_acquire);
    for (; t != h; ++t)
        apply(ring[t % ringSize]);
    // The tail moves only after the whole batch, because reap() and retire() take a count below it
    // as fully applied.
    tail.store(t, std::memory_order_release);
}

void SystemImpl::flush()
{
    // A call from inside this system's own mix returns at once; it would otherwise wait for a
    // block that cannot end until the call returns.
    if (!initialised || t_mixing == this)
        return;
    // Pairs with the start of mixBlock (both sequentially consistent): either that block's start sees
    // the commands pushed so far, or this load sees the block under way.
    head.fetch_add(0, std::memory_order_seq_cst);
    const uint64_t e = epoch.load(std::memory_order_seq_cst);
    // The epoch is odd while a block is under way: a value of 7 is waited out until it changes,
    // while 8 means there is no block to wait for.
    if (e & 1)
        while (epoch.load(std::memory_order_acquire) == e)
            sched_yield();
    if (!device || !device->mixesOnItsOwn())
    {
        // Nothing mixes between renders: the commands are applied here unless a render has the mixer.
        std::unique_lock<std::recursive_mutex> lock(renderMutex, std::try_to_lock);
        if (lock.owns_lock())
            applyCommands();
    }
    reap();
}

// Frees an object the mixer may still reach, but only later. The ticket is the value of head now,
// so the command that takes the object away from the mixer must be pushed before this call. When
// the system is not running, the object is freed at once.
void SystemImpl::retire(void (*free)(void*), void* object)
{
    Retired* r = initialised ? kitNew<Retired>(FMOD_MEMORY_NORMAL, "retired") : nullptr;
    if (!r)
    {
        if (initialised)
            while (tail.load(std::memory_order_acquire) < head.load(std::memory_order_relaxed))
                sched_yield(); // out of memory: wait for the mixer to apply the commands instead
        free(object);
        return;
    }
    *r = Retired{free, object, head.load(std::memory_order_relaxed), retired};
    retired = r;
    reap();
}

void SystemImpl::reap()
{
    // With the tail at 118 an object with ticket 120 stays, and at 120 it goes. Outside a run
    // nothing mixes, so the highest value lets each one go.
    const uint64_t applied = initialised ? tail.load(std::memory_order_acquire) : UINT64_MAX;
    // p points at the link rather than the record, so the first and later records are unlinked the
    // same way; after a removal p stays, since its link already leads to the next record.
    for (Retired** p = &retired; *p;)
    {
        Retired* r = *p;
        if (r->ticket > applied)
        {
            p = &r->next;
            continue;
        }
        *p = r->next;
        r->free(r->object);
        kitDelete(r, FMOD_MEMORY_NORMAL, "retired");
    }
}

// Carries one command over to the mixer's side of voices, groups and units. Spatial and Virtual
// come first, then the operations from GroupVolume on, then those for a voice. The second test
// goes by the order of the enum, so a new operation has to stand on the right side of GroupVolume.
void SystemImpl::apply(const Command& c)
{
    if (c.op == Op::Spatial || c.op == Op::Virtual)
    {
        Voice& v = voices[c.slot];
        // A command meant for an earlier play of this slot has another generation and is dropped,
        // so it cannot change the sound that plays there now.
        if (!v.active || v.gen != c.gen)
            return;
        if (c.op == Op::Virtual)
        {
            v.isVirtual = c.a != 0;
            return;
        }
        v.is3D = true;
        v.rolloff = c.f;
        v.panLevel = c.f2;
        v.l3 = c.f3;
        v.r3 = c.f4;
        // The doppler factor travels as a bit pattern in u, and memcpy turns it back without a
        // numeric conversion: 1.0f arrives as 0x3F800000.
        uint32_t bits = uint32_t(c.u);
        std::memcpy(&v.doppler, &bits, sizeof bits);
        return;
    }
    if (c.op >= Op::GroupVolume)
    {
        // ptr has no type of its own, so each case must use the pointer that matches what its
        // operation was pushed with.
        auto* g = static_cast<GroupImpl*>(c.ptr);
        auto* d = static_cast<DspImpl*>(c.ptr);
        switch (c.op)
        {
        case Op::GroupVolume:
            g->mVolume = c.f;
            break;
        case Op::GroupPitch:
            g->mPitch = c.f;
            break;
        case Op::GroupMute:
            g->mMute = c.a != 0;
            break;
        case Op::GroupParent:
            g->mParent = reinterpret_cast<GroupImpl*>(static_cast<uintptr_t>(c.u));
            break;
        case Op::GroupAdd:
            listGroup(g);
            break;
        case Op::GroupRemove:
            for (GroupImpl** p = &mGroups; *p; p = &(*p)->mNext)
                if (*p == g)
                {
                    *p = g->mNext;
                    break;
                }
            // Cleared even if the group was not found, so that a later GroupAdd can list it again.
            g->mListed = false;
            break;
        case Op::DspAdd:
        {
            auto* unit = reinterpret_cast<DspImpl*>(static_cast<uintptr_t>(c.u));
            // A new unit goes to the front and the others move up: a chain of A, B becomes C, A,
            // B. With kMaxChain units in place the chain stays as it is.
            if (g->mChainLength < kMaxChain)
            {
                for (int i = g->mChainLength; i > 0; --i)
                    g->mChain[i] = g->mChain[i - 1];
                g->mChain[0] = unit;
                ++g->mChainLength;
            }
            break;
        }
        case Op::DspRemove:
        {
            // Here ptr is the unit and u the group, the reverse of DspAdd.
            auto* from = reinterpret_cast<GroupImpl*>(static_cast<uintptr_t>(c.u));
            // The units that stay are moved down in place and keep their order: A, B, C without B
            // becomes A, C with length 2.
            int j = 0;
            for (int i = 0; i < from->mChainLength; ++i)
                if (from->mChain[i] != d)
                    from->mChain[j++] = from->mChain[i];
            from->mChainLength = j;
            break;
        }
        case Op::DspBypass:
            d->mBypass = c.a != 0;
            break;
        case Op::DspActive:
            d->mActive = c.a != 0;
            break;
        case Op::DspInput:
        {
            auto* unit = reinterpret_cast<DspImpl*>(static_cast<uintptr_t>(c.u));
            // A nonzero a adds the input at the end; zero removes it and closes the gap the same
            // way as DspRemove.
            if (c.a)
            {
                if (d->mNumInputs < kMaxInputs)
                    d->mInputs[d->mNumInputs++] = unit;
            }
            else
            {
                int j = 0;
                for (int i = 0; i < d->mNumInputs; ++i)
                    if (d->mInputs[i] != unit)
                        d->mInputs[j++] = d->mInputs[i];
                d->mNumInputs = j;
            }
            break;
        }
        case Op::DspCut:
            d->mCut = c.a != 0;
            break;
        case Op::DspMix:
            (c.a ? d->mDry : d->mWet) = c.f;
            break;
        default:
            break;
        }
        return;
    }
    Voice& v = voices[c.slot];
    if (c.op == Op::Start)
    {
        // The voice is reset whole, so no position, delay or stream end of the slot's last play
        // remains. Start is handled before the generation check below because it is the command
        // that sets the generation.
        v = Voice();
        v.active = true;
        v.gen = c.gen;
        v.group = master;
        v.paused = c.a != 0;
        if (c.b)
        {
            v.dsp = static_cast<DspImpl*>(c.ptr);
            // A unit played on a channel has no sound to take a frequency from, so it runs at the
            // system's rate.
            v.frequency = float(rate);
            v.mode = kDspChannelMode;
            v.sound = nullptr;
        }
        else
        {
            auto* sound = static_cast<SoundImpl*>(c.ptr);
            v.sound = sound;
            v.frequency = sound->frequency;
            v.mode = sound->mode;
            v.loopStart = sound->loopStart;
            v.loopEnd = sound->loopEnd;
        }
        return;
    }
    if (!v.active || v.gen != c.gen)
        return;
    switch (c.op)
    {
    case Op::Stop:
        v.active = false;
        break;
    case Op::Volume:
        v.volume = c.f;
        break;
    case Op::Frequency:
        v.frequency = c.f;
        break;
    case Op::Pan:
        v.pan = c.f;
        break;
    case Op::Paused:
        v.paused = c.a != 0;
        break;
    case Op::Mute:
        v.mute = c.a != 0;
        break;
    case Op::Mode:
    {
        // Taken before the mode changes, to tell looping that is switched on now from looping that
        // was already on.
        const bool looped = loopKind(v) != 0;
        v.mode = c.a;
        v.is3D = v.is3D && (c.a & FMOD_3D); // made 2D, it leaves its 3D gains; made 3D, update() sends them
        v.turned = v.turned && (c.a & FMOD_LOOP_BIDI);
        if (v.sound && v.sound->stream && v.sound->frames)
        {
            // Looping switched off, a stream ends after the current pass; switched on, its
            // loop count (if any) holds from here.
            const uint64_t pass = streamPass(v, uint64_t(v.pos) + v.streamOrigin);
            // UINT64_MAX means the stream does not end. In pass 3, switching looping off ends it
            // after pass 3, while looping with 2 loops left ends it after pass 5.
            if (!loopKind(v))
                v.streamEndAt = streamPassEnd(v, pass);
            else
                v.streamEndAt =
                    v.loopsLeft < 0 ? UINT64_MAX : streamPassEnd(v, pass + uint64_t(v.loopsLeft));
            if (!looped && loopKind(v))
            {
                // Switched on, the play goes round from here as a sample does: past the loop end
                // it is back inside the loop at once, before it at the loop end. The ring may hold
                // the frames after the loop end, read without looping, from that frame on.
                const uint64_t k = uint64_t(v.pos);
                const uint64_t end = uint64_t(v.loopEnd) + 1;
                // The result is counted from streamOrigin. With loopEnd 999 and origin 200,
                // position 300 is frame 500, before the loop end, so the cut is at 1000 - 200 =
                // 800; position 900 is frame 1100, past it, so the cut is at 900, at once.
                const uint64_t at = k + v.streamOrigin >= end || v.streamOrigin >= end
                                        ? k
                                        : end - v.streamOrigin;
                publishCut(v, at, loopedFrame(at + v.streamOrigin, v.loopStart, v.loopEnd));
            }
            else
            {
                publishCut(v);
            }
        }
        break;
    }
    case Op::LoopCount:
        // The field is unsigned, so a count of -1 arrives as 0xFFFFFFFF and the cast restores it;
        // a negative count means looping without end.
        v.loopsLeft = int(c.a);
        if (v.sound && v.sound->stream && v.sound->frames)
        {
            // After the current pass and the asked loops the stream leaves its loop and plays
            // on to the end of the sound.
            const uint64_t pass = streamPass(v, uint64_t(v.pos) + v.streamOrigin);
            // A count of 0 makes the current pass the last looped one, and 2 asked for during pass
            // 1 gives passes 2 and 3 as well.
            v.streamEndAt = v.loopsLeft < 0 ? UINT64_MAX : streamPassEnd(v, pass + uint64_t(v.loopsLeft));
            publishCut(v);
        }
        break;
    case Op::Position:
        if (v.sound && v.sound->stream)
        {
            // The stream thread refills the ring from the new frame; until then the voice waits.
            if (v.streamEndAt != UINT64_MAX && v.sound->frames)
            {
                // Keep the loops still to make.
                const uint64_t at = uint64_t(v.pos) + v.streamOrigin;
                // The end is exclusive, hence the minus one. If it lies at the end of pass 5 and
                // the voice is in pass 3, 2 loops are left, and the new end is set 2 passes after
                // the one that holds the new frame.
                const uint64_t left =
                    v.streamEndAt > at ? streamPass(v, v.streamEndAt - 1) - streamPass(v, at) : 0;
                v.streamEndAt = streamPassEnd(v, streamPass(v, c.u) + left);
            }
            // A stream's position counts from streamOrigin, so the position goes to 0 and the
            // origin takes the new frame. This has to follow the sum above, which needs the old
            // values. For a sample the position is the frame itself.
            v.pos = 0.0;
            v.streamOrigin = c.u;
            v.seekWait = c.a;
            publishCut(v, UINT64_MAX, 0, false); // the ring starts anew: nothing of it to read again
        }
        else
        {
            v.pos = double(c.u);
        }
        break;
    case Op::Delay:
        // a chooses which of the voice's delays is meant, u is its 64-bit value, and b tells
        // whether it is set or cleared.
        v.delay[c.a] = c.u;
        v.hasDelay[c.a] = c.b != 0;
        break;
    case Op::Group:
        v.group = static_cast<GroupImpl*>(c.ptr);
        break;
    default:
        break;
    }
}

void SystemImpl::listGroup(GroupImpl* g)
{
    // Listing a group twice would break the list: one already at the front would get itself as its
    // next, and a walk over the groups would not end.
    if (g->mListed)
        return;
    g->mListed = true;
    g->mNext = mGroups;
    mGroups = g;
}

// -- channels

Slot* SystemImpl::slotOf(uint32_t slot, uint32_t gen)
{
    // Gives null for a handle whose channel has been freed, even if its slot plays something else
    // by now. The bounds test comes first, as there is no slot array outside a run.
    if (!initialised || slot >= uint32_t(maxChannels))
        return nullptr;
    Slot& s = slots[slot];
    return s.used && s.gen == gen ? &s : nullptr;
}

// Fills in the caller's side of a channel. The index must be a free slot, and the caller pushes
// the Start command afterwards with the slot's generation, which is not changed here.
Slot& SystemImpl::startSlot(uint32_t index, SoundImpl* sound, DspImpl* dsp, float frequency, FMOD_MODE mode,
                           bool paused)
{
    Slot& slot = slots[index];
    // Assigning just the base part gives the settings their defaults and does not touch the slot's
    // atomic state word, which the check against the generation keeps apart from the new play.
    static_cast<ChannelSettings&>(slot) = ChannelSettings{};
    slot.used = true;
    slot.sound = sound;
    slot.dsp = dsp;
    slot.group = master;
    slot.frequency = frequency;
    slot.paused = paused;
    slot.mode = mode;
    // The number grows with each start, and rankVoices() uses it to put the older of two otherwise
    // equal channels first.
    slot.playOrder = ++playCounter;
    return slot;
}

void SystemImpl::freeSlot(Slot& s)
{
    s.used = false;
    s.sound = nullptr;
    s.dsp = nullptr;
    s.isVirtual = false;
    s.callback = nullptr;
    s.userData = nullptr;
    // A new generation makes old handles and late commands fail their checks. Zero is left out
    // when the number wraps: 0xFFFFFFFF is followed by 1.
    s.gen = s.gen + 1 == 0 ? 1 : s.gen + 1;
}

void SystemImpl::stopSlot(uint32_t index)
{
    Slot& s = slots[index];
    // Pushed before freeSlot() raises the generation; with the new number the mixer would drop the
    // command and the voice would play on.
    Command c{Op::Stop, index, s.gen, nullptr, 0.0f, 0, 0, 0};
    push(c);
    FMOD_CHANNEL_CALLBACK cb = s.callback;
    FMOD::Channel* handle = handleOf(index);
    // The callback may ask about the channel: it stays valid until the callback returns.
    s.callback = nullptr;
    if (cb)
        cb(reinterpret_cast<FMOD_CHANNEL*>(handle), FMOD_CHANNEL_CALLBACKTYPE_END, nullptr, nullptr);
    freeSlot(s);
}

void SystemImpl::stopAll()
{
    for (int i = 0; i < maxChannels; ++i)
        if (slots[i].used)
            stopSlot(uint32_t(i));
}

// -- 3D and voice ranking, run by update() on the main thread

bool SystemImpl::ended(const Slot& slot) const
{
    // The mixer can end a voice some time before update() frees its slot. In between, this test
    // keeps the slot out of the 3D work and the ranking.
    uint64_t st = slot.state.load(std::memory_order_acquire);
    return uint32_t(st >> 32) == slot.gen && (uint32_t(st) & kStateEnded);
}

FMOD_VECTOR SystemImpl::cross(FMOD_VECTOR a, FMOD_VECTOR b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void SystemImpl::spatialise()
{
    // The order of the operands decides the side: up (0, 1, 0) and forward (0, 0, 1) give right
    // (1, 0, 0).
    FMOD_VECTOR right = cross(listenerUp, listenerForward);
    float rl = std::sqrt(dot(right, right));
    // If up and forward are parallel or zero there is no right side; the vector stays zero, and
    // the sources are panned to the middle.
    if (rl > 0.0f)
        right = {right.x / rl, right.y / rl, right.z / rl};
    // The speed of sound in the host's units: with a distanceFactor of 100 units to the metre it
    // is 34000 units a second.
    const float c = 340.0f * distanceFactor;
    for (int i = 0; i < maxChannels; ++i)
    {
        Slot& slot = slots[i];
        if (!slot.used || !(slot.mode & FMOD_3D) || ended(slot))
            continue;
        FMOD_VECTOR d = sub(slot.pos3d, listenerPos);
        float distance = std::sqrt(dot(d, d));
        float rolloff;
        if (rolloffCallback)
        {
            rolloff = rolloffCallback(reinterpret_cast<FMOD_CHANNEL*>(handleOf(uint32_t(i))), distance);
            // A value that is not a number would make the comparisons in rankVoices()
            // inconsistent, and std::sort needs a consistent order.
            if (!std::isfinite(rolloff))
                rolloff = 0.0f;
        }
        else
        {
            float dd = std::clamp(distance, slot.minDistance, slot.maxDistance);
            // With minDistance 1, rolloffScale 1 and distance 4 this gives 1 / (1 + 3) = 0.25.
            // Nearer than minDistance the result is 1, and past maxDistance it stops falling.
            rolloff = slot.minDistance / (slot.minDistance + rolloffScale * (dd - slot.minDistance));
        }
        slot.rolloff = rolloff;
        float side = distance > 0.0f ? dot(d, right) / distance : 0.0f;
        // Maps side from -1 to 1 onto a quarter turn, so the squares of the two gains add up to 1:
        // far left gives 1 and 0, the middle about 0.707 each, far right 0 and 1.
        float angle = (std::clamp(side, -1.0f, 1.0f) + 1.0f) * 0.785398163f;
        // Spread blends the pan towards equal gains. A source at the far right with spread 180
        // gets about 0.354 left and 0.854 right, and with 360 both are 0.707.
        float share = std::clamp(slot.spread, 0.0f, 360.0f) / 360.0f;
        float l3 = (1.0f - share) * std::cos(angle) + share * 0.70710677f;
        float r3 = (1.0f - share) * std::sin(angle) + share * 0.70710677f;
        float doppler = 1.0f;
        // A source at the listener's own position has no direction, and dividing by its distance
        // would fail, so its factor stays 1.
        if (distance > 0.0f && c > 0.0f)
        {
            FMOD_VECTOR toListener = {-d.x / distance, -d.y / distance, -d.z / distance};
            float vs = dot(slot.vel3d, toListener);   // source speed towards the listener
            float vl = -dot(listenerVel, toListener); // listener speed towards the source
            // Kept just below the speed of sound, so the divisor below stays above zero.
            vs = std::min(vs, c * 0.99f);
            float raw = (c + vl) / (c - vs);
            // With c at 340 and a source coming at 34, raw is 340 / 306, about 1.11; a product of
            // scale and level of 0.5 halves the shift to about 1.056. The factor does not go below
            // zero.
            doppler = std::max(0.0f, 1.0f + (raw - 1.0f) * dopplerScale * slot.dopplerLevel);
        }
        uint32_t bits;
        std::memcpy(&bits, &doppler, sizeof bits);
        Command cmd{Op::Spatial, uint32_t(i), slot.gen,      nullptr, rolloff, bits,
                    0,           0,           slot.panLevel, l3,      r3};
        // Sent at each update without a test for change, so a channel that was just made 3D gets
        // its gains with the next one.
        push(cmd);
    }
}

// Works on the caller's side of the settings, not the mixer's copies. The gains multiply up
// through the parents: volume 0.5, distance level 0.25 and a group at 0.8 give 0.1, and a muted
// group anywhere above gives 0.
float SystemImpl::audibility(const Slot& slot) const
{
    const float level = (slot.mode & FMOD_3D) ? rolloffAt(slot.panLevel, slot.rolloff) : 1.0f;
    float a = slot.mute ? 0.0f : slot.volume * level;
    for (const GroupImpl* g = slot.group; g; g = g->parent)
        a *= g->mute ? 0.0f : g->volume;
    return a;
}

void SystemImpl::rankVoices()
{
    int n = 0;
    for (int i = 0; i < maxChannels; ++i)
        if (slots[i].used && !ended(slots[i]))
            order[n++] = i;
    // A lower priority number ranks first, then the louder channel, then the older one. Since no
    // two starts share a playOrder, equal channels keep their places from one update to the next.
    std::sort(order, order + n,
              [this](int a, int b)
              {
                  const Slot& x = slots[a];
                  const Slot& y = slots[b];
                  if (x.priority != y.priority)
                      return x.priority < y.priority;
                  float ax = audibility(x), ay = audibility(y);
                  if (ax != ay)
                      return ax > ay;
                  return x.playOrder < y.playOrder;
              });
    for (int k = 0; k < n; ++k)
    {
        int i = order[k];
        Slot& slot = slots[i];
        bool virt = k >= softwareChannels;
        // Only a change is sent to the mixer and reported, so the callback comes once for each
        // switch; its argument is 1 for a voice turned virtual and 0 for one that is real again.
        if (virt == slot.isVirtual)
            continue;
        slot.isVirtual = virt;
        Command cmd{Op::Virtual, uint32_t(i), slot.gen, nullptr, 0.0f, 0, virt ? 1u : 0u, 0};
        push(cmd);
        if (slot.callback)
            slot.callback(reinterpret_cast<FMOD_CHANNEL*>(handleOf(uint32_t(i))),
                          FMOD_CHANNEL_CALLBACKTYPE_VIRTUALVOICE,
                          reinterpret_cast<void*>(uintptr_t(virt)), nullptr);
    }
}

// -- drivers and output

void SystemImpl::listDrivers()
{
    // The test entries are copied out first because addDriver() fills the same array again from
    // index 0. They go back behind the output's own drivers, so their numbers can shift.
    Driver keep[kMaxDrivers];
    int nKeep = 0;
    for (int i = 0; i < numDrivers; ++i)
        if (drivers[i].test)
            keep[nKeep++] = drivers[i];
    numDrivers = 0;
    char names[kMaxDrivers][64];
    int n = outputDriverNames(effectiveOutput(), names, kMaxDrivers);
    for (int i = 0; i < n && numDrivers < kMaxDrivers; ++i)
        addDriver(names[i], false, false);
    for (int i = 0; i < nKeep && numDrivers < kMaxDrivers; ++i)
        drivers[numDrivers++] = keep[i];
    // A shorter list could leave the chosen number past its end, so it falls back to the first
    // driver.
    if (driver >= numDrivers)
        driver = 0;
}

void SystemImpl::addDriver(const char* name, bool failing, bool test)
{
    // There is no bounds test here: the caller makes sure that numDrivers is below kMaxDrivers.
    Driver& d = drivers[numDrivers++];
    std::memset(&d, 0, sizeof d);
    std::size_t n = strnlen(name, sizeof d.name - 1); // names are cut to 63 bytes
    std::memcpy(d.name, name, n);
    d.name[n] = 0;
    // The identifier is a hash of the name: the same device keeps it across runs.
    uint64_t h1 = 1469598103934665603ull, h2 = 1099511628211ull * 31;
    // Two different 64-bit hashes run side by side to fill the 128 bits: h1 goes into Data1 to
    // Data3 and h2 into Data4, lowest byte first. Changing a constant would change the
    // identifiers.
    for (const char* p = d.name; *p; ++p)
    {
        h1 = (h1 ^ uint8_t(*p)) * 1099511628211ull;
        h2 = (h2 ^ uint8_t(*p)) * 0x100000001b3ull + 0x9e3779b97f4a7c15ull;
    }
    d.guid.Data1 = uint32_t(h1);
    d.guid.Data2 = uint16_t(h1 >> 32);
    d.guid.Data3 = uint16_t(h1 >> 48);
    for (int i = 0; i < 8; ++i)
        d.guid.Data4[i] = uint8_t(h2 >> (8 * i));
    d.failing = failing;
    d.test = test;
}

// Autodetection is worked out at each use, so output keeps what the caller asked for.
FMOD_OUTPUTTYPE SystemImpl::effectiveOutput() const
{
    return output == FMOD_OUTPUTTYPE_AUTODETECT ? defaultOutput() : output;
}

FMOD_RESULT SystemImpl::openDevice()
{
    if (numDrivers > 0 && drivers[driver].failing)
        return FMOD_ERR_OUTPUT_INIT;
    // Only a driver listed by the output itself is passed by name; a test entry or an empty list
    // passes null.
    const char* name = numDrivers > 0 && !drivers[driver].test ? drivers[driver].name : nullptr;
    // The lambda captures nothing, so it can serve as a plain function pointer, with the system
    // passed beside it. The device therefore must not outlive the system, which release() ensures
    // by closing first.
    return createOutputDevice(
        effectiveOutput(), name, rate, outChannels,
        [](void* self, float* out) { static_cast<SystemImpl*>(self)->mixBlock(out); }, this,
        threadedCapture, &device);
}

// A second call does nothing. With the pointer null, push() and flush() no longer count on a
// device and drain the ring on the calling thread.
void SystemImpl::closeDevice()
{
    if (device)
    {
        destroyOutputDevice(device);
        device = nullptr;
    }
}

// The counts must be the ones the arrays were allocated with. The device has to be closed by then,
// because mixing uses these arrays.
void SystemImpl::freeRunState()
{
    kitArrayFree(slots, std::size_t(maxChannels), FMOD_MEMORY_NORMAL, "channels");
    kitArrayFree(voices, std::size_t(maxChannels), FMOD_MEMORY_NORMAL, "voices");
    kitArrayFree(ring, ringSize, FMOD_MEMORY_NORMAL, "command ring");
    kitArrayFree(block, kBlockFrames * std::size_t(outChannels), FMOD_MEMORY_DSPBUFFER, "block");
    kitArrayFree(scratch, kBlockFrames * std::size_t(outChannels), FMOD_MEMORY_DSPBUFFER, "scratch");
    kitArrayFree(dspIn, kBlockFrames * std::size_t(outChannels), FMOD_MEMORY_DSPBUFFER, "dsp input");
    kitArrayFree(dryIn, kBlockFrames * std::size_t(outChannels), FMOD_MEMORY_DSPBUFFER, "dry input");
    kitArrayFree(order, std::size_t(maxChannels), FMOD_MEMORY_NORMAL, "ranking");
    order = nullptr;
    dryIn = nullptr;
    scratch = nullptr;
    dspIn = nullptr;
    slots = nullptr;
    voices = nullptr;
    ring = nullptr;
    block = nullptr;
    // Cleared after the frees that need them. Loops over the channels then do nothing, so
    // getChannelsPlaying() gives 0 after close().
    maxChannels = 0;
    ringSize = 0;
}

// Makes a group with its mix buffer and head unit, or nothing if one of them fails. The group has
// no parent and is on no list yet; createChannelGroup() sees to that.
GroupImpl* newGroup(SystemImpl* s, const char* name)
{
    GroupImpl* g = kitNew<GroupImpl>(FMOD_MEMORY_NORMAL, "channel group");
    if (!g)
        return nullptr;
    // Sized by the fixed kMaxMixChannels and not by outChannels, which may still change when a
    // group is made before init().
    g->mBuf = kitArray<float>(kBlockFrames * kMaxMixChannels, FMOD_MEMORY_DSPBUFFER, "group mix");
    g->headUnit = kitNew<DspImpl>(FMOD_MEMORY_NORMAL, "group head");
    if (!g->mBuf || !g->headUnit)
    {
        kitArrayFree(g->mBuf, kBlockFrames * kMaxMixChannels, FMOD_MEMORY_DSPBUFFER, "group mix");
        kitDelete(g->headUnit, FMOD_MEMORY_NORMAL, "group head");
        kitDelete(g, FMOD_MEMORY_NORMAL, "channel group");
        return nullptr;
    }
    g->system = s;
    if (name)
        std::snprintf(g->name, sizeof g->name, "%s", name);
    g->mGain = 1.0f;
    DspImpl* h = g->headUnit;
    h->system = s;
    h->head = true;
    h->group = g;
    // The caller's copy and the mixer's are set together, directly, since the mixer cannot reach
    // the unit yet.
    h->active = h->mActive = true;
    // The static_cast to the base comes first because it may adjust the address; a
    // reinterpret_cast straight from DspImpl would not.
    h->state.instance = reinterpret_cast<FMOD_DSP*>(static_cast<FMOD::DSP*>(h));
    std::snprintf(h->desc.name, sizeof h->desc.name, "%s", "ChannelGroup");
    return g;
}

// Only frees memory: the group must already be off the system's list and out of the mixer's reach.
void deleteGroup(GroupImpl* g)
{
    if (!g)
        return;
    kitArrayFree(g->mBuf, kBlockFrames * kMaxMixChannels, FMOD_MEMORY_DSPBUFFER, "group mix");
    kitDelete(g->headUnit, FMOD_MEMORY_NORMAL, "group head");
    kitDelete(g, FMOD_MEMORY_NORMAL, "channel group");
}

// Systems by index: channel handles carry the index of their system.
std::atomic<SystemImpl*> g_systems[64];

// Handle layout: bits 56-63 system index + 1, bits 24-55 generation, bits 0-23 slot.
FMOD::Channel* SystemImpl::handleOf(uint32_t slot) const
{
    // System index 0, generation 5 and slot 3 give 0x0100000005000003. Adding 1 to the index keeps
    // the top byte from being 0, so a handle is never null.
    uint64_t v = uint64_t(index + 1) << 56 | uint64_t(slots[slot].gen) << 24 | slot;
    return reinterpret_cast<FMOD::Channel*>(static_cast<uintptr_t>(v));
}

// Each failed check returns the empty result, so a null, released or stale handle looks the same
// to the caller.
Resolved resolve(const FMOD::Channel* channel)
{
    Resolved r;
    uint64_t v = reinterpret_cast<uintptr_t>(channel);
    uint64_t sys = v >> 56;
    if (sys == 0 || sys > 64)
        return r;
    SystemImpl* s = g_systems[sys - 1].load(std::memory_order_acquire);
    if (!s)
        return r;
    uint32_t index = uint32_t(v & 0xffffff);
    // The cast to 32 bits drops the system byte and leaves the generation, which slotOf() compares
    // with that of the slot.
    Slot* slot = s->slotOf(index, uint32_t(v >> 24));
    if (!slot)
        return r;
    r.system = s;
    r.slot = slot;
    r.index = index;
    return r;
}

} // namespace audiokit
