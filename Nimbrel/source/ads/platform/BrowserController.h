#pragma once
// The in-app browser's controller: a full-screen controller with a black toolbar (close, spinner, reload,
// back, forward, action) above a web view. Web addresses load in it; another scheme is handed to the
// application that opens it (the browser then closes), or refused when none does. Main thread only.
#include "platform/appkit/AlertView.h"
#include "platform/appkit/UIKit.h"
#include "platform/webview/WebView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hxn::ads
{

// The toolbar's height and its controls' size, in points.
constexpr double kBrowserToolbarHeight = 44.0;
constexpr double kBrowserControlSide = 30.0;

class CRVBrowserController : public ak::ViewController, public wv::WebViewDelegate
{
public:
    static std::shared_ptr<CRVBrowserController> initWithCallback(std::function<void()> onHidden);
    ~CRVBrowserController() override;

    // An address without a scheme loads as "http://" and the text; `url` keeps the text as given.
    void load(const std::string& address);
    void present();
    void dismiss();
    // The owner goes: the hidden callback is dropped and the browser leaves the screen.
    void release();

    void closeTapped() { dismiss(); }
    void refreshTapped();
    void backTapped();
    void fwdTapped();
    void actionTapped();

    // The action sheet's buttons ("Open in Safari" 0, "Copy link" 1, then "Cancel" but on an iPad) while it
    // is shown; answering it (index) releases it.
    const std::vector<std::string>* actionSheetButtons() const;
    void actionSheetDismissed(int index);

    void doLayout();
    void updateToolbar();

    const std::string& url() const { return m_url; }
    int32_t pendingLoads() const { return m_pendingLoads; }
    bool spinnerRunning() const { return m_spinnerRunning; }
    bool backEnabled() const { return m_backEnabled; }
    bool forwardEnabled() const { return m_forwardEnabled; }
    const std::shared_ptr<ak::AlertView>& errorView() const { return m_errorView; }
    wv::WebView& webView() const { return *m_webView; }
    const std::shared_ptr<ak::View>& toolbar() const { return m_toolbar; }
    // The controls' frames after layout: close, spinner, refresh, back, forward, action.
    const std::vector<ak::Rect>& controlFrames() const { return m_controlFrames; }

    void ViewWillAppear(bool animated) override;
    void ViewDidAppear(bool animated) override;
    void ViewWillDisappear(bool animated) override;
    void ViewDidDisappear(bool animated) override;
    void ViewDidLayoutSubviews() override { doLayout(); }

    bool ShouldStartLoad(wv::WebView& view, const std::string& url, int navigationType) override;
    void DidStartLoad(wv::WebView& view) override;
    void DidFinishLoad(wv::WebView& view) override;
    void DidFailLoad(wv::WebView& view, const std::string& domain, int code) override;

private:
    CRVBrowserController() = default;
    void loadStarted();
    void loadEnded();
    void showError(const std::string& message);

    std::function<void()> m_onHidden;
    std::shared_ptr<ak::View> m_toolbar;
    std::shared_ptr<wv::WebView> m_webView;
    std::vector<ak::Rect> m_controlFrames;
    std::unique_ptr<std::vector<std::string>> m_actionSheet;
    std::shared_ptr<ak::AlertView> m_errorView;
    std::string m_url;
    int32_t m_pendingLoads = 0;
    bool m_spinnerRunning = false;
    bool m_backEnabled = false;
    bool m_forwardEnabled = false;
    bool m_isBeingPresentedOrDismissed = false;
    bool m_dismissWhenVisible = false;
};

} // namespace hxn::ads
