/*
 * Holds the current bridge and builds log stack traces through it in two steps: extraction gives
 * the raw trace, whose text is then the input of postprocessing.
 */
#include "engine/objects/ScriptingBridgeInterface.h"

#include "engine/core/utilities/Format.h"

namespace
{
ScriptingBridge s_NoScriptRuntime;
ScriptingBridge* s_ScriptingBridge = nullptr;
} // namespace

ScriptingBridge& GetScriptingBridge()
{
    return s_ScriptingBridge != nullptr ? *s_ScriptingBridge : s_NoScriptRuntime;
}

void SetScriptingBridge(ScriptingBridge* bridge)
{
    s_ScriptingBridge = bridge;
}

void ScriptStackTraceProvider(const char* /*message*/, std::string& postprocessedStackTrace,
                              std::string& stackTrace, int32_t /*errorNumber*/, std::string& file,
                              int32_t* line, uint32_t mode, int32_t /*instanceID*/)
{
    // This exit and the next leave both output strings as the caller passed them; a failed
    // extraction clears them.
    if ((mode & kLogModeNoStackTrace) != 0)
        return;
    ScriptingBridge& bridge = GetScriptingBridge();
    if (!bridge.IsScriptRuntimeUp())
        return;

    std::string trace;
    if (!bridge.ExtractStackTrace(trace))
    {
        LogConsolePrintf("Failed to extract stacktrace\n");
        postprocessedStackTrace.clear();
        stackTrace.clear();
        return;
    }
    stackTrace = trace;
    if ((mode & kLogModeFromScript) == 0)
        stackTrace = Format("%s\n[%s line %d]", trace.c_str(), file.c_str(), line != nullptr ? *line : 0);

    std::string postprocessed;
    // On failure the raw trace is still returned and the postprocessed string keeps the caller's
    // value.
    if (bridge.PostprocessStacktrace(stackTrace, postprocessed))
        postprocessedStackTrace = postprocessed;
    else
        LogConsolePrintf("Failed to postprocess stacktrace\n");
}
