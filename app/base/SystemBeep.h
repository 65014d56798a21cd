#pragma once

#include <functional>

// The desktop's alert sound for a refused input. The widgets layer puts the real one in place at
// start-up; until then a beep does nothing. Main thread only.
class SystemBeep {
public:
    using Handler = std::function<void()>;

    SystemBeep() = delete;

    static void beep();

    // Puts `handler` in place of the current one and returns the one it replaces.
    static Handler replaceHandler(Handler handler);
};
