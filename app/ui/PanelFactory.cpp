/*
 * Turns a `Panel` value into a new widget wired to the program's state. For each real panel,
 * `makePanel` has the view-model class build an object from the `ViewContext` and hands it to the
 * panel's constructor; the four list editors share one `TextEditorPanel` and differ in the logic
 * type put into it. `maker` wraps the same function as a `PanelMaker`, so that split panes can ask
 * for panels without knowing the context.
 */
#include "ui/PanelFactory.h"

#include "ui/panels/DoublePhotoViewController.h"
#include "ui/panels/EmptyPanel.h"
#include "ui/panels/FoldersPanel.h"
#include "ui/panels/GalleryPanel.h"
#include "ui/panels/InspectorPanelF.h"
#include "ui/panels/LanguageTaggingPanelF.h"
#include "ui/panels/LocationSearchPanel.h"
#include "ui/panels/MapPanel.h"
#include "ui/panels/SettingsPanel.h"
#include "ui/panels/TextEditorPanel.h"
#include "view/FlipPhotoViewModel.h"
#include "view/FoldersViewModel.h"
#include "view/GalleryViewModel.h"
#include "view/GedcomEditorLogic.h"
#include "view/InspectorViewModel.h"
#include "view/PeopleEditorLogic.h"
#include "view/PlacesEditorLogic.h"
#include "view/RelationshipsEditorLogic.h"
#include "view/SettingsViewModel.h"
#include "view/TaggingViewModel.h"
#include "view/TextEditorViewModel.h"
#include "view/ViewContext.h"

namespace {

// The panel over the view-model, which then goes with the panel.
template <class Panel, class ViewModel>
Panel* owningItsViewModel(ViewModel* viewModel, QWidget* parent)
{
    auto* panel = new Panel(viewModel, parent);
    // Qt deletes children with their parent, so the view-model lives until the panel is destroyed.
    // The parent is set once the panel exists, since the panel's constructor already needs the
    // view-model.
    viewModel->setParent(panel);
    return panel;
}

// The list editor with a new logic of the given kind.
template <class Logic>
QWidget* makeListEditor(const ViewContext& context, QWidget* parent)
{
    // The logic needs the `TextEditor` it works on, so the panel gets a function that builds it
    // from an editor rather than a finished object. The parts are gathered now, from the context,
    // and kept inside that function.
    return new TextEditorPanel(
        TextEditorViewModel::make(context),
        [parts = listEditorParts(context)](TextEditor& editor) { return std::make_unique<Logic>(editor, parts); },
        parent);
}

}

QString panelStoryboardIdentifier(Panel panel)
{
    switch (panel) {
    case Panel::placesEditor:
    case Panel::peopleEditor:
    case Panel::relationshipsEditor:
    case Panel::gedcomEditor:
        return QStringLiteral("textEditor");
    default: {
        // A `string_view` need not end in a zero byte, so its length is passed along with its
        // data.
        const std::string_view name = caseName(panel);
        return QString::fromLatin1(name.data(), static_cast<int>(name.size()));
    }
    }
}

PanelMaker PanelFactoy::maker(const ViewContext& context)
{
    // The context is captured by copy because the returned function may be called long after the
    // caller's reference has gone.
    return [context](Panel panel, QWidget* parent) { return makePanel(panel, context, parent); };
}

QWidget* PanelFactoy::makePanel(Panel panel, const ViewContext& context, QWidget* parent)
{
    const QString identifier = panelStoryboardIdentifier(panel);
    switch (panel) {
    case Panel::locationSearch:
        return new LocationSearchPanel(LocationSearchViewModel::make(context), parent);
    case Panel::imageInspector:
        return new InspectorPanelF(InspectorViewModel::make(context), parent);
    case Panel::map:
        return new MapPanel(MapViewModel::make(context), parent);
    case Panel::folders:
        return owningItsViewModel<FoldersPanel>(FoldersViewModel::make(context), parent);
    case Panel::gallery:
        return owningItsViewModel<GalleryPanel>(GalleryViewModel::make(context), parent);
    case Panel::none:
        return new EmptyPanel(identifier, parent);
    case Panel::settings:
        return new SettingsPanel(SettingsViewModel::make(context), parent);
    case Panel::languageTagging:
        return new LanguageTaggingPanelF(TaggingViewModel::make(context), parent);
    case Panel::flipImage:
        return new DoublePhotoViewController(FlipPhotoViewModel::make(context), parent);
    case Panel::textEditor:
        return new TextEditorPanel(TextEditorViewModel::make(context), parent);
    case Panel::placesEditor:
        return makeListEditor<PlacesEditorLogic>(context, parent);
    case Panel::peopleEditor:
        return makeListEditor<PeopleEditorLogic>(context, parent);
    case Panel::relationshipsEditor:
        return makeListEditor<RelationshipsEditorLogic>(context, parent);
    case Panel::gedcomEditor:
        return makeListEditor<GedcomEditorLogic>(context, parent);
    }
    // Every case above returns, so this is reached only by a value outside the enumeration; the
    // pane then still gets a widget.
    return new EmptyPanel(identifier, parent);
}
