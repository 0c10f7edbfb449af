// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/http/http_answer.h"
#include "memory_byte_source.h"

#include <gtest/gtest.h>

using namespace tarvelin;
using tarvelin::testing::TMemoryByteSource;

namespace {

// Checks ReadAnswer against scripted byte streams, and HeaderValue and RetryAfterDelay on their
// results or on plain strings. Each table row gives the bytes of one answer and, where it matters,
// the status that follows them; a memory source carries both into ReadAnswer, and the outcome,
// code, body or close flag is compared. Limits get a second table with small bounds, and the
// deadline gets a source that never runs dry and moves its own clock. Every test builds its own
// source, so no read position passes from one case to the next.
struct AnswerCase {
    const char* name;
    // Where the bytes are split is part of the case: a CR at the end of one piece and its LF at
    // the start of the next must still count as one line end.
    std::vector<std::string> pieces;
    // Silent together with Complete proves that the reader stopped by itself: with Content-Length
    // 5 and "hello" it must finish without asking for the connection's end.
    TReceiveStatus atEnd;
    TAnswerOutcome outcome;
    // Zero means that no status number was read, either because there was no full status line or
    // because its word was not a number, as in "2OO".
    int code;
    // Compared only when the outcome is Complete, so the empty strings in failing rows assert
    // nothing.
    std::string body;
};

using O = TAnswerOutcome;
constexpr TReceiveStatus Closed = TReceiveStatus::Closed;
// A peer that stops sending but does not close. A body that runs to the connection's end can't be
// complete then, while one with a met length can.
constexpr TReceiveStatus Silent = TReceiveStatus::TimedOut;
constexpr TReceiveStatus Broken = TReceiveStatus::Broken;
// Holds the status line only, without the blank line that ends the headers: a row adds header
// lines straight after it, or just "\r\n" for an answer with no headers. As a std::string it can
// be joined to literals with +.
const std::string Ok = "HTTP/1.0 200 OK\r\n";

} // namespace

class ReadAnswerCases : public ::testing::TestWithParam<AnswerCase> {};

// Runs once per row of the table below, and the row's name becomes part of the test's name, so
// names must be unique and made of letters and digits.
TEST_P(ReadAnswerCases, OutcomeStatusAndBody) {
    const AnswerCase& c = GetParam();
    TMemoryByteSource source(c.pieces, c.atEnd);
    const THTTPAnswer answer = ReadAnswer(source, 1000);
    EXPECT_EQ(answer.Outcome, c.outcome);
    // Checked for failed answers too: a code already read survives broken headers, so a lone
    // interim 100 answer reports 100 and a cut 200 answer reports 200.
    EXPECT_EQ(answer.ResultCode, c.code);
    if (c.outcome == O::Complete) {
        EXPECT_EQ(answer.Body, c.body);
    }
}

// The rows pin down which rule decides the body's end. Chunked coding wins over Content-Length, so
// the announced 99 is ignored and "ab" is whole. "Content-Length:2" without a space doesn't count
// as a length, so all of "hello" is read up to the close. Without a status line the first line
// belongs to the body and its LF comes back as CRLF: "<html>\nrest\r\n" gives
// "<html>\r\nrest\r\n". A size line such as "zz" ends the read as incomplete, not as a last chunk.
INSTANTIATE_TEST_SUITE_P(
    Answers, ReadAnswerCases,
    ::testing::Values(
        AnswerCase{.name = "CrLf",
                   .pieces = {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"},
                   .atEnd = Silent,
                   .outcome = O::Complete,
                   .code = 200,
                   .body = "hello"},
        AnswerCase{.name = "LoneLf",
                   .pieces = {"HTTP/1.0 200 OK\nContent-Length: 2\n\nhi"},
                   .atEnd = Silent,
                   .outcome = O::Complete,
                   .code = 200,
                   .body = "hi"},
        AnswerCase{.name = "LoneCr",
                   .pieces = {"HTTP/1.0 200 OK\rContent-Length: 2\r\rhi"},
                   .atEnd = Silent,
                   .outcome = O::Complete,
                   .code = 200,
                   .body = "hi"},
        AnswerCase{.name = "LfCr",
                   .pieces = {"HTTP/1.0 200 OK\n\rContent-Length: 2\n\r\n\rhi"},
                   .atEnd = Silent,
                   .outcome = O::Complete,
                   .code = 200,
                   .body = "hi"},
        AnswerCase{.name = "CrLfSplitAcrossPieces",
                   .pieces = {"HTTP/1.0 200 OK\r", "\nContent-Length: 2\r\n\r", "\nhi"},
                   .atEnd = Silent,
                   .outcome = O::Complete,
                   .code = 200,
                   .body = "hi"},
        AnswerCase{.name = "EmptyLinesBeforeStatus",
                   .pieces = {"\r\n\nhttp/1.0 404 Not Found\r\nContent-Length: 3\r\n\r\nnop"},
                   .atEnd = Silent,
                   .outcome = O::Complete,
                   .code = 404,
                   .body = "nop"},
        AnswerCase{
            .name = "Interim100",
            .pieces =
                {"HTTP/1.1 100 Continue\r\nX: y\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: "
                 "1\r\n\r\nx"},
            .atEnd = Silent,
            .outcome = O::Complete,
            .code = 201,
            .body = "x"},
        AnswerCase{.name = "NoStatusLine",
                   .pieces = {"<html>\nrest\r\n"},
                   .atEnd = Closed,
                   .outcome = O::Complete,
                   .code = 0,
                   .body = "<html>\r\nrest\r\n"},
        AnswerCase{.name = "NoStatusLineSilent",
                   .pieces = {"<html>\nrest"},
                   .atEnd = Silent,
                   .outcome = O::BodyIncomplete,
                   .code = 0,
                   .body = ""},
        AnswerCase{
            .name = "Chunked",
            .pieces =
                {Ok +
                 "Transfer-Encoding: Chunked\r\n\r\n5;ext\r\nhello\r\n6 \r\n world\r\n0\r\n\r\n"},
            .atEnd = Silent,
            .outcome = O::Complete,
            .code = 200,
            .body = "hello world"},
        AnswerCase{
            .name = "ChunkedBeatsLength",
            .pieces =
                {Ok +
                 "Content-Length: 99\r\nTransfer-Encoding: gzip, chunked\r\n\r\n2\r\nab\r\n0\r\n"},
            .atEnd = Silent,
            .outcome = O::Complete,
            .code = 200,
            .body = "ab"},
        AnswerCase{.name = "ChunkedBrokenSizeLineIsNoEnd",
                   .pieces = {Ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\nzz\r\nignored"},
                   .atEnd = Silent,
                   .outcome = O::BodyIncomplete,
                   .code = 200,
                   .body = ""},
        AnswerCase{.name = "ResetMidBodyWithLength",
                   .pieces = {Ok + "Content-Length: 10\r\n\r\nhello"},
                   .atEnd = Broken,
                   .outcome = O::BodyIncomplete,
                   .code = 200,
                   .body = ""},
        AnswerCase{.name = "ResetMidBodyToEnd",
                   .pieces = {Ok + "\r\nall "},
                   .atEnd = Broken,
                   .outcome = O::BodyIncomplete,
                   .code = 200,
                   .body = ""},
        AnswerCase{.name = "ResetMidChunk",
                   .pieces = {Ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhel"},
                   .atEnd = Broken,
                   .outcome = O::BodyIncomplete,
                   .code = 200,
                   .body = ""},
        AnswerCase{.name = "ChunkedCutBeforeLastChunk",
                   .pieces = {Ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n"},
                   .atEnd = Closed,
                   .outcome = O::BodyIncomplete,
                   .code = 200,
                   .body = ""},
        AnswerCase{.name = "LengthZeroNeedsNoWait",
                   .pieces = {Ok + "Content-Length: 0\r\n\r\n"},
                   .atEnd = Silent,
                   .outcome = O::Complete,
                   .code = 200,
                   .body = ""},
        AnswerCase{.name = "LengthWithoutSpaceIsIgnored",
                   .pieces = {Ok + "Content-Length:2\r\n\r\nhello"},
                   .atEnd = Closed,
                   .outcome = O::Complete,
                   .code = 200,
                   .body = "hello"},
        AnswerCase{.name = "LengthCutMidBody",
                   .pieces = {Ok + "Content-Length: 10\r\n\r\nhello"},
                   .atEnd = Closed,
                   .outcome = O::BodyIncomplete,
                   .code = 200,
                   .body = ""},
        AnswerCase{.name = "ToEndOfConnection",
                   .pieces = {Ok + "\r\nall ", "of it"},
                   .atEnd = Closed,
                   .outcome = O::Complete,
                   .code = 200,
                   .body = "all of it"},
        AnswerCase{.name = "ToEndButSilent",
                   .pieces = {Ok + "\r\nall "},
                   .atEnd = Silent,
                   .outcome = O::BodyIncomplete,
                   .code = 200,
                   .body = ""},
        AnswerCase{.name = "NoBodyAfter204",
                   .pieces = {"HTTP/1.0 204 No Content\r\n\r\n"},
                   .atEnd = Silent,
                   .outcome = O::Complete,
                   .code = 204,
                   .body = ""},
        AnswerCase{.name = "NoBodyAfter304",
                   .pieces = {"HTTP/1.0 304 Not Modified\r\n\r\n"},
                   .atEnd = Silent,
                   .outcome = O::Complete,
                   .code = 304,
                   .body = ""},
        AnswerCase{.name = "RedirectNotFollowed",
                   .pieces = {"HTTP/1.0 302 Found\r\nLocation: /x\r\n\r\nmoved"},
                   .atEnd = Closed,
                   .outcome = O::Complete,
                   .code = 302,
                   .body = "moved"},
        AnswerCase{.name = "StatusWordNotANumber",
                   .pieces = {"HTTP/1.0 2OO OK\r\nContent-Length: 0\r\n\r\n"},
                   .atEnd = Silent,
                   .outcome = O::Complete,
                   .code = 0,
                   .body = ""},
        AnswerCase{.name = "NoLineSilent",
                   .pieces = {},
                   .atEnd = Silent,
                   .outcome = O::NoLine,
                   .code = 0,
                   .body = ""},
        AnswerCase{.name = "NoLineClosed",
                   .pieces = {"HTTP/1.0 200"},
                   .atEnd = Closed,
                   .outcome = O::NoLine,
                   .code = 0,
                   .body = ""},
        AnswerCase{.name = "HeadersBroken",
                   .pieces = {Ok + "Set-Cookie: a=1\r\n"},
                   .atEnd = Closed,
                   .outcome = O::HeadersBroken,
                   .code = 200,
                   .body = ""},
        AnswerCase{.name = "HeadersBrokenAfterInterim",
                   .pieces = {"HTTP/1.1 100 Continue\r\n\r\n"},
                   .atEnd = Silent,
                   .outcome = O::HeadersBroken,
                   .code = 100,
                   .body = ""}),
    [](const auto& param) { return param.param.name; });

// Only a body that ran to the connection's end can have lost its tail unseen; a body whose end
// was announced, or an answer without a body, is not in doubt however the stream then ended.
TEST(ReadAnswer, AnEndWithoutTheTlsCloseIsNotedOnlyForABodyRunToTheEnd) {
    constexpr TReceiveStatus Unconfirmed = TReceiveStatus::ClosedUnconfirmed;
    const struct {
        const char* name;
        std::string bytes;
        TReceiveStatus atEnd;
        TAnswerOutcome outcome;
        // Stays false when the body is already known to be short: with 2 of 9 announced bytes the
        // outcome tells of the loss, and the flag would add nothing.
        bool unconfirmed;
    } cases[] = {
        {"body to the end", Ok + "\r\nall of it", Unconfirmed, O::Complete, true},
        {"body to a confirmed end", Ok + "\r\nall of it", Closed, O::Complete, false},
        {"no status line", "<html>\nrest", Unconfirmed, O::Complete, true},
        {"length met", Ok + "Content-Length: 2\r\n\r\nhi", Unconfirmed, O::Complete, false},
        {"length not met", Ok + "Content-Length: 9\r\n\r\nhi", Unconfirmed, O::BodyIncomplete,
         false},
        {"last chunk", Ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n0\r\n\r\n", Unconfirmed,
         O::Complete, false},
        // Lone line ends make the reader look past the header's end, where it meets the end.
        {"no body", "HTTP/1.0 204 No Content\n\n", Unconfirmed, O::Complete, false},
    };
    // The cases share one test, so each check prints the case name; otherwise a failure would not
    // show which row it came from.
    for (const auto& c : cases) {
        TMemoryByteSource source({c.bytes}, c.atEnd);
        const THTTPAnswer answer = ReadAnswer(source, 1000);
        EXPECT_EQ(answer.Outcome, c.outcome) << c.name;
        EXPECT_EQ(answer.CloseUnconfirmed, c.unconfirmed) << c.name;
    }
}

// A line that starts with white space, ":" or "=" is joined to the header before it with one
// space, and white space at the line's end is dropped. So "Set-Cookie: a=1;" and "\tpath=/ "
// become "Set-Cookie: a=1; path=/", and three such lines in a row all join "X: y".
TEST(ReadAnswer, ContinuationLinesJoinTheHeaderTheyFollow) {
    TMemoryByteSource source({Ok +
                              "Set-Cookie: a=1;\r\n\tpath=/ \r\nX: y\r\n  \"q\"\r\n:c\r\n=d\r\n"
                              "Content-Length: 0\r\n\r\n"});
    const THTTPAnswer answer = ReadAnswer(source, 1000);
    // Stops here on failure, since the header checks below mean little for an answer that was not
    // fully read.
    ASSERT_EQ(answer.Outcome, O::Complete);
    // The status line is kept as the first entry, ahead of the header fields; the header count
    // limit tested further down depends on this.
    EXPECT_EQ(answer.Headers,
              (std::vector<std::string>{"HTTP/1.0 200 OK", "Set-Cookie: a=1; path=/",
                                        "X: y \"q\" :c =d", "Content-Length: 0"}));
    // The lookup ignores case.
    EXPECT_EQ(HeaderValue(answer.Headers, "content-length"), "0");
    // A name has to match in full: "Content" must not find "Content-Length", and a name that isn't
    // there gives an empty string.
    EXPECT_EQ(HeaderValue(answer.Headers, "Content"), "");
}

namespace {

// Hands out its head in one piece, then one byte per call for ever, and moves a clock on by a
// second for each call.
class TTrickleSource : public TByteSource {
  public:
    explicit TTrickleSource(std::string head) : head_(std::move(head)) {}

    // Each call returns Data, so a reader with no limit of its own would never come back. The int
    // argument is ignored because this source never waits. The buffer must have room for at least
    // one byte, as the trickle writes buffer[0] without looking at size.
    TReceiveStatus Receive(char* buffer, std::size_t size, int, std::size_t& received) override {
        // Moves before any byte is handed out, so after n calls the clock stands at exactly n
        // seconds, the head's call included.
        now += std::chrono::seconds(1);
        if (!head_.empty()) {
            // A head longer than the buffer is spread over several calls, and the trickle starts
            // only once it is used up.
            received = std::min(size, head_.size());
            head_.copy(buffer, received);
            head_.erase(0, received);
        } else {
            // Not a line end, so an open status line stays open however many of these follow.
            buffer[0] = 'x';
            received = 1;
        }
        return TReceiveStatus::Data;
    }
    // Public so that a test can use it as the reader's clock. It starts at the zero time point,
    // which the deadline is also counted from.
    TSteadyTime now{};

  private:
    std::string head_;
};

struct LimitCase {
    const char* name;
    std::string answer;
    // Tells which limit was hit: too much header gives HeadersBroken, too much body gives
    // BodyIncomplete.
    TAnswerOutcome outcome;
};

// Bounds small enough for a short string to cross. The rows below are sized to these numbers, so a
// change here means changing them as well.
TAnswerLimits SmallLimits() {
    TAnswerLimits limits;
    limits.TimeoutMs = 1000;
    limits.MaxHeaderBytes = 200;
    // The status line takes one of the five places: the passing row has it plus four fields, and
    // the failing row has it plus five.
    limits.MaxHeaders = 5;
    // Inclusive: a body of 100 bytes passes and one of 101 fails.
    limits.MaxBody = 100;
    return limits;
}

} // namespace

class AnswerLimitCases : public ::testing::TestWithParam<LimitCase> {};

// Within the limits an answer reads as before; past one it fails and its body stays empty.
TEST_P(AnswerLimitCases, PastALimitTheAnswerFails) {
    const LimitCase& c = GetParam();
    TMemoryByteSource source({c.answer});
    const THTTPAnswer answer = ReadAnswer(source, SmallLimits());
    EXPECT_EQ(answer.Outcome, c.outcome);
    if (c.outcome != O::Complete) {
        // The bound repeats MaxBody from SmallLimits. It shows that a refused answer does not keep
        // more than the limit, even when part of the body had already arrived.
        EXPECT_LE(answer.Body.size(), 100u);
    }
}

// Most limits are crossed by a small margin. Chunk sizes are hexadecimal, so each "40" is 64
// bytes: the first chunk fits into 100, and the second would bring the total to 128. The huge
// Content-Length is the largest unsigned 64-bit value, where adding even 1 wraps to 0, so a check
// that adds before comparing could let it through. The header line without an end shows that the
// reader gives up on size alone and does not wait for a line end.
INSTANTIATE_TEST_SUITE_P(
    Limits, AnswerLimitCases,
    ::testing::Values(
        LimitCase{.name = "WithinEveryLimit",
                  .answer = Ok + "A: 1\r\nB: 2\r\nC: 3\r\nContent-Length: 100\r\n\r\n" +
                            std::string(100, 'b'),
                  .outcome = O::Complete},
        LimitCase{.name = "OverLongHeaderLine",
                  .answer = Ok + "X: " + std::string(300, 'h') + "\r\n\r\n",
                  .outcome = O::HeadersBroken},
        LimitCase{.name = "HeaderLineWithoutEnd",
                  .answer = Ok + "X: " + std::string(300, 'h'),
                  .outcome = O::HeadersBroken},
        LimitCase{.name = "TooManyHeaders",
                  .answer = Ok + "A: 1\r\nB: 2\r\nC: 3\r\nD: 4\r\nE: 5\r\n\r\n",
                  .outcome = O::HeadersBroken},
        LimitCase{.name = "AnnouncedLengthOverLimit",
                  .answer = Ok + "Content-Length: 101\r\n\r\n" + std::string(101, 'b'),
                  .outcome = O::BodyIncomplete},
        LimitCase{.name = "LengthNearTwoToTheSixtyFour",
                  .answer = Ok + "Content-Length: 18446744073709551615\r\n\r\nbody",
                  .outcome = O::BodyIncomplete},
        LimitCase{.name = "BodyToEndOverLimit",
                  .answer = Ok + "\r\n" + std::string(101, 'b'),
                  .outcome = O::BodyIncomplete},
        LimitCase{.name = "ChunksOverLimit",
                  .answer = Ok + "Transfer-Encoding: chunked\r\n\r\n40\r\n" + std::string(64, 'b') +
                            "\r\n40\r\n" + std::string(64, 'b') + "\r\n0\r\n\r\n",
                  .outcome = O::BodyIncomplete}),
    [](const auto& param) { return param.param.name; });

TEST(ReadAnswer, ATricklingServerMeetsTheExchangeDeadline) {
    // A status line that never ends, and a body that never ends: each stops at five minutes.
    for (const std::string& head : {std::string("HTTP/1.0 200"), Ok + "\r\n"}) {
        // A new source for each head also sets the clock back to zero.
        TTrickleSource source(head);
        TAnswerLimits limits;
        // Captures the source by reference, so the reader sees each step of the clock that its own
        // Receive calls cause. A copied time would stand still and the deadline would never come.
        limits.Now = [&] { return source.now; };
        // With one second per call this is 300 calls: one for the head and 299 for single bytes.
        // The limits left at their defaults must leave room for that many bytes, or the read would
        // end early and the time check below would fail.
        limits.Deadline = TSteadyTime{} + std::chrono::minutes(5);
        // Asks only that the answer is not complete, because the two heads are stopped at
        // different stages, one in the status line and one in the body.
        EXPECT_NE(ReadAnswer(source, limits).Outcome, O::Complete) << head;
        // Equality is exact because the steps of one second land right on the deadline. One more
        // Receive after it would leave the clock a second too far.
        EXPECT_EQ(source.now, limits.Deadline) << head;
    }
}

TEST(RetryAfter, SecondsOrAnHttpDate) {
    using std::chrono::seconds;
    // A fixed time of 03:10:00 is passed in, so the results don't depend on when the test runs.
    // The date at 03:11:30 is then 90 seconds ahead, and the one at 03:00:00 has passed and gives
    // zero, not a negative delay.
    const auto now = std::chrono::sys_days(std::chrono::year(2026) / 12 / 17) +
                     std::chrono::hours(3) + std::chrono::minutes(10);
    struct Case {
        std::string value;
        // Zero and no value differ: zero means retry at once, and nullopt means that the text
        // could not be used.
        std::optional<seconds> delay;
    };
    // The refused values cover a number too large for 64 bits, a negative number, plain words, a
    // day 32, a zone other than GMT, a minus sign inside the time fields, and empty text. Each
    // must give nullopt, not a delay made from the part that could be read.
    for (const Case& c :
         {Case{.value = "120", .delay = seconds(120)}, Case{.value = "0", .delay = seconds(0)},
          Case{.value = "Thu, 17 Dec 2026 03:11:30 GMT", .delay = seconds(90)},
          Case{.value = "Thu, 17 Dec 2026 03:00:00 GMT", .delay = seconds(0)},
          // Past what the clock's own unit holds: still counted, in seconds.
          Case{.value = "Fri, 31 Dec 9999 23:59:59 GMT",
          .delay = std::chrono::sys_days(std::chrono::year(9999) / 12 / 31) +
                   std::chrono::hours(24) - seconds(1) - std::chrono::floor<seconds>(now)},
          Case{.value = "99999999999999999999999", .delay = std::nullopt},
          Case{.value = "-5", .delay = std::nullopt}, Case{.value = "soon", .delay = std::nullopt},
          Case{.value = "Thu, 32 Dec 2026 03:11:30 GMT", .delay = std::nullopt},
          Case{.value = "Thu, 17 Dec 2026 03:11:30 CET", .delay = std::nullopt},
          Case{.value = "Thu, 17 Dec 2026 -1:11:30 GMT", .delay = std::nullopt},
          Case{.value = "Thu, 17 Dec 2026 03:-1:30 GMT", .delay = std::nullopt},
          Case{.value = "", .delay = std::nullopt}}) {
        EXPECT_EQ(RetryAfterDelay(c.value, now), c.delay) << c.value;
    }
}
