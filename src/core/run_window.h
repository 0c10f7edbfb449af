#pragma once

#include <string>

namespace tarvelin {

enum class TEditBox { txtUser, txtPassword, txtPath };

// What the download run and the card loop use of the main window. The window implements it; tests
// use a recording stand-in.
class TRunWindow {
  public:
    virtual ~TRunWindow() = default;

    virtual std::string EditText(TEditBox box) const = 0;
    // Shows the status text and repaints it before returning.
    virtual void Messages(const std::string& MyText) = 0;
    // A modal box with one OK button; returns when the user closed it.
    virtual void ShowMessage(const std::string& text) = 0;
    // Moves the focus to the box; does nothing while the box is disabled.
    virtual void SetFocus(TEditBox box) = 0;

    virtual void ProgressSetMin(int value) = 0;
    virtual void ProgressSetMax(int value) = 0;
    virtual void ProgressStepBy(int delta) = 0;
    // Repaints the bar at once.
    virtual void ProgressRefresh() = 0;
};

} // namespace tarvelin
