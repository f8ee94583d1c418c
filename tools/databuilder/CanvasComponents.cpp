// The canvas components of scripted and prefab objects; see CanvasComponents.h.
#include "tools/databuilder/CanvasComponents.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/camera/CameraClasses.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/objects/transform/Transform.h"
#include "engine/ui/canvas/Canvas.h"
#include "engine/ui/canvas/CanvasGroup.h"
#include "engine/ui/canvas/CanvasRenderer.h"
#include "tools/databuilder/SampleKeys.h"
#include "tools/databuilder/SampleObjectLines.h"

// Turns one canvas UI line of a sample object into engine state, with the line's kind choosing the
// branch. A "rect" line only fills in the rect transform the object already has, while the other
// kinds first require that transform and then add a component through the object's file build. The
// result has three outcomes: an empty string when the line was applied, a message when it was
// refused, and no value when the kind is not handled here. A canvas line may also reach a second
// object, whose camera it looks up by name.
std::optional<std::string> WriteCanvasComponent(const ComponentLine& sampleLine)
{
    auto& kind = sampleLine.kind;
    auto& value = sampleLine.value;
    auto& f = sampleLine.f;
    auto& gameObject = sampleLine.gameObject;
    auto& to = sampleLine.to;
    auto& namedObject = sampleLine.namedObject;
    // Canvas UI: "rect = ax ay | bx by | px py | w h | x y" (anchor minimum and maximum,
    // pivot, size delta, anchored position; the object's transform is then a rect
    // transform), "canvas = overlay|camera|world", then "order N", "override", "plane D",
    // "bucket B" and, last, "camera @Name" (the camera a camera canvas stands before) if wanted, "canvasgroup = alpha" and "canvasrenderer = on".
    if (kind == "rect")
    {
        // The cast gives null for a plain transform. The transform's type is fixed when the game
        // object is created, so this branch cannot turn one into a rect transform.
        auto* rect = dynamic_cast<UI::RectTransform*>(gameObject.QueryComponent<Transform>());
        float v[5][2];
        if (rect == nullptr || f.size() != 5)
            return "expected \"ax ay | bx by | px py | w h | x y\"";
        // All five pairs are parsed before the first setter runs, so a bad number leaves the rect
        // transform untouched. For "0 0 | 1 1 | 0.5 0.5 | 200 80 | 10 5", v[3] is {200, 80}, the
        // size delta.
        for (size_t i = 0; i < 5; ++i)
            if (!ParseFloats(f[i], v[i], 2))
                return "expected \"ax ay | bx by | px py | w h | x y\"";
        rect->SetAnchorMin(Vector2f(v[0][0], v[0][1]));
        rect->SetAnchorMax(Vector2f(v[1][0], v[1][1]));
        rect->SetPivot(Vector2f(v[2][0], v[2][1]));
        rect->SetSizeDelta(Vector2f(v[3][0], v[3][1]));
        rect->SetAnchoredPosition(Vector2f(v[4][0], v[4][1]));
        return std::string();
    }
    if (kind == "canvas" || kind == "canvasgroup" || kind == "canvasrenderer")
    {
        if (dynamic_cast<UI::RectTransform*>(gameObject.QueryComponent<Transform>()) == nullptr)
            return "a canvas UI object needs a \"rect\" line";
    }
    if (kind == "canvas")
    {
        if (gameObject.QueryComponent<UI::Canvas>() != nullptr)
            return "the object has a canvas already";
        std::istringstream words(value);
        std::string mode;
        words >> mode;
        const int32_t modes[] = {UI::kScreenOverlay, UI::kCameraScreen, UI::kWorld};
        const char* const names[] = {"overlay", "camera", "world"};
        // The position found here indexes modes as well, so both arrays must keep the same order:
        // "camera" is at 1 and picks kCameraScreen. An empty value leaves mode empty and is
        // refused.
        const auto named = std::find(std::begin(names), std::end(names), mode);
        if (named == std::end(names))
            return "expected \"overlay\", \"camera\" or \"world\", then \"order N\", "
                   "\"override\", \"plane D\", \"bucket B\"";
        // The canvas joins the object before its options are read, so a refusal further down
        // returns with the canvas already added.
        UI::Canvas* canvas = AddSampleComponent<UI::Canvas>(gameObject, to);
        canvas->SetRenderModeInternal(modes[named - std::begin(names)]);
        // Options may come in any order, and a repeated one overwrites the earlier value. An
        // option whose number is missing or unreadable falls through to the final else and is
        // reported by its name.
        for (std::string option; words >> option;)
        {
            float number = 0.0f;
            std::string cameraName;
            if (option == "override")
                canvas->SetOverrideSortingInternal(true);
            else if (option == "camera" && std::getline(words >> std::ws, cameraName))
            {
                // The rest of the line: a camera's name may hold spaces.
                Transform* cameraTransform = nullptr;
                // Since the name runs to the end of the line, "camera @UI Camera order 3" would
                // look up "@UI Camera order 3" as a whole; that is why this option comes last.
                GameObject* cameraObject = namedObject(cameraName, &cameraTransform);
                // The camera component must already be on the named object at this point, or the
                // line is refused.
                Camera* camera =
                    cameraObject != nullptr ? cameraObject->QueryComponent<Camera>() : nullptr;
                if (camera == nullptr)
                    return "\"" + cameraName + "\" names no game object with a camera";
                canvas->SetCameraInternal(camera);
            }
            else if ((option == "order" || option == "plane" || option == "bucket") &&
                     (words >> number))
            {
                // The number is read as a float for all three options. The sorting order drops its
                // fraction, so "order 2.7" stores 2, and it has to fit a signed 16-bit integer.
                if (option == "order")
                    canvas->SetSortingOrderInternal(static_cast<int16_t>(number));
                else if (option == "plane")
                    canvas->SetPlaneDistanceInternal(number);
                else
                    canvas->SetSortingBucketNormalizedSizeInternal(number);
            }
            else
                return "\"" + option + "\" is not \"order N\", \"override\", \"plane D\", "
                       "\"bucket B\" or \"camera @Name\"";
        }
        return std::string();
    }
    if (kind == "canvasgroup")
    {
        float alpha = 0.0f;
        // The group is added only once its alpha has parsed, so a refused line adds no component.
        if (!ParseFloats(value, &alpha, 1))
            return "expected the group's alpha";
        AddSampleComponent<UI::CanvasGroup>(gameObject, to)->SetAlphaInternal(alpha);
        return std::string();
    }
    if (kind == "canvasrenderer")
    {
        if (gameObject.QueryComponent<UI::CanvasRenderer>() != nullptr)
            return "the object has a canvas renderer already";
        AddSampleComponent<UI::CanvasRenderer>(gameObject, to);
        return std::string();
    }
    // No value, unlike the empty string, tells the caller that nothing was done and the kind
    // belongs to another writer, as "light" would.
    return std::nullopt;
}
