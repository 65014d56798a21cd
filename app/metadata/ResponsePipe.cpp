/*
 * Collects bytes from a non-blocking pipe and cuts them into numbered responses. After attach, the
 * caller repeats readResponse; a positive result leaves the text in response() until the next
 * readResponse or dropResponse. The buffer holds m_held bytes, of which the first m_skip belong to
 * the response handed out and its marker, and m_searchStart marks where the search goes on, so
 * long output is not scanned again from the front.
 */
#include "metadata/ResponsePipe.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr char readyText[] = "{ready";
constexpr int32_t readyLength = 6;
constexpr int32_t markerLength = 13;

enum class MarkerTest { marker, noMarker, undecided };

// Judges a "{ready" hit at `hit`; `number` receives the marker's number.
MarkerTest testMarker(const char* hit, int32_t available, int32_t& number)
{
    // A marker cut off by the end of the data must wait for the next read instead of passing as
    // text.
    if (available < markerLength) {
        return MarkerTest::undecided;
    }
    number = 0;
    for (int i = 6; i <= 10; ++i) {
        if (hit[i] < '0' || hit[i] > '9') {
            return MarkerTest::noMarker;
        }
        number = number * 10 + (hit[i] - '0');
    }
    // Zero is refused because readResponse returns 0 for no response yet. "{ready00042}" and a
    // line feed give 42.
    if (number == 0 || hit[11] != '}') {
        return MarkerTest::noMarker;
    }
    if (hit[12] == '\n') {
        return MarkerTest::marker;
    }
    if (hit[12] != '\r') {
        return MarkerTest::noMarker;
    }
    if (available < markerLength + 1) {
        return MarkerTest::undecided;
    }
    return hit[13] == '\n' ? MarkerTest::marker : MarkerTest::noMarker;
}

}

ResponsePipe::~ResponsePipe()
{
    release();
}

void ResponsePipe::attach(int descriptor, std::shared_ptr<ChildProcess> child, int32_t blockSize)
{
    m_descriptor = descriptor;
    m_child = std::move(child);
    m_blockSize = blockSize;
    m_atEnd = false;
    if (descriptor >= 0) {
        const int flags = fcntl(descriptor, F_GETFL);
        if (flags >= 0) {
            fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
        }
    }
}

void ResponsePipe::release()
{
    if (m_descriptor >= 0) {
        close(m_descriptor);
        m_descriptor = -1;
    }
    m_buffer.reset();
    m_capacity = m_held = m_skip = m_searchStart = 0;
    m_response = nullptr;
    m_responseLength = 0;
    m_child.reset();
}

std::optional<std::string_view> ResponsePipe::response() const
{
    if (m_response == nullptr) {
        return std::nullopt;
    }
    return std::string_view(m_response, static_cast<size_t>(m_responseLength));
}

void ResponsePipe::dropResponse()
{
    // Bytes after the marker belong to the next response: with 40 held and 25 to skip, 15 move to
    // the front. They were not searched yet, so the search restarts at 0.
    if (m_skip != 0) {
        if (m_held > m_skip) {
            std::memmove(m_buffer.get(), m_buffer.get() + m_skip, static_cast<size_t>(m_held - m_skip));
            m_held -= m_skip;
        } else {
            m_held = 0;
        }
        m_skip = 0;
        m_searchStart = 0;
    }
    m_response = nullptr;
    m_responseLength = 0;
}

bool ResponsePipe::childGone()
{
    return !m_child || m_child->hasExited();
}

void ResponsePipe::grow(int32_t capacity)
{
    auto buffer = std::make_unique<char[]>(static_cast<size_t>(capacity));
    if (m_held > 0) {
        std::memcpy(buffer.get(), m_buffer.get(), static_cast<size_t>(m_held));
    }
    m_buffer = std::move(buffer);
    m_capacity = capacity;
}

int ResponsePipe::readResponse()
{
    dropResponse();
    while (true) {
        // One byte stays reserved for the terminating zero. With a block size of 4096 the first
        // buffer has 4096 bytes and the first read may take 4095.
        if (m_capacity - m_held - 1 < 1024) {
            grow(m_held + m_capacity + m_blockSize);
        }
        const int32_t freeSpace = m_capacity - m_held - 1;
        ssize_t got = 0;
        if (m_descriptor >= 0) {
            do {
                got = read(m_descriptor, m_buffer.get() + m_held, static_cast<size_t>(freeSpace));
            } while (got < 0 && errno == EINTR);
            if (got < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK) {
                    return -2;
                }
                got = 0;
            } else if (got == 0) {
                m_atEnd = true;
            }
        }
        m_held += static_cast<int32_t>(got);

        // A marker needs 13 bytes. The child's end is reported once a pass brings no more bytes,
        // so output it left in the pipe is still read.
        if (m_held <= 12) {
            if (got > 0) {
                return 0;
            }
            return childGone() ? -1 : 0;
        }

        char* const bytes = m_buffer.get();
        bytes[m_held] = '\0';
        int32_t position = m_searchStart;
        int32_t undecidedHit = -1;
        while (position < m_held) {
            const void* found
                = memmem(bytes + position, static_cast<size_t>(m_held - position), readyText, readyLength);
            if (found == nullptr) {
                break;
            }
            const int32_t hit = static_cast<int32_t>(static_cast<const char*>(found) - bytes);
            int32_t number = 0;
            const MarkerTest test = testMarker(bytes + hit, m_held - hit, number);
            if (test == MarkerTest::marker) {
                const bool crlf = bytes[hit + 12] == '\r';
                bytes[hit] = '\0';
                m_response = bytes;
                m_responseLength = hit;
                m_skip = hit + markerLength + (crlf ? 1 : 0);
                return number;
            }
            if (test == MarkerTest::undecided) {
                undecidedHit = hit;
                break;
            }
            position = hit + 1;
        }
        // Goes on at the undecided hit, or 5 bytes before the end, where a cut "{ready" may begin:
        // with 100 bytes held, at 95.
        m_searchStart = undecidedHit >= 0 ? undecidedHit : (m_held > 5 ? m_held - 5 : 0);
        // A read that filled the space suggests that more is waiting, so the buffer grows and
        // reading goes on.
        if (got == freeSpace) {
            continue;
        }
        return (got == 0 && childGone()) ? -1 : 0;
    }
}
