// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace tarvelin {
class TClock;
class TStopSignal;
} // namespace tarvelin

namespace tarvelin::testing {

// A stand-in for the eQSL service on 127.0.0.1, built on an independent HTTP server library, so
// that our client is checked against someone else's server. It logs users in with cookies, exports
// their inbox, shows card pages and serves card images, and answers with faults on demand.
class TFakeEQSL {
  public:
    struct TCard {
        std::string Callsign; // the contact's call, as the display page is asked for it
        std::string QSODate;  // "YYYY-MM-DD HH:MM:00.0"
        std::string Band;
        std::string Mode;
        std::string Image; // bytes served for the card
    };

    // Replaces the normal answer for one path.
    struct TFault {
        int Status = 200;
        std::string Body;
        bool Stall = false;    // accept the request and answer nothing until the fault is cleared
        bool CutBody = false;  // send half of the body and close (after announcing its length,
                               // unless NoLength)
        bool NoLength = false; // announce no length: the body ends where the connection closes
        std::string ContentType = "text/html";
        std::string RetryAfter; // a Retry-After header, when not empty
        int Times = 0;          // answer so this many times, then as normal; 0: until cleared
    };

    struct TRequest {
        std::string Path;
        std::multimap<std::string, std::string> Query; // decoded values
        std::string Target;                            // the raw request target
        std::string Cookie;
        std::string Host;
        // On the clock of the card page limit when one is set, else the machine's.
        std::chrono::steady_clock::time_point Time;
    };

    explicit TFakeEQSL(bool tls = false);
    ~TFakeEQSL();
    TFakeEQSL(const TFakeEQSL&) = delete;
    TFakeEQSL& operator=(const TFakeEQSL&) = delete;

    std::string Root() const;

    // Account and content; set them before the client asks.
    void SetAccount(std::string user, std::string password, bool jpg, std::string nickname = {});
    void SetInbox(std::string adif);
    // Another account of the service, with an inbox of its own (the cards are the service's,
    // added with AddCard). Its call sign may be another account's, told apart by the password or,
    // where the password is the same too, by the QTH nickname. Asked without one, such accounts
    // sign in, and the export page for that session answers with eQSL's error that asks for the
    // nickname; with one, at the login or at an export page asked as for a program that is not
    // logged in (UserName, Password, QTHNickname), they are that account.
    void AddAccount(std::string user, std::string password, std::string adif,
                    std::string nickname = {});
    // When eQSL took in each record of the inbox, in its order, as YYYYMMDDHHMM; a record past
    // the list's end came in at the start of time. An export page asked with RcvdSince exports
    // only the records taken in on or after it, or says that there are none.
    void SetEntered(std::vector<std::string> entered);
    // Adds a card and returns the path its image is served under.
    std::string AddCard(TCard card, int imageLines = 1);
    // A request that the path's fault before holds silent is let go.
    void SetFault(const std::string& path, TFault fault);
    void ClearFault(const std::string& path);
    // Sets extra lines that the card display page shows verbatim (for odd markup).
    void SetDisplayPage(const std::string& body);

    // Allows at most perMinute card pages in any sliding minute of clock's time. Past that a card
    // page is refused: with 429 and Retry-After (the seconds until a place is free), or as the
    // service's own error page.
    enum class TRefusal { TooManyRequests, SlowDownPage };
    void SetCardPageLimit(int perMinute, TRefusal refusal, const TClock& clock);
    int Refusals() const;

    // Besides any limit, refuses share (0 to 1) of the card pages it would serve, drawn from a
    // sequence seeded with seed so that runs repeat, with one of statuses (also drawn) and
    // Retry-After. A refused page does not count towards the limit.
    void SetRandomRefusals(double share, std::vector<int> statuses, std::chrono::seconds retryAfter,
                           std::uint32_t seed);
    // The random refusals so far, by status.
    std::map<int, int> RandomRefusals() const;

    // Besides any limit, a card page that load(call, page number, clock's time) gives an answer
    // for gets that answer instead, whatever the pace: a busy or failing service. Page numbers
    // count the card pages that reach this point, from 1.
    struct TLoadAnswer {
        int Status = 503;
        std::string RetryAfter; // the header's value, when not empty
    };
    using TLoad = std::function<std::optional<TLoadAnswer>(
        const std::string& call, int page, std::chrono::steady_clock::time_point now)>;
    void SetLoad(TLoad load, const TClock& clock);
    // The card pages answered by the load, by status.
    std::map<int, int> LoadAnswers() const;

    // For length of clock's time from start on, the service is away: it accepts no connection
    // (NoConnection), or holds every request without a byte until the time is over (Stalled). Once
    // per service.
    enum class TOutage { NoConnection, Stalled };
    void SetOutage(TOutage kind, TClock& clock, std::chrono::steady_clock::time_point start,
                   std::chrono::milliseconds length);

    // The login session lapses once idle of clock's time passes without a request, as a web
    // site's does: until the next login, the pages behind it answer as to a visitor.
    void SetSessionLapse(std::chrono::milliseconds idle, const TClock& clock);
    // Logins that the service accepted.
    int Logins() const;

    std::vector<TRequest> Requests() const;
    // Waits until count requests for path have arrived; false when they have not within timeoutMs.
    bool WaitForRequests(const std::string& path, int count, int timeoutMs) const;
    static const std::string ExportPath;

  private:
    void Routes();
    void Listen();
    struct TAccount {
        std::string User;
        std::string Password;
        bool Jpg = true;
        std::string Inbox;
        std::vector<std::string> Entered;
        std::string Nickname;
    };
    // The account whose session the cookie carries; none when logged out or lapsed. A session
    // that a login without a nickname opened for several accounts is the first of them's, and
    // ambiguous.
    const TAccount* SessionAccount(const std::string& cookie, bool* ambiguous = nullptr) const;
    // The accounts with this call sign and password, and of them the one with the nickname when
    // one is given.
    std::vector<std::size_t> Matching(const std::string& user, const std::string& password,
                                      const std::string* nickname) const;
    bool LoggedIn(const std::string& cookie) const { return SessionAccount(cookie) != nullptr; }
    bool RefusedAtRandom(int& status);
    void RefusingOutage(std::chrono::steady_clock::time_point start,
                        std::chrono::milliseconds length);

    std::unique_ptr<httplib::Server> server_;
    bool tls_;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> listenEnded_ = false;
    mutable std::mutex lock_;
    std::condition_variable released_;
    mutable std::condition_variable requested_;
    bool stopping_ = false;
    int faultGeneration_ = 0;
    std::map<std::string, int> faultsSet_; // by path: how often its fault was set
    std::vector<TAccount> accounts_{TAccount{"AG5R", "secret", true, {}, {}, {}}};
    std::optional<std::string> exportSince_; // what the last export page was asked for
    std::map<std::string, std::vector<std::string>> cardPages_; // card key -> image paths
    std::map<std::string, std::string> images_;                 // image path -> bytes
    std::map<std::string, TFault> faults_;
    std::string displayPage_;
    std::vector<TRequest> requests_;
    int perMinute_ = 0;
    TRefusal refusal_ = TRefusal::TooManyRequests;
    const TClock* clock_ = nullptr;
    std::vector<std::chrono::steady_clock::time_point> accepted_;
    int refusals_ = 0;
    std::uint32_t randomShare_ = 0; // of mt19937's range
    std::vector<int> randomStatuses_;
    std::chrono::seconds randomRetryAfter_{0};
    std::mt19937 random_;
    std::map<int, int> randomRefusals_;
    TLoad load_;
    const TClock* loadClock_ = nullptr;
    int loadPages_ = 0;
    std::map<int, int> loadAnswers_;
    std::optional<std::chrono::milliseconds> lapseAfter_;
    const TClock* lapseClock_ = nullptr;
    std::optional<std::chrono::steady_clock::time_point> lastRequest_;
    bool lapsed_ = false;
    int logins_ = 0;
    TClock* outageClock_ = nullptr;
    bool stalling_ = false;
    std::chrono::steady_clock::time_point outageStart_{};
    std::chrono::steady_clock::time_point outageEnd_{};
    std::unique_ptr<TStopSignal> outageStop_;
    std::thread outageThread_;
};

// Minimal bytes that open like a JPEG or PNG file, with a marker to tell them apart.
std::string FakeJpeg(const std::string& marker);
std::string FakePng(const std::string& marker);

} // namespace tarvelin::testing
