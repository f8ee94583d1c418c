/*
 * Bridges the runtime's delegates to the native storage service, which answers through
 * std::function. Set and Get pack the caller's callbacks into one Holder, find the service, and
 * pass it UTF-8 copies of the texts with lambdas that share the Holder. When an answer arrives,
 * its lambda takes its delegate from the Holder by position, turns the texts back into runtime
 * strings and invokes it. The order of the list given to the Holder must therefore match the index
 * each lambda uses.
 */
#include "game/services/CloudStorage.h"

#include <memory>

#include "game/core/GameConstants.h"
#include "game/services/OnlineServicesManager.h"
#include "platform/runtime/ClassBuilder.h"

namespace cloud_storage
{
// The caller's callbacks of one request, kept alive (strong handles) until the request's holder goes.
class Holder
{
public:
    explicit Holder(std::initializer_list<rt::Object*> callbacks)
    {
        // A null callback still takes a slot, as 0, so positions hold: with onFailed null,
        // onConflict is still found at 2.
        for (rt::Object* callback : callbacks)
            m_handles.push_back(callback != nullptr ? rt::GCHandleNew(callback) : 0);
    }
    ~Holder()
    {
        for (uint32_t handle : m_handles)
            rt::GCHandleFree(handle);
    }
    // A copy would free the same handles a second time, so the lambdas share one Holder through a
    // shared_ptr.
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    template <class D> D* At(size_t index) const
    {
        // The cast is unchecked: D must be the type that was put at this index.
        return static_cast<D*>(rt::GCHandleGetTarget(m_handles[index]));
    }

private:
    std::vector<uint32_t> m_handles;
};

rt::String* Text(const std::string& text)
{
    return rt::StringNew(text.c_str());
}

std::string Utf8(rt::String* text)
{
    return text != nullptr ? rt::StringToUtf8(text) : std::string();
}

game::Storage* Service()
{
    // Once found, the service is kept and not asked for again, so whoever replaces or destroys it
    // must also reset s_service.
    if (CloudStorage::s_service == nullptr)
        CloudStorage::s_service = OnlineServicesManager::get_Storage();
    return CloudStorage::s_service;
}
} // namespace cloud_storage

void CloudStorage::Set(rt::String* key, rt::String* value, CloudSavedCallback* onSaved, CloudFailedCallback* onFailed,
                       CloudConflictCallback* onConflict)
{
    // With no service, the early return below drops the only reference, which frees the handles at
    // once.
    auto holder = std::make_shared<cloud_storage::Holder>(std::initializer_list<rt::Object*>{onSaved, onFailed, onConflict});
    game::Storage* service = cloud_storage::Service();
    if (service == nullptr)
        return;
    using cloud_storage::Text;
    service->set(
        cloud_storage::Utf8(key), cloud_storage::Utf8(value),
        [holder](const std::string& k)
        {
            if (auto* callback = holder->At<CloudSavedCallback>(0))
                callback->Invoke(Text(k));
        },
        [holder](const std::string& k, int32_t error)
        {
            if (auto* callback = holder->At<CloudFailedCallback>(1))
                callback->Invoke(Text(k), error);
        },
        [holder](const std::string& k, const std::string& first, const std::string& second) -> std::string
        {
            auto* callback = holder->At<CloudConflictCallback>(2);
            // With no delegate to choose, the first value is kept. A delegate that answers null
            // yields an empty string, through Utf8.
            if (callback == nullptr)
                return first;
            return cloud_storage::Utf8(callback->Invoke(Text(k), Text(first), Text(second)));
        });
}

void CloudStorage::Get(rt::String* key, CloudLoadedCallback* onLoaded, CloudFailedCallback* onFailed)
{
    // Slot 0 holds a CloudLoadedCallback here, not the CloudSavedCallback it holds in Set; the
    // failure callback is at 1 in both.
    auto holder = std::make_shared<cloud_storage::Holder>(std::initializer_list<rt::Object*>{onLoaded, onFailed});
    game::Storage* service = cloud_storage::Service();
    if (service == nullptr)
        return;
    using cloud_storage::Text;
    service->get(
        cloud_storage::Utf8(key),
        [holder](const std::string& k, const std::string& value)
        {
            if (auto* callback = holder->At<CloudLoadedCallback>(0))
                callback->Invoke(Text(k), Text(value));
        },
        [holder](const std::string& k, int32_t error)
        {
            if (auto* callback = holder->At<CloudFailedCallback>(1))
                callback->Invoke(Text(k), error);
        });
}

void CloudStorage::RegisterClass(rt::Image* image)
{
    const char* ns = game::kGameNamespace;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::RegisterDelegate<CloudSavedCallback>(image, ns, "CloudSavedCallback");
    rt::RegisterDelegate<CloudFailedCallback>(image, ns, "CloudFailedCallback");
    rt::RegisterDelegate<CloudConflictCallback>(image, ns, "CloudConflictCallback");
    rt::RegisterDelegate<CloudLoadedCallback>(image, ns, "CloudLoadedCallback");
    // The runtime sees just Set and Get; s_service stays native.
    rt::ClassBuilder<CloudStorage>(image, ns, "CloudStorage", rt::TypeAttr::Public)
        .TORVO_RT_METHOD(CloudStorage, Set, S)
        .TORVO_RT_METHOD(CloudStorage, Get, S);
}
