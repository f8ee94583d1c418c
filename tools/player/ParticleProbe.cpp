/*
 * Holds two test scripts whose findings are kept in function-local statics that outlive the script
 * objects. The first takes a particle system through a fixed series of calls when it starts and
 * looks at it once more many updates later, sending each answer both to standard output and to a
 * log. The second tallies particle messages in a map keyed by game object name. Test code reads,
 * and may empty, both stores through the accessors that return them by reference.
 */
#include "tools/player/ParticleProbe.h"

#include <cstdarg>
#include <cstdio>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/EngineObject.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;

const char* YesNo(bool value)
{
    return value ? "True" : "False";
}

// Formats into a fixed buffer, so a text longer than 255 characters is cut off. The prefix goes to
// standard output alone; the log gets the bare line.
void Say(const char* format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    std::printf("ParticleProbe: %s\n", line);
    GetParticleProbeLog().emplace_back(line);
}

struct ParticleProbe : TE::MonoBehaviour
{
    int32_t updates;

    // Looked up anew on each call and not cached, so both callers check for null themselves.
    TE::ParticleSystem* System() { return get_gameObject()->GetComponent<TE::ParticleSystem>(); }

    void Start()
    {
        TE::ParticleSystem* system = System();
        if (system == nullptr)
        {
            Say("no ParticleSystem component");
            return;
        }
        // A module struct made by the script itself belongs to no system.
        try
        {
            // Built round a null system, so the setter has nothing to act on. Either outcome
            // leaves one line: the exception's class and text, or the statement that none came.
            TE::ParticleSystem::EmissionModule{nullptr}.set_enabled(false);
            Say("own EmissionModule: no exception");
        }
        catch (const rt::ManagedException& e)
        {
            Say("own EmissionModule: %s: %s", rt::ClassGetName(e.GetClass()), e.Message().c_str());
        }
        // The steps from here on build on each other: each line reports the state left by the
        // calls before it, so moving a call changes the later answers.
        system->Stop();
        Say("Stop: isPlaying %s, particleCount %d", YesNo(system->get_isPlaying()), system->get_particleCount());
        system->set_playOnAwake(true);
        system->set_startDelay(0.0f);
        system->set_startSpeed(3.0f);
        system->set_startLifetime(2.5f);
        Say("startLifetime %.4f, duration %.4f", system->get_startLifetime(), system->get_duration());
        // The module is a value made round its system, as the null one above shows, so the setters
        // on this local are not followed by any call that hands it back.
        TE::ParticleSystem::EmissionModule emission = system->get_emission();
        emission.set_enabled(true);
        // Random between 2 and 6 a second.
        emission.set_rate(TE::ParticleSystem::MinMaxCurve{3, 1.0f, nullptr, nullptr, 2.0f, 6.0f});
        system->Simulate(1.0f, false, true);
        Say("Simulate(1, restart): time %.4f, isPlaying %s, particleCount %d", system->get_time(),
            YesNo(system->get_isPlaying()), system->get_particleCount());
        system->set_time(7.5f);
        Say("set_time(7.5): time %.4f", system->get_time());
        system->Play();
        Say("Play: isPlaying %s", YesNo(system->get_isPlaying()));
        // Counts are taken on both sides of each Emit so that each difference belongs to one call:
        // 10 before, 14 after Emit(4) and 14 after Emit(0) print as 4 more and 0 more.
        const int32_t before = system->get_particleCount();
        system->Emit(4);
        const int32_t afterFour = system->get_particleCount();
        system->Emit(0);
        Say("Emit(4): %d more, Emit(0): %d more", afterFour - before, system->get_particleCount() - afterFour);
    }

    void Update()
    {
        // The count goes up before the comparison, so the 90th call gets through and the 91st and
        // later ones return here again.
        if (++updates != 90)
            return;
        TE::ParticleSystem* system = System();
        if (system == nullptr)
            return;
        // Start left the lifetime at 2.5, so another value here shows that something has set it
        // since.
        Say("after 90 updates: startLifetime %.4f, isPlaying %s, particles %s", system->get_startLifetime(),
            YesNo(system->get_isPlaying()), system->get_particleCount() > 0 ? "some" : "none");
    }
};

struct ParticleMessageProbe : TE::MonoBehaviour
{
    // The first message for a name creates its entry with zero counts. Objects with the same name
    // share one entry.
    ParticleMessageCounts& Counts()
    {
        return GetParticleMessageCounts()[rt::StringToUtf8(get_gameObject()->get_name())];
    }
    void OnParticleCollision(TE::GameObject* other)
    {
        ParticleMessageCounts& counts = Counts();
        ++counts.collisions;
        // A message without an object adds an empty string, which keeps the list as long as the
        // collision count.
        counts.others.push_back(other != nullptr ? rt::StringToUtf8(other->get_name()) : std::string());
    }
    void OnParticleTrigger() { ++Counts().triggers; }
};
} // namespace

std::map<std::string, ParticleMessageCounts>& GetParticleMessageCounts()
{
    // Made on first use, so it does not depend on the initialisation order of other static
    // objects.
    static std::map<std::string, ParticleMessageCounts> counts;
    return counts;
}

std::vector<std::string>& GetParticleProbeLog()
{
    static std::vector<std::string> log;
    return log;
}

void RegisterParticleProbe(rt::Image* image)
{
    rt::ClassBuilder<ParticleProbe, TE::MonoBehaviour>(image, "Demo", "ParticleProbe", rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(ParticleProbe, updates, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(ParticleProbe, Start)
        .TORVO_RT_METHOD(ParticleProbe, Update);
    // No fields are registered because this script keeps its tallies in the map, not in itself.
    rt::ClassBuilder<ParticleMessageProbe, TE::MonoBehaviour>(image, "Demo", "ParticleMessageProbe",
                                                              rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(ParticleMessageProbe, OnParticleCollision)
        .TORVO_RT_METHOD(ParticleMessageProbe, OnParticleTrigger);
}
