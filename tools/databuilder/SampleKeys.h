#pragma once
// The sample's keys: every key a sample may set with its default (one table), the keys of scenes,
// components and stored fields, and reading a sample file with its includes and overrides.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

constexpr int kClipCount = 12;
constexpr int kControllerCount = 5;
constexpr int kTextAssetCount = 12;
constexpr int kTextureCount = 12;
constexpr int kLightmapCount = 4;
constexpr int kSpriteCount = 4;
constexpr int kAtlasCount = 2;
constexpr int kPhysicMaterialCount = 2;
constexpr int kMaterialCount = 4;
constexpr int kAudioClipCount = 32;
constexpr int kAudioMixerCount = 2;
constexpr int kAvatarCount = 2;
// The resource file of the first scene's sounds, named by its clips below the data folder.
constexpr const char* kSceneResourceFile = "sharedassets0.resource";
constexpr int kLevelFileCount = 4;
// Prefab objects past the 40 listed keys are numbered on ("prefab.41" ...) and take no default.
constexpr int kPrefabObjectCount = 1400;
constexpr int kSampleObjectCount = 8;
constexpr int kTextObjectCount = 4;
// Scripted objects of a scene ("scripted.N", "sceneK.scripted.N"), N from 1 (as many as prefab objects,
// so the game's objects can be numbered in ranges).
constexpr int kScriptedObjectCount = 1200;
// Scenes after the second (scene3 to scene20).
constexpr int32_t kLaterSceneCount = 18;
// The script assets of the scripted objects, in globalgamemanagers.assets from this path ID (below it
// the sample's own scripts and the named shaders).
constexpr int64_t kFirstListedScriptPathID = 100;
// An engine-component key: the owner's key ("prefab.2") and the kind ("collider"). False for any other key.
bool SplitComponentKey(const std::string& name, std::string* objectKey, std::string* kind);
// A stored field of a scripted object's script component, "scripted.N.Class.field" (also with
// "scene2."), or of the first scene's script component, "script.field.name": the object's key, the class
// (empty for the script component) and the field ("a.b" for member b of field a). False for any other key.
bool SplitFieldKey(const std::string& name, std::string* objectKey, std::string* className,
                   std::string* field);
bool IsKnownKey(const std::string& name);
// Where each key was set ("sample.txt:12", "argument 4"), for messages about its value.
inline std::map<std::string, std::string> s_KeyPlaces;
std::string PlaceOf(const std::string& key);
std::string Trim(const std::string& s);
// Reads "key = value" lines; empty lines and lines starting with '#' are skipped; "include = FILE" reads
// the sample FILE beside it in its place. Answers an error text
// (empty when the sample was read): the file is not a readable regular file, or a line has no '=' or an
// unknown key (with its line number).
std::string ReadSample(const std::string& path, std::map<std::string, std::string>& values, int depth = 0);
// The sample's value of a key of the table, or the key's fallback.
std::string Get(const std::map<std::string, std::string>& values, const char* name);
