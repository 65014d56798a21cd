#include "view/SplashViewModel.h"

#include "TestViewContext.h"

#include <gtest/gtest.h>

namespace {

class NamedController : public WindowController {
public:
    explicit NamedController(QString name)
        : name_(std::move(name))
    {
    }
    QString className() const override { return name_; }
    void present() override { }
    void dismiss() override { }

private:
    QString name_;
};

}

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
        const char* controllerOnScreen;
        const char* steps;
    };
    const Case cases[] = {
        { "MainWindowController", "interface displayMainScreen, event Splash-CloseSplash" },
        { "", "quit" },
        { "SplashWindowController", "quit" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.controllerOnScreen);
        InterfaceState initial = initialInterfaceState();
        if (*c.controllerOnScreen != '\0') {
            initial.currentController = std::make_shared<NamedController>(c.controllerOnScreen);
        }
        TestViewContext stores(emptyDataState(), initial);
        QStringList steps;
        SplashViewModel viewModel(
            stores.context().interface,
            [&steps](const InterfaceAction& command) { steps << "interface " + printedForm(command); },
            [&steps](const QString& event) { steps << "event " + event; }, [&steps] { steps << "quit"; });
        viewModel.splashClosed();
        EXPECT_EQ(steps.join(", ").toStdString(), c.steps);
    }
}
