#pragma once
// Modal alerts: a title, a message and buttons; the answer goes to the alert's delegate. The headless
// platform keeps every shown alert in a visible list until a button is pressed (tests press by index).
#include <memory>
#include <string>
#include <vector>

namespace ak
{

class AlertView;

class AlertViewDelegate
{
public:
    virtual ~AlertViewDelegate() = default;
    virtual void ClickedButtonAtIndex(AlertView& alert, int index) = 0;
};

class AlertView : public std::enable_shared_from_this<AlertView>
{
public:
    static std::shared_ptr<AlertView> Create(std::string title, std::string message);

    const std::string& Title() const { return m_Title; }
    const std::string& Message() const { return m_Message; }
    // The alert does not keep its delegate alive: once the delegate is gone, an answer reaches nobody.
    void SetDelegate(const std::shared_ptr<AlertViewDelegate>& delegate) { m_Delegate = delegate; }
    // Answers the new button's index.
    int AddButtonWithTitle(const std::string& title);
    const std::vector<std::string>& ButtonTitles() const { return m_Buttons; }

    // On the main thread: puts the alert on screen (the platform keeps it until it is answered).
    void Show();
    bool IsVisible() const;

    // Test hooks, on the main thread: the alerts on screen, oldest first; pressing a button takes the
    // alert off screen and tells its delegate (false for an index the alert does not have).
    static std::vector<std::shared_ptr<AlertView>> VisibleAlerts();
    bool PressButton(int index);
    static void DismissAllForTests();

private:
    AlertView(std::string title, std::string message)
        : m_Title(std::move(title)), m_Message(std::move(message))
    {
    }

    std::string m_Title;
    std::string m_Message;
    std::vector<std::string> m_Buttons;
    std::weak_ptr<AlertViewDelegate> m_Delegate;
};

} // namespace ak
