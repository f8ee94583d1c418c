#include "tools/player/GUIProbe.h"

#include <cstdio>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/ui/IMGUIRecords.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace
{
GUIProbeSource s_Source;
int s_BeginGUI = 0, s_EndGUI = 0;

// Until the script side's GUI classes land: the begin and end of every OnGUI pass, counted.
struct GUIUtilityStandIn : rt::Object
{
    static void BeginGUI(int32_t, int32_t, int32_t) { ++s_BeginGUI; }
    static void EndGUI(int32_t) { ++s_EndGUI; }
};

struct GUIButtonProbe : TorvoEngine::MonoBehaviour
{
    static inline int s_Frame = 0;
    static inline int s_Clicks = 0;
    static inline int32_t s_LastHot = 0;
    static inline bool s_SentToDisplay1 = false;

    void OnGUI()
    {
        namespace icall = TorvoEngine::icall;
        const int32_t type = s_Source.currentEventType != nullptr ? s_Source.currentEventType() : -1;
        TorvoEngine::Rect whole{0, 0, 100000, 100000};
        auto* content = rt::New<TorvoEngine::GUIContent>();
        const bool clicked = icall::Call<icall::Id::GUI_INTERNAL_CALL_DoButton>(&whole, content, nullptr);
        const int32_t after = s_Source.currentEventType != nullptr ? s_Source.currentEventType() : -1;
        if (type == 0 || type == 1)
            std::printf("GUIButtonProbe: frame %d event %d, now %d\n", s_Frame, type, after);
        if (clicked)
        {
            ++s_Clicks;
            std::printf("GUIButtonProbe: clicked on event %d (click %d)\n", type, s_Clicks);
        }
        // The first press is copied to display 1, where no behaviour draws: it stays in the queue.
        if (type == 0 && !s_SentToDisplay1 && s_Source.queueEvent != nullptr)
        {
            s_SentToDisplay1 = true;
            s_Source.queueEvent(1, 0, 10, 10);
        }
    }
    void Update()
    {
        ++s_Frame;
        namespace icall = TorvoEngine::icall;
        const int32_t hot = icall::Call<icall::Id::GUIUtility_Internal_GetHotControl>();
        const char* queued = s_Source.queuedEvents != nullptr ? s_Source.queuedEvents() : "";
        if (hot != s_LastHot || queued[0] != '\0')
            std::printf("GUIButtonProbe: frame %d hot control %s, queued [%s]\n", s_Frame, hot != 0 ? "set" : "0",
                        queued);
        s_LastHot = hot;
    }
    void OnApplicationQuit()
    {
        std::printf("GUIButtonProbe: %d clicks; %d passes begun, %d ended\n", s_Clicks, s_BeginGUI, s_EndGUI);
    }
};
} // namespace

void SetGUIProbeSource(const GUIProbeSource& source)
{
    s_Source = source;
}

void RegisterGUIProbe()
{
    rt::Image* image = rt::ImageGetOrCreate("Assembly-CSharp.dll");
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<GUIUtilityStandIn>(image, "TorvoEngine", "GUIUtility", rt::TypeAttr::Public)
        .method<&GUIUtilityStandIn::BeginGUI>("BeginGUI", S)
        .method<&GUIUtilityStandIn::EndGUI>("EndGUI", S);
    rt::ClassBuilder<GUIButtonProbe, TorvoEngine::MonoBehaviour>(image, "Demo", "GUIButtonProbe",
                                                                rt::TypeAttr::Serializable)
        .method<&GUIButtonProbe::OnGUI>("OnGUI")
        .method<&GUIButtonProbe::Update>("Update")
        .method<&GUIButtonProbe::OnApplicationQuit>("OnApplicationQuit");
}
