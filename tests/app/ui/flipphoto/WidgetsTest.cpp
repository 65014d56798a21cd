#include "FocusSupport.h"
#include "MainQueueWait.h"
#include "ui/widgets/DropView.h"
#include "ui/widgets/TintedImage.h"
#include "ui/widgets/VXButton.h"
#include "ui/widgets/VXImageView.h"
#include "ui/widgets/VXTextView.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

TEST(WidgetsTest, ATintedImageIsItsShapeInOneColour)
{
    QImage shape(8, 8, QImage::Format_ARGB32);
    shape.fill(Qt::transparent);
    for (int y = 0; y < 8; ++y) {
        shape.setPixelColor(2, y, QColor(10, 20, 30));
    }
    const QImage tinted = tintedImage(QColor(Qt::blue), shape);
    EXPECT_EQ(tinted.pixelColor(2, 4), QColor(Qt::blue));
    EXPECT_EQ(tinted.pixelColor(5, 4).alpha(), 0);
    EXPECT_TRUE(tintedImage(QColor(Qt::blue), QImage()).isNull());
}

TEST(WidgetsTest, AFileThatIsNoImageEndsTheDecodingAsFailed)
{
    QTemporaryDir folder;
    QFile file(folder.filePath("notes.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    file.close();
    VXImageView view;
    view.resize(100, 100);
    view.setImageFile(file.fileName());
    ASSERT_TRUE(waitOnMainQueue([&] { return view.failed(); }));
    EXPECT_TRUE(view.image().isNull());
}

TEST(WidgetsTest, ADropViewTakesOnlyTheFirstLocalFile)
{
    QMimeData remote;
    remote.setUrls({ QUrl("https://example.org/a.jpg"), QUrl::fromLocalFile("/t/b.jpg") });
    EXPECT_FALSE(DropView::firstFileOfDrag(&remote).has_value());
    QMimeData local;
    local.setUrls({ QUrl::fromLocalFile("/t/A.JPG"), QUrl::fromLocalFile("/t/b.jpg") });
    EXPECT_EQ(DropView::firstFileOfDrag(&local), QUrl::fromLocalFile("/t/A.JPG"));
    QMimeData text;
    text.setText("/t/A.JPG");
    EXPECT_FALSE(DropView::firstFileOfDrag(&text).has_value());
}

TEST(WidgetsTest, ReturnIsOfferedToTheHandlerFirst)
{
    VXTextView view;
    bool takes = true;
    int offered = 0;
    view.returnHandler = [&] {
        ++offered;
        return takes;
    };
    QTest::keyClicks(&view, "ab");
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(view.toPlainText(), "ab");
    takes = false;
    QTest::keyClick(&view, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(view.toPlainText(), "ab\n");
    QTest::keyClick(&view, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(offered, 2) << "Shift+Return is a plain line break";
}

TEST(WidgetsTest, AButtonWithoutItsOwnColourKeepsTheSystemLook)
{
    VXButton button("Save");
    const QColor system = button.palette().color(QPalette::ButtonText);
    button.setTextColor(QColor(Qt::red));
    EXPECT_EQ(button.palette().color(QPalette::Active, QPalette::ButtonText), QColor(Qt::red));
    button.setTextColor(std::nullopt);
    EXPECT_EQ(button.palette().color(QPalette::Active, QPalette::ButtonText), system);
}

// A switch of the system palette while the program runs reaches the text of the description box
// and of a button without its own colour: dark text on a dark ground would be unreadable.
TEST(WidgetsTest, TextsFollowTheSystemPaletteWhenItChanges)
{
    const QPalette system = QApplication::palette();
    QPalette dark = system;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::Text, QColor(0xf0, 0xf0, 0xf0));
    dark.setColor(QPalette::ButtonText, QColor(0xf1, 0xf1, 0xf1));
    VXTextView view;
    VXButton button("Save");
    struct Case {
        const char* name;
        QWidget* widget;
        QPalette::ColorRole role;
    };
    const Case cases[] = { { "text view", &view, QPalette::Text }, { "button", &button, QPalette::ButtonText } };
    for (const QPalette& palette : { dark, system }) {
        QApplication::setPalette(palette);
        for (const Case& c : cases) {
            EXPECT_EQ(c.widget->palette().color(QPalette::Active, c.role), palette.color(QPalette::Active, c.role))
                << c.name << " on " << palette.color(QPalette::Window).name().toStdString();
        }
    }
    QApplication::setPalette(system);
}

// The description box shows its focus by more than the text cursor: its frame turns to the
// palette's highlight colour, and back when the focus leaves, with a light and a dark palette.
TEST(WidgetsTest, ATextViewsFrameShowsTheFocusInTheHighlightColour)
{
    const QPalette system = QApplication::palette();
    const QPalette dark = darkPalette();
    for (const QPalette& palette : { system, dark }) {
        SCOPED_TRACE(palette.color(QPalette::Window).name().toStdString());
        QApplication::setPalette(palette);
        QWidget window;
        auto* view = new VXTextView(&window);
        auto* other = new QLineEdit(&window);
        view->setGeometry(10, 10, 300, 120);
        other->setGeometry(10, 140, 300, 30);
        window.resize(320, 180);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        const QColor highlight = view->palette().color(QPalette::Highlight);
        EXPECT_EQ(highlight, palette.color(QPalette::Highlight));
        const auto edgeColour = [view] {
            const QImage image = view->grab().toImage();
            return QColor(image.pixel(0, image.height() / 2));
        };
        struct Case {
            QWidget* focused;
            bool highlighted;
        };
        for (const Case& c : { Case { view, true }, Case { other, false }, Case { view, true } }) {
            c.focused->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(waitOnMainQueue([&] { return c.focused->hasFocus(); }));
            EXPECT_EQ(edgeColour() == highlight, c.highlighted) << edgeColour().name().toStdString();
        }
    }
    QApplication::setPalette(system);
}
