#pragma once
// A modal system alert with a title, a message and one of six button sets; the pressed button's code goes
// to an AlertBoxListener on the main thread.
//
// Codes: 1 Ok, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No, 8 and above the custom button at code - 8.
// Sets: 0 Ok; 1 Ok, Cancel; 2 Abort, Retry, Ignore; 3 Yes, No; 4 Retry, Cancel; 5 the custom titles.
#include "Vortel/modules/lang/Object.h"

#include <memory>
#include <string>
#include <vector>

namespace pf
{

class AlertBox;

class AlertBoxListener : public lang::Object
{
public:
    ~AlertBoxListener() override;
    virtual void onAlertBoxButtonPressed(AlertBox* box, int code) = 0;
};

class AlertBoxImplBase
{
public:
    virtual ~AlertBoxImplBase();
};

class AlertBoxImpl;

class AlertBox : public lang::Object
{
public:
    AlertBox();
    // Detaches the delegate: an alert answered after the box is gone reports to nobody.
    ~AlertBox() override;

    // Shows one alert from any thread (shown on the main thread). Without a listener the answer is not
    // reported. Two shows before either is answered share one delegate: both answers are mapped with the
    // later show's set and listener. The listener is a counted object (held by lang::Ptr): the box keeps
    // a reference to it until its alerts are answered or the box is gone, so the caller need not.
    void show(const std::string& title, const std::string& message, int buttons, AlertBoxListener* listener);
    // The titles of button set 5.
    void setCustomButtonTitles(std::vector<std::string> titles);

private:
    std::unique_ptr<AlertBoxImpl> m_impl;
};

} // namespace pf
