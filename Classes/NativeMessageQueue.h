#pragma once
// Messages from native code to game objects: any thread posts (object name, method name, argument); the
// player loop delivers the queue once per frame, after the late script updates and before rendering.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/threads/Mutex.h"
#include "engine/scripting/ScriptingTypes.h"

// A message argument: 2 integer, 3 floating point, 4 text, 5 array; other kinds pass no argument.
struct MessageValue
{
    enum Kind : int32_t
    {
        kNone = 0,
        kInteger = 2,
        kReal = 3,
        kText = 4,
        kArray = 5,
    };
    int32_t kind = kNone;
    int32_t integer = -1;
    float real = -1.0f;
    std::string text;
    bool hasText = false;
    std::vector<MessageValue> items;

    static MessageValue Text(const char* text);
};

// Deepest nesting converted to a script value; deeper values become null.
constexpr int kMaxMessageValueDepth = 10;
// The value as delivery converts it: kinds other than 2 to 5, and values nested deeper than the limit,
// become kNone (null).
MessageValue LimitMessageValue(const MessageValue& value);

// How delivery reaches game objects and scripts (the lead's engine connection).
struct NativeMessageReceiver
{
    // The active game object by name or "/"-separated path (a leading "/" matches root objects only).
    void* (*findActiveGameObject)(const char* name) = nullptr;
    // Calls the method by name on the game object's script components with the converted argument;
    // answers whether some component had such a method.
    bool (*callMethod)(void* gameObject, const char* method, const MessageValue& argument) = nullptr;
};
void SetNativeMessageReceiver(const NativeMessageReceiver& receiver);
// The player's receiver: active game objects by path and the methods of their script components.
void InstallScriptMessageReceiver();
// The argument as the script method gets it (after LimitMessageValue): a boxed int or float, a string,
// an object array of the converted items, or null for any other kind.
ScriptingObjectPtr MessageValueToScripting(const MessageValue& value);

class NativeMessageQueue
{
public:
    struct Message
    {
        std::string objectName;
        bool hasObjectName = false;
        std::string methodName;
        MessageValue argument;
    };

    static NativeMessageQueue& Instance();
    void Enqueue(const Message* messages, size_t count);
    // Delivers every queued message, including those posted during delivery, then empties the queue.
    void DeliverAll();
    size_t Count();

private:
    Mutex m_Mutex; // recursive: a script posting during delivery does not block
    std::vector<Message> m_Messages;
};

// Callable from any thread; null names arrive as absent.
void PostMessageToGameObject(const char* objectName, const char* methodName, const char* text);
// The player loop's step.
void DeliverNativeMessages();
