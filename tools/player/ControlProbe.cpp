#include "tools/player/ControlProbe.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/ui/Canvas.h"
#include "engine/ui/guisystem/controls/Button.h"
#include "engine/ui/guisystem/controls/Dropdown.h"
#include "engine/ui/guisystem/controls/InputField.h"
#include "engine/ui/guisystem/controls/ScrollRect.h"
#include "engine/ui/guisystem/controls/Slider.h"
#include "engine/ui/guisystem/controls/Toggle.h"
#include "engine/ui/guisystem/core/Graphic.h"
#include "engine/ui/guisystem/core/Text.h"
#include "engine/objects/DestroyObject.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/text/Font.h"
#include "engine/text/tests/SyntheticFont.h"
#include "engine/ui/guisystem/events/EventTrigger.h"
#include "engine/ui/guisystem/events/Raycaster.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;

const char* StateName(guisystem::VisualState state)
{
    switch (state)
    {
    case guisystem::VisualState::Normal:
        return "Normal";
    case guisystem::VisualState::Highlighted:
        return "Highlighted";
    case guisystem::VisualState::Pressed:
        return "Pressed";
    case guisystem::VisualState::Disabled:
        return "Disabled";
    }
    return "?";
}

struct ControlProbe : TE::MonoBehaviour
{
    guisystem::Button* button;
    int32_t clicks;
    int32_t shownState;
    int32_t shownByte;

    void Ctor()
    {
        MonoBehaviour::Ctor();
        shownState = -1;
        shownByte = -1;
    }

    std::string Name() { return rt::StringToUtf8(get_name()); }

    void Start()
    {
        button = GetComponent<guisystem::Button>();
        if (button == nullptr)
        {
            std::printf("ControlProbe: %s has no button\n", Name().c_str());
            return;
        }
        button->get_clickEvent()->AddListener(rt::NewDelegate<TE::EngineAction, &ControlProbe::OnClick>(this));
    }

    void OnClick()
    {
        ++clicks;
        std::printf("ControlProbe: %s clicked (%d so far)\n", Name().c_str(), clicks);
    }

    // The state and the red channel the renderer shows, as a byte, when either changed this frame.
    void Update()
    {
        if (button == nullptr || button->get_stateGraphic() == nullptr)
            return;
        const int32_t state = static_cast<int32_t>(button->get_currentState());
        const float red = button->get_stateGraphic()->get_CachedCanvasRenderer()->GetColor().r;
        const int32_t byte = static_cast<int32_t>(red * 255.0f + 0.5f);
        if (state == shownState && byte == shownByte)
            return;
        shownState = state;
        shownByte = byte;
        std::printf("ControlProbe: %s %s, colour %d/255\n", Name().c_str(),
                    StateName(button->get_currentState()), byte);
    }
};
// On a button's object: a click shows (opens) or hides (closes) the panel; a panel that starts closed is
// hidden when the scene starts.
struct PanelSwitch : TE::MonoBehaviour
{
    TE::GameObject* panel;
    bool opens;
    bool startsClosed;

    void Ctor() { MonoBehaviour::Ctor(); }

    void Start()
    {
        if (auto* button = GetComponent<guisystem::Button>())
            button->get_clickEvent()->AddListener(rt::NewDelegate<TE::EngineAction, &PanelSwitch::OnClick>(this));
        if (startsClosed && panel != nullptr)
            panel->SetActive(false);
    }

    void OnClick()
    {
        if (panel == nullptr)
            return;
        panel->SetActive(opens);
        std::printf("PanelSwitch: %s %s %s\n", rt::StringToUtf8(get_name()).c_str(), opens ? "opened" : "closed",
                    rt::StringToUtf8(panel->get_name()).c_str());
    }
};

// On the settings panel: the sound toggle pauses and resumes the listener, the slider sets its volume.
struct SoundSettings : TE::MonoBehaviour
{
    guisystem::Toggle* sound;
    guisystem::Slider* volume;

    void Ctor() { MonoBehaviour::Ctor(); }

    void Awake()
    {
        if (sound != nullptr)
            sound->onValueChanged->AddListener(
                rt::NewDelegate<TE::EngineActionOf<bool>, &SoundSettings::OnSound>(this));
        if (volume != nullptr)
            volume->onValueChanged->AddListener(
                rt::NewDelegate<TE::EngineActionOf<float>, &SoundSettings::OnVolume>(this));
    }

    void OnSound(bool on)
    {
        TE::AudioListener::set_pause(!on);
        std::printf("SoundSettings: sound %s\n", on ? "on" : "off");
    }

    void OnVolume(float value)
    {
        TE::AudioListener::set_volume(value);
        std::printf("SoundSettings: volume %.2f\n", value);
    }
};

// On a scroll view: reports its vertical position (two decimals) each time the view comes to rest at
// another one than before (the first rest, where it starts, is not reported), so a run shows where drags
// and flings left the list. Also, once per pull, how far the content went beyond an end (a normalized
// position past 0 or 1 by more than 0.001), and for a glide inside the ends after a release: the share of
// its speed at the release frame left one second of unscaled time later and, for such a glide, the last
// speed before the view cut it to rest below 1.
struct ScrollProbe : TE::MonoBehaviour
{
    guisystem::ScrollRect* view;
    int32_t shownHundredths;
    bool wasDragging;
    bool beyond;          // beyond an end since the view was last inside both
    float glideSpeed;     // the speed at the release frame; 0 when no glide is followed
    float glideElapsed;   // unscaled seconds since the release frame
    float lastGlideSpeed; // the speed of the frame before
    bool glideShareShown;

    void Ctor()
    {
        MonoBehaviour::Ctor();
        shownHundredths = -1;
    }

    void Start()
    {
        view = GetComponent<guisystem::ScrollRect>();
        if (view == nullptr)
            std::printf("ScrollProbe: %s has no scroll view\n", rt::StringToUtf8(get_name()).c_str());
    }

    void LateUpdate()
    {
        if (view == nullptr || view->get_content() == nullptr)
            return;
        const std::string name = rt::StringToUtf8(get_name());
        const float position = view->get_verticalPosition();
        const bool outside = position > 1.001f || position < -0.001f;
        if (outside && !beyond)
            std::printf("ScrollProbe: %s beyond its %s end\n", name.c_str(),
                        position > 1.0f ? "top" : "bottom");
        beyond = outside || (beyond && (position > 1.0f || position < 0.0f));
        const float speed = std::fabs(view->get_velocity().y);
        if (view->m_Dragging)
        {
            wasDragging = true;
            glideSpeed = 0.0f;
            return;
        }
        if (wasDragging)
        {
            wasDragging = false;
            glideSpeed = outside ? 0.0f : speed;
            glideElapsed = 0.0f;
            lastGlideSpeed = speed;
            glideShareShown = false;
        }
        else if (glideSpeed > 0.0f)
            FollowGlide(name, speed, outside);
        if (speed != 0.0f)
            return;
        const int32_t hundredths = static_cast<int32_t>(std::lround(position * 100.0f));
        if (hundredths == shownHundredths)
            return;
        // The first rest is where the list starts: nothing moved it yet.
        const bool first = shownHundredths < 0;
        shownHundredths = hundredths;
        if (!first)
            std::printf("ScrollProbe: %s at %.2f\n", name.c_str(), hundredths / 100.0);
    }

    void FollowGlide(const std::string& name, float speed, bool outside)
    {
        if (outside)
        {
            glideSpeed = 0.0f; // a glide that reaches an end springs back: no longer a glide
            return;
        }
        glideElapsed += TE::Time::get_unscaledDeltaTime();
        if (!glideShareShown && glideElapsed >= 0.9999f)
        {
            glideShareShown = true;
            std::printf("ScrollProbe: %s glides on at %.1f %% of its release speed after %.2f s\n",
                        name.c_str(), 100.0 * speed / glideSpeed, glideElapsed);
        }
        if (speed == 0.0f)
        {
            if (glideShareShown)
                std::printf("ScrollProbe: %s glide stopped below 1 from %.2f\n", name.c_str(),
                            lastGlideSpeed);
            glideSpeed = 0.0f;
        }
        lastGlideSpeed = speed;
    }
};
// On an input field: reports each change of its string and each end of an editing period.
struct FieldProbe : TE::MonoBehaviour
{
    guisystem::InputField* field;

    void Ctor() { MonoBehaviour::Ctor(); }

    void Start()
    {
        field = GetComponent<guisystem::InputField>();
        if (field == nullptr)
        {
            std::printf("FieldProbe: %s has no input field\n", rt::StringToUtf8(get_name()).c_str());
            return;
        }
        field->get_onValueChanged()->AddListener(
            rt::NewDelegate<TE::EngineActionOf<rt::String*>, &FieldProbe::OnChanged>(this));
        field->get_onEditEnded()->AddListener(
            rt::NewDelegate<TE::EngineActionOf<rt::String*>, &FieldProbe::OnEnded>(this));
    }

    void OnChanged(rt::String* text)
    {
        std::printf("FieldProbe: %s changed to \"%s\" (caret %d)\n", rt::StringToUtf8(get_name()).c_str(),
                    rt::StringToUtf8(text).c_str(), field->get_caretIndex());
    }

    void OnEnded(rt::String* text)
    {
        std::printf("FieldProbe: %s edit ended with \"%s\"\n", rt::StringToUtf8(get_name()).c_str(),
                    rt::StringToUtf8(text).c_str());
    }
};
// On a dropdown: reports each new value, the list opening, and how long after its close (the blocker's
// going) the list itself is gone, in real seconds.
struct PickProbe : TE::MonoBehaviour
{
    guisystem::Dropdown* dropdown;
    bool listShown;
    bool blockerShown;
    float closedAt;

    void Ctor() { MonoBehaviour::Ctor(); }

    void Start()
    {
        dropdown = GetComponent<guisystem::Dropdown>();
        if (dropdown == nullptr)
        {
            std::printf("PickProbe: %s has no dropdown\n", rt::StringToUtf8(get_name()).c_str());
            return;
        }
        dropdown->get_valueChanged()->AddListener(
            rt::NewDelegate<TE::EngineActionOf<int32_t>, &PickProbe::OnPicked>(this));
    }

    void OnPicked(int32_t value)
    {
        std::printf("PickProbe: %s picked %d\n", rt::StringToUtf8(get_name()).c_str(), value);
    }

    void LateUpdate()
    {
        if (dropdown == nullptr)
            return;
        const bool shown = !TE::Object::op_Equality(dropdown->shownList, nullptr);
        const bool blocking = !TE::Object::op_Equality(dropdown->blocker, nullptr);
        const std::string name = rt::StringToUtf8(get_name());
        if (shown && !listShown)
            std::printf("PickProbe: %s list opened with %d rows\n", name.c_str(), dropdown->rows->get_Count());
        if (blockerShown && !blocking)
            closedAt = TE::Time::get_realtimeSinceStartup();
        if (listShown && !shown)
            std::printf("PickProbe: %s list gone %.2f s after its close, value %d\n", name.c_str(),
                        TE::Time::get_realtimeSinceStartup() - closedAt, dropdown->get_value());
        listShown = shown;
        blockerShown = blocking;
    }
};
// Beside an event trigger: gives it a click entry that reports each click and the raycaster whose hit
// the press came from.
struct TriggerProbe : TE::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }

    void Start()
    {
        auto* trigger = GetComponent<guisystem::EventTrigger>();
        if (trigger == nullptr)
        {
            std::printf("TriggerProbe: %s has no event trigger\n", rt::StringToUtf8(get_name()).c_str());
            return;
        }
        auto* entry = rt::NewObject<guisystem::TriggerEntry>();
        entry->callback->AddListener(
            rt::NewDelegate<TE::EngineActionOf<guisystem::UIEventRecord*>, &TriggerProbe::OnClicked>(this));
        trigger->get_triggers()->Add(entry);
    }

    void OnClicked(guisystem::UIEventRecord* record)
    {
        auto* pointer = rt::As<guisystem::PointerEventRecord>(record);
        guisystem::Raycaster* raycaster = pointer != nullptr ? pointer->pressHit.raycaster : nullptr;
        std::printf("TriggerProbe: %s clicked through the %s\n", rt::StringToUtf8(get_name()).c_str(),
                    raycaster != nullptr ? rt::ClassGetName(rt::ObjectGetClass(raycaster)) : "?");
    }
};
// On a canvas: gives every text below it the synthetic bitmap font made in code (every glyph a 10 x 10
// cell, advance 10, blank 4; no texture, so glyphs draw as solid cells), so frames of text do not depend
// on a font file. The font goes with the component.
struct BitmapFontMaker : TE::MonoBehaviour
{
    void* nativeFont;

    void Ctor() { MonoBehaviour::Ctor(); }

    void Awake()
    {
        auto* font = CreateObjectOfClass<TextRenderingPrivate::Font>();
        font->Reset();
        text_test::MakeSyntheticFont(*font);
        nativeFont = font;
        auto* scriptFont = reinterpret_cast<TE::Font*>(Scripting::GetOrCreateScriptingObject(font));
        rt::Array<guisystem::Text*>* texts = get_gameObject()->GetComponentsInChildren<guisystem::Text>(true);
        for (int32_t i = 0; i < texts->Length(); ++i)
            texts->Data()[i]->set_font(scriptFont);
    }

    void OnDestroy()
    {
        if (nativeFont != nullptr)
            ::DestroyObject(static_cast<TextRenderingPrivate::Font*>(nativeFont));
        nativeFont = nullptr;
    }
};
} // namespace

void RegisterControlProbe(rt::Image* image)
{
    using B = BitmapFontMaker;
    rt::ClassBuilder<B, TE::MonoBehaviour>(image, "Demo", "BitmapFontMaker", rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, nativeFont, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Awake)
        .TORVO_RT_METHOD(B, OnDestroy);
    using T = TriggerProbe;
    rt::ClassBuilder<T, TE::MonoBehaviour>(image, "Demo", "TriggerProbe", rt::TypeAttr::Serializable)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, Start)
        .TORVO_RT_METHOD(T, OnClicked);
    using K = PickProbe;
    rt::ClassBuilder<K, TE::MonoBehaviour>(image, "Demo", "PickProbe", rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(K, dropdown, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(K, listShown, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(K, blockerShown, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(K, closedAt, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&K::Ctor>()
        .TORVO_RT_METHOD(K, Start)
        .TORVO_RT_METHOD(K, OnPicked)
        .TORVO_RT_METHOD(K, LateUpdate);
    using F = FieldProbe;
    rt::ClassBuilder<F, TE::MonoBehaviour>(image, "Demo", "FieldProbe", rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(F, field, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&F::Ctor>()
        .TORVO_RT_METHOD(F, Start)
        .TORVO_RT_METHOD(F, OnChanged)
        .TORVO_RT_METHOD(F, OnEnded);
    using W = PanelSwitch;
    rt::ClassBuilder<W, TE::MonoBehaviour>(image, "Demo", "PanelSwitch", rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(W, panel)
        .TORVO_RT_FIELD(W, opens)
        .TORVO_RT_FIELD(W, startsClosed)
        .constructor<&W::Ctor>()
        .TORVO_RT_METHOD(W, Start)
        .TORVO_RT_METHOD(W, OnClick);
    using S = SoundSettings;
    rt::ClassBuilder<S, TE::MonoBehaviour>(image, "Demo", "SoundSettings", rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, sound)
        .TORVO_RT_FIELD(S, volume)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Awake)
        .TORVO_RT_METHOD(S, OnSound)
        .TORVO_RT_METHOD(S, OnVolume);
    using Q = ScrollProbe;
    rt::ClassBuilder<Q, TE::MonoBehaviour>(image, "Demo", "ScrollProbe", rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(Q, view, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(Q, shownHundredths, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(Q, wasDragging, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(Q, beyond, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(Q, glideSpeed, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(Q, glideElapsed, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(Q, lastGlideSpeed, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(Q, glideShareShown, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&Q::Ctor>()
        .TORVO_RT_METHOD(Q, Start)
        .TORVO_RT_METHOD(Q, LateUpdate);
    using P = ControlProbe;
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, "Demo", "ControlProbe", rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, button, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(P, clicks, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(P, shownState, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(P, shownByte, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Start)
        .TORVO_RT_METHOD(P, OnClick)
        .TORVO_RT_METHOD(P, Update);
}
