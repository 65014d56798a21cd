/*
 * Checks single widgets and image helpers, partly by their answers to keys and drags and partly by
 * the pixels they draw. Image files are decoded asynchronously, so those tests wait on the main
 * queue until the view reports a picture or a failure. The sharpness test measures the drawn view
 * against a reference computed here. The palette tests change the application's palette, which all
 * widgets share, and set the former one again at the end.
 */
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
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

TEST(WidgetsTest, ATintedImageIsItsShapeInOneColour)
{
    QImage shape(8, 8, QImage::Format_ARGB32);
    shape.fill(Qt::transparent);
    // One opaque column in a transparent square: the pixel at (2, 4) must take the new colour,
    // while (5, 4) must stay fully transparent. The column's own colour is not to shine through.
    for (int y = 0; y < 8; ++y) {
        shape.setPixelColor(2, y, QColor(10, 20, 30));
    }
    const QImage tinted = tintedImage(QColor(Qt::blue), shape);
    EXPECT_EQ(tinted.pixelColor(2, 4), QColor(Qt::blue));
    EXPECT_EQ(tinted.pixelColor(5, 4).alpha(), 0);
    // A null shape gives a null image rather than an empty one in the tint colour.
    EXPECT_TRUE(tintedImage(QColor(Qt::blue), QImage()).isNull());
}

TEST(WidgetsTest, AFileThatIsNoImageEndsTheDecodingAsFailed)
{
    QTemporaryDir folder;
    QFile file(folder.filePath("notes.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    // Closing writes the buffered bytes to disk before the view opens the file by its name.
    file.close();
    VXImageView view;
    view.resize(100, 100);
    view.setImageFile(file.fileName());
    // The failure is reported later than setImageFile() returns. The name ends in .jpg, so it is
    // the content that makes the decoding fail.
    ASSERT_TRUE(waitOnMainQueue([&] { return view.failed(); }));
    EXPECT_TRUE(view.image().isNull());
}

namespace {

// The mean of each square of `factor` x `factor` pixels: the picture a sharp reduction shows.
QImage boxReduced(const QImage& image, int factor)
{
    // The division drops pixels at the right and bottom that do not fill a whole square. The scan
    // used below, 2400 x 1600 with a factor of 8, has none.
    QImage reduced(image.width() / factor, image.height() / factor, QImage::Format_RGB32);
    for (int y = 0; y < reduced.height(); ++y) {
        for (int x = 0; x < reduced.width(); ++x) {
            int sums[3] = { 0, 0, 0 };
            for (int dy = 0; dy < factor; ++dy) {
                for (int dx = 0; dx < factor; ++dx) {
                    const QRgb pixel = image.pixel(x * factor + dx, y * factor + dy);
                    sums[0] += qRed(pixel);
                    sums[1] += qGreen(pixel);
                    sums[2] += qBlue(pixel);
                }
            }
            // For a factor of 8 this is 64 pixels, and a sum is at most 64 * 255 = 16320. The
            // integer division rounds down, so a channel may be up to one level below its exact
            // mean.
            const int count = factor * factor;
            reduced.setPixel(x, y, qRgb(sums[0] / count, sums[1] / count, sums[2] / count));
        }
    }
    return reduced;
}

// The peak signal-to-noise ratio in decibels over the three colour channels: the higher, the more
// alike. Both images need the same size, as b is read at a's coordinates. A difference of 8 in
// every channel gives a mean of 64 and about 30.1 dB.
double psnr(const QImage& a, const QImage& b)
{
    double squares = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (const int difference : { qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q) }) {
                squares += difference * difference;
            }
        }
    }
    const double mean = squares / (3.0 * a.width() * a.height());
    // Equal images have a mean of 0, which would make the quotient infinite; 99 stands for that
    // case.
    return mean == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mean);
}

}

// A scan far larger than its view is kept at the view's size, and shown as sharp as the mean of
// its pixels: blocks with crisp edges, fine hatching as an even grey rather than moire.
TEST(WidgetsTest, AnImageLargerThanItsViewIsKeptAtTheViewsSizeAndShownSharp)
{
    constexpr int factor = 8;
    QImage scan(300 * factor, 200 * factor, QImage::Format_RGB32);
    scan.fill(QColor(240, 235, 220));
    QPainter painter(&scan);
    // Black lines one pixel wide on every second column. A square of 8 x 8 has half its pixels
    // black, so its mean is (120, 117, 110). A reduction that picks single pixels would show black
    // or paper colour instead.
    for (int x = 0; x < scan.width() / 2; x += 2) {
        painter.fillRect(x, 0, 1, scan.height(), Qt::black);
    }
    // All edges lie on multiples of the factor, so in the view the block starts exactly at (190,
    // 40) and measures 60 x 80. A sharp reduction has no mixed pixels along its border.
    painter.fillRect(QRect(scan.width() / 2 + 40 * factor, 40 * factor, 60 * factor, 80 * factor), QColor(150, 30, 20));
    painter.end();
    QTemporaryDir folder;
    const QString path = folder.filePath("scan.png");
    ASSERT_TRUE(scan.save(path));

    VXImageView view;
    view.resize(300, 200);
    view.setImageFile(path);
    ASSERT_TRUE(waitOnMainQueue([&] { return !view.image().isNull(); }));
    EXPECT_EQ(view.image().size(), QSize(300, 200));
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // grab() gives device pixels, so this size presumes a device pixel ratio of 1. It is asserted
    // because psnr() reads both images at the same coordinates.
    ASSERT_EQ(shown.size(), QSize(300, 200));
    // 30 dB allows a root mean square difference of about 8 levels per channel.
    EXPECT_GE(psnr(shown, boxReduced(scan, factor)), 30.0);
}

TEST(WidgetsTest, ADropViewTakesOnlyTheFirstLocalFile)
{
    QMimeData remote;
    // The first address decides: a remote one refuses the drag, even with a local file behind it.
    remote.setUrls({ QUrl("https://example.org/a.jpg"), QUrl::fromLocalFile("/t/b.jpg") });
    EXPECT_FALSE(DropView::firstFileOfDrag(&remote).has_value());
    QMimeData local;
    local.setUrls({ QUrl::fromLocalFile("/t/A.JPG"), QUrl::fromLocalFile("/t/b.jpg") });
    EXPECT_EQ(DropView::firstFileOfDrag(&local), QUrl::fromLocalFile("/t/A.JPG"));
    QMimeData text;
    // A path given as plain text is no list of URLs, so it does not count as a file.
    text.setText("/t/A.JPG");
    EXPECT_FALSE(DropView::firstFileOfDrag(&text).has_value());
}

TEST(WidgetsTest, ReturnIsOfferedToTheHandlerFirst)
{
    VXTextView view;
    bool takes = true;
    int offered = 0;
    // The result decides what happens to the key: true uses it up and no line break appears, false
    // leaves it to the editor, which inserts one.
    view.returnHandler = [&] {
        ++offered;
        return takes;
    };
    QTest::keyClicks(&view, "ab");
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(view.toPlainText(), "ab");
    takes = false;
    // Enter on the keypad has its own key code and modifier, and must reach the handler just as
    // Return does.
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
    // No value means no colour of its own, so the colour read before the first change has to
    // return.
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
    // One step lighter than the Text colour above, so a widget that takes its colour from the
    // wrong role is noticed.
    dark.setColor(QPalette::ButtonText, QColor(0xf1, 0xf1, 0xf1));
    VXTextView view;
    VXButton button("Save");
    struct Case {
        const char* name;
        QWidget* widget;
        QPalette::ColorRole role;
    };
    const Case cases[] = { { "text view", &view, QPalette::Text }, { "button", &button, QPalette::ButtonText } };
    // Both widgets exist before the loop, so they have to follow a change while alive. Dark comes
    // first, which makes each round a real change from the palette before it.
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
        // A widget has the keyboard focus only in the active window, so the checks below depend on
        // this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        const QColor highlight = view->palette().color(QPalette::Highlight);
        EXPECT_EQ(highlight, palette.color(QPalette::Highlight));
        // Reads the pixel at the left edge, halfway down, where the frame is drawn and no text
        // reaches.
        const auto edgeColour = [view] {
            const QImage image = view->grab().toImage();
            return QColor(image.pixel(0, image.height() / 2));
        };
        struct Case {
            QWidget* focused;
            bool highlighted;
        };
        // The view gains the focus, loses it to the line edit and gains it again. This also
        // catches a frame that changes only once or stays highlighted.
        for (const Case& c : { Case { view, true }, Case { other, false }, Case { view, true } }) {
            c.focused->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(waitOnMainQueue([&] { return c.focused->hasFocus(); }));
            EXPECT_EQ(edgeColour() == highlight, c.highlighted) << edgeColour().name().toStdString();
        }
    }
    QApplication::setPalette(system);
}
