/*
 * Prints the state of the input devices, one line per value in use, from a behaviour the runtime
 * calls each frame. The player hands over its readers through SetInputProbeSource, which copies
 * them into s_Source, and Update reads that copy on each call. Callbacks left null are skipped
 * with their part of the log, so a partly filled source still works.
 */
#include "tools/player/InputProbe.h"

#include <cstdio>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/input/Input.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace
{
InputProbeSource s_Source;

const char* PhaseName(int32_t phase)
{
    // The order follows the numeric touch phases 0 to 4, so 3 gives "ended"; other values give
    // "?".
    static const char* const kNames[] = {"began", "moved", "stationary", "ended", "cancelled"};
    return phase >= 0 && phase <= 4 ? kNames[phase] : "?";
}

struct InputProbe : TorvoEngine::MonoBehaviour
{
    // Static, so the count and the last screen size are shared by all instances of the probe.
    static inline int s_Frame = 0;
    static inline int32_t s_Width = 0, s_Height = 0;

    void Update()
    {
        ++s_Frame;
        const InputProbeSource& in = s_Source;
        if (in.screenSize != nullptr)
        {
            int32_t w = 0, h = 0;
            in.screenSize(&w, &h);
            // The stored size starts at 0x0, so the first real size is logged, then only changes.
            if (w != s_Width || h != s_Height)
                std::printf("InputLog: %d screen %dx%d\n", s_Frame, w, h);
            s_Width = w;
            s_Height = h;
        }
        const int32_t count = TorvoEngine::Input::get_touchCount();
        for (int32_t i = 0; i < count; ++i)
        {
            const TorvoEngine::Touch t = TorvoEngine::Input::GetTouch(i);
            std::printf("InputLog: %d touch %d %s (%.1f, %.1f) delta (%.1f, %.1f) taps %d\n", s_Frame,
                        t.get_fingerId(), PhaseName(static_cast<int32_t>(t.get_phase())), t.get_position().x,
                        t.get_position().y, t.get_deltaPosition().x, t.get_deltaPosition().y, t.m_TapCount);
        }
        // Only key is tested here, so a source that sets it must set keyDown and keyUp as well.
        if (in.key != nullptr)
            for (int32_t code = 323; code < 570; ++code)
            {
                const bool down = in.keyDown(code), up = in.keyUp(code), held = in.key(code);
                if (!down && !up && !held)
                    continue;
                std::printf("InputLog: %d key %d%s%s%s\n", s_Frame, code, held ? " held" : "",
                            down ? " down" : "", up ? " up" : "");
                // The pointer position is logged only in frames where code 323 has something to
                // report.
                if (code == 323 && in.mousePosition != nullptr)
                {
                    float x = 0, y = 0;
                    in.mousePosition(&x, &y);
                    std::printf("InputLog: %d mouse (%.1f, %.1f)\n", s_Frame, x, y);
                }
            }
        if (in.joystickAxis != nullptr)
            for (int32_t row = 0; row < 12; ++row)
                for (int32_t axis = 0; axis < 28; ++axis)
                    if (const float v = in.joystickAxis(row, axis); v != 0.0f)
                        std::printf("InputLog: %d joystick %d axis %d %.2f\n", s_Frame, row, axis, v);
        if (in.shellLine != nullptr)
            if (const char* line = in.shellLine(); line != nullptr && line[0] != '\0')
                std::printf("InputLog: %d %s\n", s_Frame, line);
    }
};
} // namespace

void SetInputProbeSource(const InputProbeSource& source)
{
    s_Source = source;
}

void RegisterInputProbe()
{
    rt::Image* image = rt::ImageGetOrCreate("Assembly-CSharp.dll");
    rt::ClassBuilder<InputProbe, TorvoEngine::MonoBehaviour>(image, "Demo", "InputProbe",
                                                             rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(InputProbe, Update);
}
