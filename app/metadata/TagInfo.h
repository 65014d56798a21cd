#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// One tag of an exiftool read response, or one queued new value. Records form a singly linked
// list through `next`; deleting the head frees the whole list without recursion.
struct TagInfo {
    TagInfo() = default;
    TagInfo(const TagInfo&) = delete;
    TagInfo& operator=(const TagInfo&) = delete;
    virtual ~TagInfo();

    // Group names of families 0, 1 and 2.
    std::array<std::optional<std::string>, 3> groups;
    std::string name;
    // The "desc", "id", "val" and "num" entries; the lengths are the strings' sizes.
    std::optional<std::string> desc;
    std::optional<std::string> id;
    std::optional<std::string> value;
    std::optional<std::string> num;
    // The number behind a "Copy" key segment, 0 without one.
    int32_t copyNumber = 0;
    std::unique_ptr<TagInfo> next;
};

// Parses exiftool's PHP-array listing (options -php -l -G:0:1:2:4 -D) into a list of records in
// response order. Parsing stops at the first line that breaks the grammar and keeps the records
// linked until then; it never reads beyond `response`. Returns none when no record was linked.
std::unique_ptr<TagInfo> parseImageInfo(std::string_view response);
