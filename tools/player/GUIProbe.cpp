#include "tools/player/GUIProbe.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/imgui/GUIState.h"
#include "engine/imgui/script/GUIAutoLayout.h"
#include "engine/imgui/script/IMGUIScript.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/serialization/ScriptFieldValues.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/Runtime.h"

namespace
{
GUIProbeSource s_Source;
int s_BeginGUI = 0, s_EndGUI = 0;

// Counts the bracket of the passes from what it leaves: the pass's BeginGUI names its owner, and the
// EndGUI of the pass before cleared the text temporary that every pass sets.
void CountPassBracket(TorvoEngine::MonoBehaviour* owner)
{
    if (TorvoEngine::GUIUtility::s_OwnerId == owner->GetInstanceID())
        ++s_BeginGUI;
    if (TorvoEngine::GUIContent::s_Text != nullptr && TorvoEngine::GUIContent::s_Text->m_Text == nullptr)
        ++s_EndGUI;
    TorvoEngine::GUIContent::TempContentText(rt::StringNew("pass"));
}

// The style record a probe's button draws with (a script's GUIStyle holds one by address): a new style.
void* ButtonStyle()
{
    static GUIStyle s_Style;
    return &s_Style;
}

// A window's function: it draws the window's contents, given the window's ID.
struct GUIWindowFunction : rt::TypedDelegate<void(int32_t)>
{
};

// The attribute on GUIDisplay1Probe's OnGUI: display 1 only (mask 2).
rt::Object* Display1Target()
{
    auto* attribute = rt::New<TorvoEngine::GUITargetAttribute>();
    attribute->Ctor(2);
    return attribute;
}

int32_t CurrentEventType()
{
    return s_Source.currentEventType != nullptr ? s_Source.currentEventType() : -1;
}

struct GUIButtonProbe : TorvoEngine::MonoBehaviour
{
    static inline int s_Frame = 0;
    static inline int s_Clicks = 0;
    static inline int32_t s_LastHot = 0;
    static inline bool s_SentToDisplay1 = false;

    void OnGUI()
    {
        namespace icall = TorvoEngine::icall;
        CountPassBracket(this);
        const int32_t type = CurrentEventType();
        TorvoEngine::Rect whole{0, 0, 100000, 100000};
        auto* content = rt::New<TorvoEngine::GUIContent>();
        const bool clicked =
            icall::Call<icall::Id::GUI_INTERNAL_CALL_DoButton>(&whole, content, ButtonStyle());
        const int32_t after = CurrentEventType();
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
            std::printf("GUIButtonProbe: frame %d hot control %s, queued [%s]\n", s_Frame,
                        hot != 0 ? "set" : "0", queued);
        s_LastHot = hot;
    }
    void OnApplicationQuit()
    {
        // The last pass's end, seen in its temporary.
        if (TorvoEngine::GUIContent::s_Text != nullptr && TorvoEngine::GUIContent::s_Text->m_Text == nullptr)
            ++s_EndGUI;
        std::printf("GUIButtonProbe: %d clicks; %d passes begun, %d ended\n", s_Clicks, s_BeginGUI, s_EndGUI);
    }
};
// Shows a modal window in the top right corner over a button that covers the screen: a press outside the
// window reaches the window, then turns into Ignore, and the button under it never fires. The window's
// function declares a second window, which is refused.
struct GUIModalProbe : TorvoEngine::MonoBehaviour
{
    static inline int s_Clicks = 0;
    static inline bool s_ReportedNested = false;

    static void WindowContents(int32_t id)
    {
        const int32_t type = CurrentEventType();
        if (type == 0 || type == 1)
            std::printf("GUIModalProbe: window %d sees event %d\n", id, type);
        if (s_ReportedNested)
            return;
        s_ReportedNested = true;
        TorvoEngine::Rect inner = Declare(9, {0, 0, 20, 20});
        std::printf("GUIModalProbe: a window inside the window answers (%g, %g, %g, %g)\n", inner.x, inner.y,
                    inner.width, inner.height);
    }
    static TorvoEngine::Rect Declare(int32_t id, TorvoEngine::Rect rect)
    {
        namespace icall = TorvoEngine::icall;
        auto* function = rt::NewDelegate<GUIWindowFunction, &GUIModalProbe::WindowContents>();
        auto* title = rt::New<TorvoEngine::GUIContent>();
        TorvoEngine::Rect out{};
        icall::Call<icall::Id::GUI_INTERNAL_CALL_DoModalWindow>(id, &rect, function, title, nullptr, nullptr,
                                                                &out);
        return out;
    }
    void OnGUI()
    {
        namespace icall = TorvoEngine::icall;
        Declare(3, {300, 0, 60, 60});
        const int32_t type = CurrentEventType();
        TorvoEngine::Rect whole{0, 0, 100000, 100000};
        auto* content = rt::New<TorvoEngine::GUIContent>();
        if (icall::Call<icall::Id::GUI_INTERNAL_CALL_DoButton>(&whole, content, ButtonStyle()))
            ++s_Clicks;
        if (type == 0 || type == 1 || type == 11)
            std::printf("GUIModalProbe: the button sees event %d\n", type);
    }
    void OnApplicationQuit()
    {
        std::printf("GUIModalProbe: the button under the window clicked %d times\n", s_Clicks);
    }
};
// Draws on display 1 only: the touches, which are display 0's, never reach its OnGUI.
struct GUIDisplay1Probe : TorvoEngine::MonoBehaviour
{
    static inline int s_Events = 0;

    void OnGUI()
    {
        const int32_t type = CurrentEventType();
        if (type == 0 || type == 1)
            ++s_Events;
    }
    void OnApplicationQuit()
    {
        std::printf("GUIDisplay1Probe: %d presses and releases reached it\n", s_Events);
    }
};
// A modal window of two buttons placed by the automatic layout, over a button outside it: the window's
// function lays A and B out in the window's own tree, a press and release on B clicks it once (on the
// release), and a press on "Out" reaches that button as Ignore only.
struct GUIWindowLayoutProbe : TorvoEngine::MonoBehaviour
{
    static inline int s_BClicks = 0;
    static inline int s_OutClicks = 0;
    static inline bool s_ReportedRects = false;
    static inline bool s_ReportedHeld = false;

    static void WindowContents(int32_t)
    {
        namespace TE = TorvoEngine;
        const int32_t type = CurrentEventType();
        TE::GUIAutoLayout::Button(rt::StringNew("A"), nullptr);
        if (TE::GUIAutoLayout::Button(rt::StringNew("B"), nullptr))
        {
            ++s_BClicks;
            std::printf("GUIWindowLayoutProbe: B answered true on event %d\n", type);
        }
        if (type != (int32_t)TE::EventType::Repaint)
            return;
        TE::GUILayoutStack* root = TE::GUILayoutUtility::s_CurrentTree->m_CurrentStack;
        if (!s_ReportedRects && root->m_Items->get_Count() == 2)
        {
            s_ReportedRects = true;
            const TE::Rect a = (*root->m_Items)[0]->m_LayoutRect;
            const TE::Rect b = (*root->m_Items)[1]->m_LayoutRect;
            std::printf("GUIWindowLayoutProbe: A at (%g, %g, %g, %g), B at (%g, %g, %g, %g)\n", a.x, a.y,
                        a.width, a.height, b.x, b.y, b.width, b.height);
        }
        if (!s_ReportedHeld && TE::GUIUtility::get_hotControl() != 0)
        {
            s_ReportedHeld = true;
            std::printf("GUIWindowLayoutProbe: B is drawn active while held\n");
        }
    }
    void OnGUI()
    {
        namespace TE = TorvoEngine;
        auto* function = rt::NewDelegate<GUIWindowFunction, &GUIWindowLayoutProbe::WindowContents>();
        TE::GUI::ModalWindow(1, {100, 100, 200, 120}, function, rt::StringNew("Window"),
                             TE::GUI::get_skin()->GetSlot(6));
        const int32_t type = CurrentEventType();
        if (TE::GUI::Button({10, 10, 80, 30}, rt::StringNew("Out")))
            ++s_OutClicks;
        if (type == 0 || type == 1 || type == 11)
            std::printf("GUIWindowLayoutProbe: Out sees event %d\n", type);
    }
    void OnApplicationQuit()
    {
        std::printf("GUIWindowLayoutProbe: B clicked %d times, Out %d times\n", s_BClicks, s_OutClicks);
    }
};
// A text field on this player's platform: a tap opens the on-screen keyboard with the field's text, and
// the field takes the keyboard's text back on every repaint until it is done.
struct GUITextFieldProbe : TorvoEngine::MonoBehaviour
{
    static inline TorvoEngine::GUIContent* s_Content = nullptr;
    static inline std::string s_Shown;

    void OnGUI()
    {
        namespace TE = TorvoEngine;
        if (s_Content == nullptr)
        {
            s_Content = rt::New<TE::GUIContent>();
            s_Content->CtorWithText(rt::StringNew(""));
        }
        const int32_t id = TE::GUIUtility::GetControlIDFocus((int32_t)TE::FocusType::Keyboard);
        TE::GUI::TextField({10, 200, 300, 40}, id, s_Content, false, -1, TE::GUI::get_skin()->GetSlot(4));
        const std::string text = rt::StringToUtf8(s_Content->get_text());
        if (text != s_Shown)
        {
            s_Shown = text;
            std::printf("GUITextFieldProbe: the field holds \"%s\"\n", text.c_str());
        }
    }
};
// A scroll area of 100 labels placed by the automatic layout in the top left 300 x 300 points: each
// notch of the wheel over it scrolls 20 points, which the area's caller sees on the next pass.
struct GUIScrollProbe : TorvoEngine::MonoBehaviour
{
    static inline TorvoEngine::Vector2 s_Scroll{0, 0};
    static inline float s_Reported = 0;

    void OnGUI()
    {
        namespace TE = TorvoEngine;
        TE::GUISkin* skin = TE::GUI::get_skin();
        s_Scroll = TE::GUI::BeginScrollArea({0, 0, 300, 300}, s_Scroll, {0, 0, 280, 2000}, false, false,
                                            skin->get_horizontalScrollBarStyle(),
                                            skin->get_verticalScrollBarStyle(), skin->get_scrollAreaStyle());
        for (int i = 0; i < 100; ++i)
        {
            char text[32];
            std::snprintf(text, sizeof(text), "Label %d", i);
            TE::GUI::Label({0, (float)i * 20, 280, 20}, rt::StringNew(text));
        }
        TE::GUI::EndScrollArea(true);
        if (s_Scroll.y != s_Reported)
        {
            s_Reported = s_Scroll.y;
            std::printf("GUIScrollProbe: scrolled to %g\n", s_Scroll.y);
        }
    }
};
// The debug overlay of the gui sample, drawn with the built-in skin: a "Slow motion" button in the top
// right corner halves the time scale, a label shows the frame time, a "Settings" window dragged by its
// title bar holds a name field and a zoom slider, and a boxed group of buttons placed by the automatic
// layout sets the speed back or pauses and puts the window back. On its first repaint it also asks the
// skin for a style it lacks (one warning, the red fallback), and on the third repaint it ends the pass
// early with the exit exception after pushing a clip, which the next pass must not see.
struct GUIOverlayProbe : TorvoEngine::MonoBehaviour
{
    static inline int s_Repaints = 0;
    static inline bool s_Exited = false;
    static inline bool s_CheckedAfterExit = false;
    static inline bool s_ReportedSize = false;
    // The settings window: dragged by its title bar, with a name field and a zoom slider that sets the
    // camera's orthographic size (5 at zoom 1).
    static inline TorvoEngine::Rect s_WindowRect{10, 50, 240, 120};
    static inline TorvoEngine::Rect s_ReportedRect{10, 50, 240, 120};
    static inline TorvoEngine::GUIContent* s_Name = nullptr;
    static inline std::string s_ReportedName;
    static inline float s_Zoom = 1.0f;

    static void SettingsWindow(int32_t)
    {
        namespace TE = TorvoEngine;
        if (s_Name == nullptr)
        {
            s_Name = rt::New<TE::GUIContent>();
            s_Name->CtorWithText(rt::StringNew("Pilot"));
        }
        TE::GUISkin* skin = TE::GUI::get_skin();
        const int32_t field = TE::GUIUtility::GetControlIDFocus((int32_t)TE::FocusType::Keyboard);
        TE::GUI::TextField({10, 30, 220, 28}, field, s_Name, false, 24, skin->GetSlot(4));
        const std::string name = rt::StringToUtf8(s_Name->get_text());
        if (name != s_ReportedName)
        {
            if (!s_ReportedName.empty())
                std::printf("GUIOverlayProbe: the name is now \"%s\"\n", name.c_str());
            s_ReportedName = name;
        }
        TE::GUI::Label({10, 64, 220, 20}, rt::StringNew("Zoom"));
        const int32_t slider = TE::GUIUtility::GetControlIDFocus((int32_t)TE::FocusType::NeverFocused);
        const float zoom = TE::GUI::Slider({10, 92, 220, 12}, s_Zoom, 0, 0.5f, 2.0f, skin->GetSlot(7),
                                           skin->GetSlot(8), true, slider);
        if (zoom != s_Zoom)
        {
            s_Zoom = zoom;
            if (TE::Camera* camera = TE::Camera::get_main())
                camera->set_orthographicSize(5.0f / zoom);
            std::printf("GUIOverlayProbe: zoom now %.2f\n", zoom);
        }
        TE::GUI::DragWindow({0, 0, 240, 24});
    }

    // A boxed column placed by the automatic layout under the settings window: a title and three buttons
    // that set the normal speed, pause, and put the settings window back where it started.
    static void SpeedGroup()
    {
        namespace TE = TorvoEngine;
        TE::GUIAutoLayout::Gap(190);
        TE::GUIAutoLayout::BeginRow(nullptr);
        TE::GUIAutoLayout::Gap(10);
        auto* width = rt::NewArray<TE::GUILayoutHint*>(1);
        width->Data()[0] = TE::GUIAutoLayout::WidthFixedHint(200);
        TE::GUIAutoLayout::BeginColumnWithStyle(TE::GUIContent::get_none(), TE::GUI::get_skin()->GetSlot(0),
                                                width);
        TE::GUIAutoLayout::Label(rt::StringNew("Speed"), nullptr);
        if (TE::GUIAutoLayout::Button(rt::StringNew("Normal speed"), nullptr))
        {
            TE::Time::set_timeScale(1.0f);
            std::printf("GUIOverlayProbe: time scale now %g\n", TE::Time::get_timeScale());
        }
        if (TE::GUIAutoLayout::Button(rt::StringNew("Pause"), nullptr))
        {
            TE::Time::set_timeScale(0.0f);
            std::printf("GUIOverlayProbe: time scale now %g\n", TE::Time::get_timeScale());
        }
        if (TE::GUIAutoLayout::Button(rt::StringNew("Reset window"), nullptr))
        {
            s_WindowRect = TorvoEngine::Rect{10, 50, 240, 120};
            std::printf("GUIOverlayProbe: the window is back\n");
        }
        TE::GUIAutoLayout::EndColumn();
        TE::GUIAutoLayout::EndRow();
    }

    void OnGUI()
    {
        namespace TE = TorvoEngine;
        TE::Event* current = TE::Event::get_current();
        const int32_t type = current != nullptr ? current->get_type() : -1;
        if (s_Exited && !s_CheckedAfterExit)
        {
            s_CheckedAfterExit = true;
            // The outermost clip only: the pushed one went with the thrown pass.
            std::printf("GUIOverlayProbe: after the exit the clip stack holds %zu entries\n",
                        GetCurrentGUIState().clip.GetEntries().size());
        }
        const float width = (float)TE::Screen::get_width();
        if (!s_ReportedSize)
        {
            s_ReportedSize = true;
            std::printf("GUIOverlayProbe: the button's rectangle is (%g, 10, 100, 30)\n", width - 110);
        }
        if (TE::GUI::Button({width - 110, 10, 100, 30}, rt::StringNew("Slow motion")))
        {
            TE::Time::set_timeScale(TE::Time::get_timeScale() * 0.5f);
            std::printf("GUIOverlayProbe: time scale now %g\n", TE::Time::get_timeScale());
        }
        char frame[64];
        std::snprintf(frame, sizeof(frame), "Frame time: %.1f ms", TE::Time::get_deltaTime() * 1000.0f);
        TE::GUI::Label({10, 10, 200, 30}, rt::StringNew(frame));
        SpeedGroup();
        auto* function = rt::NewDelegate<GUIWindowFunction, &GUIOverlayProbe::SettingsWindow>();
        s_WindowRect = TE::GUI::Window(2, s_WindowRect, function, rt::StringNew("Settings"),
                                       TE::GUI::get_skin()->GetSlot(6));
        if (type == (int32_t)TE::EventType::Repaint &&
            (s_WindowRect.x != s_ReportedRect.x || s_WindowRect.y != s_ReportedRect.y))
        {
            s_ReportedRect = s_WindowRect;
            std::printf("GUIOverlayProbe: the window is at (%g, %g)\n", s_WindowRect.x, s_WindowRect.y);
        }
        if (type != (int32_t)TE::EventType::Repaint)
            return;
        if (++s_Repaints == 1)
        {
            TE::GUIStyle* missing = TE::GUI::get_skin()->GetStyleOrFallback(rt::StringNew("overlayframe"));
            std::printf("GUIOverlayProbe: the missing style is the fallback: %s, stretch height %d\n",
                        missing == TE::GUISkin::get_fallbackStyle() ? "yes" : "no",
                        missing->get_stretchHeight() ? 1 : 0);
            TE::GUIStyle* button = TE::GUI::get_skin()->get_buttonStyle();
            // The saved skin's button: its picture is in the native record, its border from the file.
            std::printf("GUIOverlayProbe: the skin's button has a background: %s, border %d\n",
                        static_cast<::GUIStyle*>(button->m_Ptr)->states[0].background != 0 ? "yes" : "no",
                        button->get_border()->get_left());
        }
        if (s_Repaints == 3 && !s_Exited)
        {
            s_Exited = true;
            TE::GUIClip::Push({0, 0, 50, 50}, {}, {}, false);
            rt::Raise(rt::NewException<TE::GUIExitException>());
        }
    }
};
// Buttons, a box and a label at rectangles the automatic layout reserves, beside a button at a fixed
// rectangle. Every Layout event answers each reserved rectangle with the placeholder (0, 0, 1, 1); on the
// fifth repaint every draw of the pass is printed, with the rectangles the layout arranged, for a stored
// list; a control's ID is the same on every pass; a tap on "Two" at its arranged place clicks it.
struct GUILayoutProbe : TorvoEngine::MonoBehaviour
{
    static inline int s_Layouts = 0;
    static inline int s_PlaceholdersOnly = 0;
    static inline int s_Repaints = 0;
    static inline int32_t s_FirstID = 0;
    static inline int s_OtherIDs = 0;
    static inline TorvoEngine::GUIContent* s_Names[3] = {};

    static rt::Array<TorvoEngine::GUILayoutHint*>* OneHint(TorvoEngine::GUILayoutHint* hint)
    {
        auto* hints = rt::NewArray<TorvoEngine::GUILayoutHint*>(1);
        hints->Data()[0] = hint;
        return hints;
    }

    void OnGUI()
    {
        namespace TE = TorvoEngine;
        const int32_t type = CurrentEventType();
        const bool printing = type == (int32_t)TE::EventType::Repaint && ++s_Repaints == 5;
        if (printing && s_Source.printDraws != nullptr)
        {
            std::printf("GUILayoutProbe: the draws of repaint 5\n");
            s_Source.printDraws(true);
        }
        if (s_Names[0] == nullptr)
        {
            const char* names[3] = {"One", "Two", "Three"};
            for (int i = 0; i < 3; ++i)
            {
                s_Names[i] = rt::New<TE::GUIContent>();
                s_Names[i]->CtorWithText(rt::StringNew(names[i]));
            }
        }
        TE::GUISkin* skin = TE::GUI::get_skin();
        TE::GUIStyle* box = skin->GetSlot(0);
        TE::GUIStyle* button = skin->get_buttonStyle();
        TE::GUIStyle* label = skin->get_labelStyle();
        // A control's ID, the same on every pass of every event.
        const int32_t id = TE::GUIUtility::GetControlID(4242, (int32_t)TE::FocusType::NeverFocused);
        if (s_FirstID == 0)
            s_FirstID = id;
        else if (id != s_FirstID)
            ++s_OtherIDs;
        // A button at a fixed rectangle: the layout does not see it.
        if (TE::GUI::Button({400, 300, 140, 30}, rt::StringNew("Fixed")))
            std::printf("GUILayoutProbe: Fixed clicked\n");
        TE::Rect reserved[5];
        // A box reserved by its size, then two buttons by their content, in the root column.
        reserved[0] = TE::GUILayoutUtility::ReserveRectSized(220, 40, box, nullptr);
        TE::GUI::Box(reserved[0], TE::GUIContent::TempContentText(rt::StringNew("Reserved 220 x 40")), box);
        for (int i = 0; i < 2; ++i)
        {
            reserved[1 + i] = TE::GUILayoutUtility::ReserveRectForContent(s_Names[i], button);
            if (TE::GUI::ButtonWithStyle(reserved[1 + i], s_Names[i], button))
                std::printf("GUILayoutProbe: %s clicked at (%g, %g, %g, %g)\n",
                            rt::StringToUtf8(s_Names[i]->get_text()).c_str(), reserved[1 + i].x,
                            reserved[1 + i].y, reserved[1 + i].width, reserved[1 + i].height);
        }
        // A row: a button 90 wide, a gap of 10, a label.
        TE::GUIAutoLayout::BeginRow(nullptr);
        reserved[3] = TE::GUILayoutUtility::ReserveRectWithHints(
            s_Names[2], button, OneHint(TE::GUIAutoLayout::WidthFixedHint(90)));
        TE::GUI::ButtonWithStyle(reserved[3], s_Names[2], button);
        TE::GUIAutoLayout::Gap(10);
        TE::GUIContent* text = TE::GUIContent::TempContentText(rt::StringNew("Placed by the layout"));
        reserved[4] = TE::GUILayoutUtility::ReserveRectForContent(text, label);
        TE::GUI::LabelWithStyle(reserved[4], text, label);
        TE::GUIAutoLayout::EndRow();

        if (type == (int32_t)TE::EventType::Layout)
        {
            ++s_Layouts;
            bool placeholders = true;
            for (const TE::Rect& r : reserved)
                placeholders = placeholders && r.x == 0 && r.y == 0 && r.width == 1 && r.height == 1;
            if (placeholders)
                ++s_PlaceholdersOnly;
        }
        if (printing && s_Source.printDraws != nullptr)
        {
            s_Source.printDraws(false);
            for (int i = 0; i < 5; ++i)
                std::printf("GUILayoutProbe: reserved %d at (%g, %g, %g, %g)\n", i, reserved[i].x,
                            reserved[i].y, reserved[i].width, reserved[i].height);
        }
    }
    void OnApplicationQuit()
    {
        std::printf(
            "GUILayoutProbe: %d of %d Layout passes answered only (0, 0, 1, 1); the ID changed %d times\n",
            s_PlaceholdersOnly, s_Layouts, s_OtherIDs);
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
    rt::ClassBuilder<GUIDisplay1Probe, TorvoEngine::MonoBehaviour>(image, "Demo", "GUIDisplay1Probe",
                                                                   rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(GUIDisplay1Probe, OnGUI, rt::MethodAttr::Public,
                                          {rt::Attr<TorvoEngine::GUITargetAttribute>(&Display1Target)})
        .TORVO_RT_METHOD(GUIDisplay1Probe, OnApplicationQuit);
    rt::RegisterDelegate<GUIWindowFunction>(image, "Demo", "GUIWindowFunction");
    rt::ClassBuilder<GUIModalProbe, TorvoEngine::MonoBehaviour>(image, "Demo", "GUIModalProbe",
                                                                rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(GUIModalProbe, OnGUI)
        .TORVO_RT_METHOD(GUIModalProbe, OnApplicationQuit);
    rt::ClassBuilder<GUIWindowLayoutProbe, TorvoEngine::MonoBehaviour>(image, "Demo", "GUIWindowLayoutProbe",
                                                                       rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(GUIWindowLayoutProbe, OnGUI)
        .TORVO_RT_METHOD(GUIWindowLayoutProbe, OnApplicationQuit);
    rt::ClassBuilder<GUITextFieldProbe, TorvoEngine::MonoBehaviour>(image, "Demo", "GUITextFieldProbe",
                                                                    rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(GUITextFieldProbe, OnGUI);
    rt::ClassBuilder<GUIScrollProbe, TorvoEngine::MonoBehaviour>(image, "Demo", "GUIScrollProbe",
                                                                 rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(GUIScrollProbe, OnGUI);
    rt::ClassBuilder<GUILayoutProbe, TorvoEngine::MonoBehaviour>(image, "Demo", "GUILayoutProbe",
                                                                 rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(GUILayoutProbe, OnGUI)
        .TORVO_RT_METHOD(GUILayoutProbe, OnApplicationQuit);
    rt::ClassBuilder<GUIOverlayProbe, TorvoEngine::MonoBehaviour>(image, "Demo", "GUIOverlayProbe",
                                                                  rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(GUIOverlayProbe, OnGUI);
    rt::ClassBuilder<GUIButtonProbe, TorvoEngine::MonoBehaviour>(image, "Demo", "GUIButtonProbe",
                                                                 rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(GUIButtonProbe, OnGUI)
        .TORVO_RT_METHOD(GUIButtonProbe, Update)
        .TORVO_RT_METHOD(GUIButtonProbe, OnApplicationQuit);
}
