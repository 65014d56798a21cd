#include "ui/PanelFactory.h"

#include "ui/panels/EmptyPanel.h"
#include "ui/panels/InspectorPanelF.h"
#include "ui/panels/LocationSearchPanel.h"
#include "ui/panels/MapPanel.h"
#include "view/ViewContext.h"

QString panelStoryboardIdentifier(Panel panel)
{
    switch (panel) {
    case Panel::placesEditor:
    case Panel::peopleEditor:
    case Panel::relationshipsEditor:
    case Panel::gedcomEditor:
        return QStringLiteral("textEditor");
    default:
        const std::string_view name = caseName(panel);
        return QString::fromLatin1(name.data(), int(name.size()));
    }
}

QWidget* PanelFactoy::makePanel(Panel panel, const ViewContext& context, QWidget* parent)
{
    const QString identifier = panelStoryboardIdentifier(panel);
    switch (panel) {
    case Panel::locationSearch:
        return new LocationSearchPanel(context, parent);
    case Panel::imageInspector:
        return new InspectorPanelF(context, parent);
    case Panel::map:
        return new MapPanel(context, parent);
    case Panel::none:
    case Panel::folders:
    case Panel::settings:
    case Panel::languageTagging:
    case Panel::gallery:
    case Panel::flipImage:
    case Panel::textEditor:
    case Panel::placesEditor:
    case Panel::peopleEditor:
    case Panel::relationshipsEditor:
    case Panel::gedcomEditor:
        return new EmptyPanel(identifier, parent);
    }
    return new EmptyPanel(identifier, parent);
}
