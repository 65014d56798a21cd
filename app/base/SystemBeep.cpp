/*
 * Runs one stored handler on each beep; while the handler is empty, as at start-up, nothing
 * happens.
 */
#include "base/SystemBeep.h"

#include <utility>

namespace {

SystemBeep::Handler& handler()
{
    static SystemBeep::Handler current;
    return current;
}

}

void SystemBeep::beep()
{
    if (handler()) {
        handler()();
    }
}

SystemBeep::Handler SystemBeep::replaceHandler(Handler replacement)
{
    return std::exchange(handler(), std::move(replacement));
}
