// A dialog that shows an offer in one of two modes: the mode's icon (a sprite name per language), a
// message made of the mode's text and two numbers, and the price in two places. The menu code that makes
// it sets the mode and the three numbers and opens it; every opening refreshes the icon and the texts.
#pragma once

#include <cstdint>

#include "game/ui/DialogWindow.h"
#include "platform/runtime/List.h"

struct LanguageEntry;
struct ScreenRelativeSprite;

// A name with variants by language: the language's entry, else the default.
struct LocalizedName : rt::Object
{
    rt::String* m_default;
    rt::List<LanguageEntry*>* m_entries;

    void Ctor();
    rt::String* Resolve(rt::String* language);
    static void RegisterClass(rt::Image* image);
};

// The fitting component of a text mesh: it keeps the text inside its box by shrinking the character size
// the scene gave (never growing past it). The box is in world units; a side of 0 or less sets no limit.
// `Fit` adds the component to a text mesh that has none and fits the text's current look.
struct TextFitter : TorvoEngine::MonoBehaviour
{
    float m_maxWidth;
    float m_maxHeight;
    float m_baseSize; // the scene's character size, taken at the first fit
    bool m_hasBaseSize;

    void Ctor() { MonoBehaviour::Ctor(); }
    static void Fit(TorvoEngine::TextMesh* text);
    // The text's size: its base size, shrunk by the share its rendered bounds (measured at the current
    // size, scaled to the base size) overrun the box by.
    void FitText(TorvoEngine::TextMesh* text);
    static void RegisterClass(rt::Image* image);
};

struct PriceDialog : DialogWindow
{
    static constexpr const char* kPriceFormat = "{0}";
    static constexpr const char* kMessageFormat = "{0} {1} / {2}";
    static constexpr const char* kModeTexts[2] = {"Unlock", "Refill"};

    LocalizedName* m_iconNames0;
    LocalizedName* m_iconNames1;
    int32_t m_mode;
    int32_t m_first;
    int32_t m_second;
    int32_t m_price;
    TorvoEngine::TextMesh* m_priceText;
    TorvoEngine::TextMesh* m_priceTextShadow;
    rt::Array<TorvoEngine::TextMesh*>* m_messageTexts;
    ScreenRelativeSprite* m_icon;
    bool m_started;

    void Ctor();
    int32_t get_Mode() { return m_mode; }
    void set_Mode(int32_t mode) { m_mode = mode; }
    int32_t get_First() { return m_first; }
    void set_First(int32_t value) { m_first = value; }
    int32_t get_Second() { return m_second; }
    void set_Second(int32_t value) { m_second = value; }
    int32_t get_Price() { return m_price; }
    void set_Price(int32_t value) { m_price = value; }
    void Awake() { DialogWindow::Awake(); }
    void Start();
    void OpenBody();
    void CloseBody() { DialogWindow::CloseBody(); }
    // The mode's icon for the current language from the shared sprite table; nothing without the table or
    // for a mode other than 0 and 1.
    void UpdateIcon();
    void UpdateTexts();
    // The message for the mode and numbers (an empty mode text outside 0 and 1).
    static rt::String* Message(int32_t mode, int32_t first, int32_t second);

    static void RegisterClass(rt::Image* image);
};
