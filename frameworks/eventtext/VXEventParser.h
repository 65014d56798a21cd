#pragma once

#include "eventtext/eventtext_export.h"

#include "eventtext/VXParserResult.h"
#include "eventtext/VXPeopleEntitled.h"
#include "eventtext/VXTextRecognitionConfig.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace eventtext {
class DescriptionParser;
}

// Finds a date, a place and people in a description.
class VXEVENTTEXTPARSING_EXPORT VXEventParser : public std::enable_shared_from_this<VXEventParser> {
public:
    // The second argument is reserved; it is always none.
    using Completion = std::function<void(std::shared_ptr<const VXParserResult>, std::shared_ptr<const void>)>;

    // None without a configuration or an entitlement. The parser keeps what it needs of both
    // as they are now.
    static std::shared_ptr<VXEventParser> parserUsingConfiguration(
        const std::shared_ptr<const VXTextRecognitionConfig>& config,
        const std::shared_ptr<const VXPeopleEntitled>& entitled);

    // Parses on a worker thread and calls the completion there, exactly once (with none when
    // the parse failed). The parser stays alive until the completion has returned, however the
    // caller lets go of it. Returns the parse's sequence number, which the result carries too;
    // numbers grow across all parsers, so the highest number a caller started is the newest.
    std::uint64_t parseText(const QString& text, Completion completion);

    // The same parse, on the calling thread.
    std::shared_ptr<const VXParserResult> parseNow(const QString& text, std::uint64_t sequence = 0) const;

    ~VXEventParser();
    VXEventParser(std::unique_ptr<eventtext::DescriptionParser> parser);

private:
    std::unique_ptr<eventtext::DescriptionParser> parser_;
};
