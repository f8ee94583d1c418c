/*
 * Builds the page view and the close button once, then only attaches and detaches them, so load
 * and action can alternate. The fixed frames stack downwards: 16 points left free, the page down
 * to 448, the button down to 480.
 */
#include "Classes/Torvo/WebViewController.h"

#include "engine/core/utilities/Format.h"
#include "engine/objects/ApplicationPause.h"

std::string LocalizedErrorDescription(const std::string& domain, int code)
{
    return Format("The operation couldn't be completed. (%s error %d.)", domain.c_str(), code);
}

WebViewController::WebViewController()
{
    m_webView = wv::WebView::Create(ak::Rect{ak::Point{0, 16}, ak::Size{320, 432}});
    m_webView->opaque = true; // white, the page scaled to fit
    m_webView->SetDelegate(this);
    m_closeButton = std::make_shared<ak::PushButton>(ak::kButtonTypeRoundedRect,
                                                     ak::Rect{ak::Point{0, 448}, ak::Size{320, 32}});
    m_closeButton->SetTitle("Close", 0);
    m_closeButton->clearBackground = true;
    // The handler captures a bare this, so the button must not fire once the controller is gone;
    // the destructor takes it off the window.
    m_closeButton->AddTarget([this] { action(); }, ak::kControlEventTouchUpInside);
}

WebViewController::~WebViewController()
{
    // Something else may still share the web view, so it must stop calling this object first.
    m_webView->SetDelegate(nullptr);
    m_webView->RemoveFromSuperview();
    m_closeButton->RemoveFromSuperview();
}

void WebViewController::load(const std::string& url)
{
    if (ak::Window* window = ak::Application::Shared().KeyWindow())
    {
        window->AddSubview(m_webView);
        window->AddSubview(m_closeButton);
    }
    ak::SetStatusBarHidden(false);
    // Cleared before loading, so errorPage speaks of the newest load.
    m_ErrorPage.clear();
    m_webView->LoadRequest(url);
}

void WebViewController::action()
{
    m_webView->RemoveFromSuperview();
    m_closeButton->RemoveFromSuperview();
    ak::SetStatusBarHidden(true);
    // Only the pause state: closing the page sends no pause message to the scripts.
    SetPlayerPause(kPlayerRunning, true);
}

void WebViewController::DidFailLoad(wv::WebView& view, const std::string& domain, int code)
{
    m_ErrorPage =
        Format("<html><center><font size=+5 color='red'>An error occurred:<br>%s</font></center></html>",
               LocalizedErrorDescription(domain, code).c_str());
    view.LoadHTMLString(m_ErrorPage, std::string());
}
