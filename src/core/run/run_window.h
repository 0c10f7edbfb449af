// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace tarvelin {

enum class TEditBox { txtUser, txtPassword, txtPath };

// What a status text is about, for reports that keep fewer lines than the window shows.
enum class TStatusKind {
    Stage,      // a step of the run, or a card that is fetched
    CardThere,  // a card already in the folder: its progress text and its "already exists"
    WaitBegins, // the first count of a wait before the next card
    WaitCounts, // a later count of the same wait
};

// What the download run tells the main window, as it happens. The run calls it from its own
// thread; the window hands each call to its own thread. Tests use a recording stand-in.
class TRunWindow {
  public:
    virtual ~TRunWindow() = default;

    // A new status text.
    virtual void Messages(const std::string& MyText) = 0;
    // The same, saying what the text is about; a window shows every one alike.
    virtual void Status(const std::string& MyText, TStatusKind) { Messages(MyText); }
    // A modal box with one OK button; returns when the user closed it.
    virtual void ShowMessage(const std::string& text) = 0;
    // A card that could not be fetched. The run goes on at once: a window shows the box without
    // waiting for it to be closed, so that a run left for the night does not stop at the first
    // failed card.
    virtual void CardFailed(const std::string& text) { ShowMessage(text); }
    // Moves the focus to the box; does nothing while the box is disabled.
    virtual void SetFocus(TEditBox box) = 0;

    virtual void ProgressSetMin(int value) = 0;
    virtual void ProgressSetMax(int value) = 0;
    virtual void ProgressStepBy(int delta) = 0;
    // The bar should show its new position.
    virtual void ProgressRefresh() = 0;
    // The time the cards still to fetch will take at the recent pace; nothing when none is
    // known or the run is over.
    virtual void TimeLeft(std::optional<std::chrono::seconds> left) = 0;
    // A card is whole in its file, under this name; the status texts say so too.
    virtual void CardStored(const std::string& /*fileName*/) {}
};

} // namespace tarvelin
