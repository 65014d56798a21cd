/*
 * Checks how the splash view-model leaves the splash, either by its own back action or because the
 * window system closed it. Its commands, events and quit call all go through callbacks, so the
 * tests can read the outcome as one line of text.
 */
#include "view/SplashViewModel.h"

#include "TestViewContext.h"

#include <gtest/gtest.h>

TEST(SplashViewModel, AsksForTheMainWindowThenReportsClosingTheSplash)
{
    TestViewContext stores;
    const ViewContext context = stores.context();
    SplashViewModel viewModel(context.interface, context.sendInterface, context.reportUsage, [] {});
    viewModel.backMain();
    EXPECT_EQ(stores.steps().join(", ").toStdString(), "interface displayMainScreen, event Splash-CloseSplash");
}

// The window system's close of the splash goes back to the window it covers; at launch there is
// none, and the close ends the program.
TEST(SplashViewModel, AClosedSplashGoesBackToTheMainWindowOrQuitsWhenThereWasNone)
{
    struct Case {
        WindowKind onScreen;
        const char* steps;
    };
    // Only a main window counts as something to go back to. A plain window or another splash on
    // screen leads to quitting, with no command and no event.
    const Case cases[] = {
        { WindowKind::main, "interface displayMainScreen, event Splash-CloseSplash" },
        { WindowKind::plain, "quit" },
        { WindowKind::splash, "quit" },
    };
    for (const Case& c : cases) {
        InterfaceState initial = initialInterfaceState();
        initial.currentController = std::make_shared<const ShownWindow>(c.onScreen);
        SCOPED_TRACE(initial.currentController->className().toStdString());
        TestViewContext stores(emptyDataState(), initial);
        QStringList steps;
        // The callbacks write to a local list instead of the store, so quitting shows up beside
        // the other steps. They capture that list by reference, which is why it is declared before
        // the view-model.
        SplashViewModel viewModel(
            stores.context().interface,
            [&steps](const InterfaceAction& command) { steps << "interface " + printedForm(command); },
            [&steps](const QString& event) { steps << "event " + event; }, [&steps] { steps << "quit"; });
        viewModel.splashClosed();
        EXPECT_EQ(steps.join(", ").toStdString(), c.steps);
    }
}
