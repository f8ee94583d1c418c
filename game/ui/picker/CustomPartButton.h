// The building HUD's custom-part button: it opens the scene's custom part picker on the level's part
// types with the selected one in front, and binds every frame's press button to the choice of that
// frame's variant. A choice (a press that is not the end of a drag of more than 1.5 units) stores the
// variant as the part type's selected custom part, highlights it and plays its tier's effect and the
// sounds of its tags.
#pragma once

#include "game/ui/UIElement.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct GameObject;
} // namespace TorvoEngine
struct CustomPartButton;
struct PartListScreen;

// One frame's binding: its press calls the button's choice with the frame's part type and name.
struct PickerFrameChoice : rt::Object
{
    CustomPartButton* m_button;
    TorvoEngine::GameObject* m_frame;
    int32_t m_partType;

    void Ctor(CustomPartButton* button, TorvoEngine::GameObject* frame, int32_t partType);
    void OnPressed(int32_t kind, rt::Object* sender);
};

struct CustomPartButton : HudElement
{
    static constexpr float kMaxChoiceDrag = 1.5f;

    rt::List<int32_t>* m_levelPartTypes;
    int32_t m_selectedPartType;
    // The frames already bound (a frame is bound once).
    rt::List<TorvoEngine::GameObject*>* m_boundFrames;
    int32_t m_choices;

    void Ctor();
    // Opens the picker (made from the game data's prefab when the scene has none) and binds its frames;
    // false without a picker.
    bool OpenPicker();
    void BindFrames(PartListScreen* picker);
    // The frame's variant chosen: false (nothing stored) after a longer drag, for a frame the picker
    // does not hold, or for a variant not collected yet.
    bool Choose(int32_t partType, TorvoEngine::GameObject* frame);

    static void RegisterClass(rt::Image* image);
};
