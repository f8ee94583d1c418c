/*
 * Hands changes over to the worker through EnqueueCommand, which either runs a command at once or
 * queues a copy of it. The other functions build a command on their own stack from a target GUID,
 * a value and a pointer to the member function that applies it. That command is gone when they
 * return, so the queue needs its own copy.
 */
#include "engine/gi/WorkerCommands.h"

namespace gi
{
void EnqueueCommand(Enlighten::Worker& worker, Enlighten::Command& command)
{
    if (!worker.TakesQueuedCommands())
    {
        // The worker is not running on its own thread: the change takes effect before this returns.
        command.Execute(worker);
        return;
    }
    void* memory = worker.Reserve(command.Size());
    if (!memory)
        return;
    // The copy has to be complete before Commit, and the wake comes last so that the worker finds
    // the command when it looks.
    command.CopyTo(memory);
    worker.Commit();
    worker.SignalWake();
}

void EnqueueSystemEnvironment(Enlighten::Worker& worker, const Geo::GeoGuid& system, const Geo::GeoGuid& environment)
{
    Enlighten::SetParameterCommand<Enlighten::BaseSystem, Geo::GeoGuid> command(
                               system, environment, &Enlighten::BaseSystem::SetEnvironmentGuid);
    EnqueueCommand(worker, command);
}

void EnqueueProbeSetEnvironment(Enlighten::Worker& worker, const Geo::GeoGuid& probeSet,
                                const Geo::GeoGuid& environment)
{
    Enlighten::SetParameterCommand<Enlighten::BaseProbeSet, Geo::GeoGuid> command(
                               probeSet, environment, &Enlighten::BaseProbeSet::SetEnvironmentGuid);
    EnqueueCommand(worker, command);
}

void EnqueueSystemAlbedo(Enlighten::Worker& worker, const Geo::GeoGuid& system, const void* albedo,
                         const void* emission)
{
    Enlighten::SystemAlbedoData data;
    data.albedo = albedo;
    data.emission = emission;
    data.useBuffers = true;
    Enlighten::SetParameterCommand<Enlighten::BaseSystem, Enlighten::SystemAlbedoData> command(
                               system, data, &Enlighten::BaseSystem::SetAlbedoData);
    EnqueueCommand(worker, command);
}

void EnqueueCopyInputLighting(Enlighten::Worker& worker, const Geo::GeoGuid& system, float** copy, size_t* count)
{
    // The info carries the caller's pointers, not storage of its own, so both copy and count must
    // stay valid until the flush.
    Enlighten::CopyInputLightingBufferInfo info;
    info.system = system;
    info.copy = copy;
    info.count = count;
    Enlighten::WorkerFunctionParameterCommand<Enlighten::CopyInputLightingBufferInfo> command(
                               &Enlighten::Worker::CopyInputLightingBuffer, info);
    EnqueueCommand(worker, command);
}
} // namespace gi
