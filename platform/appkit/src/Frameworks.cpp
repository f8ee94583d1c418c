/*
 * Keeps a process-wide registry of framework objects by path and works out the main bundle's
 * identity strings. InstallFramework makes a framework available, LoadFramework marks it loaded
 * and hands it out, and LookupProgramSymbol searches the loaded ones alone, so a symbol stays
 * hidden until its framework has been loaded. One mutex guards both maps.
 */
#include "platform/appkit/AdSupport.h"
#include "platform/appkit/Facts.h"
#include "platform/appkit/Foundation.h"

#include <cstdlib>
#include <map>
#include <mutex>

// Frameworks loaded at run time and the device facts answered through them. Part of the facts library:
// nothing here needs a back end.
namespace ak
{
// ---- Frameworks
// ---------------------------------------------------------------------------------------------------
namespace
{
struct FrameworkState
{
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Framework>> installed;
    std::map<std::string, std::shared_ptr<Framework>> loaded;
};
FrameworkState& Frameworks()
{
    static FrameworkState s;
    return s;
}
} // namespace

std::shared_ptr<Framework> LoadFramework(const std::string& path)
{
    FrameworkState& s = Frameworks();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.installed.find(path);
    if (it == s.installed.end())
        return nullptr;
    // Assigned on each load, so a framework reinstalled under the same path replaces the old one
    // here at the next load and not before.
    s.loaded[path] = it->second;
    return it->second;
}

void* LookupProgramSymbol(const std::string& name)
{
    FrameworkState& s = Frameworks();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The map is walked in path order, not load order, and the first non-null symbol wins. Symbol
    // runs with the mutex held, so it must not call back into this registry.
    for (auto& [path, framework] : s.loaded)
        if (void* p = framework->Symbol(name))
            return p;
    return nullptr;
}

void InstallFramework(const std::string& path, std::shared_ptr<Framework> framework)
{
    FrameworkState& s = Frameworks();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (framework)
        s.installed[path] = std::move(framework);
    else
    {
        // A null framework means removal, from both maps, so its symbols vanish too. Callers that
        // hold a shared pointer keep their object.
        s.installed.erase(path);
        s.loaded.erase(path);
    }
}

void UninstallAllFrameworks()
{
    FrameworkState& s = Frameworks();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.installed.clear();
    s.loaded.clear();
}

const char* const kMetalFrameworkPath = "/System/Library/Frameworks/Metal.framework";
const char* const kGameKitFrameworkPath = "/System/Library/Frameworks/GameKit.framework";
const char* const kAdSupportFrameworkPath = "/System/Library/Frameworks/AdSupport.framework";
const char* const kGameControllerFrameworkPath = "/System/Library/Frameworks/GameController.framework";
const char* const kQuartzCoreFrameworkPath = "/System/Library/Frameworks/QuartzCore.framework";

ASIdentifierManager* SharedAdvertisingManager()
{
    // This also marks the framework as loaded, so its symbols become visible to
    // LookupProgramSymbol.
    std::shared_ptr<Framework> framework = LoadFramework(kAdSupportFrameworkPath);
    if (!framework)
        return nullptr;
    // The cast yields null both for a missing class and for one of another type, so both end in a
    // null manager.
    auto* cls = dynamic_cast<ASIdentifierManagerClass*>(framework->Class("ASIdentifierManager"));
    return cls ? cls->SharedManager() : nullptr;
}

// ---- Bundle strings
namespace
{
std::string BundleString(const char* variable, const char* infoKey, const char* fallback)
{
    const char* value = std::getenv(variable);
    // A variable that is set but empty counts as unset, and the info key is tried next.
    if (value != nullptr && value[0] != '\0')
        return value;
    const Value info = Bundle::Main().ObjectForInfoKey(infoKey);
    if (info.IsString() && !info.AsString().empty())
        return info.AsString();
    return fallback;
}
} // namespace

std::string MainBundleIdentifier()
{
    return BundleString("TORVO_BUNDLE_IDENTIFIER", "CFBundleIdentifier", "com.torvo.player");
}

std::string MainBundleVersion()
{
    // The version text people see first; the build number only when the bundle has none.
    const std::string shortVersion = BundleString("TORVO_BUNDLE_VERSION", "CFBundleShortVersionString", "");
    if (!shortVersion.empty())
        return shortVersion;
    // Reaching this line means the variable gave nothing, so the choice is between the build
    // number and 1.0.
    return BundleString("TORVO_BUNDLE_VERSION", "CFBundleVersion", "1.0");
}

std::string MainBundleName()
{
    return BundleString("TORVO_BUNDLE_NAME", "CFBundleName", "Torvo");
}
} // namespace ak
