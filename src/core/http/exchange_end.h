// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace tarvelin {

// How one exchange ended; a connection that did not open says why with the same words.
enum class TExchangeEnd {
    Whole,        // the answer came whole
    NoConnection, // no connection could be made, or the request not sent
    Untrusted,    // the server's certificate chain or its host name was not accepted: nothing was
                  // sent
    NoAnswer,     // connected, but not a byte came back
    Cut,          // part of an answer came, then the connection ended or broke
    TimedOut,     // part of an answer came, then silence outlasted the wait or the exchange's limit
    TooLarge,     // the answer outgrew a limit
    Stopped,      // the stop signal ended it
};

} // namespace tarvelin
