#pragma once
// The set-up the web view tests share: a headless back end with its screens and clock, a key window with a
// root view, a scratch bundle folder, and a listener that records what it hears.
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/pf/QWWebViewController.h"
#include "Vortel/modules/pf/WebView.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/Facts.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/UIKit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace wvtest
{

struct Listener : pf::WebViewListener
{
    void onLoadFinished(bool ok, const std::string& title, pf::WebView* view) override
    {
        events.push_back(std::string(ok ? "loaded " : "failed ") + title);
        views.push_back(view);
    }
    int onLinkClicked(const std::string& url, pf::WebView* view) override
    {
        events.push_back("link " + url);
        views.push_back(view);
        return linkAction;
    }
    void onJavaScriptCall(const std::string& message, pf::WebView* view) override
    {
        events.push_back("call " + message);
        views.push_back(view);
    }
    int linkAction = 1;
    std::vector<std::string> events;
    std::vector<pf::WebView*> views;
};

struct Warnings : lang::log::Listener
{
    Warnings() { lang::log::addListener(this); }
    ~Warnings() override { lang::log::removeListener(this); }
    void onRecord(const lang::log::Record& r) override
    {
        if (r.level == lang::log::WARNING)
            lines.push_back(r.tag + ": " + r.message);
    }
    std::vector<std::string> lines;
};

class WebViewFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ak::RunLoop::Main().ResetForTests();
        m_backend = new ak::HeadlessBackend();
        ak::InstallBackend(std::unique_ptr<ak::Backend>(m_backend));
        m_backend->Activate();
        ak::MarkCurrentThreadAsMain();
        ak::Application::Shared().ResetForTests();
        m_root->SetView(std::make_shared<ak::View>(ak::Rect{{0, 0}, {375, 667}}));
        m_window.SetRootViewController(m_root);
        ak::Application::Shared().SetKeyWindow(&m_window);
        m_bundle = std::filesystem::path(::testing::TempDir()) / ("wvbundle_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_bundle / "web");
        ak::Bundle::SetMainBundlePath(m_bundle.string());
    }
    void TearDown() override
    {
        ak::Application::Shared().ResetForTests();
        ak::RunLoop::Main().ResetForTests();
        ak::RemoveBackend();
        removeBundle();
    }
    // An answer of the SDK's delivery thread may still be storing its file into the bundle's folders while
    // they are removed (the temporary file it renames vanishes under the walk): the walk is tried again.
    void removeBundle()
    {
        std::error_code error;
        for (int attempt = 0; attempt < 50; ++attempt)
        {
            error.clear();
            std::filesystem::remove_all(m_bundle, error);
            if (!error)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "the test bundle " << m_bundle << " could not be removed: " << error.message();
    }
    void write(const std::string& relative, const std::string& text)
    {
        std::ofstream(m_bundle / relative, std::ios::binary) << text;
    }
    void turns(int n = 3)
    {
        for (int i = 0; i < n; ++i)
            m_backend->Turn();
    }

    ak::HeadlessBackend* m_backend = nullptr;
    ak::Window m_window{ak::Rect{{0, 0}, {375, 667}}};
    std::shared_ptr<ak::ViewController> m_root = std::make_shared<ak::ViewController>();
    std::filesystem::path m_bundle;
};

} // namespace wvtest
