#pragma once
// The system's document interaction: offers a file to other applications in an options menu or shows it
// as a preview. Headless: the presented controller is recorded and tests end the interaction.
#include "platform/appkit/UIKit.h"

#include <memory>
#include <string>

namespace ak
{

class DocumentInteractionController;

class DocumentInteractionDelegate
{
public:
    virtual ~DocumentInteractionDelegate() = default;
    virtual ViewController* ViewControllerForPreview(DocumentInteractionController&) { return nullptr; }
    virtual void DidEndPreview(DocumentInteractionController&) {}
    virtual void DidDismissOptionsMenu(DocumentInteractionController&) {}
    virtual void DidDismissOpenInMenu(DocumentInteractionController&) {}
};

class DocumentInteractionController : public std::enable_shared_from_this<DocumentInteractionController>
{
public:
    // For a file URL ("file://" and a path); null for anything else.
    static std::shared_ptr<DocumentInteractionController> Create(const std::string& url);

    const std::string& URL() const { return m_URL; }
    std::string name;
    std::string UTI;
    // Not retained.
    void SetDelegate(const std::shared_ptr<DocumentInteractionDelegate>& d) { m_Delegate = d; }

    bool PresentOptionsMenuFromRect(Rect rect, View& inView, bool animated);
    bool PresentPreview(bool animated);
    // What is on screen: 0 nothing, 1 the options menu, 2 a preview.
    int Presented() const { return m_Presented; }
    Rect PresentedRect() const { return m_Rect; }

    // Test hooks: the user ends the preview, or dismisses the menu; the delegate hears of it.
    static DocumentInteractionController* Current();
    void EndPreview();
    void DismissOptionsMenu();
    void DismissOpenInMenu();

private:
    explicit DocumentInteractionController(std::string url) : m_URL(std::move(url)) {}
    std::string m_URL;
    std::weak_ptr<DocumentInteractionDelegate> m_Delegate;
    int m_Presented = 0;
    Rect m_Rect;
};

} // namespace ak
