#pragma once
// Test-double native bodies registered under the real internal-call names: a small store of
// game objects, components and transforms, a log sink, preferences and a settable clock. Each
// body raises NullReferenceException with an empty message for a null or destroyed receiver.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"

namespace apitest
{
// A native engine object of the fake store.
struct FakeObject
{
    int32_t padding;
    int32_t instanceID;
    uint32_t wrapper; // strong handle of the script wrapper
    std::string name;
    FakeObject* gameObject = nullptr;    // components: their game object
    std::vector<FakeObject*> components; // game objects: their components, transform first
    TorvoEngine::Vector3 position{};     // transforms
    TorvoEngine::Quaternion rotation{0, 0, 0, 1};
    TorvoEngine::Quaternion localRotation{0, 0, 0, 1};
    FakeObject* parent = nullptr;
    std::vector<FakeObject*> children;
};

struct LogLine
{
    TorvoEngine::LogType type;
    std::string message;
    TorvoEngine::Object* context;
};

struct FakeState
{
    int32_t offsetCalls = 0;
    int32_t getRotationCalls = 0;
    int32_t setRotationCalls = 0;
    int32_t getPositionCalls = 0;
    int32_t createdGameObjects = 0;
    int32_t logCallbackDefinedCalls = 0;
    int32_t releasedCoroutines = 0;
    float lastDestroyDelay = -1.0f;
    int lastDestroyImmediateFlag = -1;
    float lastRotateAngle = 0.0f;
    TorvoEngine::Vector3 lastRotateAxis{};
    bool lastComponentsTypedFlag = false;
    bool lastComponentsRecursive = false;
    bool lastComponentsReverse = false;
    rt::Object* lastMessageValue = reinterpret_cast<rt::Object*>(1);
    int32_t lastMessageOptions = -1;
    std::string lastMessageName;
    rt::Object* lastStartCoroutineArgument = reinterpret_cast<rt::Object*>(1);
    std::string lastExternalCall;
    float realtime = 0.0f;
    std::vector<LogLine> log;
    std::vector<std::string> exceptionMessages;
    std::vector<std::string> exceptionTraces;
    std::vector<std::pair<std::string, int32_t>> prefs;
};

FakeState& State();
void ResetState();
// Registers every test-double body (not Application_OpenURL, which tests keep unregistered).
void RegisterFakeBodies();
FakeObject* NativeOf(TorvoEngine::Object* wrapper);
// Destroys the native object: the wrapper's address becomes 0.
void FakeDestroy(TorvoEngine::Object* wrapper);
// Wraps a new native object in a new wrapper of `klass`.
TorvoEngine::Object* FakeCreate(rt::Class* klass, const char* name);
} // namespace apitest
