#include "game/services/AnalyticsEvents.h"

#include "engine/scripting/api/core/Application.h"
#include "game/core/GameConstants.h"
#include "game/flow/BuildConfig.h"
#include "platform/runtime/ClassBuilder.h"

namespace analytics_events
{
AnalyticsRecord* Record(rt::String* name, AnalyticsParameters* parameters)
{
    auto* record = rt::NewObject<AnalyticsRecord>();
    record->m_name = name;
    if (parameters != nullptr)
    {
        // A copy: callers clear and refill their map between events.
        record->m_parameters = rt::NewObject<AnalyticsParameters>();
        for (auto entry : *parameters)
            record->m_parameters->set_Item(entry.Key, entry.Value);
    }
    return record;
}
} // namespace analytics_events
using analytics_events::Record;

void AnalyticsEvents::Ctor()
{
    m_lastReportDay = -1;
    MonoBehaviour::Ctor();
}

rt::List<AnalyticsRecord*>* AnalyticsEvents::Events()
{
    if (s_events == nullptr)
        s_events = rt::NewObject<rt::List<AnalyticsRecord*>>();
    return s_events;
}

rt::List<AnalyticsRecord*>* AnalyticsEvents::NativeEvents()
{
    if (s_nativeEvents == nullptr)
        s_nativeEvents = rt::NewObject<rt::List<AnalyticsRecord*>>();
    return s_nativeEvents;
}

void AnalyticsEvents::LogEvent(rt::String* name, AnalyticsParameters* parameters)
{
    if (TorvoEngine::Application::get_isEditor())
        return;
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    if (TorvoEngine::Object::RtIsNull(config) || !config->get_IsAnalyticsEnabled())
        return;
    Events()->Add(Record(name, parameters));
}

void AnalyticsEvents::SendNativeEvent(rt::String* name)
{
    if (TorvoEngine::Application::get_isEditor())
        return;
    NativeEvents()->Add(Record(name, nullptr));
}

void AnalyticsEvents::RegisterClass(rt::Image* image)
{
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t P = rt::FieldAttr::Private;
    {
        using R = AnalyticsRecord;
        rt::ClassBuilder<R>(image, game::kGameNamespace, "AnalyticsRecord", rt::TypeAttr::Public)
            .field("m_name", &R::m_name, rt::FieldAttr::Public)
            .field("m_parameters", &R::m_parameters, rt::FieldAttr::Public)
            .constructor<&R::Ctor>();
    }
    using A = AnalyticsEvents;
    rt::ClassBuilder<A, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "AnalyticsEvents",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .staticField("s_events", &A::s_events, P)
        .staticField("s_nativeEvents", &A::s_nativeEvents, P)
        .staticField("s_sharedParameters", &A::s_sharedParameters, P)
        .field("m_lastReportDay", &A::m_lastReportDay, P)
        .constructor<&A::Ctor>()
        .method<&A::LogEvent>("LogEvent", S)
        .method<&A::ReportAnalyticsEvent>("ReportAnalyticsEvent", S)
        .method<&A::SendNativeEvent>("SendNativeEvent", S)
        .method<&A::ReportReturnVisit>("ReportReturnVisit")
        .method<&A::Start>("Start")
        .method<&A::OnApplicationPause>("OnApplicationPause");
}
