/*
 * Turns connection questions into at most one running check and shares its answer among the
 * waiting callbacks. CheckConnection answers at once where it can; otherwise it queues the
 * callback and starts a resolution or a round trip. Update then drives everything: it collects the
 * finished resolution, starts requested or periodic checks, and steps the round trip and the
 * look-up that follows a failed one. Both of those end in Answer, which stores the result and
 * empties the queue. The probe jobs are static and are polled through their `done` flag, while the
 * stage flags live in the checker.
 */
#include "game/audio/InternetReachability.h"

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/input/Time.h"
#include "game/core/GameConstants.h"
#include "game/flow/GameTime.h"

namespace TE = TorvoEngine;

void InternetReachability::Ctor()
{
    Singleton<InternetReachability>::Ctor();
    m_hasFocus = true;
    m_lastCheckTime = -1.0f;
    // A new checker never reads what an older one asked.
    s_resolveJob.reset();
    s_roundTripJob.reset();
    s_lookUpJob.reset();
}

// The focus counts as present until OnApplicationFocus says otherwise, so a look-up can start
// before the first focus message.
void InternetReachability::Awake()
{
    m_checking = false;
    m_resolving = false;
    m_resolveFailed = false;
    m_isConnected = false;
    m_hasFocus = true;
    m_lastCheckTime = -1.0f;
    SetAsPersistentInstance();
}

void InternetReachability::Start()
{
    SetAsPersistentInstance();
    m_hostName = rt::StringNew(Host().c_str());
}

InternetReachability* InternetReachability::GetOrCreate()
{
    if (InternetReachability* live = get_Instance())
        return live;
    auto* go = rt::NewObject<TE::GameObject>(rt::StringNew(kObjectName));
    auto* checker = go->AddComponent<InternetReachability>();
    // The engine sends Awake when the component is added; the test engine does not.
    checker->SetAsPersistentInstance();
    return checker;
}

// Jobs already started by the former probes are not dropped; Update still collects them. The new
// ones are used from the next job on.
void InternetReachability::SetReachabilityProbes(std::shared_ptr<HostResolver> resolver,
                                                 std::shared_ptr<HostPinger> pinger, const std::string& host)
{
    s_resolver = std::move(resolver);
    s_pinger = std::move(pinger);
    s_host = host;
}

std::string InternetReachability::HostOf(const std::string& baseUrl)
{
    std::string host = baseUrl;
    // The scheme has to go first: with the slashes removed before it, "https:" would stay in the
    // host and no longer match.
    for (const std::string removed : {"https://", "/"})
        for (size_t at; (at = host.find(removed)) != std::string::npos;)
            host.erase(at, removed.size());
    return host;
}

HostResolver& InternetReachability::Resolver()
{
    if (s_resolver == nullptr)
        s_resolver = MakeFlagResolver();
    return *s_resolver;
}

HostPinger& InternetReachability::Pinger()
{
    if (s_pinger == nullptr)
        s_pinger = MakeFlagPinger();
    return *s_pinger;
}

bool InternetReachability::NetworkPresent()
{
    return TE::Application::get_internetReachability() != TE::NetworkReachability::NotReachable;
}

float InternetReachability::Now()
{
    return TE::Time::get_realtimeSinceStartup();
}

std::string InternetReachability::Host()
{
    return s_host.empty() ? HostOf(kServicesBaseUrl) : s_host;
}

void InternetReachability::CheckConnection(ConnectivityCallback* callback)
{
    // This answer skips the checker altogether: none is created, the remembered answer stays as it
    // was and the change event is not raised.
    if (!NetworkPresent())
    {
        if (callback != nullptr)
            callback->Invoke(false);
        return;
    }
    InternetReachability* self = GetOrCreate();
    if (self->get_HasAddress())
    {
        if (!self->m_checking)
        {
            // The age counts from the start of the round trip, not from its answer: one started at
            // 100 s and answered at 103 s is reused until 110 s. m_hasAnswer is needed because
            // m_lastCheckTime begins at -1: at 5 s the age would be 6 and a result that no check
            // gave would pass as recent.
            if (self->m_hasAnswer && Now() - self->m_lastCheckTime <= kAnswerLifetime)
            {
                if (callback != nullptr)
                    callback->Invoke(self->m_isConnected);
                return;
            }
            self->m_pending = rt::Combine(self->m_pending, callback);
            self->StartRoundTrip();
            self->m_lastCheckTime = Now();
            return;
        }
        // m_checking stays set through the follow-up look-up too, so a question asked at that
        // point also waits for the same Answer.
        self->m_pending = rt::Combine(self->m_pending, callback);
        return;
    }
    if (!self->m_resolving)
        self->StartResolve();
    // Update starts the round trip for this request once PollResolve has stored an address.
    self->m_checkRequested = true;
    self->m_pending = rt::Combine(self->m_pending, callback);
}

void InternetReachability::CancelCallback(ConnectivityCallback* callback)
{
    // Takes out just the callback; the check goes on and still updates the remembered answer.
    if (InternetReachability* self = get_Instance())
        self->m_pending = rt::Remove(self->m_pending, callback);
}

void InternetReachability::StartResolve()
{
    m_resolving = true;
    s_resolveJob = Resolver().Resolve(Host());
}

void InternetReachability::StartRoundTrip()
{
    m_checking = true;
    m_roundTripLeft = kRoundTripLimit;
    s_roundTripJob = Pinger().Ping(rt::StringToUtf8(m_address));
}

// Two flags are set because they end separately: m_lookingUp says a job is running,
// m_waitingLookUp that an answer is still owed. When the focus is lost the first is cleared alone,
// and StepLookUp then closes the check with the m_lookUpResult it has, so m_checking does not stay
// set.
void InternetReachability::StartLookUp()
{
    m_lookingUp = true;
    m_waitingLookUp = true;
    s_lookUpJob = Resolver().Resolve(Host());
}

void InternetReachability::PollResolve()
{
    // The acquire load makes what the probe wrote before setting `done` visible here, so the job's
    // results are read after it and not before.
    if (s_resolveJob == nullptr || !s_resolveJob->done.load(std::memory_order_acquire))
        return;
    // Moving the job out leaves the static pointer null, so a result is handled once.
    const ProbeJobPtr job = std::move(s_resolveJob);
    m_resolving = false;
    if (job->Failed())
        m_resolveFailed = true;
    else if (const std::string address = job->Address(); !address.empty())
    {
        m_address = rt::StringNew(address.c_str());
        m_resolveFailed = false;
    }
}

void InternetReachability::StepRoundTrip()
{
    if (s_roundTripJob == nullptr)
        return;
    m_roundTripLeft -= GameTime::get_RealDeltaTime();
    // A finished job wins over the time limit: if it is done in the frame in which the time runs
    // out, its measured time still counts.
    const bool done = s_roundTripJob->done.load(std::memory_order_acquire);
    if (!done && m_roundTripLeft > 0.0f)
        return;
    const float milliseconds = done ? s_roundTripJob->Milliseconds() : -1.0f;
    s_roundTripJob.reset();
    // 20 ms passes, while 0.4 ms and the -1 of a timeout both go on to the look-up. m_checking
    // remains set in that case, since the check has not been answered yet.
    if (milliseconds >= 1.0f)
    {
        Answer(true, true);
        return;
    }
    // No answer from the address: a fresh look-up of the host decides, once the focus is back.
    if (m_hasFocus)
        StartLookUp();
    else
        m_lookUpOnFocus = true;
}

void InternetReachability::StepLookUp()
{
    if (!m_waitingLookUp)
        return;
    if (s_lookUpJob != nullptr && s_lookUpJob->done.load(std::memory_order_acquire))
    {
        const ProbeJobPtr job = std::move(s_lookUpJob);
        // A host that does not resolve is not reachable.
        m_lookUpResult = !job->Failed() && !job->Address().empty();
        m_lookingUp = false;
    }
    if (m_lookingUp)
        return;
    // Cleared before Answer, whose callbacks may call back into the checker; otherwise the next
    // frame would answer a second time.
    m_waitingLookUp = false;
    Answer(m_lookUpResult, false);
}

// Ends a check. `changeFirst` sets who hears first: after a round trip the change event comes
// before the waiting callbacks, after a look-up it follows them. In that second case s_changed is
// read after the callbacks ran, so a handler they removed is not called.
void InternetReachability::Answer(bool online, bool changeFirst)
{
    m_checking = false;
    m_checkRequested = false;
    // m_isConnected starts as false, so a first answer of false raises no change event and a first
    // answer of true does.
    const bool changed = online != m_isConnected;
    m_isConnected = online;
    m_hasAnswer = true;
    // Callbacks that ask again while being answered join the next check, not this list.
    ConnectivityCallback* waiting = m_pending;
    m_pending = nullptr;
    if (changeFirst && changed && s_changed != nullptr)
        s_changed->Invoke(online);
    if (waiting != nullptr)
        waiting->Invoke(online);
    if (!changeFirst && changed && s_changed != nullptr)
        s_changed->Invoke(online);
}

void InternetReachability::Update()
{
    // Runs first so that an address that arrives in this frame can start the requested round trip
    // in the same frame.
    PollResolve();
    if (m_checkRequested)
    {
        if (get_HasAddress() && !m_checking)
        {
            StartRoundTrip();
            m_lastCheckTime = Now();
        }
        else if (!get_HasAddress() && !m_checking && m_resolveFailed)
        {
            // Without an address there is nothing to ping, so the waiting callbacks get false.
            // Answer is not used here: m_isConnected, m_hasAnswer and the change event stay
            // untouched, and the next CheckConnection resolves again.
            ConnectivityCallback* waiting = m_pending;
            m_pending = nullptr;
            m_checkRequested = false;
            if (waiting != nullptr)
                waiting->Invoke(false);
        }
    }
    // With m_lastCheckTime still at -1 the first periodic check is due at 9 s of real time. A
    // round trip started just above has set the time to now, so it is not started twice.
    if (m_checkPeriodically && Now() - m_lastCheckTime >= kCheckPeriod)
    {
        if (get_HasAddress() && !m_checking)
        {
            StartRoundTrip();
            m_lastCheckTime = Now();
        }
        else if (!get_HasAddress() && !m_resolving && m_hasFocus)
        {
            // Resolving uses up this period: if it starts at 20 s and the address arrives at 21 s,
            // the periodic round trip follows at 30 s, unless a request starts one sooner.
            StartResolve();
            m_lastCheckTime = Now();
        }
    }
    StepRoundTrip();
    StepLookUp();
}

void InternetReachability::OnApplicationFocus(bool focus)
{
    m_hasFocus = focus;
    if (focus)
    {
        // Coming back asks for a check with no callback and regardless of how recent the last
        // answer is; if a check is already running, its Answer clears the request.
        m_checkRequested = true;
        if (m_lookUpOnFocus)
        {
            m_lookUpOnFocus = false;
            StartLookUp();
        }
        return;
    }
    // Away from the focus the running look-ups are abandoned; whatever they answer later is dropped.
    if (m_resolving)
    {
        s_resolveJob.reset();
        m_resolving = false;
    }
    if (m_lookingUp)
    {
        s_lookUpJob.reset();
        m_lookingUp = false;
    }
}

void InternetReachability::RegisterClass(rt::Image* image)
{
    using R = InternetReachability;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    // m_checkPeriodically is the one instance field registered without NotSerialized, which lets a
    // scene set it; the rest is run-time state.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::RegisterDelegate<ConnectivityCallback>(image, game::kGameNamespace, "ConnectivityCallback");
    rt::ClassOf<Singleton<R>>();
    rt::ClassBuilder<R, Singleton<R>>(image, game::kGameNamespace, "InternetReachability",
                                      rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(R, s_changed, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(R, m_pending, H)
        .TORVO_RT_FIELD(R, m_checkPeriodically, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(R, m_address, H)
        .TORVO_RT_FIELD(R, m_hostName, H)
        .TORVO_RT_FIELD(R, m_checking, H)
        .TORVO_RT_FIELD(R, m_resolving, H)
        .TORVO_RT_FIELD(R, m_resolveFailed, H)
        .TORVO_RT_FIELD(R, m_isConnected, H)
        .TORVO_RT_FIELD(R, m_hasAnswer, H)
        .TORVO_RT_FIELD(R, m_checkRequested, H)
        .TORVO_RT_FIELD(R, m_lookingUp, H)
        .TORVO_RT_FIELD(R, m_lookUpResult, H)
        .TORVO_RT_FIELD(R, m_hasFocus, H)
        .TORVO_RT_FIELD(R, m_lookUpOnFocus, H)
        .TORVO_RT_FIELD(R, m_waitingLookUp, H)
        .TORVO_RT_FIELD(R, m_lastCheckTime, H)
        .TORVO_RT_FIELD(R, m_roundTripLeft, H)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, Awake)
        .TORVO_RT_METHOD(R, Start)
        .TORVO_RT_METHOD(R, Update)
        .TORVO_RT_METHOD(R, OnApplicationFocus)
        .TORVO_RT_METHOD(R, CheckConnection, S)
        .TORVO_RT_METHOD(R, CancelCallback, S)
        .TORVO_RT_METHOD(R, RemoveCallback, S)
        .TORVO_RT_METHOD(R, add_Changed, S)
        .TORVO_RT_METHOD(R, remove_Changed, S)
        .TORVO_RT_METHOD(R, get_IsConnected)
        .TORVO_RT_METHOD(R, get_IsReachable)
        .TORVO_RT_METHOD(R, get_HasAddress);
}
