#include "view/SplashViewModel.h"

#include "TestViewContext.h"

#include <gtest/gtest.h>

TEST(SplashViewModel, AsksForTheMainWindowThenReportsClosingTheSplash)
{
    TestViewContext stores;
    QStringList steps;
    Disposable watch = stores.interfaceStore().watchActions(
        [&steps](const InterfaceAction& action) { steps << "interface " + printedForm(action); });
    SplashViewModel viewModel(stores.interfaceStore(), [&steps](const QString& event) { steps << "event " + event; });
    viewModel.backMain();
    EXPECT_EQ(steps.join(", ").toStdString(), "interface displayMainScreen, event Splash-CloseSplash");
}
