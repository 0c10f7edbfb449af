/*
 * Feeds ReadAnswer with byte streams held in memory and compares the outcome, the status number
 * and the body with a table of cases. A case gives the pieces in which the bytes arrive and
 * whether the source falls silent or closes after them, because that end decides whether a body
 * without a length is whole. The parameterized test runs once for a row; a separate test looks at
 * the header lines that ReadAnswer leaves in the answer and at how HeaderValue finds them.
 */
#include "http_answer.h"

#include <gtest/gtest.h>

using namespace tarvelin;

namespace {

// One row of the table. The outcome and the code are compared in every row, the body just for a
// complete answer, so rows with another outcome leave it empty.
struct AnswerCase {
    // Becomes the end of the test's name through the lambda below the table, so it must be unique
    // there and made of characters that GoogleTest accepts in a name, without blanks or dashes.
    const char* name;
    // The borders between pieces matter: CrLfSplitAcrossPieces cuts between CR and LF, which must
    // still count as one line end. An empty list means that no byte arrives at all.
    std::vector<std::string> pieces;
    // True leaves the reader waiting after the last piece, false ends the connection. With no
    // length announced, "all of it" is complete on false, while "all " on true is BodyIncomplete.
    bool silentAtEnd;
    TAnswerOutcome outcome;
    // Expected even when reading fails later: 200 with broken headers, 100 when nothing follows an
    // interim answer. It is 0 when no number can be read, as for "<html>" or for "2OO" written
    // with letters.
    int code;
    std::string body;
};

using O = TAnswerOutcome;
// Holds the status line and its end but no blank line, so a row that goes on to a body must add
// the blank line itself.
const std::string Ok = "HTTP/1.0 200 OK\r\n";

} // namespace

class ReadAnswerCases : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ReadAnswerCases, OutcomeStatusAndBody) {
    const AnswerCase& c = GetParam();
    TMemoryByteSource source(c.pieces, c.silentAtEnd);
    THTTPAnswer answer;
    EXPECT_EQ(ReadAnswer(source, 1000, answer), c.outcome);
    EXPECT_EQ(answer.ResultCode, c.code);
    // For an answer that was cut off, the table makes no statement about what the body holds.
    if (c.outcome == O::Complete) {
        EXPECT_EQ(answer.Body, c.body);
    }
}

// Rows that differ in one detail show the rules. In Chunked, "5;ext" takes five bytes and "6 "
// six, " world" with its blank. In ChunkedBeatsLength the announced 99 is ignored. A size line
// that is no number, "zz", ends the body as complete, but a connection closed before the chunk of
// size 0 leaves it incomplete. "Content-Length:2" without a blank is no length, so all of "hello"
// is read up to the close. Answers 204 and 304 are complete without waiting, though the source
// stays silent.
INSTANTIATE_TEST_SUITE_P(
    Answers, ReadAnswerCases,
    ::testing::Values(
        AnswerCase{"CrLf",
                   {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"},
                   true,
                   O::Complete,
                   200,
                   "hello"},
        AnswerCase{
            "LoneLf", {"HTTP/1.0 200 OK\nContent-Length: 2\n\nhi"}, true, O::Complete, 200, "hi"},
        AnswerCase{
            "LoneCr", {"HTTP/1.0 200 OK\rContent-Length: 2\r\rhi"}, true, O::Complete, 200, "hi"},
        AnswerCase{"LfCr",
                   {"HTTP/1.0 200 OK\n\rContent-Length: 2\n\r\n\rhi"},
                   true,
                   O::Complete,
                   200,
                   "hi"},
        AnswerCase{"CrLfSplitAcrossPieces",
                   {"HTTP/1.0 200 OK\r", "\nContent-Length: 2\r\n\r", "\nhi"},
                   true,
                   O::Complete,
                   200,
                   "hi"},
        AnswerCase{"EmptyLinesBeforeStatus",
                   {"\r\n\nhttp/1.0 404 Not Found\r\nContent-Length: 3\r\n\r\nnop"},
                   true,
                   O::Complete,
                   404,
                   "nop"},
        AnswerCase{"Interim100",
                   {"HTTP/1.1 100 Continue\r\nX: y\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: "
                    "1\r\n\r\nx"},
                   true,
                   O::Complete,
                   201,
                   "x"},
        AnswerCase{
            "NoStatusLine", {"<html>\nrest\r\n"}, false, O::Complete, 0, "<html>\r\nrest\r\n"},
        AnswerCase{"NoStatusLineSilent", {"<html>\nrest"}, true, O::BodyIncomplete, 0, ""},
        AnswerCase{
            "Chunked",
            {Ok + "Transfer-Encoding: Chunked\r\n\r\n5;ext\r\nhello\r\n6 \r\n world\r\n0\r\n\r\n"},
            true,
            O::Complete,
            200,
            "hello world"},
        AnswerCase{
            "ChunkedBeatsLength",
            {Ok + "Content-Length: 99\r\nTransfer-Encoding: gzip, chunked\r\n\r\n2\r\nab\r\n0\r\n"},
            true,
            O::Complete,
            200,
            "ab"},
        AnswerCase{"ChunkedBrokenSizeLine",
                   {Ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\nzz\r\nignored"},
                   true,
                   O::Complete,
                   200,
                   "hello"},
        AnswerCase{"ChunkedCutBeforeLastChunk",
                   {Ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n"},
                   false,
                   O::BodyIncomplete,
                   200,
                   ""},
        AnswerCase{"LengthZeroNeedsNoWait",
                   {Ok + "Content-Length: 0\r\n\r\n"},
                   true,
                   O::Complete,
                   200,
                   ""},
        AnswerCase{"LengthWithoutSpaceIsIgnored",
                   {Ok + "Content-Length:2\r\n\r\nhello"},
                   false,
                   O::Complete,
                   200,
                   "hello"},
        AnswerCase{"LengthCutMidBody",
                   {Ok + "Content-Length: 10\r\n\r\nhello"},
                   false,
                   O::BodyIncomplete,
                   200,
                   ""},
        AnswerCase{
            "ToEndOfConnection", {Ok + "\r\nall ", "of it"}, false, O::Complete, 200, "all of it"},
        AnswerCase{"ToEndButSilent", {Ok + "\r\nall "}, true, O::BodyIncomplete, 200, ""},
        AnswerCase{
            "NoBodyAfter204", {"HTTP/1.0 204 No Content\r\n\r\n"}, true, O::Complete, 204, ""},
        AnswerCase{
            "NoBodyAfter304", {"HTTP/1.0 304 Not Modified\r\n\r\n"}, true, O::Complete, 304, ""},
        AnswerCase{"RedirectNotFollowed",
                   {"HTTP/1.0 302 Found\r\nLocation: /x\r\n\r\nmoved"},
                   false,
                   O::Complete,
                   302,
                   "moved"},
        AnswerCase{"StatusWordNotANumber",
                   {"HTTP/1.0 2OO OK\r\nContent-Length: 0\r\n\r\n"},
                   true,
                   O::Complete,
                   0,
                   ""},
        AnswerCase{"NoLineSilent", {}, true, O::NoLine, 0, ""},
        AnswerCase{"NoLineClosed", {"HTTP/1.0 200"}, false, O::NoLine, 0, ""},
        AnswerCase{"HeadersBroken", {Ok + "Set-Cookie: a=1\r\n"}, false, O::HeadersBroken, 200, ""},
        AnswerCase{"HeadersBrokenAfterInterim",
                   {"HTTP/1.1 100 Continue\r\n\r\n"},
                   true,
                   O::HeadersBroken,
                   100,
                   ""}),
    [](const auto& param) { return param.param.name; });

// A line that starts with a blank, a tab, a colon or an equals sign belongs to the header above
// it. It is trimmed and joined by one blank: "X: y", then "  \"q\"", ":c" and "=d", become one
// entry.
TEST(ReadAnswer, ContinuationLinesJoinTheHeaderTheyFollow) {
    TMemoryByteSource source({Ok +
                              "Set-Cookie: a=1;\r\n\tpath=/ \r\nX: y\r\n  \"q\"\r\n:c\r\n=d\r\n"
                              "Content-Length: 0\r\n\r\n"});
    THTTPAnswer answer;
    ASSERT_EQ(ReadAnswer(source, 1000, answer), O::Complete);
    // The status line stays in the list as its first entry, so code that walks the headers meets
    // it too.
    EXPECT_EQ(answer.Headers,
              (std::vector<std::string>{"HTTP/1.0 200 OK", "Set-Cookie: a=1; path=/",
                                        "X: y \"q\" :c =d", "Content-Length: 0"}));
    // The case of a header's name does not count, but the whole name must match: "Content" does
    // not find "Content-Length" and gives an empty text.
    EXPECT_EQ(HeaderValue(answer.Headers, "content-length"), "0");
    EXPECT_EQ(HeaderValue(answer.Headers, "Content"), "");
}
