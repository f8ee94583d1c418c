#pragma once
// Delegates that connect system controllers to portable listeners: ShareDelegate offers a file or an image
// to other applications and calls back when the user is done; StoreDelegate presents and dismisses a store
// product page and tells a StoreListener; TextFieldDelegate binds a text field to a TextInputObserver that
// can veto typed characters and follows every change. Main thread only.
#include "platform/appkit/DocumentInteraction.h"
#include "platform/appkit/TextRangeEditing.h"
#include "platform/store/ProductPage.h"

#include <functional>
#include <memory>
#include <string>

class ShareDelegate : public ak::DocumentInteractionDelegate,
                      public std::enable_shared_from_this<ShareDelegate>
{
public:
    // Remembers the key window's root view controller, which hosts previews.
    ShareDelegate();

    void openFileFromView(ak::View& anchor, const std::string& name, const std::string& path,
                          std::function<void()> callback);
    void openImageFromView(ak::View& anchor, const std::string& name, const std::string& path,
                           std::function<void()> callback);
    void previewDocumentWithURL(const std::string& url);

    ak::ViewController* ViewControllerForPreview(ak::DocumentInteractionController&) override { return m_vc; }
    ak::View* viewForPreview() const { return m_vc ? m_vc->GetView().get() : nullptr; }
    ak::Rect rectForPreview() const { return viewForPreview() ? viewForPreview()->Frame() : ak::Rect{}; }
    void DidEndPreview(ak::DocumentInteractionController&) override;
    void DidDismissOptionsMenu(ak::DocumentInteractionController&) override;
    void DidDismissOpenInMenu(ak::DocumentInteractionController&) override {}

    const std::shared_ptr<ak::DocumentInteractionController>& controller() const { return m_controller; }

private:
    void open(ak::View& anchor, const std::string& name, const std::string& path,
              std::function<void()> callback, bool image);
    void end();

    ak::ViewController* m_vc;
    std::function<void()> m_callback;
    bool m_imageShared = false;
    std::shared_ptr<ak::DocumentInteractionController> m_controller;
};

class StoreListener
{
public:
    virtual ~StoreListener() = default;
    virtual void onStoreFailedToConnect() = 0;
    virtual void onStoreShown() = 0;
    virtual void onStoreClosed() = 0;
};

class StoreDelegate : public store::ProductViewControllerDelegate
{
public:
    // Cleared after the final event (closed or failed to connect).
    StoreListener* listener = nullptr;

    void presentStoreViewController(const std::shared_ptr<store::ProductViewController>& controller);
    void ProductViewControllerDidFinish(store::ProductViewController& controller) override;
    void failedToConnectToStore();
};

class TextInputObserver
{
public:
    virtual ~TextInputObserver() = default;
    // The text as it would be after the change, and the last UTF-16 unit of the inserted text.
    virtual bool shouldAcceptCharacter(const std::string& text, char16_t lastUnit) = 0;
    virtual void onTextChanged(const std::string& text) = 0;
};

class TextFieldDelegate : public ak::TextInputDelegate, public ak::TextRangeDelegate
{
public:
    void setTextField(ak::TextField* field) { m_textView = field; }
    void setObserver(TextInputObserver* observer) { m_observer = observer; }
    void setString(const std::string& text);
    std::string getString() const;
    // Deletions are never refused; an insertion is when the observer says no.
    bool ShouldChangeCharactersInRange(ak::TextControl& field, size_t location, size_t length,
                                       const std::u16string& replacement) override;

private:
    ak::TextField* m_textView = nullptr;
    TextInputObserver* m_observer = nullptr;
};
