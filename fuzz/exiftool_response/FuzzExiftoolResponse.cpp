// Feeds arbitrary bytes to the PHP-listing parser and, cut into chunks, through a pipe to the
// marker reader, whose responses are checked against a direct scan of the same stream.

#include "metadata/ResponsePipe.h"
#include "metadata/TagInfo.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// The length of a valid marker at `position` ("{ready", five digits not all zero, "}", then
// "\n" or "\r\n"), 0 when there is none; `number` receives its number.
size_t markerAt(std::string_view stream, size_t position, int& number)
{
    const std::string_view rest = stream.substr(position);
    if (rest.size() < 13 || rest.substr(0, 6) != "{ready" || rest[11] != '}') {
        return 0;
    }
    number = 0;
    for (size_t i = 6; i <= 10; ++i) {
        if (rest[i] < '0' || rest[i] > '9') {
            return 0;
        }
        number = number * 10 + (rest[i] - '0');
    }
    if (number == 0) {
        return 0;
    }
    if (rest[12] == '\n') {
        return 13;
    }
    return rest.size() >= 14 && rest[12] == '\r' && rest[13] == '\n' ? 14 : 0;
}

void fuzzParser(const uint8_t* data, size_t size)
{
    // An exact-size copy, so that reading past the response is caught.
    const auto block = std::make_unique<char[]>(size == 0 ? 1 : size);
    std::memcpy(block.get(), data, size);
    const std::unique_ptr<TagInfo> head = parseImageInfo(std::string_view(block.get(), size));
    for (const TagInfo* record = head.get(); record != nullptr; record = record->next.get()) {
        check(record->name.size() <= size);
        check(!record->value || record->value->size() <= size);
    }
}

void fuzzReader(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 60000) {
        return;
    }
    const size_t chunk = (data[0] % 32) + 1;
    const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return;
    }
    ResponsePipe reader;
    reader.attach(ends[0], nullptr, 64);
    size_t consumed = 0;
    auto takeResponse = [&](int result) {
        check(result >= -1);
        if (result <= 0) {
            return;
        }
        const std::string_view response = *reader.response();
        // The first valid marker behind what was consumed ends this response.
        size_t position = consumed;
        int number = 0;
        size_t length = 0;
        while (position < stream.size() && (length = markerAt(stream, position, number)) == 0) {
            ++position;
        }
        check(length != 0);
        check(number == result);
        check(response == stream.substr(consumed, position - consumed));
        consumed = position + length;
    };
    for (size_t written = 0; written < stream.size(); written += chunk) {
        const size_t count = std::min(chunk, stream.size() - written);
        check(write(ends[1], stream.data() + written, count) == static_cast<ssize_t>(count));
        int result;
        while ((result = reader.readResponse()) > 0) {
            takeResponse(result);
        }
    }
    close(ends[1]);
    int result;
    while ((result = reader.readResponse()) > 0) {
        takeResponse(result);
    }
    check(result == -1);
    // Nothing valid is left unreported.
    int number = 0;
    for (size_t position = consumed; position < stream.size(); ++position) {
        check(markerAt(stream, position, number) == 0);
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzParser(data, size);
    fuzzReader(data, size);
    return 0;
}
