// The game's receiver of native plug-in answers: a persistent singleton on the game object the plug-ins
// address ("NativeMessageReceiver"), whose OnMessage (called by name by the shell's message delivery)
// re-publishes the text as the static MessageReceived event. Its script class is
// "NativeMessageReceiver"; the C++ name differs from the shell's delivery hooks of that name.
#pragma once

#include "game/core/Singleton.h"
#include "platform/runtime/Delegate.h"

struct NativeMessageHandler : rt::TypedDelegate<void(rt::String*)>
{
};

struct GameNativeMessageReceiver : Singleton<GameNativeMessageReceiver>
{
    static constexpr const char* kObjectName = "NativeMessageReceiver";
    static constexpr const char* kMethodName = "OnMessage";
    static inline NativeMessageHandler* s_messageReceived = nullptr;

    void Awake() { SetAsPersistentInstance(); }
    void OnMessage(rt::String* text)
    {
        if (s_messageReceived != nullptr)
            s_messageReceived->Invoke(text);
    }
    static void add_MessageReceived(NativeMessageHandler* h) { rt::EventAdd(s_messageReceived, h); }
    static void remove_MessageReceived(NativeMessageHandler* h) { rt::EventRemove(s_messageReceived, h); }

    static void RegisterClass(rt::Image* image);
};
