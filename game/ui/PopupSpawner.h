// Utilities of the game's interface objects. PopupSpawner shows a dialog or a popup: it reuses an object
// of the given name in the scene, or makes one from its prefab in the resources, places it 1.5 units in
// front of the main camera and sets it up through engine messages and callbacks. LabelGroup sets one text
// on every text mesh below it, shows or hides one object and picks one of two atlas sprites.
// TemplateChildren rebuilds its children as copies of a template's children at recorded local positions.
#pragma once

#include <cstdint>

#include "engine/scripting/api/math/Vector3.h"
#include "game/core/GameBehaviour.h"
#include "platform/runtime/lib/Collections.h"

namespace TorvoEngine
{
struct TextMesh;
}
struct DialogNotification;
struct SharedLookupTable;
struct SpriteAtlasData;

struct PopupSpawner : rt::Object
{
    static constexpr const char* kDialogPath = "Dialogs/Dialog";
    static constexpr const char* kPopupPath = "Dialogs/Popup";
    static constexpr const char* kSetupMessage = "Setup";
    static constexpr const char* kSecondMessage = "ShowSecond";
    static constexpr const char* kOptionalChildName = "Optional";
    static constexpr const char* kCameraTag = "MainCamera";
    static constexpr float kCameraDistance = 1.5f;

    // The scene's object of that name as it is; otherwise a new dialog from the resources, placed and set
    // up with the argument, the closed callback added to its dialog.
    static TorvoEngine::GameObject* ShowDialog(rt::String* name, rt::Object* argument, DialogNotification* closed);
    // The scene's object of that name activated (kind 2: the second message; kind 3: the optional child
    // hidden, then the second message); otherwise a new popup, placed and set up likewise; the callbacks
    // added to its popup dialog.
    static TorvoEngine::GameObject* ShowPopup(int32_t kind, rt::String* name, rt::Object* argument,
                                              DialogNotification* first, DialogNotification* second);
    static void HideOptionalChild(TorvoEngine::GameObject* object);

    static void RegisterClass(rt::Image* image);

private:
    static TorvoEngine::GameObject* Spawn(const char* path, rt::String* name, rt::Object* argument);
    static void ApplyKind(TorvoEngine::GameObject* object, int32_t kind);
};

struct LabelGroup : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kOnSprite = "state_on";
    static constexpr const char* kOffSprite = "state_off";

    TorvoEngine::GameObject* m_toggledObject;
    SharedLookupTable* m_spriteAtlas;
    rt::Array<TorvoEngine::TextMesh*>* m_textMeshes;
    bool m_cached;

    void Ctor() { MonoBehaviour::Ctor(); }
    // Once: the text meshes of the object and its children.
    void CacheTextMeshes();
    void SetText(rt::String* text);
    void SetHidden(bool hidden);
    // The atlas entry of the on sprite for true, of the off sprite for false; null without an atlas.
    SpriteAtlasData* GetStateSprite(bool flag);

    static void RegisterClass(rt::Image* image);
};

struct TemplateChildren : GameBehaviour
{
    TorvoEngine::GameObject* m_template;
    rt::List<TorvoEngine::Vector3>* m_positions;

    void Ctor() { GameBehaviour::Ctor(); }
    void Awake() { RecordPositions(); }
    // The local positions of its children, in child order.
    void RecordPositions();
    // Nothing when it has as many children as the template; otherwise a copy of every template child is
    // added (at the recorded position when enough were recorded).
    void Rebuild();
    // Its children destroyed at once, last first.
    void DestroyChildren();

    static void RegisterClass(rt::Image* image);
};
