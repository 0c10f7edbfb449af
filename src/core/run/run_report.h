// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace tarvelin {

enum class TEditBox { txtUser, txtPassword, txtPath, txtNickname };

// What a status text is about, for reports that keep fewer lines than the window shows.
enum class TStatusKind {
    Stage,      // a step of the run, or a card that is fetched
    CardThere,  // a card already in the folder: its progress text and its "already exists"
    WaitBegins, // the first count of a wait before the next card
    WaitCounts, // a later count of the same wait
};

// Where the download run reports, as it happens: the window's run controller, which hands each
// call to the window's thread, or the console. The run calls it from its own thread only.
class TRunReport {
  public:
    virtual ~TRunReport() = default;

    // A new status text; the kind tells what it is about, and a window shows every one alike.
    virtual void Messages(const std::string& MyText, TStatusKind kind = TStatusKind::Stage) = 0;
    // A modal box with one OK button; returns when the user closed it.
    virtual void ShowMessage(const std::string& text) = 0;
    // A card that could not be fetched. The run goes on at once: a window shows the box without
    // waiting for it to be closed, so that a run left for the night does not stop at the first
    // failed card.
    virtual void CardFailed(const std::string& text) { ShowMessage(text); }
    // Moves the focus to the box once the run is over; nothing while the box is disabled.
    virtual void SetFocus(TEditBox box) = 0;

    virtual void ProgressSetMin(int value) = 0;
    virtual void ProgressSetMax(int value) = 0;
    virtual void ProgressStepBy(int delta) = 0;
    // The time the cards still to fetch will take at the recent pace; nothing when none is
    // known or the run is over.
    virtual void TimeLeft(std::optional<std::chrono::seconds> left) = 0;
    // A card is whole in its file, under this name; the status texts say so too. The call is the
    // inbox's, before the name made it fit the file system.
    virtual void CardStored(const std::string& /*fileName*/, const std::string& /*call*/) {}
};

} // namespace tarvelin
