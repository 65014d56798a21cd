/*
 * Prints each notice, then passes it to one process-wide handler, which starts empty and can be
 * swapped at run time.
 */
#include "shell/UserNotice.h"

#include "base/Console.h"

#include <utility>

namespace {

UserNotice::Handler& handler()
{
    static UserNotice::Handler current;
    return current;
}

}

void UserNotice::show(const QString& text)
{
    printLine(text);
    if (handler()) {
        handler()(text);
    }
}

UserNotice::Handler UserNotice::replaceHandler(Handler replacement)
{
    return std::exchange(handler(), std::move(replacement));
}
