// The application's looks on a real window system: a window in the program's
// style, fonts and sheets, and a centred window raised above the others.
// With LNVO3_SCREENSHOT_DIR set, the screenshots are kept there for a person
// to look at.
#include "AppStyleSheets.h"
#include "CustomOrvaneAppStyle.h"
#include "DrawingUtils.h"
#include "IconViewer.h"
#include "VerticalLabel.h"

#include <QtCore/QProcessEnvironment>
#include <QtGui/QFontInfo>
#include <QtGui/QScreen>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace ORVANE_NAMESPACE;

namespace {

// The button gets neither icon nor text here, so its object name is the handle a style sheet can
// select it by. The fixed 34 by 34 size keeps the tool bars and the panel the same whatever the
// sheet draws into it.
QToolButton *toolButton(const char *name, QWidget *parent, bool checkable = false)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setCheckable(checkable);
    button->setFixedSize(34, 34);
    return button;
}

// An unset variable and an empty one both mean that nothing is written. The result of saving is
// not looked at, so the screenshot has no say in whether the test passes.
void keepScreenshot(const QImage &image, const QString &name)
{
    const QString dir = qEnvironmentVariable("LNVO3_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        image.save(QDir(dir).filePath(name));
}

// Compares each channel by itself and leaves alpha out. With the default tolerance of 6, #1f1f1f
// (31 in each channel) matches channels from 25 to 37; one channel outside its range is enough to
// reject the colour.
bool near(QColor a, QColor b, int tolerance = 6)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

// Style, fonts and sheet are set once for the whole application, and both tests run under them.
// Each test builds its windows on the stack, so none is left over to cover the next test's
// windows.
class TestStyledWindow : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before the tests and runs none of them if a check here fails. The
    // application takes ownership of the style object, so it is not deleted here.
    void initTestCase()
    {
        QApplication::setStyle(new CustomOrvaneAppStyle);
        loadFonts();
        setPredefinedAppStyleSheet(QString(), qApp);
        QVERIFY(loadAppLogoIcon());
    }

    // Builds a stand-alone window from widgets with chosen object names, shows it, renders it into
    // an image and reads single pixels from that. Widgets made without a parent get one when they
    // are put into a layout, a tool bar or the window, so they are all destroyed with the window
    // on the stack.
    void editorWindowLooksDark()
    {
        QMainWindow window;
        window.setWindowTitle(QStringLiteral("Orvane Lineavo 3"));
        QMenu *file = window.menuBar()->addMenu(QStringLiteral("File"));
        file->addAction(QStringLiteral("Open..."));
        file->addAction(QStringLiteral("Save As..."));
        window.menuBar()->addMenu(QStringLiteral("Edit"));
        window.menuBar()->addMenu(QStringLiteral("View"));

        QToolBar *top = window.addToolBar(QStringLiteral("main"));
        top->setMovable(false);
        for (const char *name : {"action_Open_button", "actionSave_As_button", "actionView_Single_button",
                                 "actionView_Double_button", "actionFitToZoom_button", "actionOneByOneZoom_button",
                                 "actionRotate_Left_button", "actionRotate_Right_button",
                                 "actionCompareBeforeVsAfter_button", "actionShowGridOverlay_button"})
            top->addWidget(toolButton(name, top, true));
        top->addSeparator();
        for (const char *name : {"actionSwitchToPrevFile_button", "action_Close_button", "actionSwitchToNextFile_button",
                                 "actionFull_Screen_button"})
            top->addWidget(toolButton(name, top));

        auto *central = new QWidget;
        auto *row = new QHBoxLayout(central);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);

        auto *thumbnails = new QListWidget;
        thumbnails->setViewMode(QListView::IconMode);
        thumbnails->setIconSize(QSize(96, 72));
        thumbnails->setSpacing(8);
        // Gives nine items, IMG_4201.JPG to IMG_4209.JPG. The list owns them and deletes them with
        // itself.
        for (int i = 1; i <= 9; ++i)
            thumbnails->addItem(new QListWidgetItem(QIcon(":/icons/recentFilePreview.svg"),
                                                    QStringLiteral("IMG_%1.JPG").arg(4200 + i)));
        // The stretch of 1 gives the list all the width that the fixed settings column leaves:
        // 1100 - 280 = 820 pixels, as the row has no margins or spacing.
        row->addWidget(thumbnails, 1);

        auto *settings = new QWidget;
        settings->setObjectName("dockWidgetSettings");
        settings->setFixedWidth(280);
        auto *column = new QVBoxLayout(settings);
        column->setContentsMargins(0, 0, 0, 0);
        auto *panel = new QWidget;
        panel->setObjectName("panelWidget");
        // Asks for the panel's background to be painted by the style, which is what the sample
        // near its top right corner reads later.
        panel->setAttribute(Qt::WA_StyledBackground);
        auto *panelLayout = new QVBoxLayout(panel);
        auto *header = new QHBoxLayout;
        auto *expanded = new QCheckBox;
        expanded->setObjectName("checkBoxExpanded");
        expanded->setChecked(true);
        auto *title = new QLabel(QStringLiteral("Keystoning"));
        title->setObjectName("labelWidgetName");
        auto *enabled = new QCheckBox;
        enabled->setObjectName("checkBoxEnabled");
        enabled->setChecked(true);
        header->addWidget(expanded);
        header->addWidget(title, 1);
        header->addWidget(enabled);
        panelLayout->addLayout(header);
        auto *tools = new QHBoxLayout;
        for (const char *name : {"verticalTool", "horizontalTool", "rectTool", "pointTool"})
            tools->addWidget(toolButton(name, panel, true));
        // "checked" is a real property of the button, so this presses verticalTool, the first one
        // in the row. It takes effect because the button was made checkable; on any other button
        // the call would change nothing.
        tools->itemAt(0)->widget()->setProperty("checked", true);
        panelLayout->addLayout(tools);
        auto *grid = new QCheckBox(QStringLiteral("Show grid"));
        grid->setChecked(true);
        panelLayout->addWidget(grid);
        panelLayout->addWidget(new QCheckBox(QStringLiteral("Crop to fit")));
        auto *sliderLabel = new QLabel(QStringLiteral("Vertical"));
        panelLayout->addWidget(sliderLabel);
        auto *slider = new QSlider(Qt::Horizontal);
        slider->setValue(40);
        panelLayout->addWidget(slider);
        auto *ratio = new QComboBox;
        ratio->addItems({QStringLiteral("Original ratio"), QStringLiteral("3:2"), QStringLiteral("16:9")});
        panelLayout->addWidget(ratio);
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(new QPushButton(QStringLiteral("Reset")));
        auto *apply = new QPushButton(QStringLiteral("Apply"));
        apply->setObjectName("applyButton");
        buttons->addWidget(apply);
        panelLayout->addLayout(buttons);
        column->addWidget(panel);
        auto *viewer = new CIconViewer;
        viewer->setPixmap(QPixmap(":/icons/app_icon/logo_128.png"));
        viewer->setMandatoryImageSize(QSize(64, 64));
        column->addWidget(viewer);
        auto *vertical = new CVerticalLabel(QStringLiteral("Before / After"));
        // Left alignment keeps the label at its own width instead of stretching it across the
        // column; the stretch after it pushes everything above to the top.
        column->addWidget(vertical, 0, Qt::AlignLeft);
        column->addStretch(1);
        row->addWidget(settings);
        window.setCentralWidget(central);

        QToolBar *bottom = new QToolBar;
        bottom->setObjectName("bottomToolBar");
        window.addToolBar(Qt::BottomToolBarArea, bottom);
        // The expanding spacer takes up the free width and so pushes the Save button to the right
        // end. Its transparent background lets the tool bar show through.
        auto *spacer = new QWidget;
        spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        spacer->setStyleSheet("background: transparent;");
        bottom->addWidget(spacer);
        auto *save = new QPushButton(QStringLiteral("Save"));
        save->setObjectName("saveButton");
        bottom->addWidget(save);

        window.resize(1100, 680);
        window.show();
        // The layouts must have given the widgets their final places before anything is measured.
        // Grabbing renders the window itself instead of reading the screen, so other windows
        // cannot get into the picture.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage shot = window.grab().toImage();
        keepScreenshot(shot, QStringLiteral("editor-window.png"));

        // QFontInfo reports the font really in use, not the one asked for, so a silent fallback to
        // another family fails here.
        QCOMPARE(QFontInfo(title->font()).family(), QStringLiteral("RobotoMedium"));
        QCOMPARE(QFontInfo(sliderLabel->font()).family(), QStringLiteral("RobotoRegular"));
        // The sample points are given in each widget's own coordinates and mapped to the window,
        // whose image was grabbed. This one lies near the bottom right corner, because items fill
        // the list from the top left and would hide the background.
        QVERIFY(near(shot.pixelColor(thumbnails->mapTo(&window, QPoint(thumbnails->width() - 20, thumbnails->height() - 10))),
                     QColor("#1f1f1f")));
        // Four pixels in from the left edge at half height: past the border and clear of the
        // centred caption.
        QVERIFY(near(shot.pixelColor(apply->mapTo(&window, QPoint(4, apply->height() / 2))), QColor("#688fa7")));
        QVERIFY(near(shot.pixelColor(panel->mapTo(&window, QPoint(panel->width() - 3, 3))), QColor("#222222")));
        QVERIFY(near(shot.pixelColor(window.menuBar()->mapTo(&window, QPoint(window.menuBar()->width() - 5, 5))),
                     QColor("#333333")));
    }

    // The second window is larger, has the same centre and is shown later, so it starts out
    // covering the first. Finding the first at the screen's centre therefore proves that it was
    // raised as well as moved.
    void centredWindowIsRaised()
    {
        QWidget other;
        other.setWindowTitle("other");
        other.resize(400, 300);
        QWidget centred;
        centred.setWindowTitle("centred");
        centred.resize(200, 150);
        centred.show();
        QVERIFY(QTest::qWaitForWindowExposed(&centred));
        // QPoint(200, 150) is half of the 400 by 300 size, which turns the centre point into a top
        // left corner.
        other.move(QGuiApplication::primaryScreen()->geometry().center() - QPoint(200, 150));
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        moveWindowToScreenCenter(&centred, &other);
        const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
        // The window system carries out moving and raising in its own time, so both checks are
        // repeated until they hold or time out. The one pixel allowed below covers the rounding of
        // an even width's centre.
        QTRY_COMPARE(QApplication::topLevelAt(centre), &centred);
        QTRY_VERIFY(qAbs(centred.frameGeometry().center().x() - centre.x()) <= 1);
    }
};

// Creates the QApplication before the test object runs, which initTestCase needs for qApp and the
// style.
QTEST_MAIN(TestStyledWindow)
#include "tst_styledWindow.moc"
