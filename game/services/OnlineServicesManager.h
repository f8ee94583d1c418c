// The game's side of the online services, as far as the progress facade needs it: the per-account
// cloud key-value storage (read and write of texts; absent unless a storage service is installed)
// and the notification raised when a session starts being created. Cloud answers arrive in the
// services' per-frame pump, on the main thread, after the call that asked.
#pragma once

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/lib/Collections.h"

struct CloudValueCallback : rt::TypedDelegate<void(rt::String*, rt::String*)>
{
};
struct CloudErrorCallback : rt::TypedDelegate<void()>
{
};
struct ServicesNotification : rt::TypedDelegate<void()>
{
};

// A pending cloud read: its key and the two callbacks, one of which the pump calls.
struct CloudRead : rt::Object
{
    rt::String* m_key;
    CloudValueCallback* m_onValue;
    CloudErrorCallback* m_onError;
};

struct OnlineServicesManager : rt::Object
{
    // The cloud storage service: key -> text (null: no storage service; reads are dropped).
    static inline rt::Dictionary<rt::String*, rt::String*>* s_cloudStorage = nullptr;
    // When set, every read of the storage service fails.
    static inline bool s_cloudFails = false;
    static inline rt::List<CloudRead*>* s_pendingReads = nullptr;
    static inline ServicesNotification* s_sessionStarting = nullptr;

    static void add_SessionStarting(ServicesNotification* handler)
    {
        rt::EventAdd(s_sessionStarting, handler);
    }
    static void remove_SessionStarting(ServicesNotification* handler)
    {
        rt::EventRemove(s_sessionStarting, handler);
    }
    static void RaiseSessionStarting()
    {
        if (s_sessionStarting != nullptr)
            s_sessionStarting->Invoke();
    }

    static void GetCloudValue(rt::String* key, CloudValueCallback* onValue, CloudErrorCallback* onError)
    {
        if (s_cloudStorage == nullptr)
            return;
        if (s_pendingReads == nullptr)
            s_pendingReads = rt::NewObject<rt::List<CloudRead*>>();
        auto* read = rt::New<CloudRead>();
        read->m_key = key;
        read->m_onValue = onValue;
        read->m_onError = onError;
        s_pendingReads->Add(read);
    }
    static void SetCloudValue(rt::String* key, rt::String* value, rt::Object*, rt::Object*, rt::Object*)
    {
        if (s_cloudStorage != nullptr && key != nullptr)
            s_cloudStorage->set_Item(key, value);
    }
    // Answers the reads asked so far: the stored text, or the error when the key is absent or the
    // service fails.
    static void PumpCloudAnswers()
    {
        rt::List<CloudRead*>* reads = s_pendingReads;
        s_pendingReads = nullptr;
        for (int32_t i = 0; reads != nullptr && i < reads->get_Count(); ++i)
        {
            CloudRead* read = reads->get_Item(i);
            rt::String* text = nullptr;
            const bool found = s_cloudStorage != nullptr && !s_cloudFails && read->m_key != nullptr &&
                               s_cloudStorage->TryGetValue(read->m_key, &text);
            if (found && read->m_onValue != nullptr)
                read->m_onValue->Invoke(read->m_key, text);
            else if (!found && read->m_onError != nullptr)
                read->m_onError->Invoke();
        }
    }

    static void RegisterClass(rt::Image* image)
    {
        const char* ns = game::kGameNamespace;
        rt::RegisterDelegate<CloudValueCallback>(image, ns, "CloudValueCallback");
        rt::RegisterDelegate<CloudErrorCallback>(image, ns, "CloudErrorCallback");
        rt::RegisterDelegate<ServicesNotification>(image, ns, "ServicesNotification");
        rt::ClassBuilder<CloudRead>(image, ns, "CloudRead", rt::TypeAttr::Public)
            .field("m_key", &CloudRead::m_key, rt::FieldAttr::Public)
            .field("m_onValue", &CloudRead::m_onValue, rt::FieldAttr::Public)
            .field("m_onError", &CloudRead::m_onError, rt::FieldAttr::Public);
        constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
        using M = OnlineServicesManager;
        rt::ClassBuilder<M>(image, ns, "OnlineServicesManager", rt::TypeAttr::Public)
            .staticField("s_sessionStarting", &M::s_sessionStarting, rt::FieldAttr::Private)
            .method<&M::add_SessionStarting>("add_SessionStarting", S)
            .method<&M::remove_SessionStarting>("remove_SessionStarting", S)
            .method<&M::GetCloudValue>("GetCloudValue", S)
            .method<&M::SetCloudValue>("SetCloudValue", S);
    }
};
