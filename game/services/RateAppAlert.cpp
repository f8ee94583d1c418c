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

// The delegates of alerts on screen (an alert does not keep its delegate alive).
std::vector<std::shared_ptr<AppRater>>& Raters()
{
    static std::vector<std::shared_ptr<AppRater>> raters;
    return raters;
}
} // namespace
} // namespace game

extern "C" void ShowRateAppAlert(const char* title, const char* message, const char* otherButton,
                                 const char* cancelButton, const char* objectName)
{
    auto alert = ak::AlertView::Create(title != nullptr ? title : "", message != nullptr ? message : "");
    alert->AddButtonWithTitle(cancelButton != nullptr ? cancelButton : "");
    alert->AddButtonWithTitle(otherButton != nullptr ? otherButton : "");
    auto rater = std::make_shared<game::AppRater>(objectName != nullptr ? objectName : "");
    game::Raters().push_back(rater);
    alert->SetDelegate(rater);
    alert->Show();
}
