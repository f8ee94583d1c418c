// The mixer: one block at a time, the commands that reached it applied first, every voice resampled
// into its group, the groups' unit chains run, and the groups added into their parents.
#include "platform/audiokit/src/SystemImpl.h"

using namespace audiokit;

namespace audiokit
{

// The system whose block this thread is mixing, if any.
thread_local const SystemImpl* t_mixing = nullptr;

void SystemImpl::publishEnd(uint32_t slot, Voice& v)
{
    v.active = false;
    slots[slot].state.store(uint64_t(v.gen) << 32 | kStateEnded, std::memory_order_release);
}

float SystemImpl::frameAt(const Voice& v, const SoundImpl* s, long k, int ch) const
{
    if (const StreamState* st = s->stream)
    {
        // Frames count from the start of play; the ring holds those not yet consumed.
        if (k < 0 || uint64_t(k) >= st->produced.load(std::memory_order_relaxed))
            return 0.0f;
        return st
            ->ring[std::size_t(uint64_t(k) % st->capacity) * std::size_t(s->channels) + std::size_t(ch)];
    }
    int kind = loopKind(v);
    if (kind == 1)
    {
        long ls = long(v.loopStart), le = long(v.loopEnd);
        long len = le - ls + 1;
        if (k > le)
            k = ls + (k - le - 1) % len;
        else if (k < 0)
            k = le - ((-k - 1) % len);
    }
    else if (kind == 2)
    {
        // A two-way loop mirrors the neighbours past its end; before its start lies the sound.
        long ls = long(v.loopStart), le = long(v.loopEnd);
        if (k > le)
            k = std::max(ls, 2 * le - k);
    }
    if (k < 0 || k >= long(s->frames))
        return 0.0f;
    return s->data[std::size_t(k) * std::size_t(s->channels) + std::size_t(ch)];
}

bool SystemImpl::hasTail(const Voice& v)
{
    return v.sound && v.sound->frames && uint64_t(v.loopEnd) + 1 < v.sound->frames;
}

void SystemImpl::publishCut(const Voice& v, uint64_t rejoinAt, uint64_t rejoinFrame,
                            bool keepRejoin)
{
    StreamState* st = v.sound->stream;
    st->cutAt.store(v.streamEndAt == UINT64_MAX || !hasTail(v) ? UINT64_MAX : v.streamEndAt - v.streamOrigin,
                    std::memory_order_relaxed);
    // A rejoin the stream thread has not taken yet stays asked for with a later cut.
    const bool pending =
        st->cutDone.load(std::memory_order_acquire) != st->cutSerial.load(std::memory_order_relaxed);
    if (rejoinAt != UINT64_MAX || !pending || !keepRejoin)
    {
        st->rejoinAt.store(rejoinAt, std::memory_order_relaxed);
        st->rejoinFrame.store(rejoinFrame, std::memory_order_relaxed);
    }
    st->cutSerial.fetch_add(1, std::memory_order_release);
}

int SystemImpl::loopKind(const Voice& v)
{
    if (v.loopsLeft == 0)
        return 0;
    if (v.mode & FMOD_LOOP_BIDI)
        return 2;
    return (v.mode & FMOD_LOOP_NORMAL) ? 1 : 0;
}

uint64_t SystemImpl::streamPass(const Voice& v, uint64_t u)
{
    const uint64_t end = uint64_t(v.loopEnd) + 1, length = end - v.loopStart;
    return u < end ? 0 : 1 + (u - end) / length;
}

uint64_t SystemImpl::streamPassEnd(const Voice& v, uint64_t pass)
{
    const uint64_t end = uint64_t(v.loopEnd) + 1, length = end - v.loopStart;
    return end + pass * length;
}

void SystemImpl::wrapLoop(Voice& v, double step)
{
    const double ls = double(v.loopStart);
    if (loopKind(v) == 2)
    {
        const double le = double(v.loopEnd);
        if (le <= ls)
        {
            v.pos = ls;
            return;
        }
        for (;;)
        {
            bool forwards = (step >= 0.0) != v.turned;
            if (forwards && v.pos > le)
                v.pos = 2.0 * le - v.pos;
            else if (!forwards && v.pos < ls)
                v.pos = 2.0 * ls - v.pos;
            else
                return;
            v.turned = !v.turned;
            if (v.loopsLeft > 0 && --v.loopsLeft == 0)
                return;
        }
    }
    const double le = double(v.loopEnd) + 1.0, len = le - ls;
    for (;;)
    {
        if (step >= 0.0 && v.pos >= le)
            v.pos -= len;
        else if (step < 0.0 && v.pos < ls)
            v.pos += len;
        else
            return;
        if (v.loopsLeft > 0 && --v.loopsLeft == 0)
            return;
    }
}

float SystemImpl::sampleAt(const Voice& v, const SoundImpl* s, double pos, int ch) const
{
    double fl = std::floor(pos);
    long k = long(fl);
    float x = float(pos - fl);
    float ym1, y0, y1, y2;
    long last = loopKind(v) ? long(v.loopEnd) : long(s->frames) - 1;
    if (!s->stream && k >= 1 && k + 2 <= last)
    {
        // Inside the sample: no wrapping or bounds to mind.
        const std::size_t n = std::size_t(s->channels);
        const float* p = s->data + std::size_t(k - 1) * n + std::size_t(ch);
        ym1 = p[0];
        y0 = p[n];
        y1 = p[2 * n];
        y2 = p[3 * n];
        if (x == 0.0f)
            return y0;
    }
    else
    {
        y0 = frameAt(v, s, k, ch);
        if (x == 0.0f)
            return y0;
        ym1 = frameAt(v, s, k - 1, ch);
        y1 = frameAt(v, s, k + 1, ch);
        y2 = frameAt(v, s, k + 2, ch);
    }
    float c1 = 0.5f * (y1 - ym1);
    float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    float c3 = 0.5f * (y2 - ym1) + 1.5f * (y0 - y1);
    return ((c3 * x + c2) * x + c1) * x + y0;
}

void SystemImpl::mixStreamFrames(Voice& v, const StreamState* st, int sch, float* out, float tl, float tr,
                                 unsigned n)
{
    uint64_t k = uint64_t(v.pos);
    unsigned i = 0;
    while (i < n)
    {
        const uint64_t at = k % st->capacity;
        const unsigned run = unsigned(std::min<uint64_t>(n - i, st->capacity - at));
        const float* __restrict p = st->ring + std::size_t(at) * std::size_t(sch);
        float* __restrict o = out + std::size_t(i) * 2;
        if (sch == 1)
        {
            for (unsigned j = 0; j < run; ++j)
            {
                o[2 * j] += p[j] * tl;
                o[2 * j + 1] += p[j] * tr;
            }
        }
        else
        {
            for (unsigned j = 0; j < run; ++j)
            {
                o[2 * j] += p[2 * j] * tl;
                o[2 * j + 1] += p[2 * j + 1] * tr;
            }
        }
        i += run;
        k += run;
    }
    v.pos += double(n);
}

void SystemImpl::mixSimple(Voice& v, const SoundImpl* s, float* out, float tl, float tr, double step,
                           bool loop) const
{
    constexpr double kOne = 4294967296.0;
    constexpr uint64_t kWholeFrame = uint64_t(1) << 32;
    uint64_t fp = uint64_t(v.pos * kOne);
    const uint64_t sfp = std::max<uint64_t>(1, uint64_t(step * kOne + 0.5));
    const long last = loop ? long(v.loopEnd) : long(s->frames) - 1;
    const uint64_t leFp = (uint64_t(v.loopEnd) + 1) << 32;
    const uint64_t lenFp = (uint64_t(v.loopEnd) + 1 - uint64_t(v.loopStart)) << 32;
    // Positions below this have all four points inside the data: k - 1 >= 0, k + 2 <= last.
    const uint64_t direct = last >= 3 ? uint64_t(last - 1) << 32 : 0;
    const float* data = s->data;
    unsigned i = 0;
    while (i < kBlockFrames)
    {
        uint64_t k = fp >> 32;
        if (k >= 1 && fp < direct && sfp == kWholeFrame && uint32_t(fp) == 0)
        {
            // At the output rate on whole frames every point is a frame of the sound: the cubic
            // through it gives the frame itself, as sampleAt does.
            uint64_t n = (direct - fp + sfp - 1) / sfp;
            unsigned end = unsigned(std::min<uint64_t>(kBlockFrames, i + n));
            const float* __restrict p = data + k;
            float* __restrict o = out + 2 * std::size_t(i);
            for (unsigned j = 0; j < end - i; ++j)
            {
                o[2 * std::size_t(j)] += p[j] * tl;
                o[2 * std::size_t(j) + 1] += p[j] * tr;
            }
            fp += uint64_t(end - i) << 32;
            i = end;
        }
        else if (k >= 1 && fp < direct)
        {
            uint64_t n = (direct - fp + sfp - 1) / sfp;
            unsigned end = unsigned(std::min<uint64_t>(kBlockFrames, i + n));
            for (; i < end; ++i)
            {
                const float* p = data + (fp >> 32) - 1;
                const float x = float(uint32_t(fp)) * (1.0f / 4294967296.0f);
                const float ym1 = p[0], y0 = p[1], y1 = p[2], y2 = p[3];
                const float c1 = 0.5f * (y1 - ym1);
                const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
                const float c3 = 0.5f * (y2 - ym1) + 1.5f * (y0 - y1);
                const float y = ((c3 * x + c2) * x + c1) * x + y0;
                out[2 * std::size_t(i)] += y * tl;
                out[2 * std::size_t(i) + 1] += y * tr;
                fp += sfp;
            }
        }
        else
        {
            const float y = sampleAt(v, s, double(fp) / kOne, 0);
            out[2 * std::size_t(i)] += y * tl;
            out[2 * std::size_t(i) + 1] += y * tr;
            fp += sfp;
            ++i;
        }
        if (loop)
        {
            while (fp >= leFp)
                fp -= lenFp;
        }
    }
    v.pos = double(fp) / kOne;
}

void SystemImpl::mixDspVoice(Voice& v, float* out, uint64_t clock0)
{
    if (v.paused)
        return;
    unsigned from = 0;
    if (v.hasDelay[FMOD_DELAYTYPE_DSPCLOCK_START] && v.delay[FMOD_DELAYTYPE_DSPCLOCK_START] > clock0)
    {
        uint64_t wait = v.delay[FMOD_DELAYTYPE_DSPCLOCK_START] - clock0;
        if (wait >= kBlockFrames)
            return;
        from = unsigned(wait);
    }
    DspImpl* d = v.dsp;
    std::size_t n = kBlockFrames * std::size_t(outChannels);
    std::memset(dspIn, 0, sizeof(float) * n);
    std::memset(scratch, 0, sizeof(float) * n);
    if (d->mActive && !d->mBypass && d->desc.read)
        d->desc.read(&d->state, dspIn, scratch, kBlockFrames, outChannels, outChannels);
    float gain = v.mute ? 0.0f : v.volume;
    float angle = (v.pan + 1.0f) * 0.785398163f;
    float tl = std::cos(angle) * 1.41421356f, tr = std::sin(angle) * 1.41421356f;
    if (v.is3D)
    {
        // As a sound's channel: the pan level blends the 2D pan and level with the 3D ones.
        gain *= rolloffAt(v.panLevel, v.rolloff);
        tl = (1.0f - v.panLevel) * tl + v.panLevel * v.l3 * 1.41421356f;
        tr = (1.0f - v.panLevel) * tr + v.panLevel * v.r3 * 1.41421356f;
    }
    float gl = outChannels == 1 ? gain : gain * tl;
    float gr = gain * tr;
    for (unsigned i = from; i < kBlockFrames; ++i)
    {
        float* o = out + std::size_t(i) * std::size_t(outChannels);
        const float* x = scratch + std::size_t(i) * std::size_t(outChannels);
        for (int c = 0; c < outChannels; ++c)
            o[c] += x[c] * (c == 0 ? gl : c == 1 ? gr : gain);
    }
    v.audible = true;
}

void SystemImpl::mixVoice(uint32_t slot, Voice& v, uint64_t clock0)
{
    float* out = v.group->mBuf;
    if (v.dsp)
    {
        mixDspVoice(v, out, clock0);
        return;
    }
    SoundImpl* s = v.sound;
    if (!s->stream && (!s->data || s->frames == 0))
    {
        publishEnd(slot, v);
        return;
    }
    float groupPitch = 1.0f;
    for (GroupImpl* g = v.group; g; g = g->mParent)
        groupPitch *= g->mPitch;
    float gain = v.mute ? 0.0f : v.volume;
    float tl, tr;
    if (s->channels == 1)
    {
        float angle = (v.pan + 1.0f) * 0.785398163f;
        tl = std::cos(angle);
        tr = std::sin(angle);
    }
    else
    {
        tl = v.pan > 0.0f ? 1.0f - v.pan : 1.0f;
        tr = v.pan < 0.0f ? 1.0f + v.pan : 1.0f;
    }
    if (v.is3D)
    {
        // The pan level blends the 2D pan with the 3D one, and the 2D level (no roll-off) with the
        // rolled-off one: at pan level 0 the channel is heard as a 2D sound wherever it is.
        gain *= rolloffAt(v.panLevel, v.rolloff);
        tl = (1.0f - v.panLevel) * tl + v.panLevel * v.l3;
        tr = (1.0f - v.panLevel) * tr + v.panLevel * v.r3;
    }
    tl *= gain;
    tr *= gain;
    bool ramp = v.audible && (tl != v.gainL || tr != v.gainR);
    float fromL = v.gainL, fromR = v.gainR;
    double step =
        double(v.frequency) * double(groupPitch) * double(v.is3D ? v.doppler : 1.0f) / double(rate);
    bool heard = !v.isVirtual;
    StreamState* st = s->stream;
    bool streamEnded = false;
    uint64_t streamHave = 0;
    bool starved = false;
    if (st && v.seekWait)
    {
        if (st->seekDone.load(std::memory_order_acquire) != v.seekWait)
        {
            st->starving.store(true, std::memory_order_relaxed);
            return; // the ring is being refilled from a new position: nothing of it to read
        }
        v.seekWait = 0;
    }
    if (st)
    {
        // A stream plays forwards only; the stream thread owns looping.
        step = std::max(step, 0.0);
        // The frames from a cut not yet taken on may still be those of another round of the loop.
        bool held = false;
        streamEnded = st->eof.load(std::memory_order_acquire);
        streamHave = playableFrames(*st, &held);
        streamEnded = streamEnded && !held;
    }
    const int kind = loopKind(v);
    bool loop = kind != 0;
    int och = outChannels;
    int sch = s->channels;
    bool played = false;
    // The common case, a mono voice playing forwards through the whole block with nothing timed,
    // ramped, streamed or virtual, takes a loop without the per-frame checks.
    bool simple = v.begun && !v.paused && !ramp && heard && !st && sch == 1 && och == 2 && step > 0.0 &&
                  !v.hasDelay[FMOD_DELAYTYPE_DSPCLOCK_START] &&
                  !v.hasDelay[FMOD_DELAYTYPE_DSPCLOCK_END] &&
                  !v.hasDelay[FMOD_DELAYTYPE_DSPCLOCK_PAUSE] && kind != 2 && v.loopsLeft < 0 &&
                  (loop || v.pos + step * double(kBlockFrames) < double(s->frames));
    unsigned first = 0;
    if (simple)
    {
        mixSimple(v, s, out, tl, tr, step, loop);
        played = true;
        first = kBlockFrames;
    }
    else if (st && step == 1.0 && v.begun && !v.paused && !v.turned && !ramp && heard && och == 2 && sch <= 2 &&
             !v.hasDelay[FMOD_DELAYTYPE_DSPCLOCK_START] && !v.hasDelay[FMOD_DELAYTYPE_DSPCLOCK_END] &&
             !v.hasDelay[FMOD_DELAYTYPE_DSPCLOCK_PAUSE] && v.pos == std::floor(v.pos) &&
             streamHave > uint64_t(v.pos) + 2)
    {
        // A stream at the output rate on whole frames is mixed straight from its ring, up to the
        // last two frames there (the per-frame loop below finds the stream's end or its starving)
        // and short of the end of its last pass.
        uint64_t run = std::min<uint64_t>(kBlockFrames, streamHave - 2 - uint64_t(v.pos));
        const uint64_t at = uint64_t(v.pos) + v.streamOrigin;
        if (!hasTail(v) && v.streamEndAt != UINT64_MAX)
            run = std::min(run, v.streamEndAt > at ? v.streamEndAt - at : 0);
        first = unsigned(run);
        if (first)
        {
            mixStreamFrames(v, st, sch, out, tl, tr, first);
            played = true;
        }
    }
    for (unsigned i = first; i < kBlockFrames; ++i)
    {
        uint64_t t = clock0 + i;
        if (v.hasDelay[FMOD_DELAYTYPE_DSPCLOCK_END] && t >= v.delay[FMOD_DELAYTYPE_DSPCLOCK_END])
        {
            publishEnd(slot, v);
            break;
        }
        if (v.hasDelay[FMOD_DELAYTYPE_DSPCLOCK_PAUSE] && t >= v.delay[FMOD_DELAYTYPE_DSPCLOCK_PAUSE])
        {
            v.hasDelay[FMOD_DELAYTYPE_DSPCLOCK_PAUSE] = false;
            v.paused = true;
            slots[slot].state.store(uint64_t(v.gen) << 32 | kStatePaused, std::memory_order_release);
        }
        if (v.paused)
            continue;
        if (v.hasDelay[FMOD_DELAYTYPE_DSPCLOCK_START] && t < v.delay[FMOD_DELAYTYPE_DSPCLOCK_START])
            continue;
        if (st)
        {
            uint64_t k = uint64_t(v.pos);
            if ((streamEnded && k >= streamHave) || (k + v.streamOrigin >= v.streamEndAt && !hasTail(v)))
            {
                publishEnd(slot, v);
                break;
            }
            if (!streamEnded && k + 2 >= streamHave)
            {
                starved = true; // silence without moving on until the stream thread catches up
                break;
            }
        }
        if (!v.begun)
        {
            v.begun = true;
            if (step < 0.0 && v.pos == 0.0)
                v.pos = loop ? double(v.loopEnd) : double(s->frames - 1);
        }
        float gl = tl, gr = tr;
        if (ramp)
        {
            float a = float(i + 1) / float(kBlockFrames);
            gl = fromL + (tl - fromL) * a;
            gr = fromR + (tr - fromR) * a;
        }
        float* o = out + std::size_t(i) * std::size_t(och);
        if (!heard)
        {
            // A virtual voice only moves on.
        }
        else if (sch == 1)
        {
            float x = sampleAt(v, s, v.pos, 0);
            if (och == 1)
            {
                o[0] += x * gain;
            }
            else
            {
                o[0] += x * gl;
                o[1] += x * gr;
            }
        }
        else
        {
            float l = sampleAt(v, s, v.pos, 0);
            float r = sampleAt(v, s, v.pos, 1);
            if (och == 1)
            {
                o[0] += 0.5f * (l + r) * gain;
            }
            else
            {
                o[0] += l * gl;
                o[1] += r * gr;
            }
        }
        played = true;
        v.pos += v.turned ? -step : step;
        if (st)
        {
            // Ends are found above, against what the stream has produced.
        }
        else if (loopKind(v))
        {
            wrapLoop(v, step);
        }
        else if (v.pos >= double(s->frames) || v.pos < 0.0)
        {
            publishEnd(slot, v);
            break;
        }
    }
    if (played || !ramp)
    {
        v.gainL = tl;
        v.gainR = tr;
    }
    v.audible = v.audible || played;
    if (st)
    {
        double keep = std::floor(v.pos) - 1.0;
        st->consumed.store(keep > 0.0 ? uint64_t(keep) : 0, std::memory_order_release);
        st->starving.store(starved, std::memory_order_relaxed);
        wakeStreamer(st, starved);
    }
    if (v.active)
    {
        double p = v.pos < 0.0 ? 0.0 : v.pos;
        if (st && s->frames)
        {
            // A stream that goes round (or did, before its loops were spent) is inside its loop
            // region past the first pass.
            const uint64_t u = uint64_t(p) + v.streamOrigin;
            // Past the loop end of its last pass it goes on through the frames after the loop.
            if (u >= v.streamEndAt)
                p = double(uint64_t(v.loopEnd) + 1 + (u - v.streamEndAt));
            else if (loopKind(v) || v.streamEndAt != UINT64_MAX)
                p = double(loopedFrame(u, v.loopStart, v.loopEnd));
            else
                p = double(u % s->frames);
        }
        slots[slot].position.store(uint64_t(v.gen) << 32 | uint32_t(p), std::memory_order_release);
    }
}

void SystemImpl::mixInputs(DspImpl* d, float* buf)
{
    std::size_t n = kBlockFrames * std::size_t(outChannels);
    for (int k = 0; k < d->mNumInputs; ++k)
    {
        DspImpl* x = d->mInputs[k];
        if (!x->mActive || x->mBypass || !x->desc.read)
            continue;
        std::memset(dspIn, 0, sizeof(float) * n);
        std::memset(scratch, 0, sizeof(float) * n);
        x->desc.read(&x->state, dspIn, scratch, kBlockFrames, outChannels, outChannels);
        for (std::size_t i = 0; i < n; ++i)
            buf[i] += scratch[i];
    }
}

void SystemImpl::runChain(GroupImpl* g)
{
    std::size_t n = kBlockFrames * std::size_t(outChannels);
    float* buf = g->mBuf;
    DspImpl* headUnit = g->headUnit;
    if (headUnit && (!headUnit->mActive || headUnit->mCut))
    {
        // The group's own unit is off, or cut from its chain: only its added inputs are heard.
        std::memset(buf, 0, sizeof(float) * n);
        if (headUnit->mActive)
            mixInputs(headUnit, buf);
        return;
    }
    int from = 0;
    for (int i = g->mChainLength - 1; i >= 0; --i)
        if (!g->mChain[i]->mActive || g->mChain[i]->mCut)
        {
            std::memset(buf, 0, sizeof(float) * n);
            from = g->mChain[i]->mActive ? i : i + 1;
            break;
        }
    for (int i = from; i < g->mChainLength; ++i)
    {
        DspImpl* d = g->mChain[i];
        mixInputs(d, buf);
        const float wet = d->mWet, dry = d->mDry;
        if (d->mBypass || !d->desc.read)
        {
            // Passed on through both connections.
            if (wet + dry != 1.0f)
                for (std::size_t k = 0; k < n; ++k)
                    buf[k] *= wet + dry;
            continue;
        }
        if (dry != 0.0f)
            std::memcpy(dryIn, buf, sizeof(float) * n);
        // The output starts as a copy of the input, so a unit that writes nothing passes it on.
        std::memcpy(scratch, buf, sizeof(float) * n);
        d->desc.read(&d->state, buf, scratch, kBlockFrames, outChannels, outChannels);
        if (dry != 0.0f)
            for (std::size_t k = 0; k < n; ++k)
                buf[k] = wet * scratch[k] + dry * dryIn[k];
        else if (wet != 1.0f)
            for (std::size_t k = 0; k < n; ++k)
                buf[k] = wet * scratch[k];
        else
            std::memcpy(buf, scratch, sizeof(float) * n);
    }
    if (headUnit)
        mixInputs(headUnit, buf);
}

void SystemImpl::addGroupInto(GroupImpl* g, float* out)
{
    float target = g->mMute ? 0.0f : g->mVolume;
    float from = g->mHeard ? g->mGain : target;
    int och = outChannels;
    const float* buf = g->mBuf;
    bool heard = false;
    for (std::size_t i = 0; i < kBlockFrames * std::size_t(och); ++i)
        heard |= buf[i] != 0.0f;
    g->mHeard = heard;
    if (from == target)
    {
        if (target != 0.0f)
            for (std::size_t i = 0; i < kBlockFrames * std::size_t(och); ++i)
                out[i] += buf[i] * target;
    }
    else
    {
        for (unsigned i = 0; i < kBlockFrames; ++i)
        {
            float gg = from + (target - from) * (float(i + 1) / float(kBlockFrames));
            for (int c = 0; c < och; ++c)
                out[std::size_t(i) * std::size_t(och) + std::size_t(c)] +=
                    buf[std::size_t(i) * std::size_t(och) + std::size_t(c)] * gg;
        }
    }
    g->mGain = target;
}

int SystemImpl::depthOf(const GroupImpl* g)
{
    int d = 0;
    for (const GroupImpl* p = g->mParent; p; p = p->mParent)
        ++d;
    return d;
}

void SystemImpl::mixBlock(float* out)
{
    std::size_t n = kBlockFrames * std::size_t(outChannels);
    if (holdMix.load(std::memory_order_acquire))
    {
        std::memset(out, 0, sizeof(float) * n);
        return;
    }
    epoch.fetch_add(1, std::memory_order_seq_cst);
    (void)head.load(std::memory_order_seq_cst); // pairs with flush(): applyCommands sees at least this
    const SystemImpl* outer = t_mixing;
    t_mixing = this;
    applyCommands();
    std::memset(master->mBuf, 0, sizeof(float) * n);
    int maxDepth = 0;
    for (GroupImpl* g = mGroups; g; g = g->mNext)
    {
        std::memset(g->mBuf, 0, sizeof(float) * n);
        maxDepth = std::max(maxDepth, depthOf(g));
    }
    uint64_t clock0 = clock.load(std::memory_order_relaxed);
    for (int i = 0; i < maxChannels; ++i)
    {
        if (voices[i].active)
            mixVoice(uint32_t(i), voices[i], clock0);
    }
    // Children before parents: each group's chain runs, then its mix joins its parent's.
    for (int d = maxDepth; d >= 1; --d)
        for (GroupImpl* g = mGroups; g; g = g->mNext)
            if (depthOf(g) == d)
            {
                runChain(g);
                addGroupInto(g, g->mParent ? g->mParent->mBuf : master->mBuf);
            }
    runChain(master);
    std::memset(out, 0, sizeof(float) * n);
    addGroupInto(master, out);
    clock.store(clock0 + kBlockFrames, std::memory_order_release);
    blocks.fetch_add(1, std::memory_order_release);
    t_mixing = outer;
    epoch.fetch_add(1, std::memory_order_release);
}

} // namespace audiokit
