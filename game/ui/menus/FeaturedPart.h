// The featured custom part: `FeaturedPartPreview` shows the part the featured-part provider offers, in
// the frame of its tier, and opens `FeaturedPartDialog`, whose texts carry the configured bonus of the
// part as a percentage ("featured" section, factor 1.5 reads 50, 0.8 reads -20, none reads 0).
#pragma once

#include <cstdint>

#include "engine/scripting/api/core/Behaviour.h"
#include "game/ui/DialogWindow.h"

namespace TorvoEngine
{
struct Component;
struct GameObject;
struct Transform;
} // namespace TorvoEngine
struct BasePart;
struct GameAction;

struct FeaturedPartDialog : DialogWindow
{
    TorvoEngine::Transform* m_partHolder;
    rt::Array<TorvoEngine::GameObject*>* m_framePrefabs;
    TorvoEngine::GameObject* m_textRoot;
    TorvoEngine::GameObject* m_frameInstance;

    static constexpr const char* kFactorSection = "featured";
    static constexpr const char* kFactorKey = "factor";
    static constexpr const char* kSortingLayer = "Dialog";

    void Ctor() { DialogWindow::Ctor(); }
    void Awake();
    void OpenModalBody();
    void OpenBody() { DialogWindow::OpenBody(); }
    void CloseBody() { DialogWindow::CloseBody(); }
    void ShowPart();
    // The configured factor as a percentage: 0 for a factor of about 0 (or none), else (factor - 1) x 100
    // rounded half to even.
    static int32_t Percentage(float factor);
    static float ConfiguredFactor();
    // The part's frame and a copy of its look, one at a time under the holder.
    static TorvoEngine::GameObject* FramePart(BasePart* part, rt::Array<TorvoEngine::GameObject*>* frames,
                                              TorvoEngine::Transform* holder, float scale, float depth);

    static void RegisterClass(rt::Image* image);
};

struct FeaturedPartPreview : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Transform* m_partHolder;
    rt::Array<TorvoEngine::GameObject*>* m_framePrefabs;
    TorvoEngine::Component* m_skeleton;
    TorvoEngine::GameObject* m_dialogPrefab;
    FeaturedPartDialog* m_dialog;
    GameAction* m_refreshHandler;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Awake();
    void OnEnable();
    void OnDisable();
    void Refresh();
    void OpenDialog();

    static void RegisterClass(rt::Image* image);
};
