/*
 * Feeds hand-written byte streams through a pipe into a ResponsePipe and checks what comes out. A
 * call of readResponse() yields the number of a completed marker, 0 while none is complete, or -1
 * when nothing more is coming; response() then gives the bytes before that marker. PipeReader
 * plays the writing side, so each test decides how the bytes are cut up and when the stream ends.
 */
#include "metadata/ResponsePipe.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// A reader on a fresh pipe whose write end the test holds; no child process behind it.
class PipeReader {
public:
    PipeReader()
    {
        int ends[2];
        EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
        // The read end goes to the reader and is not closed by this class, whose destructor closes
        // only the write end.
        reader.attach(ends[0], nullptr, 4096);
        writeEnd = ends[1];
    }
    ~PipeReader() { closeWriter(); }

    void send(std::string_view bytes)
    {
        // Nothing reads while this writes, so the bytes have to fit into the pipe's buffer; larger
        // streams need a writer thread.
        ASSERT_EQ(write(writeEnd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void closeWriter()
    {
        // A test may close the writer before the destructor does, and the -1 keeps the second call
        // from closing a descriptor number that was reused meanwhile.
        if (writeEnd >= 0) {
            close(writeEnd);
            writeEnd = -1;
        }
    }
    // The substitute text tells a missing response from an empty one, which is a valid result for
    // "{ready00042}\n".
    std::string response() const { return std::string(reader.response().value_or("<none>")); }

    ResponsePipe reader;
    int writeEnd = -1;
};

struct MarkerCase {
    const char* bytes;
    int number;           // expected result of the read
    const char* response; // expected response when number > 0
};

TEST(ResponsePipe, judgesMarkers)
{
    // Text that only resembles a marker stays in the response. In the fourth row 00000 is no valid
    // number, so reading goes on to 00002 and returns "a{ready00000}\nb".
    const MarkerCase cases[] = {
        { "tags\n{ready00001}\n", 1, "tags\n" },
        { "tags\n{ready99999}\r\n", 99999, "tags\n" },
        { "{ready00042}\n", 42, "" },
        { "a{ready00000}\nb{ready00002}\n", 2, "a{ready00000}\nb" },
        { "a{ready0a001}\nb{ready00003}\n", 3, "a{ready0a001}\nb" },
        { "a{ready00001} {ready00004}\n", 4, "a{ready00001} " },
        { "a{ready00001}\rx{ready00005}\n", 5, "a{ready00001}\rx" },
        { "a{ready123456}\n{ready00006}\n", 6, "a{ready123456}\n" },
        { "{{ready{ready00007}\n", 7, "{{ready" },
    };
    for (const MarkerCase& test : cases) {
        SCOPED_TRACE(test.bytes);
        PipeReader pipe;
        pipe.send(test.bytes);
        EXPECT_EQ(pipe.reader.readResponse(), test.number);
        EXPECT_EQ(pipe.response(), test.response);
    }
}

TEST(ResponsePipe, refusesMalformedMarkersAndReportsTheEndOfTheStream)
{
    for (const char* bytes : { "x{ready00000}\n", "x{ready0000a}\n", "x{ready-0001}\n", "x{ready00001]\n",
             "x{ready00001}x", "x{ready00001}\r\r\n", "x{READY00001}\n" }) {
        SCOPED_TRACE(bytes);
        PipeReader pipe;
        pipe.send(bytes);
        EXPECT_EQ(pipe.reader.readResponse(), 0);
        EXPECT_FALSE(pipe.reader.response());
        pipe.closeWriter();
        // The rejected bytes are still unfinished input while the writer is open; only closing it
        // turns the result from 0 to -1.
        EXPECT_EQ(pipe.reader.readResponse(), -1);
    }
}

TEST(ResponsePipe, findsAMarkerSplitAtEveryByteAndKeepsWhatFollows)
{
    // The marker with its line end fills bytes 15 to 28, so from split 29 on the first part
    // completes it and the second read must return 0.
    const std::string stream = "Array(\n{ready}\n{ready00007}\r\nnext";
    for (size_t split = 1; split < stream.size(); ++split) {
        SCOPED_TRACE(split);
        PipeReader pipe;
        int number = 0;
        for (const std::string_view part :
            { std::string_view(stream).substr(0, split), std::string_view(stream).substr(split) }) {
            pipe.send(part);
            const int result = pipe.reader.readResponse();
            if (result != 0) {
                EXPECT_EQ(number, 0);
                number = result;
                EXPECT_EQ(pipe.response(), "Array(\n{ready}\n");
            }
        }
        EXPECT_EQ(number, 7);
        // The "next" behind the first marker must have stayed buffered to become the start of this
        // response.
        pipe.send("{ready00008}\n");
        EXPECT_EQ(pipe.reader.readResponse(), 8);
        EXPECT_EQ(pipe.response(), "next");
    }
}

TEST(ResponsePipe, handsOutEachOfSeveralBufferedResponsesInTurn)
{
    PipeReader pipe;
    ResponsePipe& reader = pipe.reader;
    auto response = [&] { return pipe.response(); };
    pipe.send("one{ready00001}\ntwo{ready00002}\r\n{ready00003}\nfour");
    EXPECT_EQ(reader.readResponse(), 1);
    EXPECT_EQ(response(), "one");
    EXPECT_EQ(reader.readResponse(), 2);
    EXPECT_EQ(response(), "two");
    EXPECT_EQ(reader.readResponse(), 3);
    EXPECT_EQ(response(), "");
    // No child process writes into this pipe, so an empty read means nothing more is coming.
    EXPECT_EQ(reader.readResponse(), -1);
    // The -1 clears the response but not the unfinished "four", which the marker sent next
    // completes.
    EXPECT_FALSE(reader.response());
    pipe.send("{ready00004}\n");
    EXPECT_EQ(reader.readResponse(), 4);
    EXPECT_EQ(response(), "four");
}

TEST(ResponsePipe, growsForAResponseLargerThanThePipe)
{
    PipeReader pipe;
    std::string big;
    for (int i = 0; big.size() < 300000; ++i) {
        big += "line " + std::to_string(i) + " {ready} {ready0000} {ready00000}\n";
    }
    const std::string stream = big + "{ready00009}\n";
    // The stream exceeds the 64 KiB a Linux pipe holds by default, so writing it on the reading
    // thread would block for good.
    std::thread writer([&] {
        size_t done = 0;
        while (done < stream.size()) {
            const ssize_t wrote
                = write(pipe.writeEnd, stream.data() + done, std::min<size_t>(7000, stream.size() - done));
            ASSERT_GT(wrote, 0);
            done += static_cast<size_t>(wrote);
        }
    });
    int result = 0;
    while (result == 0) {
        pollfd descriptor { pipe.reader.descriptor(), POLLIN, 0 };
        // Waiting for data first matters, because an empty read on this pipe returns -1 and would
        // end the loop early.
        poll(&descriptor, 1, 1000);
        result = pipe.reader.readResponse();
    }
    writer.join();
    EXPECT_EQ(result, 9);
    EXPECT_EQ(pipe.response(), big);
}

TEST(ResponsePipe, unattachedReaderReportsNoProcess)
{
    ResponsePipe reader;
    EXPECT_EQ(reader.readResponse(), -1);
    EXPECT_FALSE(reader.response());
}

}
