#pragma once

#include "metadata/ChildProcess.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

// The non-blocking reader of one output pipe of an exiftool co-process. It cuts the stream into
// responses at ready markers: "{ready", five decimal digits (not all zero), "}", then "\n" or
// "\r\n". A response is handed out in place and stays valid until the next read.
class ResponsePipe {
public:
    ResponsePipe() = default;
    ResponsePipe(const ResponsePipe&) = delete;
    ResponsePipe& operator=(const ResponsePipe&) = delete;
    ~ResponsePipe();

    // Takes the descriptor (made non-blocking), the child that writes into it (may be null)
    // and the growth block size.
    void attach(int descriptor, std::shared_ptr<ChildProcess> child, int32_t blockSize);
    // Closes the descriptor and frees the buffer.
    void release();

    // The number of the next complete response; 0 when none is complete yet; -1 when nothing
    // more can come (the child is gone or was never there); -2 when reading failed.
    int readResponse();
    // Discards the current response and its marker.
    void dropResponse();

    // The current response, none when there is none.
    std::optional<std::string_view> response() const;
    int descriptor() const { return m_descriptor; }
    // True once a read has seen the end of the stream.
    bool atEnd() const { return m_atEnd; }

private:
    bool childGone();
    void grow(int32_t capacity);

    int m_descriptor = -1;
    std::unique_ptr<char[]> m_buffer;
    int32_t m_capacity = 0;
    int32_t m_held = 0;
    int32_t m_skip = 0;
    int32_t m_searchStart = 0;
    int32_t m_blockSize = 0;
    const char* m_response = nullptr;
    int32_t m_responseLength = 0;
    bool m_atEnd = false;
    std::shared_ptr<ChildProcess> m_child;
};
