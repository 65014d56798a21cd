/*
 * Turns a line-based listing in PHP array syntax into a singly linked list of tag records, in the
 * order the listing gives them. The parser takes one line at a time: a quoted key opens a record,
 * the quoted keys after it fill that record, and a line without a quote closes it. The helpers
 * split a record's key into groups, copy number and name, and resolve escapes in field values.
 * Each record owns the next, so the returned head owns the whole list, and its strings are copies
 * that don't depend on the response.
 */
#include "metadata/TagInfo.h"

#include <charconv>
#include <utility>

TagInfo::~TagInfo()
{
    // Unlinks the records one by one, because the default destruction would recurse once per
    // record and a long list could exhaust the stack. Each node has already given up its `next`
    // when it is deleted.
    std::unique_ptr<TagInfo> following = std::move(next);
    while (following) {
        following = std::move(following->next);
    }
}

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Resolves the backslash escapes of a PHP string body.
std::string unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        // A lone backslash at the end escapes nothing and is dropped.
        if (i + 1 >= text.size()) {
            break;
        }
        const char escaped = text[++i];
        switch (escaped) {
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'x':
            // Both digits must lie inside the text: `\x41` gives 4 * 16 + 1 = 65, the letter A.
            // Otherwise only the x is kept and what follows is read as ordinary text.
            if (i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
                out.push_back(static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2])));
                i += 2;
            } else {
                out.push_back('x');
            }
            break;
        default:
            out.push_back(escaped);
            break;
        }
    }
    return out;
}

// Fills a record from a key "G0:G1:G2[:G4][:CopyN]:Name".
void applyKey(TagInfo& record, std::string_view key)
{
    // The name is what follows the last colon, so "A:B:C:Copy2:Title" gives the groups A, B and C,
    // copy number 2 and the name Title.
    const size_t lastColon = key.rfind(':');
    if (lastColon == std::string_view::npos) {
        record.name = std::string(key);
        return;
    }
    record.name = std::string(key.substr(lastColon + 1));
    const std::string_view groups = key.substr(0, lastColon);
    size_t start = 0;
    for (size_t index = 0;; ++index) {
        const size_t colon = groups.find(':', start);
        const std::string_view segment
            = groups.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        if (index < 3) {
            // An empty segment leaves its group as it was but still takes up its position.
            if (!segment.empty()) {
                record.groups[index] = std::string(segment);
            }
        } else if (segment.substr(0, 4) == "Copy") {
            int32_t number = 0;
            const std::string_view digits = segment.substr(4);
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
            // Digits that are missing, overflow or have other characters after them give 0.
            record.copyNumber = (error == std::errc() && end == digits.data() + digits.size()) ? number : 0;
        }
        if (colon == std::string_view::npos) {
            break;
        }
        start = colon + 1;
    }
}

}

std::unique_ptr<TagInfo> parseImageInfo(std::string_view response)
{
    std::unique_ptr<TagInfo> head;
    TagInfo* last = nullptr;
    bool open = false;
    auto link = [&](std::unique_ptr<TagInfo> record) {
        // Taken before the move, which leaves `record` empty.
        TagInfo* raw = record.get();
        if (last) {
            last->next = std::move(record);
        } else {
            head = std::move(record);
        }
        last = raw;
    };

    size_t lineStart = 0;
    while (true) {
        const size_t lineEnd = response.find('\n', lineStart);
        // Only lines ended by a line feed are read; an unterminated rest is ignored.
        if (lineEnd == std::string_view::npos) {
            break;
        }
        const std::string_view line = response.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;

        const size_t keyQuote = line.find('"');
        if (keyQuote == std::string_view::npos) {
            if (last) {
                // The value is settled first since `num` falls back to it: a record with neither
                // ends up with two empty strings.
                if (!last->value) {
                    last->value = std::string();
                }
                if (!last->num) {
                    last->num = last->value;
                }
            }
            open = false;
            continue;
        }
        const size_t keyEnd = line.find('"', keyQuote + 1);
        // Malformed lines end the parse, but the records linked so far are still returned.
        if (keyEnd == std::string_view::npos) {
            break;
        }
        const std::string_view key = line.substr(keyQuote + 1, keyEnd - keyQuote - 1);

        if (!open) {
            auto record = std::make_unique<TagInfo>();
            applyKey(*record, key);
            if (record->name != "SourceFile") {
                link(std::move(record));
                open = true;
                continue;
            }
            // SourceFile holds its value on its own line, so `open` stays false and the next key
            // starts a new record.
            std::string_view rest = line;
            if (!rest.empty() && rest.back() == '\r') {
                rest.remove_suffix(1);
            }
            if (!rest.empty() && rest.back() == ',') {
                rest.remove_suffix(1);
            }
            const size_t valueStart = keyEnd + 6;
            // The size check also keeps the unsigned length below from wrapping.
            if (rest.empty() || rest.back() != '"' || rest.size() - 1 < valueStart) {
                continue;
            }
            record->value = std::string(rest.substr(valueStart, rest.size() - 1 - valueStart));
            link(std::move(record));
            continue;
        }

        // The byte five places behind the key may be the line feed, but nothing further.
        size_t valueStart = keyEnd + 5;
        if (valueStart > line.size()) {
            break;
        }
        if (valueStart < line.size() && line[valueStart] == '"') {
            ++valueStart;
        }
        // The ending is stripped from the outside in: carriage return, comma, quote. For `"num" =>
        // 72,` the value starts at 9 and the end moves from 12 to 11, leaving 72.
        size_t valueEnd = line.size();
        if (valueEnd > 0 && line[valueEnd - 1] == '\r') {
            --valueEnd;
        }
        if (valueEnd > 0 && line[valueEnd - 1] == ',') {
            --valueEnd;
        }
        if (valueEnd > 0 && line[valueEnd - 1] == '"') {
            --valueEnd;
        }
        if (valueEnd < valueStart) {
            break;
        }
        std::string value = unescape(line.substr(valueStart, valueEnd - valueStart));
        // `last` is set here, as `open` is true only after a record was linked. Other keys are
        // ignored, and a repeated one overwrites the earlier value.
        if (key == "desc") {
            last->desc = std::move(value);
        } else if (key == "id") {
            last->id = std::move(value);
        } else if (key == "val") {
            last->value = std::move(value);
        } else if (key == "num") {
            last->num = std::move(value);
        }
    }
    return head;
}
