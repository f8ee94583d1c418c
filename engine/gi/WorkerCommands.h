#pragma once
// The one hand-over rule for every change the engine makes to an object the GI worker owns: while the
// worker runs on its own thread the command is copied into its queue (reserve, construct, commit, wake
// once) and runs later in issue order; otherwise it runs at once on the calling thread. Whatever a queued
// command points to must outlive its run: the albedo and emission buffers live as long as the system's
// data, and the input-lighting copy is read only after a flush.
#include "platform/gikit/Worker.h"

namespace gi
{
void EnqueueCommand(Enlighten::Worker& worker, Enlighten::Command& command);

// After a system or probe set is added: the runtime manager's environment GUID.
void EnqueueSystemEnvironment(Enlighten::Worker& worker, const Geo::GeoGuid& system, const Geo::GeoGuid& environment);
void EnqueueProbeSetEnvironment(Enlighten::Worker& worker, const Geo::GeoGuid& probeSet,
                                const Geo::GeoGuid& environment);
// After a system's albedo and emission buffers were rebuilt.
void EnqueueSystemAlbedo(Enlighten::Worker& worker, const Geo::GeoGuid& system, const void* albedo,
                         const void* emission);
// Asks the worker for a copy of the system's input lighting into *copy (kit memory, the caller frees it
// with Geo::GeoAlignedFree). The caller flushes the worker before it reads.
void EnqueueCopyInputLighting(Enlighten::Worker& worker, const Geo::GeoGuid& system, float** copy, size_t* count);
} // namespace gi
