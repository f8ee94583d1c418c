#include "game/services/RateAppAlert.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game/services/NativeAchievementReporter.h"
#include "platform/appkit/AlertView.h"

namespace game
{
namespace
{
// The alert's delegate: tells the named object which button was pressed.
class AppRater : public ak::AlertViewDelegate
{
public:
    explicit AppRater(std::string objectName) : m_objectName(std::move(objectName)) {}
    void ClickedButtonAtIndex(ak::AlertView&, int index) override
    {
        char text[16];
        std::snprintf(text, sizeof text, "%i", index);
        if (const NativeMessageSender sender = GetNativeMessageSender())
            sender(m_objectName.c_str(), "OnButtonPressed", text);
    }

private:
    std::string m_objectName;
};

// The one rater of the process, made by the first alert with its object's name: later alerts report
// their buttons to that same object.
std::shared_ptr<AppRater>& SharedRater()
{
    static std::shared_ptr<AppRater> rater;
    return rater;
}
} // namespace
} // namespace game

extern "C" void ShowRateAppAlert(const char* title, const char* message, const char* otherButton,
                                 const char* cancelButton, const char* objectName)
{
    auto alert = ak::AlertView::Create(title != nullptr ? title : "", message != nullptr ? message : "");
    alert->AddButtonWithTitle(cancelButton != nullptr ? cancelButton : "");
    alert->AddButtonWithTitle(otherButton != nullptr ? otherButton : "");
    std::shared_ptr<game::AppRater>& rater = game::SharedRater();
    if (!rater)
        rater = std::make_shared<game::AppRater>(objectName != nullptr ? objectName : "");
    alert->SetDelegate(rater);
    alert->Show();
}

void game::ResetRateAppAlertForTests()
{
    SharedRater().reset();
}
