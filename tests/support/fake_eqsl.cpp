// SPDX-License-Identifier: GPL-3.0-or-later
#include "fake_eqsl.h"

#include "core/platform/stop_signal.h"
#include "core/run/run_clock.h"
#include "scripted_server.h"
#include "thread_checker.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <httplib.h>
#include <iostream>
#include <limits>
#include <stdexcept>

#ifdef TARVELIN_THREAD_CHECKER
#include <openssl/ssl.h>

// The thread checker's hook for a close it cannot see being made.
extern "C" void __sanitizer_syscall_pre_impl_close(long fd);
#endif

namespace tarvelin::testing {
namespace {

#ifdef TARVELIN_THREAD_CHECKER
// The thread checker sees what OpenSSL does on a TLS connection of the service (reads and writes
// on its socket), but not the server library's accept and close of that socket: tests/tsan.supp
// keeps it out of the library. Unaware of the close, it would take the next folder or file that
// the test opens and closes under the same number for the socket still being read by the
// connection's thread, and report a race. The library frees a connection's TLS session after its
// last read and write and just before it closes the socket, on the connection's thread, so that
// is where the checker hears of the close.
int ServiceContextMark() {
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

void SessionFreed(void* parent, void*, CRYPTO_EX_DATA*, int, long, void*) {
    SSL* session = static_cast<SSL*>(parent);
    // Every TLS session of the process comes here; the client and the scripted server close
    // their sockets where the checker sees it.
    if (SSL_CTX_get_ex_data(SSL_get_SSL_CTX(session), ServiceContextMark()) == nullptr) {
        return;
    }
    if (const int socket = SSL_get_fd(session); socket >= 0) {
        __sanitizer_syscall_pre_impl_close(socket);
    }
}

void TellCheckerOfConnectionEnds(SSL_CTX* context) {
    static const int freed = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, SessionFreed);
    if (freed < 0 || ServiceContextMark() < 0 ||
        SSL_CTX_set_ex_data(context, ServiceContextMark(), context) != 1) {
        throw std::runtime_error("fake eQSL: cannot follow its TLS connections");
    }
}
#endif

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string CardKey(const std::string& call, const std::string& date, const std::string& band,
                    const std::string& mode) {
    return call + "|" + date + "|" + band + "|" + mode;
}

std::unique_ptr<httplib::Server> MakeServer(bool tls) {
    if (tls) {
        auto server = std::make_unique<httplib::SSLServer>(TestCertificate("server.pem").c_str(),
                                                           TestCertificate("server.key").c_str());
#ifdef TARVELIN_THREAD_CHECKER
        TellCheckerOfConnectionEnds(server->ssl_context());
#endif
        return server;
    }
    return std::make_unique<httplib::Server>();
}

} // namespace

const std::string TFakeEQSL::ExportPath = "/qslcard/downloadedfiles/inbox-4f2a.txt";

std::string FakeJpeg(const std::string& marker) {
    // Start of image, the marker in comment segments (each holds at most 65533 bytes), a short
    // scan with a stuffed 0xFF, end of image.
    std::string image = "\xFF\xD8";
    for (std::size_t at = 0; at == 0 || at < marker.size(); at += 65533) {
        const std::string piece = marker.substr(at, 65533);
        const std::size_t length = piece.size() + 2;
        image += "\xFF\xFE";
        image += static_cast<char>(length >> 8);
        image += static_cast<char>(length & 0xFF);
        image += piece;
    }
    image += std::string("\xFF\xDA\x00\x02\x12\xFF\x00\x34\xFF\xD9", 10);
    return image;
}

std::string FakePng(const std::string& marker) {
    const auto chunk = [](const std::string& type, const std::string& data) {
        const std::uint32_t length = static_cast<std::uint32_t>(data.size());
        std::string bytes;
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes += static_cast<char>((length >> shift) & 0xFF);
        }
        return bytes + type + data + std::string(4, '\0');
    };
    return "\x89PNG\r\n\x1A\n" + chunk("IHDR", std::string(13, '\1')) + chunk("IDAT", marker) +
           chunk("IEND", "");
}

TFakeEQSL::TFakeEQSL(bool tls)
    : server_(MakeServer(tls)), tls_(tls), outageStop_(std::make_unique<TStopSignal>()) {
    Routes();
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("fake eQSL: cannot listen on 127.0.0.1");
    }
    Listen();
}

TFakeEQSL::~TFakeEQSL() {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    released_.notify_all();
    outageStop_->Raise();
    if (outageThread_.joinable()) {
        outageThread_.join();
    }
    server_->stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void TFakeEQSL::Listen() {
    listenEnded_ = false;
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        listenEnded_ = true;
    });
    // A stop that comes before the server runs would not reach it, and the destructor would wait
    // on it for ever: the service is there only once it runs.
    while (!server_->is_running() && !listenEnded_) {
        std::this_thread::yield();
    }
}

std::string TFakeEQSL::Root() const {
    return tls_ ? "https://localhost:" + std::to_string(port_)
                : "http://127.0.0.1:" + std::to_string(port_);
}

void TFakeEQSL::SetAccount(std::string user, std::string password, bool jpg, std::string nickname) {
    const std::lock_guard<std::mutex> guard(lock_);
    accounts_[0].User = std::move(user);
    accounts_[0].Password = std::move(password);
    accounts_[0].Jpg = jpg;
    accounts_[0].Nickname = std::move(nickname);
}

void TFakeEQSL::SetInbox(std::string adif) {
    const std::lock_guard<std::mutex> guard(lock_);
    accounts_[0].Inbox = std::move(adif);
}

void TFakeEQSL::AddAccount(std::string user, std::string password, std::string adif,
                           std::string nickname) {
    const std::lock_guard<std::mutex> guard(lock_);
    accounts_.push_back(
        {std::move(user), std::move(password), true, std::move(adif), {}, std::move(nickname)});
}

void TFakeEQSL::SetEntered(std::vector<std::string> entered) {
    const std::lock_guard<std::mutex> guard(lock_);
    accounts_[0].Entered = std::move(entered);
}

namespace {

// The inbox's lines, each with its end, and how many of them are records taken in since.
std::string ExportSince(const std::string& inbox, const std::vector<std::string>& entered,
                        const std::string& since, long& records) {
    std::string text;
    std::size_t record = 0;
    records = 0;
    for (std::size_t at = 0; at < inbox.size();) {
        const std::size_t end = std::min(inbox.find('\n', at), inbox.size() - 1) + 1;
        const std::string line = inbox.substr(at, end - at);
        at = end;
        if (!line.starts_with("<CALL:")) {
            text += line;
            continue;
        }
        const std::string when = record < entered.size() ? entered[record] : "000000000000";
        ++record;
        if (when >= since) {
            text += line;
            ++records;
        }
    }
    return text;
}

} // namespace

std::string TFakeEQSL::AddCard(TCard card, int imageLines) {
    const std::lock_guard<std::mutex> guard(lock_);
    const std::string key = CardKey(card.Callsign, card.QSODate, card.Band, card.Mode);
    const std::string path =
        "/CFFileServlet/_cf_image/_cfimg" + std::to_string(images_.size() + 1) + ".jpg";
    images_[path] = card.Image;
    for (int i = 0; i < imageLines; ++i) {
        cardPages_[key].push_back(path);
    }
    return path;
}

void TFakeEQSL::SetFault(const std::string& path, TFault fault) {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        faults_[path] = std::move(fault);
        ++faultsSet_[path];
    }
    released_.notify_all();
}

void TFakeEQSL::ClearFault(const std::string& path) {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        faults_.erase(path);
        ++faultGeneration_;
    }
    released_.notify_all();
}

void TFakeEQSL::SetDisplayPage(const std::string& body) {
    const std::lock_guard<std::mutex> guard(lock_);
    displayPage_ = body;
}

void TFakeEQSL::SetCardPageLimit(int perMinute, TRefusal refusal, const TClock& clock) {
    const std::lock_guard<std::mutex> guard(lock_);
    perMinute_ = perMinute;
    refusal_ = refusal;
    clock_ = &clock;
}

int TFakeEQSL::Refusals() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return refusals_;
}

void TFakeEQSL::SetRandomRefusals(double share, std::vector<int> statuses,
                                  std::chrono::seconds retryAfter, std::uint32_t seed) {
    const std::lock_guard<std::mutex> guard(lock_);
    constexpr double range = static_cast<double>(std::numeric_limits<std::uint32_t>::max()) + 1;
    randomShare_ = static_cast<std::uint32_t>(std::clamp(share, 0.0, 1.0) * (range - 1));
    randomStatuses_ = std::move(statuses);
    randomRetryAfter_ = retryAfter;
    random_.seed(seed);
}

std::map<int, int> TFakeEQSL::RandomRefusals() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return randomRefusals_;
}

void TFakeEQSL::SetLoad(TLoad load, const TClock& clock) {
    const std::lock_guard<std::mutex> guard(lock_);
    load_ = std::move(load);
    loadClock_ = &clock;
}

std::map<int, int> TFakeEQSL::LoadAnswers() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return loadAnswers_;
}

// Raw draws of the generator, so that a seed gives the same refusals with any standard library.
bool TFakeEQSL::RefusedAtRandom(int& status) {
    if (randomShare_ == 0 || randomStatuses_.empty() || random_() >= randomShare_) {
        return false;
    }
    status = randomStatuses_[random_() % randomStatuses_.size()];
    ++randomRefusals_[status];
    return true;
}

void TFakeEQSL::SetOutage(TOutage kind, TClock& clock, std::chrono::steady_clock::time_point start,
                          std::chrono::milliseconds length) {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        outageClock_ = &clock;
        outageStart_ = start;
        outageEnd_ = start + length;
        stalling_ = kind == TOutage::Stalled;
    }
    if (kind == TOutage::NoConnection) {
        outageThread_ = std::thread([this, start, length] { RefusingOutage(start, length); });
    }
}

// A closed listening socket is what a client meets when a service is down: its connections are
// refused at once. The same port opens again when the time is over.
void TFakeEQSL::RefusingOutage(std::chrono::steady_clock::time_point start,
                               std::chrono::milliseconds length) {
    if (!outageClock_->WaitUntil(start, *outageStop_)) {
        return;
    }
    server_->stop();
    thread_.join();
    if (!outageClock_->WaitUntil(start + length, *outageStop_)) {
        return;
    }
    if (!server_->bind_to_port("127.0.0.1", port_)) {
        std::cerr << "fake eQSL: cannot listen on port " << port_ << " again\n";
        return;
    }
    Listen();
}

std::vector<TFakeEQSL::TRequest> TFakeEQSL::Requests() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

bool TFakeEQSL::WaitForRequests(const std::string& path, int count, int timeoutMs) const {
    std::unique_lock<std::mutex> guard(lock_);
    return requested_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
        return std::count_if(requests_.begin(), requests_.end(), [&](const TRequest& request) {
                   return request.Path == path;
               }) >= count;
    });
}

namespace {

// Each account's session has an id of its own; a session for several accounts at once, another.
constexpr int FirstSessionId = 1234;
constexpr int AmbiguousSessions = 1000;

// What eQSL answers when two accounts share a call sign and a password and no nickname says which.
constexpr std::string_view SeveralAccountsError =
    "Error: Multiple users with same Username/Password. Please specify the QTHNickname parameter";

} // namespace

std::vector<std::size_t> TFakeEQSL::Matching(const std::string& user, const std::string& password,
                                             const std::string* nickname) const {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < accounts_.size(); ++i) {
        if (Upper(user) == Upper(accounts_[i].User) && password == accounts_[i].Password &&
            (nickname == nullptr || Upper(*nickname) == Upper(accounts_[i].Nickname))) {
            found.push_back(i);
        }
    }
    return found;
}

const TFakeEQSL::TAccount* TFakeEQSL::SessionAccount(const std::string& cookie,
                                                     bool* ambiguous) const {
    if (lapsed_) {
        return nullptr;
    }
    const std::size_t at = cookie.find("CFID=");
    if (at == std::string::npos) {
        return nullptr;
    }
    int id = std::atoi(cookie.c_str() + at + 5) - FirstSessionId;
    if (ambiguous != nullptr) {
        *ambiguous = id >= AmbiguousSessions;
    }
    id %= AmbiguousSessions;
    const auto index = static_cast<std::size_t>(id);
    if (id < 0 || index >= accounts_.size() ||
        cookie.find("LOGINCALLSIGN=" + Upper(accounts_[index].User)) == std::string::npos) {
        return nullptr;
    }
    return &accounts_[index];
}

void TFakeEQSL::SetSessionLapse(std::chrono::milliseconds idle, const TClock& clock) {
    const std::lock_guard<std::mutex> guard(lock_);
    lapseAfter_ = idle;
    lapseClock_ = &clock;
}

int TFakeEQSL::Logins() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return logins_;
}

void TFakeEQSL::Routes() {
    // Every request is logged, then answered by a fault when one is set for its path.
    server_->set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
            std::unique_lock<std::mutex> guard(lock_);
            TRequest logged{request.path,
                            {},
                            request.target,
                            request.get_header_value("Cookie"),
                            request.get_header_value("Host"),
                            clock_ != nullptr ? clock_->Now() : std::chrono::steady_clock::now()};
            logged.Query.insert(request.params.begin(), request.params.end());
            requests_.push_back(std::move(logged));
            if (lapseAfter_) {
                const auto now = lapseClock_->Now();
                lapsed_ = lapsed_ || (lastRequest_ && now - *lastRequest_ >= *lapseAfter_);
                lastRequest_ = now;
            }
            requested_.notify_all();
            if (stalling_) {
                const auto now = outageClock_->Now();
                if (now >= outageStart_ && now < outageEnd_) {
                    const auto end = outageEnd_;
                    guard.unlock();
                    outageClock_->WaitUntil(end, *outageStop_);
                    guard.lock();
                }
            }
            const auto fault = faults_.find(request.path);
            if (fault == faults_.end()) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            const TFault f = fault->second;
            if (f.Times > 0 && --fault->second.Times == 0) {
                faults_.erase(fault);
            }
            if (f.Stall) {
                // Silent until the fault is lifted or the service stops, so that stalled answers
                // do not use up the server's threads.
                const int generation = faultGeneration_;
                const int set = faultsSet_[request.path];
                released_.wait(guard, [&] {
                    return stopping_ || faultGeneration_ != generation ||
                           faultsSet_[request.path] != set;
                });
                return httplib::Server::HandlerResponse::Handled;
            }
            response.status = f.Status;
            if (!f.RetryAfter.empty()) {
                response.set_header("Retry-After", f.RetryAfter);
            }
            if (f.NoLength) {
                const std::string body = f.CutBody ? f.Body.substr(0, f.Body.size() / 2) : f.Body;
                response.set_content_provider(f.ContentType,
                                              [body](std::size_t offset, httplib::DataSink& sink) {
                                                  if (offset == 0) {
                                                      sink.write(body.data(), body.size());
                                                  }
                                                  sink.done();
                                                  return true;
                                              });
            } else if (f.CutBody) {
                const std::string body = f.Body;
                response.set_content_provider(
                    body.size(), "application/octet-stream",
                    [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                        if (offset > 0) {
                            return false;
                        }
                        sink.write(body.data(), body.size() / 2);
                        return true;
                    });
            } else {
                response.set_content(f.Body, f.ContentType);
            }
            return httplib::Server::HandlerResponse::Handled;
        });

    server_->Get("/qslcard/LoginFinish.cfm", [this](const httplib::Request& request,
                                                    httplib::Response& response) {
        const std::lock_guard<std::mutex> guard(lock_);
        const std::string nickname = request.get_param_value("QTHNickname");
        const std::vector<std::size_t> found = Matching(
            request.get_param_value("Callsign"), request.get_param_value("EnteredPassword"),
            request.has_param("QTHNickname") ? &nickname : nullptr);
        if (request.get_param_value("Login") == "Go" && !found.empty()) {
            const TAccount* account = &accounts_[found.front()];
            const int id = FirstSessionId + static_cast<int>(found.front()) +
                           (found.size() > 1 ? AmbiguousSessions : 0);
            response.set_header("Set-Cookie", "CFID=" + std::to_string(id) + "; path=/");
            response.set_header("Set-Cookie", "LOGINCALLSIGN=" + Upper(account->User) + "; path=/");
            response.set_header("Set-Cookie", std::string("USEJPG=") + (account->Jpg ? "1" : "0"));
            lapsed_ = false;
            ++logins_;
            response.set_content("<html><body>Welcome</body></html>\r\n", "text/html");
        } else {
            response.set_content("<html><body>Your login failed</body></html>\r\n", "text/html");
        }
    });

    server_->Get("/qslcard/DownloadInBox.cfm", [this](const httplib::Request& request,
                                                      httplib::Response& response) {
        const std::lock_guard<std::mutex> guard(lock_);
        std::string page = "<html>\r\n<body>\r\n";
        long records = 0;
        exportSince_.reset();
        bool ambiguous = false;
        std::string link = ExportPath.substr(9);
        const TAccount* account = SessionAccount(request.get_header_value("Cookie"), &ambiguous);
        // As for a program that is not logged in: the account its parameters name.
        if (account == nullptr && request.has_param("UserName")) {
            const std::string nickname = request.get_param_value("QTHNickname");
            const std::vector<std::size_t> found =
                Matching(request.get_param_value("UserName"), request.get_param_value("Password"),
                         request.has_param("QTHNickname") ? &nickname : nullptr);
            ambiguous = found.size() > 1;
            if (!found.empty()) {
                account = &accounts_[found.front()];
                link += "?Account=" + std::to_string(found.front());
            }
        }
        if (ambiguous) {
            response.set_content("<html>\r\n<body>\r\n<H3>" + std::string(SeveralAccountsError) +
                                     "</H3>\r\n</body>\r\n</html>\r\n",
                                 "text/html");
            return;
        }
        if (request.has_param("RcvdSince") && account != nullptr) {
            exportSince_ = request.get_param_value("RcvdSince");
            ExportSince(account->Inbox, account->Entered, *exportSince_, records);
        }
        if (account == nullptr) {
            page += "<P>You are not yet logged in</P>\r\n";
        } else if (exportSince_ && records == 0) {
            page += "<P>You have no log entries in this span</P>\r\n";
        } else {
            page += "<P>Your file is ready</P>\r\n  <LI><A HREF=\"" + link + "\">.TXT file</A>\r\n";
        }
        response.set_content(page + "</body>\r\n</html>\r\n", "text/html");
    });

    server_->Get(ExportPath, [this](const httplib::Request& request, httplib::Response& response) {
        const std::lock_guard<std::mutex> guard(lock_);
        // A file an export page made for the account its parameters named is that account's.
        const std::size_t named =
            request.has_param("Account") ? std::stoul(request.get_param_value("Account")) : 0;
        const TAccount* account = request.has_param("Account") && named < accounts_.size()
                                      ? &accounts_[named]
                                      : SessionAccount(request.get_header_value("Cookie"));
        if (account == nullptr) {
            response.status = 403;
            response.set_content("Forbidden", "text/plain");
            return;
        }
        long records = 0;
        response.set_content(
            exportSince_ ? ExportSince(account->Inbox, account->Entered, *exportSince_, records)
                         : account->Inbox,
            "text/plain");
    });

    server_->Get("/qslcard/DisplayeQSL.cfm", [this](const httplib::Request& request,
                                                    httplib::Response& response) {
        const std::lock_guard<std::mutex> guard(lock_);
        if (perMinute_ > 0) {
            const auto now = clock_->Now();
            std::erase_if(accepted_, [&](auto t) { return now - t >= std::chrono::minutes(1); });
            if (static_cast<int>(accepted_.size()) >= perMinute_) {
                ++refusals_;
                if (refusal_ == TRefusal::TooManyRequests) {
                    const auto free = accepted_.front() + std::chrono::minutes(1) - now;
                    response.status = 429;
                    response.set_header(
                        "Retry-After",
                        std::to_string(std::chrono::ceil<std::chrono::seconds>(free).count()));
                    response.set_content("Too many requests", "text/plain");
                } else {
                    response.set_content("<html><body>ERROR - Too many queries overloading the "
                                         "system. Slow down!</body></html>\r\n",
                                         "text/html");
                }
                return;
            }
        }
        if (load_) {
            const std::optional<TLoadAnswer> answer =
                load_(request.get_param_value("Callsign"), ++loadPages_, loadClock_->Now());
            if (answer) {
                ++loadAnswers_[answer->Status];
                response.status = answer->Status;
                if (!answer->RetryAfter.empty()) {
                    response.set_header("Retry-After", answer->RetryAfter);
                }
                response.set_content("Service busy", "text/plain");
                return;
            }
        }
        int status = 0;
        if (RefusedAtRandom(status)) {
            response.status = status;
            response.set_header("Retry-After", std::to_string(randomRetryAfter_.count()));
            response.set_content("Service busy", "text/plain");
            return;
        }
        if (perMinute_ > 0) {
            accepted_.push_back(clock_->Now());
        }
        std::string page = "<html>\r\n<body>\r\n" + displayPage_;
        const auto card = cardPages_.find(
            CardKey(request.get_param_value("Callsign"), request.get_param_value("QSODate"),
                    request.get_param_value("Band"), request.get_param_value("Mode")));
        const TAccount* account = SessionAccount(request.get_header_value("Cookie"));
        if (account != nullptr && request.get_param_value("VisitorCallsign") == account->User &&
            card != cardPages_.end()) {
            for (const std::string& path : card->second) {
                page += "  <img src=\"" + path + "\" alt=\"\" />\r\n";
            }
        } else if (displayPage_.empty()) {
            page += "<P>No such QSO</P>\r\n";
        }
        response.set_content(page + "</body>\r\n</html>\r\n", "text/html");
    });

    server_->Get("/CFFileServlet/_cf_image/.*", [this](const httplib::Request& request,
                                                       httplib::Response& response) {
        const std::lock_guard<std::mutex> guard(lock_);
        const auto image = images_.find(request.path);
        if (image == images_.end()) {
            response.status = 404;
            response.set_content("<html>Not found</html>", "text/html");
            return;
        }
        response.set_content(image->second, accounts_[0].Jpg ? "image/jpeg" : "image/png");
    });
}

} // namespace tarvelin::testing
