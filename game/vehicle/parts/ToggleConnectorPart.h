// The toggle connector: a part the player switches on and off during a run. Its state goes to a prop
// controller among its children and to the vehicle's group power, and a child (the extension) grows to
// three units along its local z axis while on and shrinks to almost nothing while off. On the building
// grid it shows an arm toward each side where the vehicle reports a connection, straight or diagonal
// by its orientation.
#pragma once

#include "game/vehicle/parts/BasePart.h"

struct PropController;

struct ToggleConnectorPart : BasePart
{
    bool m_on;
    TorvoEngine::GameObject* m_armLeft;
    TorvoEngine::GameObject* m_armRight;
    TorvoEngine::GameObject* m_armUp;
    TorvoEngine::GameObject* m_armDown;
    TorvoEngine::GameObject* m_diagonalArmLeft;
    TorvoEngine::GameObject* m_diagonalArmDown;
    TorvoEngine::GameObject* m_diagonalArmUp;
    TorvoEngine::GameObject* m_diagonalArmRight;
    PropController* m_propController;
    TorvoEngine::GameObject* m_extension;
    float m_extensionTarget;

    static constexpr float kExtendedScale = 3.0f;
    static constexpr float kRetractedScale = 0.001f;
    // The extension closes this share of its gap per second (times the frame's delta, at most all).
    static constexpr float kExtensionRate = 30.0f;
    // The arms' child names, in the order of the fields.
    static constexpr const char* kArmNames[8] = {"ArmLeft",       "ArmRight",        "ArmUp",
                                                 "ArmDown",       "DiagonalArmLeft", "DiagonalArmDown",
                                                 "DiagonalArmUp", "DiagonalArmRight"};

    void Ctor() { BasePart::Ctor(); }

    // --- overrides of the part base ---
    // The base set-up, the arms found and hidden, the prop controller found, the extension scaled.
    void InitializeComponentBody();
    void OnConnectionChangedBody() { UpdateArms(); }
    void OnPressBody() { Toggle(); }
    void SetPoweredBody(bool on);
    bool CanBeActivatedBody() { return true; }
    int32_t IsToggleBody() { return 1; }
    bool IsActiveBody() { return m_on; }
    void OnFlipChangedBody() { BasePart::OnFlipChangedBody(); }

    // --- own operations ---
    void UpdateArms();
    void UpdateExtension();
    void Update()
    {
        BasePart::Update();
        UpdateExtension();
    }
    // The toggle sound, then the opposite state.
    void Toggle();
    // Connection-direction codes 1 to 4 as grid directions 1, 2, 3, 0; anything else 0.
    static int32_t MapDirection(int32_t code);

    static void RegisterClass(rt::Image* image);
};

void RegisterToggleConnectorClasses(rt::Image* image);
