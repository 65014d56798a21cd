#pragma once

#include <memory>

// Tells a subscriber whether a state part is another object than the one it saw last. It keeps
// the last part alive, so a new part can never take over the address of the old one. The first
// part always counts as a change.
template <class Part>
class ChangeByIdentity {
public:
    bool changed(const std::shared_ptr<Part>& part)
    {
        if (seen_ && part == last_) {
            return false;
        }
        last_ = part;
        seen_ = true;
        return true;
    }

private:
    std::shared_ptr<Part> last_;
    bool seen_ = false;
};
