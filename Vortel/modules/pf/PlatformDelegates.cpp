#include "Vortel/modules/pf/PlatformDelegates.h"

#include <algorithm>

namespace
{

ak::ViewController* rootController()
{
    ak::Window* window = ak::Application::Shared().KeyWindow();
    return window ? window->RootViewController() : nullptr;
}

} // namespace

// ---- ShareDelegate ----

ShareDelegate::ShareDelegate() : m_vc(rootController()) {}

void ShareDelegate::open(ak::View& anchor, const std::string& name, const std::string& path,
                         std::function<void()> callback, bool image)
{
    m_imageShared = image;
    m_callback = std::move(callback);
    if (path.empty())
        return;
    std::shared_ptr<ak::DocumentInteractionController> c =
        ak::DocumentInteractionController::Create("file://" + path);
    if (!c)
        return;
    m_controller = c;
    c->SetDelegate(shared_from_this());
    c->name = name;
    c->UTI = image ? "public.image" : "public.content";
    if (image)
        c->PresentPreview(false);
    else
        c->PresentOptionsMenuFromRect(anchor.Frame(), anchor, true);
}

void ShareDelegate::openFileFromView(ak::View& anchor, const std::string& name, const std::string& path,
                                     std::function<void()> callback)
{
    open(anchor, name, path, std::move(callback), false);
}

void ShareDelegate::openImageFromView(ak::View& anchor, const std::string& name, const std::string& path,
                                      std::function<void()> callback)
{
    open(anchor, name, path, std::move(callback), true);
}

void ShareDelegate::previewDocumentWithURL(const std::string& url)
{
    std::shared_ptr<ak::DocumentInteractionController> c = ak::DocumentInteractionController::Create(url);
    if (!c)
        return;
    m_controller = c;
    c->SetDelegate(shared_from_this());
    c->PresentPreview(true);
}

void ShareDelegate::end()
{
    m_controller.reset();
    if (m_callback)
    {
        std::function<void()> callback = m_callback;
        callback();
    }
}

void ShareDelegate::DidEndPreview(ak::DocumentInteractionController&)
{
    if (m_imageShared)
        end();
}

void ShareDelegate::DidDismissOptionsMenu(ak::DocumentInteractionController&)
{
    if (!m_imageShared)
        end();
}

// ---- StoreDelegate ----

void StoreDelegate::presentStoreViewController(
    const std::shared_ptr<store::ProductViewController>& controller)
{
    if (!listener)
        return;
    if (ak::ViewController* root = rootController())
        root->PresentViewController(controller);
    listener->onStoreShown();
}

void StoreDelegate::ProductViewControllerDidFinish(store::ProductViewController&)
{
    if (!listener)
        return;
    if (ak::ViewController* root = rootController())
        root->DismissPresentedViewController();
    StoreListener* l = listener;
    listener = nullptr;
    l->onStoreClosed();
}

void StoreDelegate::failedToConnectToStore()
{
    if (!listener)
        return;
    StoreListener* l = listener;
    listener = nullptr;
    l->onStoreFailedToConnect();
}

// ---- TextFieldDelegate ----

void TextFieldDelegate::setString(const std::string& text)
{
    if (m_textView)
        m_textView->text = text;
}

std::string TextFieldDelegate::getString() const
{
    return m_textView ? m_textView->text : std::string();
}

bool TextFieldDelegate::ShouldChangeCharactersInRange(ak::TextControl& field, size_t location, size_t length,
                                                      const std::u16string& replacement)
{
    std::u16string text = ak::TextToUtf16(field.text);
    location = std::min(location, text.size());
    length = std::min(length, text.size() - location);
    text.replace(location, length, replacement);
    const std::string after = ak::TextToUtf8(text);
    if (!replacement.empty() && m_observer && !m_observer->shouldAcceptCharacter(after, replacement.back()))
        return false;
    if (m_observer)
        m_observer->onTextChanged(after);
    return true;
}
