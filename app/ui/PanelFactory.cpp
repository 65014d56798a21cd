#include "ui/PanelFactory.h"

#include "ui/panels/EmptyPanel.h"
#include "ui/panels/FoldersPanel.h"
#include "ui/panels/GalleryPanel.h"
#include "view/ViewContext.h"

QString panelStoryboardIdentifier(Panel panel)
{
    switch (panel) {
    case Panel::placesEditor:
    case Panel::peopleEditor:
    case Panel::relationshipsEditor:
    case Panel::gedcomEditor:
        return QStringLiteral("textEditor");
    default: {
        const std::string_view name = caseName(panel);
        return QString::fromLatin1(name.data(), int(name.size()));
    }
    }
}

QWidget* PanelFactoy::makePanel(Panel panel, const ViewContext& context, QWidget* parent)
{
    const QString identifier = panelStoryboardIdentifier(panel);
    switch (panel) {
    case Panel::folders:
        return new FoldersPanel(context, parent);
    case Panel::gallery:
        return new GalleryPanel(context, parent);
    case Panel::none:
    case Panel::locationSearch:
    case Panel::imageInspector:
    case Panel::map:
    case Panel::settings:
    case Panel::languageTagging:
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
