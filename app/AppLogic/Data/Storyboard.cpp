/*
 * Keeps two function-local statics, a map of makers keyed by storyboard name and identifier and a
 * single splash window maker, reached through the accessors below. Both replace functions hand
 * back the maker they displace, so a caller can put it back later. Instantiation looks the pair up
 * and runs its maker anew for each request.
 */
#include "AppLogic/Data/Storyboard.h"

#include <map>
#include <utility>

namespace {

std::map<std::pair<QString, QString>, Storyboard::Maker>& items()
{
    static std::map<std::pair<QString, QString>, Storyboard::Maker> registered;
    return registered;
}

Storyboard::SplashWindowMaker& registeredSplashWindowMaker()
{
    static Storyboard::SplashWindowMaker maker;
    return maker;
}

}

ViewController::~ViewController() = default;

WindowController::~WindowController() = default;

void WindowController::present()
{
}

void WindowController::dismiss()
{
}

Storyboard::Maker Storyboard::replaceItem(const QString& storyboard, const QString& identifier, Maker maker)
{
    const std::pair<QString, QString> key { storyboard, identifier };
    Maker previous;
    // The old entry has to go first: emplace leaves an existing key untouched, so the new maker
    // would otherwise be dropped.
    if (const auto found = items().find(key); found != items().end()) {
        previous = std::move(found->second);
        items().erase(found);
    }
    if (maker) {
        items().emplace(key, std::move(maker));
    }
    return previous;
}

std::optional<Storyboard::Item> Storyboard::instantiate(const QString& storyboard, const QString& identifier)
{
    const auto found = items().find({ storyboard, identifier });
    if (found == items().end()) {
        return std::nullopt;
    }
    return found->second();
}

Storyboard::SplashWindowMaker Storyboard::replaceSplashWindowMaker(SplashWindowMaker maker)
{
    return std::exchange(registeredSplashWindowMaker(), std::move(maker));
}

const Storyboard::SplashWindowMaker& Storyboard::splashWindowMaker()
{
    return registeredSplashWindowMaker();
}
