// The fixture of the tests that point at canvas UI: an 800 x 600 screen, a root overlay canvas covering
// it with its graphic raycaster, and raw images placed on it by their bottom-left corner in screen pixels.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/textures/screen/ScreenManager.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/ui/canvas/Canvas.h"
#include "engine/ui/canvas/CanvasManager.h"
#include "engine/ui/canvas/CanvasRenderer.h"
#include "engine/ui/guisystem/core/RawImage.h"
#include "engine/ui/guisystem/events/GraphicRaycaster.h"

namespace guisystem_tests
{
class FixedScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 800; }
    int32_t GetHeight() const override { return 600; }
};

class OverlayCanvasTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_oldScreen = GetScreenManagerPtr();
        SetScreenManager(&m_screen);
        m_canvasObject = MakeObject("Canvas", nullptr);
        AddComponent(*m_canvasObject, UI::Canvas::kClassID);
        NativeCanvas()->SetRenderModeInternal(static_cast<int32_t>(TorvoEngine::RenderMode::ScreenSpaceOverlay));
        NativeCanvas()->UpdateCanvasRect(true); // the root overlay canvas covers the screen
        m_raycaster = Script(m_canvasObject)->AddComponent<guisystem::GraphicRaycaster>();
    }
    void TearDown() override
    {
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
            DestroyObject(*it);
        SetScreenManager(m_oldScreen);
    }
    // A rect-transform object; roots are destroyed after the test, children go with them.
    ::GameObject* MakeObject(const char* name, ::GameObject* parent)
    {
        static const char* const kComponents[] = {"RectTransform", nullptr};
        ::GameObject* go = CreateGameObject(name, kComponents);
        if (parent != nullptr)
            go->GetTransform()->SetParent(parent->GetTransform(), kKeepLocalPose);
        else
            m_made.push_back(go);
        return go;
    }
    static TorvoEngine::GameObject* Script(::GameObject* go)
    {
        return reinterpret_cast<TorvoEngine::GameObject*>(Scripting::GetOrCreateScriptingObject(go));
    }
    UI::Canvas* NativeCanvas()
    {
        return static_cast<UI::Canvas*>(m_canvasObject->QueryComponentDerivedFrom(UI::Canvas::kClassID));
    }
    // A raw image (under the canvas unless a parent is given) whose bottom-left corner sits at (x, y).
    guisystem::RawImage* MakeImage(const char* name, float x, float y, float w, float h,
                                   ::GameObject* parent = nullptr)
    {
        ::GameObject* go = MakeObject(name, parent != nullptr ? parent : m_canvasObject);
        AddComponent(*go, UI::CanvasRenderer::kClassID);
        auto* image = Script(go)->AddComponent<guisystem::RawImage>();
        TorvoEngine::RectTransform* rect = image->get_CachedRectTransform();
        rect->set_anchorMin(TorvoEngine::Vector2{0, 0});
        rect->set_anchorMax(TorvoEngine::Vector2{0, 0});
        rect->set_pivot(TorvoEngine::Vector2{0, 0});
        rect->set_anchoredPosition(TorvoEngine::Vector2{x, y});
        rect->set_sizeDelta(TorvoEngine::Vector2{w, h});
        return image;
    }
    // The object's rect filling its parent.
    static TorvoEngine::RectTransform* Stretched(::GameObject* go)
    {
        auto* rect = static_cast<TorvoEngine::RectTransform*>(Script(go)->get_transform());
        rect->set_anchorMin(TorvoEngine::Vector2{0, 0});
        rect->set_anchorMax(TorvoEngine::Vector2{1, 1});
        rect->set_anchoredPosition(TorvoEngine::Vector2{0, 0});
        rect->set_sizeDelta(TorvoEngine::Vector2{0, 0});
        return rect;
    }
    // The canvases laid out and their renderers given their draw order, as before a frame's events.
    static void Prepare()
    {
        TorvoEngine::Canvas::SendWillRenderCanvases();
        UI::GetCanvasManager()->PrepareBatches();
    }

    rt::Frame m_frame;
    FixedScreen m_screen;
    ScreenManager* m_oldScreen = nullptr;
    ::GameObject* m_canvasObject = nullptr;
    guisystem::GraphicRaycaster* m_raycaster = nullptr;
    std::vector<::GameObject*> m_made;
};
} // namespace guisystem_tests
