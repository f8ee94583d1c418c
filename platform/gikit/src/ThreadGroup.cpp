/*
 * Names the three phases of a solve and wraps the per-thread task call, where a null context
 * reports no further work.
 */
#include "platform/gikit/ThreadGroup.h"

namespace Enlighten
{
const char* const kPhaseInputLighting = "Enlighten Input Lighting";
const char* const kPhaseSolvers = "Enlighten Solvers";
const char* const kPhaseDynamicObjects = "Enlighten Dynamic Object Interpolation";

bool RunWorkerTask(IWorkerTaskContext* context, int32_t threadIndex)
{
    return context && context->RunTask(threadIndex);
}
} // namespace Enlighten
