#pragma once
// Hands URLs to the system, asks whether an application with a URL scheme is installed, and sends e-mail
// through the system mail sheet with its outcome reported to a LauncherDelegate.
#include "Vortel/modules/lang/Object.h"

#include <memory>
#include <string>

namespace ak
{
class ViewController;
}

namespace pf
{

class LauncherDelegate
{
public:
    virtual ~LauncherDelegate();
    // 0 the sheet ended with an error, 1 the message was sent, 2 it was not sent.
    virtual void onEmailResult(int status) = 0;
};

class LauncherImpl;

class Launcher : public lang::Object
{
public:
    Launcher();
    ~Launcher() override;

    // Asks the system to open the URL; an invalid one opens nothing.
    void openUrl(const std::string& url);
    // Whether the system can open "scheme[-variant]://open". A scheme or variant outside the URL scheme
    // characters (a letter first, then letters, digits, "+", "-", ".") is refused without asking.
    bool canOpenApplication(const std::string& scheme, const std::string& variant);
    // Shows the mail sheet over the key window's root controller with the delegate (not owned, kept until
    // the sheet ends or the launcher goes). Nothing is shown, and nothing reported, without a mail account
    // or a root controller.
    void sendEmail(const std::string& recipient, const std::string& subject, const std::string& body,
                   LauncherDelegate* delegate);

private:
    std::unique_ptr<LauncherImpl> m_impl;
};

} // namespace pf
