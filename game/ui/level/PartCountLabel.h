// The count on a part item of the building screen's part panel: it listens for the stock changes the
// building screen sends, writes the number of parts of its type still available into its text, and
// switches the item's looks between their available and used-up materials (materials named with one of
// the two registry prefixes take the registry's active or disabled entry of their kind; any other takes
// the item renderer's first or second material).
#pragma once

#include <cstdint>

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/Events.h"

namespace TorvoEngine
{
struct Material;
struct TextMesh;
} // namespace TorvoEngine

struct PartCountLabel : TorvoEngine::MonoBehaviour
{
    // Material kinds by name prefix (kind 0: neither).
    static constexpr const char* kKind1Prefix = "PartIconShared";
    static constexpr const char* kKind2Prefix = "PartIconSpecial";
    // The two build variants whose wide screens draw the label with their own shader.
    static constexpr const char* kWideVariantA = "tablet";
    static constexpr const char* kWideVariantB = "desktop";
    static constexpr const char* kWideShader = "Game/Text Wide";
    static constexpr int32_t kWideScreen = 1024;

    int32_t m_partType;
    TorvoEngine::TextMesh* m_label;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Awake();
    void OnDestroy();
    void OnPartCountChanged(PartStockChangedEvent event);
    // The material for one renderer of the item's looks at this count.
    TorvoEngine::Material* GetMaterialForCount(TorvoEngine::Material* material, int32_t count);
    static int32_t KindOf(TorvoEngine::Material* material);

    static void RegisterClass(rt::Image* image);
};
