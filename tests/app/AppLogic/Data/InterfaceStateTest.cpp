/*
 * Checks the state the interface starts with and the table that gives each scene its panels and
 * their sizes. The state is a small value holding shared pointers, so a copy refers to the same
 * parts, and a changed part can be told by its address. The panels are looked up by scene, and
 * every lookup builds new objects with equal content.
 */
#include "AppLogic/Data/InterfaceState.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

TEST(InterfaceState, InitialStateHasAPlainControllerTheFlipSceneAndTheDefaultGrid)
{
    const InterfaceState state = initialInterfaceState();
    ASSERT_TRUE(state.currentController);
    ASSERT_TRUE(state.mainWindow);
    ASSERT_TRUE(state.gallery);
    EXPECT_EQ(state.mainWindow->activeScene(), UIScene::flipImage);
    EXPECT_FALSE(state.mainWindow->sidebarHidden());
    EXPECT_EQ(state.gallery->gridItemSize(), 150);

    // The controller prints its own address, which differs from run to run. The pattern checks its
    // form, and the text actually printed is then used to build the expected form of the whole
    // state.
    const QString controller = state.currentController->description();
    EXPECT_TRUE(QRegularExpression("^<WindowController: 0x[0-9a-f]+>$").match(controller).hasMatch())
        << controller.toStdString();
    EXPECT_EQ(printedForm(state),
        "InterfaceState(currentController: " + controller
            + ", mainWindow: Pelmora.WindowInterface, gallery: Pelmora.GalleryInterface)");
}

TEST(InterfaceState, CopiesShareTheirParts)
{
    const InterfaceState state = initialInterfaceState();
    const InterfaceState copy = state;
    // These compare pointers, not contents: a copy that cloned its parts would fail even with
    // equal values.
    EXPECT_EQ(copy.currentController, state.currentController);
    EXPECT_EQ(copy.mainWindow, state.mainWindow);
    EXPECT_EQ(copy.gallery, state.gallery);
}

TEST(PanelsState, EachSceneHasItsPanelsAndThickness)
{
    using Size = std::optional<float>;
    // An empty size means that no thickness is set, which is not the same as 0. The people row,
    // for example, has no center size but a bottom thickness of 0, while the places row has no
    // bottom thickness at all.
    struct Row {
        UIScene scene;
        Panel centerTop, centerBottom, right;
        Size center, centerBottomThickness, rightThickness;
        const char* description;
    };
    const Size none;
    const Row rows[] = {
        { UIScene::gallery, Panel::gallery, Panel::languageTagging, Panel::imageInspector, 530.0f, 0.3f, 353.0f,
            "<PanelsState: centerTop: gallery, centerBottom: languageTagging, right: imageInspector>" },
        { UIScene::people, Panel::peopleEditor, Panel::none, Panel::imageInspector, none, 0.0f, 353.0f,
            "<PanelsState: centerTop: peopleEditor, centerBottom: none, right: imageInspector>" },
        { UIScene::gedcom, Panel::gedcomEditor, Panel::none, Panel::imageInspector, none, 0.0f, 353.0f,
            "<PanelsState: centerTop: gedcomEditor, centerBottom: none, right: imageInspector>" },
        { UIScene::relationships, Panel::relationshipsEditor, Panel::none, Panel::imageInspector, none, 0.0f, 353.0f,
            "<PanelsState: centerTop: relationshipsEditor, centerBottom: none, right: imageInspector>" },
        { UIScene::places, Panel::locationSearch, Panel::placesEditor, Panel::map, none, none, 0.5f,
            "<PanelsState: centerTop: locationSearch, centerBottom: placesEditor, right: map>" },
        { UIScene::settings, Panel::settings, Panel::none, Panel::imageInspector, none, 0.0f, 353.0f,
            "<PanelsState: centerTop: settings, centerBottom: none, right: imageInspector>" },
        { UIScene::flipImage, Panel::flipImage, Panel::languageTagging, Panel::imageInspector, 800.0f, 254.0f, none,
            "<PanelsState: centerTop: flipImage, centerBottom: languageTagging, right: imageInspector>" },
    };
    for (const Row& row : rows) {
        const auto panels = panelsStateForScene(row.scene);
        // Names the scene's row in the output of any check that fails further down in this pass.
        SCOPED_TRACE(row.description);
        EXPECT_EQ(panels->centerTop(), row.centerTop);
        EXPECT_EQ(panels->centerBottom(), row.centerBottom);
        EXPECT_EQ(panels->right(), row.right);
        EXPECT_EQ(panels->thickness()->center(), row.center);
        EXPECT_EQ(panels->thickness()->centerTop(), none);
        EXPECT_EQ(panels->thickness()->centerBottom(), row.centerBottomThickness);
        EXPECT_EQ(panels->thickness()->right(), row.rightThickness);
        EXPECT_EQ(panels->description(), row.description);

        const auto again = panelsStateForScene(row.scene);
        // Asking twice for the same scene gives different objects with the same description, so
        // the address of a panels state says nothing about whether the scene changed.
        EXPECT_NE(again, panels);
        EXPECT_NE(again->thickness(), panels->thickness());
        EXPECT_EQ(again->description(), panels->description());
    }
}
