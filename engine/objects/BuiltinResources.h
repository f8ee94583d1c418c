#pragma once
// The built-in resource files and their path names. The two "library/..." names are opened with the
// built-in option (hide flags on every object, no engine version check); the remaps below are
// registered right after the persistent manager is created, before any engine object file opens.
#include <string>

extern const char* const kDefaultResourcesPath; // "library/torvo default resources"
extern const char* const kEditorResourcesPath;  // "library/torvo editor resources"
extern const char* const kExtraResourcesPath;   // "Resources/torvo_builtin_extra"

// True for the two built-in resource names, ignoring ASCII case.
bool IsBuiltinResourcesPath(const std::string& path);

// Remaps the default resources to <applicationPath>/Data/torvo default resources and the lowered
// extra-resources name to "Resources/torvo_builtin_extra" (the persistent manager must exist).
void RegisterBuiltinResourcePaths(const std::string& applicationPath);
