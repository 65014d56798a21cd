#include "view/ToolbarViewModel.h"

ToolbarViewModel::ToolbarViewModel(const ViewContext& context, QObject* parent)
    : QObject(parent)
    , context_(context)
{
    disposeBag_.insert(context.interface.subscribe([this](const InterfaceState& state) {
        if (!interface_.changed(state.mainWindow)) {
            return;
        }
        activeButton_ = buttonForScene(state.mainWindow->activeScene());
        Q_EMIT activeButtonChanged();
    }));
}

void ToolbarViewModel::click(ToolbarButton button)
{
    context_.perform(UserActions::Toolbar { ToolbarUserActions::Clicked { button } });
    if (const QString event = usageEventForButton(button); !event.isEmpty()) {
        context_.reportUsage(event);
    }
}

std::optional<ToolbarButton> ToolbarViewModel::buttonForScene(UIScene scene)
{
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
