// The credits: a column of labels built from the credit sections below the scroller (a title, then its
// lines), scrolling upward by itself and wrapping between y 25 and the end of the column. A finger drags
// it, and on release it glides on with the drag's velocity, losing 7.5 % per 60-Hz frame whatever the
// frame rate; the scroll axis moves it too.
#pragma once

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct Material;
}

struct CreditsSection : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kDefaultTitle = "Credits";
    static constexpr const char* kShadowSuffix = "_shadow";
    // Label names keep texts of up to 10 characters; longer ones are cut to 9.
    static constexpr int32_t kLongName = 11, kCutName = 9;

    rt::String* m_title;
    rt::Array<rt::String*>* m_lines;
    TorvoEngine::GameObject* m_labelPrefab;
    TorvoEngine::Material* m_shadowMaterial;
    float m_titleCharacterSize;
    TorvoEngine::Vector3 m_shadowOffset;

    void Ctor();
    // Lays the title at (x, y, z) and each line one unit below the last; the y below the section.
    float Build(float x, float y, float z);
    void CreateLabel(rt::String* text, bool isTitle, float x, float y, float z);
    bool Validate();
    static std::string LabelName(const std::string& text);

    static void RegisterClass(rt::Image* image);
};

// The title look of a credits label (a marker component).
struct CreditsTitle : TorvoEngine::MonoBehaviour
{
    static void RegisterClass(rt::Image* image);
};

struct CreditsSample : rt::Object
{
    float m_time;
    TorvoEngine::Vector3 m_delta;
};

struct CreditsScroller : TorvoEngine::MonoBehaviour
{
    static constexpr float kTop = 25.0f;
    static constexpr float kEndMargin = 12.0f;
    static constexpr float kAutoSpeed = 1.5f;
    static constexpr float kAxisSpeed = -10.0f;
    static constexpr float kDecayPerFrame = 0.925f;
    static constexpr float kSampleWindow = 0.1f;
    static constexpr const char* kCameraTag = "CreditsCamera";
    static constexpr const char* kScrollAxis = "Mouse ScrollWheel";

    bool m_isStatic;
    bool m_autoScroll;
    TorvoEngine::Vector3 m_lastTouchWorld;
    rt::List<CreditsSample*>* m_samples;
    TorvoEngine::Vector3 m_velocity;
    TorvoEngine::Vector3 m_position;
    float m_endY;

    void Ctor();
    void Layout();
    void ClearLabels();
    void Awake();
    void Start();
    void Update();
    void ResetToStart();
    void JumpToEnd();
    void AddVelocitySample(TorvoEngine::Vector3 delta);
    static int32_t CompareByName(CreditsSection* a, CreditsSection* b);
    // The glide of one frame of `dt` seconds: the y moved, and the velocity left in `velocity`.
    static float Glide(TorvoEngine::Vector3& velocity, float dt);

    // The version display: two animated objects loop their clip; the version text (the build's app
    // version and build label) goes to the text and its shadow.
    static constexpr const char* kVersionAnimA = "VersionBadge";
    static constexpr const char* kVersionAnimB = "VersionBadgeShadow";
    static constexpr const char* kVersionClip = "VersionPulse";
    static constexpr const char* kVersionText = "VersionText";
    static constexpr const char* kVersionShadow = "VersionTextShadow";
    static void ShowVersion();
    static rt::String* VersionText();
    static void OpenLink6();
    static void OpenLink7();

    static void RegisterClass(rt::Image* image);

private:
    void MoveTo(float y);
};

// What the credits' buttons call besides the scroller: back to the main menu, and the achievement of
// having watched the credits.
struct CreditsActions : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kAchievementId = "achievement_credits";
    void ActivateMenu();
    static void ReportCompletion();
    static void RegisterClass(rt::Image* image);
};
