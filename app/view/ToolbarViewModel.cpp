/*
 * Turns each new window interface into the lit button, and each click into an intent followed,
 * where the button has one, by a usage event. A click leaves the lit button alone; it moves only
 * when a new window interface arrives through the subscription.
 */
#include "view/ToolbarViewModel.h"

ToolbarViewModel::ToolbarViewModel(StateReader<WindowInterfaceRef> windowInterface,
    std::function<void(const UserAction&)> perform, std::function<void(const QString& eventName)> reportUsage,
    QObject* parent)
    : QObject(parent)
    , perform_(std::move(perform))
    , reportUsage_(std::move(reportUsage))
{
    // The callback captures this, so the subscription goes into the bag. As the last member, the
    // bag is destroyed before the fields the callback writes.
    disposeBag_.insert(windowInterface.subscribe([this](const WindowInterfaceRef& interface) {
        if (!interface_.changed(interface)) {
            return;
        }
        activeButton_ = buttonForScene(interface->activeScene());
        Q_EMIT activeButtonChanged();
    }));
}

void ToolbarViewModel::click(ToolbarButton button)
{
    perform_(UserActions::Toolbar { ToolbarUserActions::Clicked { button } });
    if (const QString event = usageEventForButton(button); !event.isEmpty()) {
        reportUsage_(event);
    }
}

std::optional<ToolbarButton> ToolbarViewModel::buttonForScene(UIScene scene)
{
    // There is no default case, so a compiler can warn when a scene is added without a choice
    // here. The return after the switch covers values outside the enumerators.
    switch (scene) {
    case UIScene::relationships:
        return ToolbarButton::relationships;
    case UIScene::people:
        return ToolbarButton::people;
    case UIScene::gedcom:
        return ToolbarButton::gedcom;
    case UIScene::places:
        return ToolbarButton::places;
    case UIScene::settings:
        return ToolbarButton::settings;
    case UIScene::gallery:
    case UIScene::flipImage:
        return std::nullopt;
    }
    return std::nullopt;
}

QString ToolbarViewModel::usageEventForButton(ToolbarButton button)
{
    switch (button) {
    case ToolbarButton::relationships:
        return QStringLiteral("ToolBar-RelationshipClicked");
    case ToolbarButton::people:
        return QStringLiteral("ToolBar-PeopleClicked");
    case ToolbarButton::gedcom:
        return QStringLiteral("ToolBar-GedComClicked");
    case ToolbarButton::places:
        return QStringLiteral("ToolBar-PlacesClicked");
    case ToolbarButton::settings:
        return QStringLiteral("ToolBar-SettingsClicked");
    case ToolbarButton::sidebar:
        return QString();
    }
    return QString();
}
