// SPDX-License-Identifier: GPL-3.0-or-later
#include "http/http_answer.h"
#include "memory_byte_source.h"

#include <gtest/gtest.h>

using namespace tarvelin;
using tarvelin::testing::TMemoryByteSource;

namespace {

struct AnswerCase {
    const char* name;
    std::vector<std::string> pieces;
    TReceiveStatus atEnd;
    TAnswerOutcome outcome;
    int code;
    std::string body;
};

using O = TAnswerOutcome;
constexpr TReceiveStatus Closed = TReceiveStatus::Closed;
constexpr TReceiveStatus Silent = TReceiveStatus::TimedOut;
constexpr TReceiveStatus Broken = TReceiveStatus::Broken;
const std::string Ok = "HTTP/1.0 200 OK\r\n";

} // namespace

class ReadAnswerCases : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ReadAnswerCases, OutcomeStatusAndBody) {
    const AnswerCase& c = GetParam();
    TMemoryByteSource source(c.pieces, c.atEnd);
    THTTPAnswer answer;
    EXPECT_EQ(ReadAnswer(source, 1000, answer), c.outcome);
    EXPECT_EQ(answer.ResultCode, c.code);
    if (c.outcome == O::Complete) {
        EXPECT_EQ(answer.Body, c.body);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ReadAnswerCases,
    ::testing::Values(
        AnswerCase{"CrLf",
                   {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"},
                   Silent,
                   O::Complete,
                   200,
                   "hello"},
        AnswerCase{
            "LoneLf", {"HTTP/1.0 200 OK\nContent-Length: 2\n\nhi"}, Silent, O::Complete, 200, "hi"},
        AnswerCase{
            "LoneCr", {"HTTP/1.0 200 OK\rContent-Length: 2\r\rhi"}, Silent, O::Complete, 200, "hi"},
        AnswerCase{"LfCr",
                   {"HTTP/1.0 200 OK\n\rContent-Length: 2\n\r\n\rhi"},
                   Silent,
                   O::Complete,
                   200,
                   "hi"},
        AnswerCase{"CrLfSplitAcrossPieces",
                   {"HTTP/1.0 200 OK\r", "\nContent-Length: 2\r\n\r", "\nhi"},
                   Silent,
                   O::Complete,
                   200,
                   "hi"},
        AnswerCase{"EmptyLinesBeforeStatus",
                   {"\r\n\nhttp/1.0 404 Not Found\r\nContent-Length: 3\r\n\r\nnop"},
                   Silent,
                   O::Complete,
                   404,
                   "nop"},
        AnswerCase{"Interim100",
                   {"HTTP/1.1 100 Continue\r\nX: y\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: "
                    "1\r\n\r\nx"},
                   Silent,
                   O::Complete,
                   201,
                   "x"},
        AnswerCase{
            "NoStatusLine", {"<html>\nrest\r\n"}, Closed, O::Complete, 0, "<html>\r\nrest\r\n"},
        AnswerCase{"NoStatusLineSilent", {"<html>\nrest"}, Silent, O::BodyIncomplete, 0, ""},
        AnswerCase{
            "Chunked",
            {Ok + "Transfer-Encoding: Chunked\r\n\r\n5;ext\r\nhello\r\n6 \r\n world\r\n0\r\n\r\n"},
            Silent,
            O::Complete,
            200,
            "hello world"},
        AnswerCase{
            "ChunkedBeatsLength",
            {Ok + "Content-Length: 99\r\nTransfer-Encoding: gzip, chunked\r\n\r\n2\r\nab\r\n0\r\n"},
            Silent,
            O::Complete,
            200,
            "ab"},
        AnswerCase{"ChunkedBrokenSizeLineIsNoEnd",
                   {Ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\nzz\r\nignored"},
                   Silent,
                   O::BodyIncomplete,
                   200,
                   ""},
        AnswerCase{"ResetMidBodyWithLength",
                   {Ok + "Content-Length: 10\r\n\r\nhello"},
                   Broken,
                   O::BodyIncomplete,
                   200,
                   ""},
        AnswerCase{"ResetMidBodyToEnd", {Ok + "\r\nall "}, Broken, O::BodyIncomplete, 200, ""},
        AnswerCase{"ResetMidChunk",
                   {Ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhel"},
                   Broken,
                   O::BodyIncomplete,
                   200,
                   ""},
        AnswerCase{"ChunkedCutBeforeLastChunk",
                   {Ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n"},
                   Closed,
                   O::BodyIncomplete,
                   200,
                   ""},
        AnswerCase{"LengthZeroNeedsNoWait",
                   {Ok + "Content-Length: 0\r\n\r\n"},
                   Silent,
                   O::Complete,
                   200,
                   ""},
        AnswerCase{"LengthWithoutSpaceIsIgnored",
                   {Ok + "Content-Length:2\r\n\r\nhello"},
                   Closed,
                   O::Complete,
                   200,
                   "hello"},
        AnswerCase{"LengthCutMidBody",
                   {Ok + "Content-Length: 10\r\n\r\nhello"},
                   Closed,
                   O::BodyIncomplete,
                   200,
                   ""},
        AnswerCase{
            "ToEndOfConnection", {Ok + "\r\nall ", "of it"}, Closed, O::Complete, 200, "all of it"},
        AnswerCase{"ToEndButSilent", {Ok + "\r\nall "}, Silent, O::BodyIncomplete, 200, ""},
        AnswerCase{
            "NoBodyAfter204", {"HTTP/1.0 204 No Content\r\n\r\n"}, Silent, O::Complete, 204, ""},
        AnswerCase{
            "NoBodyAfter304", {"HTTP/1.0 304 Not Modified\r\n\r\n"}, Silent, O::Complete, 304, ""},
        AnswerCase{"RedirectNotFollowed",
                   {"HTTP/1.0 302 Found\r\nLocation: /x\r\n\r\nmoved"},
                   Closed,
                   O::Complete,
                   302,
                   "moved"},
        AnswerCase{"StatusWordNotANumber",
                   {"HTTP/1.0 2OO OK\r\nContent-Length: 0\r\n\r\n"},
                   Silent,
                   O::Complete,
                   0,
                   ""},
        AnswerCase{"NoLineSilent", {}, Silent, O::NoLine, 0, ""},
        AnswerCase{"NoLineClosed", {"HTTP/1.0 200"}, Closed, O::NoLine, 0, ""},
        AnswerCase{"HeadersBroken", {Ok + "Set-Cookie: a=1\r\n"}, Closed, O::HeadersBroken, 200, ""},
        AnswerCase{"HeadersBrokenAfterInterim",
                   {"HTTP/1.1 100 Continue\r\n\r\n"},
                   Silent,
                   O::HeadersBroken,
                   100,
                   ""}),
    [](const auto& param) { return param.param.name; });

TEST(ReadAnswer, ContinuationLinesJoinTheHeaderTheyFollow) {
    TMemoryByteSource source({Ok +
                              "Set-Cookie: a=1;\r\n\tpath=/ \r\nX: y\r\n  \"q\"\r\n:c\r\n=d\r\n"
                              "Content-Length: 0\r\n\r\n"});
    THTTPAnswer answer;
    ASSERT_EQ(ReadAnswer(source, 1000, answer), O::Complete);
    EXPECT_EQ(answer.Headers,
              (std::vector<std::string>{"HTTP/1.0 200 OK", "Set-Cookie: a=1; path=/",
                                        "X: y \"q\" :c =d", "Content-Length: 0"}));
    EXPECT_EQ(HeaderValue(answer.Headers, "content-length"), "0");
    EXPECT_EQ(HeaderValue(answer.Headers, "Content"), "");
}

namespace {

// Hands out its head in one piece, then one byte per call for ever, and moves a clock on by a
// second for each call.
class TTrickleSource : public TByteSource {
  public:
    explicit TTrickleSource(std::string head) : head_(std::move(head)) {}

    TReceiveStatus Receive(char* buffer, std::size_t size, int, std::size_t& received) override {
        now += std::chrono::seconds(1);
        if (!head_.empty()) {
            received = std::min(size, head_.size());
            head_.copy(buffer, received);
            head_.erase(0, received);
        } else {
            buffer[0] = 'x';
            received = 1;
        }
        return TReceiveStatus::Data;
    }
    TSteadyTime now{};

  private:
    std::string head_;
};

struct LimitCase {
    const char* name;
    std::string answer;
    TAnswerOutcome outcome;
};

TAnswerLimits SmallLimits() {
    TAnswerLimits limits;
    limits.TimeoutMs = 1000;
    limits.MaxHeaderBytes = 200;
    limits.MaxHeaders = 5;
    limits.MaxBody = 100;
    return limits;
}

} // namespace

class AnswerLimitCases : public ::testing::TestWithParam<LimitCase> {};

// Within the limits an answer reads as before; past one it fails and its body stays empty.
TEST_P(AnswerLimitCases, PastALimitTheAnswerFails) {
    const LimitCase& c = GetParam();
    TMemoryByteSource source({c.answer});
    THTTPAnswer answer;
    EXPECT_EQ(ReadAnswer(source, SmallLimits(), answer), c.outcome);
    if (c.outcome != O::Complete) {
        EXPECT_LE(answer.Body.size(), 100u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, AnswerLimitCases,
    ::testing::Values(
        LimitCase{"WithinEveryLimit",
                  Ok + "A: 1\r\nB: 2\r\nC: 3\r\nContent-Length: 100\r\n\r\n" +
                      std::string(100, 'b'),
                  O::Complete},
        LimitCase{"OverLongHeaderLine", Ok + "X: " + std::string(300, 'h') + "\r\n\r\n",
                  O::HeadersBroken},
        LimitCase{"HeaderLineWithoutEnd", Ok + "X: " + std::string(300, 'h'), O::HeadersBroken},
        LimitCase{"TooManyHeaders", Ok + "A: 1\r\nB: 2\r\nC: 3\r\nD: 4\r\nE: 5\r\n\r\n",
                  O::HeadersBroken},
        LimitCase{"AnnouncedLengthOverLimit", Ok + "Content-Length: 101\r\n\r\n" + std::string(101, 'b'),
                  O::BodyIncomplete},
        LimitCase{"LengthNearTwoToTheSixtyFour",
                  Ok + "Content-Length: 18446744073709551615\r\n\r\nbody", O::BodyIncomplete},
        LimitCase{"BodyToEndOverLimit", Ok + "\r\n" + std::string(101, 'b'), O::BodyIncomplete},
        LimitCase{"ChunksOverLimit",
                  Ok + "Transfer-Encoding: chunked\r\n\r\n40\r\n" + std::string(64, 'b') +
                      "\r\n40\r\n" + std::string(64, 'b') + "\r\n0\r\n\r\n",
                  O::BodyIncomplete}),
    [](const auto& param) { return param.param.name; });

TEST(ReadAnswer, ATricklingServerMeetsTheExchangeDeadline) {
    // A status line that never ends, and a body that never ends: each stops at five minutes.
    for (const std::string& head : {std::string("HTTP/1.0 200"), Ok + "\r\n"}) {
        TTrickleSource source(head);
        TAnswerLimits limits;
        limits.Now = [&] { return source.now; };
        limits.Deadline = TSteadyTime{} + std::chrono::minutes(5);
        THTTPAnswer answer;
        const TAnswerOutcome outcome = ReadAnswer(source, limits, answer);
        EXPECT_NE(outcome, O::Complete) << head;
        EXPECT_EQ(source.now, limits.Deadline) << head;
    }
}
