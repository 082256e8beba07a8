/*
 * Builds the main window's actions, widgets, menus, tool bars and settings dock, and sets their
 * texts. setupUi creates the actions first, because the menus and tool bars filled near its end
 * share them, and builds each container's content before or while it is placed in its parent. It
 * finishes with retranslateUi, which overwrites texts, tips and shortcuts and can therefore run
 * again after a language change. Widgets are owned through Qt parents, some of them given only
 * when a page or content widget is added to its container. The object names have to stay as they
 * are, since the style text and the connection of slots by name look them up.
 */
#include "MainWindowForm.h"

#include <CBaseGraphicsScene.h>
#include <CBaseGraphicsView.h>
#include <CBeforeAfterView.h>
#include <CSettingsWidget.h>
#include <DockWidget.h>
#include <FolderPathCtrl.h>
#include <HiDpiPaletteToolButton.h>
#include <MainWindowTopToolBar.h>
#include <ThumbnailsView.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtGui/QIcon>
#include <QtWidgets/QAction>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

// The same %1 stands for red, green and blue, so a single arg() call with one grey level fills all
// three; until then the text holds no valid colour. The names after # are object names given in
// setupUi, and a rename there makes the rule stop matching without an error. The names without #
// are matched against widget classes.
const char *const g_mainWindowBackgroundStyle =
    "QMainWindow#MainWindow QStackedWidget, QWidget#pageSingleView, QWidget#pageBeforeAfter,"
    "QWidget#correctionToolPane, CHorizonToolPane, CKeystoningToolPane, CCropToolPane"
    "{background-color: rgb(%1, %1, %1);}QGraphicsView{border: none;}";
const char *const g_recentFilesKey = "recent-files";
const char *const g_recentFoldersKey = "recent-folders";
const char *const g_settingWidgetVisibleKey = "app_settingWidgetVisible";
const char *const g_floatingWidgetVisibleKey = "app_floatingWidgetVisible";
const char *const g_mwScreenNumberKey = "app_mwScreenNumber";
const char *const g_mainWindowSerializationKey = "MainWindow";

namespace {

const char kToolbarTipProperty[] = "addShortcutForToolbarTip";

// The window becomes the parent and deletes the action. Being a child does not show the action or
// make its shortcut work; for that it has to be added to a widget such as a menu or tool bar.
QAction *newAction(QMainWindow *window, const char *name)
{
    auto *action = new QAction(window);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// Tool-bar actions: no icon in menus, the shortcut shown in the tool-bar tip.
void markToolbarAction(QAction *action, bool tip)
{
    action->setIconVisibleInMenu(false);
    if (tip)
        action->setProperty(kToolbarTipProperty, true);
}

// A page button of the browser's left tool bar: its icon above its text,
// the icon's looks for normal, hovered and pressed from "<base>_idle",
// "_hover" and "_down".
CHiDpiPaletteToolButton *newPageButton(QWidget *parent, const char *name, const QString &iconBase)
{
    auto *button = new CHiDpiPaletteToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    button->setMouseTracking(true);
    // Makes Qt repaint the button when the mouse enters or leaves it, which a look that changes on
    // hover depends on.
    button->setAttribute(Qt::WA_Hover, true);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setLayoutDirection(Qt::LeftToRight);
    const QSize size(30, 30);
    QIcon icon;
    // The looks are stored by icon mode, with hover under Selected and pressed under Active, and
    // all for the On state. Code that picks a pixmap has to ask for these modes.
    icon.addFile(iconBase + QStringLiteral("_idle.svg"), size, QIcon::Normal, QIcon::On);
    icon.addFile(iconBase + QStringLiteral("_hover.svg"), size, QIcon::Selected, QIcon::On);
    icon.addFile(iconBase + QStringLiteral("_down.svg"), size, QIcon::Active, QIcon::On);
    button->setIcon(icon);
    button->setIconSize(size);
    button->setPadding(0, 0, 0, 7);
    const QColor white(QStringLiteral("#ffffff"));
    button->setTextColors(white, white, white);
    // Auto-exclusive buttons with the same parent form a group, so checking one page button
    // unchecks the other. This needs both to be checkable and to stay children of the same widget.
    button->setAutoExclusive(true);
    button->setCheckable(true);
    return button;
}

// The parent may be null. Pages, dock content and scroll content are created that way and get
// their parent when they are added to the stacked widget, dock or scroll area, which then owns
// them.
QWidget *newWidget(QWidget *parent, const char *name)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Creating the layout on the widget installs it there, so the widget must not have another. The
// numbers are the spacing and then left, top, right and bottom: 0, 16, 9, 18, 9 for the bottom bar
// means no spacing, 16 at the left, 9 above, 18 at the right and 9 below.
template <class Layout> Layout *newLayout(QWidget *on, const char *name, int spacing, int l, int t, int r, int b)
{
    auto *layout = new Layout(on);
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(spacing);
    layout->setContentsMargins(l, t, r, b);
    return layout;
}

// For a layout inside another one. It has no widget and no owner until addLayout puts it into its
// parent layout, so widgets added before that need their parent given explicitly.
template <class Layout> Layout *newNestedLayout(const char *name, int spacing)
{
    auto *layout = new Layout();
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(spacing);
    return layout;
}

// A size-caption row: an expanding spacer and the label, right-aligned.
QWidget *newSizeRow(QWidget *parent, const char *name, const char *layoutName, int spacerWidth, QHBoxLayout *&layout,
                    QSpacerItem *&spacer, QLabel *&label, const char *labelName)
{
    // Returns the row and hands out its layout, spacer and label through the reference parameters,
    // because the form keeps each of them as a member.
    QWidget *row = newWidget(parent, name);
    row->setMinimumSize(0, 20);
    // 16777215 is 2^24 - 1, Qt's QWIDGETSIZE_MAX, which stands for no limit. Here the width stays
    // free while the height is pinned to 20 by equal minimum and maximum.
    row->setMaximumSize(16777215, 20);
    layout = newLayout<QHBoxLayout>(row, layoutName, 6, 0, 0, 10, 0);
    // The width is just a preferred one: an expanding spacer can grow and also shrink below it, so
    // 598 or 58 does not keep the window from getting narrower. It takes the spare width and so
    // pushes the label to the right.
    spacer = new QSpacerItem(spacerWidth, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    layout->addItem(spacer);
    label = new QLabel(row);
    label->setObjectName(QString::fromLatin1(labelName));
    layout->addWidget(label);
    return row;
}

template <class View> View *newView(QWidget *parent, const char *name)
{
    auto *view = new View(parent);
    view->setObjectName(QString::fromLatin1(name));
    // The view takes the focus when clicked, but is skipped when the user moves on with Tab.
    view->setFocusPolicy(Qt::ClickFocus);
    view->setAcceptDrops(false);
    view->setStyleSheet(QString());
    return view;
}

// The object names of one column, filled by position in setupUi. They all have the same type, so
// two swapped names would compile and show up only where a widget is looked up by name. The
// spacers have no entry because a QSpacerItem is not a QObject and has no name.
struct PairColumnNames
{
    const char *column, *columnLayout, *view, *row, *rowLayout, *label;
};

// A column of the before/after page: its view, a zero-height spacer and the
// size row under the view.
template <class View>
QWidget *newPairColumn(QWidget *page, const PairColumnNames &names, QVBoxLayout *&layout, View *&view,
                       QSpacerItem *&spacer, QWidget *&row, QHBoxLayout *&rowLayout, QSpacerItem *&rowSpacer,
                       QLabel *&label)
{
    // Builds the column from top to bottom and hands its parts out by reference. The view class is
    // deduced from the member passed as view, so the type declared for that member decides which
    // class is created.
    QWidget *column = newWidget(page, names.column);
    column->setMinimumSize(0, 0);
    layout = newLayout<QVBoxLayout>(column, names.columnLayout, 6, 0, 0, 0, 0);
    view = newView<View>(column, names.view);
    layout->addWidget(view);
    // Adds no height, but gives both columns the same preferred width of 40000, far above what a
    // view or a caption asks for, so their contents hardly influence how the page divides its
    // width.
    spacer = new QSpacerItem(40000, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    layout->addItem(spacer);
    row = newSizeRow(column, names.row, names.rowLayout, 58, rowLayout, rowSpacer, label, names.label);
    layout->addWidget(row);
    return column;
}

QPushButton *newSquareButton(QWidget *parent, const char *name)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Equal minimum and maximum fix the size, which leaves the size policy above without effect.
    // The icon is given the same 22 pixels as the button.
    button->setMinimumSize(22, 22);
    button->setMaximumSize(22, 22);
    button->setIconSize(QSize(22, 22));
    return button;
}

QPushButton *newBarButton(QWidget *parent, const char *name, int width)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The width is fixed as well as the height, so a longer translated caption does not widen the
    // button; it has to fit.
    button->setMinimumSize(width, 32);
    button->setMaximumSize(width, 32);
    return button;
}

// Off files belong to the unchecked and On files to the checked action. Active is the mode under
// the mouse: an unchecked button changes to the hover picture, while a checked one keeps the same
// active picture. The disabled picture is the same for both states.
QIcon cropIcon()
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/crop/crop.png"), QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(QStringLiteral(":/icons/crop/crop-active.png"), QSize(), QIcon::Normal, QIcon::On);
    icon.addFile(QStringLiteral(":/icons/crop/crop-disabled.png"), QSize(), QIcon::Disabled, QIcon::Off);
    icon.addFile(QStringLiteral(":/icons/crop/crop-disabled.png"), QSize(), QIcon::Disabled, QIcon::On);
    icon.addFile(QStringLiteral(":/icons/crop/crop-hover.png"), QSize(), QIcon::Active, QIcon::Off);
    icon.addFile(QStringLiteral(":/icons/crop/crop-active.png"), QSize(), QIcon::Active, QIcon::On);
    return icon;
}

} // namespace

// Creates the objects behind the members, so it has to run before one of them is used, and once
// per window: a second call would add a second set of children with the same names and leave the
// members pointing to that one.
void Ui_MainWindow::setupUi(QMainWindow *MainWindow)
{
    // A name the caller has set is kept. The first rule of the background style asks for
    // QMainWindow#MainWindow, so it applies to the stacked widgets only under this default name.
    if (MainWindow->objectName().isEmpty())
        MainWindow->setObjectName(QStringLiteral("MainWindow"));
    MainWindow->setWindowModality(Qt::NonModal);
    MainWindow->resize(935, 552);
    QSizePolicy windowPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // setSizePolicy replaces the whole policy, so the height-for-width flag is carried over from
    // the old one.
    windowPolicy.setHeightForWidth(MainWindow->sizePolicy().hasHeightForWidth());
    MainWindow->setSizePolicy(windowPolicy);
    MainWindow->setFocusPolicy(Qt::NoFocus);
    // Keeps QMainWindow from opening its built-in popup menu, in which the user could hide docks
    // and tool bars.
    MainWindow->setContextMenuPolicy(Qt::NoContextMenu);
    // Replaces Qt's default options, which also include AllowTabbedDocks, so docks cannot be
    // dropped onto each other as tabs.
    MainWindow->setDockOptions(QMainWindow::AnimatedDocks);
    MainWindow->setProperty("GUID", QStringLiteral("{63393C7B-4EF4-4714-873A-A98E61E93302}"));

    // Actions, in member order.
    actionAbout = newAction(MainWindow, "actionAbout");
    // On macOS Qt moves actions with such a role into the application menu. Setting it explicitly
    // for About, Preferences and Exit spares Qt the guess from the action's text, which changes
    // with the language.
    actionAbout->setMenuRole(QAction::AboutRole);
    actionSpliter = newAction(MainWindow, "actionSpliter");
    // Texts set in setupUi as plain literals are left alone by retranslateUi, so they stay the
    // same in each language.
    actionSpliter->setText(QStringLiteral("Splitter"));
    action_Open = newAction(MainWindow, "action_Open");
    markToolbarAction(action_Open, true);
    action_Save = newAction(MainWindow, "action_Save");
    actionSave_As = newAction(MainWindow, "actionSave_As");
    markToolbarAction(actionSave_As, true);
    action_Preferences = newAction(MainWindow, "action_Preferences");
    action_Preferences->setMenuRole(QAction::PreferencesRole);
    actionFull_Screen = newAction(MainWindow, "actionFull_Screen");
    actionFull_Screen->setCheckable(false);
    actionFull_Screen->setShortcutContext(Qt::WindowShortcut);
    // Set directly, not through markToolbarAction, which would also hide the action's icon in
    // menus.
    actionFull_Screen->setProperty(kToolbarTipProperty, true);
    actionHide_Controls = newAction(MainWindow, "actionHide_Controls");
    // The shortcut works whichever window of the application is active, while a window shortcut
    // needs its own window to be active.
    actionHide_Controls->setShortcutContext(Qt::ApplicationShortcut);
    actionHide_Loupe = newAction(MainWindow, "actionHide_Loupe");
    actionOnline_User_Guide = newAction(MainWindow, "actionOnline_User_Guide");
    actionGetting_started = newAction(MainWindow, "actionGetting_started");
    actionCheck_for_updates = newAction(MainWindow, "actionCheck_for_updates");
    actionVisit_web_site = newAction(MainWindow, "actionVisit_web_site");
    action_Exit = newAction(MainWindow, "action_Exit");
    action_Exit->setMenuRole(QAction::QuitRole);
    actionMake_Crash = newAction(MainWindow, "actionMake_Crash");
    actionMake_Crash->setText(QStringLiteral("Make Crash"));
    // setupUi adds this action to no menu or tool bar, and a QAction's shortcut has no effect
    // until the action is added to a widget.
    actionMake_Crash->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+C"), QKeySequence::NativeText));
    actionMake_ImageSaverCrash = newAction(MainWindow, "actionMake_ImageSaverCrash");
    actionMake_ImageSaverCrash->setText(QStringLiteral("Crash image saver"));
    actionMake_ImageSaverCrash->setShortcut(
        QKeySequence(QStringLiteral("Ctrl+Alt+Shift+C"), QKeySequence::NativeText));
    actionCrop = newAction(MainWindow, "actionCrop");
    // Being checkable is what brings the On pictures of cropIcon into use.
    actionCrop->setCheckable(true);
    actionCrop->setIcon(cropIcon());
    actionBottomHelp = newAction(MainWindow, "actionBottomHelp");
    actionBottomPreferences = newAction(MainWindow, "actionBottomPreferences");
    actionBottomSave = newAction(MainWindow, "actionBottomSave");
    actionBottomCancel = newAction(MainWindow, "actionBottomCancel");
    actionUndo = newAction(MainWindow, "actionUndo");
    actionRedo = newAction(MainWindow, "actionRedo");
    action_Close = newAction(MainWindow, "action_Close");
    markToolbarAction(action_Close, true);
    actionRecent_images = newAction(MainWindow, "actionRecent_images");
    actionOpen_Folder = newAction(MainWindow, "actionOpen_Folder");
    actionView_Double = newAction(MainWindow, "actionView_Double");
    // The two view actions are put in no QActionGroup here, so checking one does not by itself
    // uncheck the other.
    actionView_Double->setCheckable(true);
    actionView_Double->setText(QStringLiteral("Double"));
    markToolbarAction(actionView_Double, false);
    actionView_Single = newAction(MainWindow, "actionView_Single");
    actionView_Single->setCheckable(true);
    actionView_Single->setText(QStringLiteral("Single"));
    markToolbarAction(actionView_Single, false);
    actionFitToZoom = newAction(MainWindow, "actionFitToZoom");
    actionFitToZoom->setText(QStringLiteral("Fit"));
    markToolbarAction(actionFitToZoom, true);
    actionOneByOneZoom = newAction(MainWindow, "actionOneByOneZoom");
    actionOneByOneZoom->setText(QStringLiteral("1:1"));
    markToolbarAction(actionOneByOneZoom, true);
    actionCompareBeforeVsAfter = newAction(MainWindow, "actionCompareBeforeVsAfter");
    actionCompareBeforeVsAfter->setCheckable(true);
    // Starts disabled and stays so until some code enables it; setupUi does not do that later.
    actionCompareBeforeVsAfter->setEnabled(false);
    actionCompareBeforeVsAfter->setText(QStringLiteral("Compare"));
    // Holding the shortcut down would otherwise trigger the action over and over and flip its
    // checked state each time.
    actionCompareBeforeVsAfter->setAutoRepeat(false);
    markToolbarAction(actionCompareBeforeVsAfter, true);
    actionShowGridOverlay = newAction(MainWindow, "actionShowGridOverlay");
    actionShowGridOverlay->setCheckable(true);
    markToolbarAction(actionShowGridOverlay, true);
    actionRotate_Left = newAction(MainWindow, "actionRotate_Left");
    markToolbarAction(actionRotate_Left, true);
    actionRotate_Right = newAction(MainWindow, "actionRotate_Right");
    markToolbarAction(actionRotate_Right, true);
    // This action and the next start enabled, like any new QAction.
    // CMainWindowFilesNavigator::updateFileNavigationButtons sets their state once it has looked
    // for neighbours of the opened image.
    actionSwitchToPrevFile = newAction(MainWindow, "actionSwitchToPrevFile");
    markToolbarAction(actionSwitchToPrevFile, false);
    actionSwitchToNextFile = newAction(MainWindow, "actionSwitchToNextFile");
    markToolbarAction(actionSwitchToNextFile, false);
    actionOpen_Folder_2 = newAction(MainWindow, "actionOpen_Folder_2");
    actionRecent_folders = newAction(MainWindow, "actionRecent_folders");
    actionMinimize = newAction(MainWindow, "actionMinimize");

    // The central widget tree.
    centralWidget = newWidget(MainWindow, "centralWidget");
    // Puts the large upper part above the button bar. In the upper part horizontalLayout_2 holds
    // verticalLayout_2, with the pages, the tool pane and the progress widget, and to its right
    // the narrow strip with the settings button. The nested layouts are filled first and added to
    // their parents afterwards.
    verticalLayout_3 = newLayout<QVBoxLayout>(centralWidget, "verticalLayout_3", 0, 0, 0, 0, 0);
    horizontalLayout_2 = newNestedLayout<QHBoxLayout>("horizontalLayout_2", 0);
    verticalLayout_2 = newNestedLayout<QVBoxLayout>("verticalLayout_2", 0);
    {
        // setContentsMargins takes all four sides at once, so the current values are read first to
        // change the bottom margin alone.
        int l, t, r, b;
        verticalLayout_2->getContentsMargins(&l, &t, &r, &b);
        verticalLayout_2->setContentsMargins(l, t, r, 0);
    }
    stackedWidget = new QStackedWidget(centralWidget);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));

    // The pages are added in the order single view, before/after, image browser, which gives them
    // the indexes 0, 1 and 2. Code that switches by number depends on this order.
    pageSingleView = newWidget(nullptr, "pageSingleView");
    verticalLayout_5 = newLayout<QVBoxLayout>(pageSingleView, "verticalLayout_5", 6, 10, 10, 10, 10);
    graphicsViewSingle = newView<CBeforeAfterView>(pageSingleView, "graphicsViewSingle");
    verticalLayout_5->addWidget(graphicsViewSingle);
    widgetSingleSize = newSizeRow(pageSingleView, "widgetSingleSize", "horizontalLayout_5", 598, horizontalLayout_5,
                                  horizontalSpacer_5, labelSingleSize, "labelSingleSize");
    verticalLayout_5->addWidget(widgetSingleSize);
    stackedWidget->addWidget(pageSingleView);

    pageBeforeAfter = newWidget(nullptr, "pageBeforeAfter");
    horizontalLayout_6 = newLayout<QHBoxLayout>(pageBeforeAfter, "horizontalLayout_6", 6, 10, 10, 10, 10);
    widgetGVBefore = newPairColumn(pageBeforeAfter, {"widgetGVBefore", "verticalLayout_7", "graphicsViewDBefore",
                                                      "widgetDBeforeSize", "horizontalLayout_7", "labelDBeforeSize"},
                                   verticalLayout_7, graphicsViewDBefore, verticalSpacer_7, widgetDBeforeSize,
                                   horizontalLayout_7, horizontalSpacer_7, labelDBeforeSize);
    horizontalLayout_6->addWidget(widgetGVBefore);
    verticalLine = new QFrame(pageBeforeAfter);
    verticalLine->setObjectName(QStringLiteral("verticalLine"));
    verticalLine->setFrameShape(QFrame::VLine);
    verticalLine->setFrameShadow(QFrame::Sunken);
    horizontalLayout_6->addWidget(verticalLine);
    widgetGVAfter = newPairColumn(pageBeforeAfter, {"widgetGVAfter", "verticalLayout", "graphicsViewDAfter",
                                                    "widgetDAfterSize", "horizontalLayout_8", "labelDAfterSize"},
                                  verticalLayout, graphicsViewDAfter, verticalSpacer, widgetDAfterSize,
                                  horizontalLayout_8, horizontalSpacer_8, labelDAfterSize);
    widgetGVAfter->setMaximumSize(16777215, 16777215);
    horizontalLayout_6->addWidget(widgetGVAfter);
    stackedWidget->addWidget(pageBeforeAfter);

    pageImageBrowser = newWidget(nullptr, "pageImageBrowser");
    // The browser page has a bar of fixed width at the left. The rest belongs to
    // verticalLayout_11, with the page's tool bar above a second stacked widget.
    horizontalLayout_4 = newLayout<QHBoxLayout>(pageImageBrowser, "horizontalLayout_4", 0, 0, 0, 0, 0);
    leftToolbar = newWidget(pageImageBrowser, "leftToolbar");
    // Equal minimum and maximum fix the width at 68, while the height stays free to follow the
    // page.
    leftToolbar->setMinimumSize(68, 0);
    leftToolbar->setMaximumSize(68, 16777215);
    verticalLayout_8 = newLayout<QVBoxLayout>(leftToolbar, "verticalLayout_8", 46, 0, 0, 0, 0);
    // An equal expanding spacer stands above and below the two buttons. They share the spare
    // height, which keeps the buttons in the middle of the bar.
    verticalSpacer_8a = new QSpacerItem(20, 78, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_8->addItem(verticalSpacer_8a);
    imageBrowserButton =
        newPageButton(leftToolbar, "imageBrowserButton", QStringLiteral(":/icons/leftToolBar/image_browser"));
    verticalLayout_8->addWidget(imageBrowserButton);
    recentImagesButton =
        newPageButton(leftToolbar, "recentImagesButton", QStringLiteral(":/icons/leftToolBar/recent_files"));
    verticalLayout_8->addWidget(recentImagesButton);
    verticalSpacer_8b = new QSpacerItem(20, 78, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_8->addItem(verticalSpacer_8b);
    horizontalLayout_4->addWidget(leftToolbar);

    verticalLayout_11 = newNestedLayout<QVBoxLayout>("verticalLayout_11", 0);
    {
        // Keeps just the right margin as it is and sets the other three to 0.
        int l, t, r, b;
        verticalLayout_11->getContentsMargins(&l, &t, &r, &b);
        verticalLayout_11->setContentsMargins(0, 0, r, 0);
    }
    imageBrowserPageToolbar = newWidget(pageImageBrowser, "imageBrowserPageToolbar");
    imageBrowserPageToolbar->setMinimumSize(50, 40);
    imageBrowserPageToolbarLayout =
        newLayout<QHBoxLayout>(imageBrowserPageToolbar, "imageBrowserPageToolbarLayout", 0, 0, 0, 0, 0);
    // Fixed spacers keep their width whatever the window's size, in contrast to
    // horizontalSpacer_tb3 further on, which expands and so moves the sort layout towards the
    // right end, 25 pixels from the edge.
    horizontalSpacer_tb1 = new QSpacerItem(15, 1, QSizePolicy::Fixed, QSizePolicy::Minimum);
    imageBrowserPageToolbarLayout->addItem(horizontalSpacer_tb1);
    openImageButton = new QToolButton(imageBrowserPageToolbar);
    openImageButton->setObjectName(QStringLiteral("openImageButton"));
    openImageButton->setMinimumSize(0, 0);
    openImageButton->setMaximumSize(16777215, 16777215);
    imageBrowserPageToolbarLayout->addWidget(openImageButton);
    openFolderButton = new QToolButton(imageBrowserPageToolbar);
    openFolderButton->setObjectName(QStringLiteral("openFolderButton"));
    openFolderButton->setMinimumSize(0, 0);
    openFolderButton->setMaximumSize(16777215, 16777215);
    imageBrowserPageToolbarLayout->addWidget(openFolderButton);
    horizontalSpacer_tb2 = new QSpacerItem(15, 1, QSizePolicy::Fixed, QSizePolicy::Minimum);
    imageBrowserPageToolbarLayout->addItem(horizontalSpacer_tb2);
    localDrivePath = new CFolderPathCtrl(imageBrowserPageToolbar);
    localDrivePath->setObjectName(QStringLiteral("localDrivePath"));
    imageBrowserPageToolbarLayout->addWidget(localDrivePath);
    horizontalSpacer_tb3 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    imageBrowserPageToolbarLayout->addItem(horizontalSpacer_tb3);
    // Stays empty in setupUi and takes up no room until widgets are added to it.
    sortButtonLayout = newNestedLayout<QHBoxLayout>("sortButtonLayout", 6);
    imageBrowserPageToolbarLayout->addLayout(sortButtonLayout);
    horizontalSpacer_tb4 = new QSpacerItem(25, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    imageBrowserPageToolbarLayout->addItem(horizontalSpacer_tb4);
    verticalLayout_11->addWidget(imageBrowserPageToolbar);

    // The inner stack holds the folder's thumbnails at index 0 and the recent files at index 1, in
    // the same order as the two page buttons. No connection between buttons and pages is made
    // here.
    imageBrowserStackedWidget = new QStackedWidget(pageImageBrowser);
    imageBrowserStackedWidget->setObjectName(QStringLiteral("imageBrowserStackedWidget"));
    imageBrowserPage = newWidget(nullptr, "imageBrowserPage");
    verticalLayout_12 = newLayout<QVBoxLayout>(imageBrowserPage, "verticalLayout_12", 0, 0, 0, 0, 0);
    // CMainWindowFilesNavigator takes the neighbours from the model of this view and listens to
    // its rename and removal signals; recentFilesView plays no part in that.
    imageBrowserView = new CThumbnailsView(imageBrowserPage);
    imageBrowserView->setObjectName(QStringLiteral("imageBrowserView"));
    verticalLayout_12->addWidget(imageBrowserView);
    imageBrowserStackedWidget->addWidget(imageBrowserPage);
    recentFilesPage = newWidget(nullptr, "recentFilesPage");
    verticalLayout_10 = newLayout<QVBoxLayout>(recentFilesPage, "verticalLayout_10", 0, 0, 0, 0, 0);
    recentFilesView = new CThumbnailsView(recentFilesPage);
    recentFilesView->setObjectName(QStringLiteral("recentFilesView"));
    verticalLayout_10->addWidget(recentFilesView);
    imageBrowserStackedWidget->addWidget(recentFilesPage);
    verticalLayout_11->addWidget(imageBrowserStackedWidget);
    horizontalLayout_4->addLayout(verticalLayout_11);
    stackedWidget->addWidget(pageImageBrowser);
    verticalLayout_2->addWidget(stackedWidget);

    correctionToolPane = newWidget(centralWidget, "correctionToolPane");
    // Fixes the height at 50 whether or not the pane has content, while the width follows the
    // window.
    correctionToolPane->setMinimumSize(0, 50);
    correctionToolPane->setMaximumSize(16777215, 50);
    // A style sheet can select by such a dynamic property. Qt does not restyle the widget when the
    // value changes later, so a change needs a re-polish to become visible.
    correctionToolPane->setProperty("isPluginMode", false);
    // A horizontal box in spite of the member's name, so what is added lines up in one row. It
    // gets no widget in setupUi.
    gridLayout_3 = newLayout<QHBoxLayout>(correctionToolPane, "gridLayout_3", 0, 10, 1, 0, 0);
    verticalLayout_2->addWidget(correctionToolPane);
    wBackgroundProgressWidget = newWidget(centralWidget, "wBackgroundProgressWidget");
    wBackgroundProgressWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    wBackgroundProgressWidget->setMinimumSize(0, 0);
    wBackgroundProgressWidget->setMaximumSize(16777215, 16777215);
    verticalLayout_2->addWidget(wBackgroundProgressWidget);
    horizontalLayout_2->addLayout(verticalLayout_2);

    settingsWidgetWithButton = newWidget(centralWidget, "settingsWidgetWithButton");
    // Just the button that expands and collapses the settings lives in this 8-pixel strip. The
    // settings widget itself sits in the dock created further down.
    settingsWidgetWithButton->setMinimumSize(8, 0);
    settingsWidgetWithButton->setMaximumSize(8, 16777215);
    horizontalLayout_3 = newLayout<QHBoxLayout>(settingsWidgetWithButton, "horizontalLayout_3", 0, 0, 0, 0, 0);
    hideSettingsWidget = newWidget(settingsWidgetWithButton, "hideSettingsWidget");
    hideSettingsWidget->setMinimumSize(8, 0);
    hideSettingsWidget->setMaximumSize(8, 16777215);
    verticalLayout_6 = newLayout<QVBoxLayout>(hideSettingsWidget, "verticalLayout_6", 0, 0, 0, 0, 0);
    settingsExpandCollapseButton = new QToolButton(hideSettingsWidget);
    settingsExpandCollapseButton->setObjectName(QStringLiteral("settingsExpandCollapseButton"));
    settingsExpandCollapseButton->setMinimumSize(8, 12);
    settingsExpandCollapseButton->setMaximumSize(8, 12);
    // A click on the button leaves the focus where it was, for instance in the image view.
    settingsExpandCollapseButton->setFocusPolicy(Qt::NoFocus);
    settingsExpandCollapseButton->setIconSize(QSize(5, 11));
    verticalLayout_6->addWidget(settingsExpandCollapseButton);
    horizontalLayout_3->addWidget(hideSettingsWidget);
    horizontalLayout_2->addWidget(settingsWidgetWithButton);
    verticalLayout_3->addLayout(horizontalLayout_2);

    // From left to right the bar holds preferences and help, then cancel and save. The gaps are
    // spacer items of their own because the layout's spacing is 0.
    bottomWidget = newWidget(centralWidget, "bottomWidget");
    horizontalLayout = newLayout<QHBoxLayout>(bottomWidget, "horizontalLayout", 0, 16, 9, 18, 9);
    pushButtonPreferences = newSquareButton(bottomWidget, "pushButtonPreferences");
    horizontalLayout->addWidget(pushButtonPreferences);
    horizontalSpacer_b1 = new QSpacerItem(23, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer_b1);
    pushButtonHelp = newSquareButton(bottomWidget, "pushButtonHelp");
    horizontalLayout->addWidget(pushButtonHelp);
    // The one expanding spacer of this bar: it takes the spare width and so keeps the two icon
    // buttons at the left and the two wide buttons at the right. 881 is a preferred width and can
    // shrink.
    horizontalSpacer_b2 = new QSpacerItem(881, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer_b2);
    cancelButton = newBarButton(bottomWidget, "cancelButton", 130);
    horizontalLayout->addWidget(cancelButton);
    horizontalSpacer_b3 = new QSpacerItem(9, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer_b3);
    saveButton = newBarButton(bottomWidget, "saveButton", 129);
    horizontalLayout->addWidget(saveButton);
    verticalLayout_3->addWidget(bottomWidget);
    // The window takes ownership here, and would delete this widget if another central widget were
    // set later.
    MainWindow->setCentralWidget(centralWidget);

    // Menus.
    menuBar = new QMenuBar(MainWindow);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    menuBar->setGeometry(QRect(0, 0, 935, 21));
    // The menus are children of the menu bar, but appear in it only through the menuAction() calls
    // below. Those calls give the visible order File, Edit, Display, Window, Help, whatever the
    // order of creation.
    menu_Help = new QMenu(menuBar);
    menu_Help->setObjectName(QStringLiteral("menu_Help"));
    menu_File = new QMenu(menuBar);
    menu_File->setObjectName(QStringLiteral("menu_File"));
    menu_Display = new QMenu(menuBar);
    menu_Display->setObjectName(QStringLiteral("menu_Display"));
    menu_Edit = new QMenu(menuBar);
    menu_Edit->setObjectName(QStringLiteral("menu_Edit"));
    menuWindow = new QMenu(menuBar);
    menuWindow->setObjectName(QStringLiteral("menuWindow"));
    MainWindow->setMenuBar(menuBar);

    // Tool bars and the settings dock.
    toolBar = new CMainWindowTopToolBar(MainWindow);
    // QMainWindow's saveState and restoreState recognise tool bars and docks by object name, so a
    // bar with a changed name would not find its place in a state saved before.
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setContextMenuPolicy(Qt::NoContextMenu);
    toolBar->setMovable(false);
    toolBar->setIconSize(QSize(39, 37));
    MainWindow->addToolBar(Qt::TopToolBarArea, toolBar);

    dockWidgetSettings = new CDockWidget(MainWindow);
    dockWidgetSettings->setObjectName(QStringLiteral("dockWidgetSettings"));
    dockWidgetSettings->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    dockWidgetSettings->setMinimumSize(87, 334);
    // 524287 is 2^19 - 1, far larger than a screen, so in effect there is no upper limit.
    dockWidgetSettings->setMaximumSize(524287, 524287);
    // DockWidgetClosable is left out, so the dock has no close button. Together with the allowed
    // area below, the user can let it float or dock it at the right side, but nowhere else.
    dockWidgetSettings->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    dockWidgetSettings->setAllowedAreas(Qt::RightDockWidgetArea);
    dockWidgetContents = newWidget(nullptr, "dockWidgetContents");
    verticalLayout_9 = newLayout<QVBoxLayout>(dockWidgetContents, "verticalLayout_9", 0, 0, 0, 0, 0);
    scrollArea = new QScrollArea(dockWidgetContents);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setMinimumSize(0, 294);
    scrollArea->setMaximumSize(16777215, 16777215);
    scrollArea->setFocusPolicy(Qt::NoFocus);
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setLineWidth(0);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The content is resized to the viewport, so it normally needs no horizontal scrolling.
    // Without that bar, settings whose minimum width exceeds the viewport are cut off at the side.
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setWidgetResizable(true);
    scrollAreaWidgetContents_2 = newWidget(nullptr, "scrollAreaWidgetContents_2");
    scrollAreaWidgetContents_2->setGeometry(QRect(0, 0, 87, 474));
    verticalLayout_4 = newLayout<QVBoxLayout>(scrollAreaWidgetContents_2, "verticalLayout_4", 0, 0, 0, 0, 0);
    settingsWidget = new CSettingsWidget(scrollAreaWidgetContents_2);
    settingsWidget->setObjectName(QStringLiteral("settingsWidget"));
    settingsWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    settingsWidget->setMinimumSize(0, 0);
    settingsWidget->setMaximumSize(16777215, 16777215);
    verticalLayout_4->addWidget(settingsWidget);
    // Takes the spare height below the settings, so they stay packed at the top. Its preferred
    // height of 4000 does not force scrolling: the resizable content can shrink to its minimum
    // size, to which an expanding spacer adds nothing.
    verticalSpacer_4 = new QSpacerItem(20, 4000, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_4->addItem(verticalSpacer_4);
    // Called after the content has its layout, as Qt requires: with a layout added later the
    // content would not become visible. The same order is kept for the dock's setWidget below.
    scrollArea->setWidget(scrollAreaWidgetContents_2);
    verticalLayout_9->addWidget(scrollArea);
    dockWidgetSettings->setWidget(dockWidgetContents);
    MainWindow->addDockWidget(Qt::RightDockWidgetArea, dockWidgetSettings);

    // Gets no action in setupUi. Like the top bar it cannot be moved by the user.
    bottomToolBar = new QToolBar(MainWindow);
    bottomToolBar->setObjectName(QStringLiteral("bottomToolBar"));
    bottomToolBar->setWindowTitle(QString());
    bottomToolBar->setMovable(false);
    MainWindow->addToolBar(Qt::BottomToolBarArea, bottomToolBar);

    // Menu and tool-bar contents.
    menuBar->addAction(menu_File->menuAction());
    // The order of these calls is the order on the bar.
    menuBar->addAction(menu_Edit->menuAction());
    menuBar->addAction(menu_Display->menuAction());
    menuBar->addAction(menuWindow->menuAction());
    menuBar->addAction(menu_Help->menuAction());
    menu_File->addAction(action_Open);
    menu_File->addAction(actionRecent_images);
    // This is the folder action that carries Ctrl+Shift+O. actionOpen_Folder, with nearly the same
    // text, is a separate action and is added to no menu or tool bar here.
    menu_File->addAction(actionOpen_Folder_2);
    menu_File->addAction(actionRecent_folders);
    menu_File->addSeparator();
    menu_File->addAction(action_Save);
    menu_File->addAction(actionSave_As);
    menu_File->addSeparator();
    menu_File->addAction(action_Close);
    menu_File->addSeparator();
    menu_File->addAction(action_Exit);
    menu_Edit->addAction(actionUndo);
    menu_Edit->addAction(actionRedo);
    menu_Edit->addSeparator();
    menu_Edit->addAction(actionRotate_Left);
    menu_Edit->addAction(actionRotate_Right);
    menu_Edit->addSeparator();
    menu_Edit->addAction(action_Preferences);
    menu_Display->addAction(actionFull_Screen);
    menu_Display->addAction(actionHide_Controls);
    menu_Display->addSeparator();
    menu_Display->addAction(actionShowGridOverlay);
    menuWindow->addAction(actionMinimize);
    menu_Help->addAction(actionOnline_User_Guide);
    menu_Help->addAction(actionGetting_started);
    menu_Help->addAction(actionVisit_web_site);
    menu_Help->addSeparator();
    menu_Help->addAction(actionCheck_for_updates);
    menu_Help->addSeparator();
    menu_Help->addAction(actionAbout);
    // Open, Save As, Close, the grid and the rotations are the same QAction objects as in the
    // menus, so enabling, checking or renaming one changes both places. The view, zoom, compare
    // and previous/next actions are placed on this bar alone.
    toolBar->addAction(action_Open);
    toolBar->addAction(actionSave_As);
    toolBar->addSeparator();
    toolBar->addAction(actionView_Double);
    toolBar->addAction(actionView_Single);
    toolBar->addSeparator();
    toolBar->addAction(actionFitToZoom);
    toolBar->addAction(actionOneByOneZoom);
    toolBar->addSeparator();
    toolBar->addAction(actionCompareBeforeVsAfter);
    toolBar->addSeparator();
    toolBar->addAction(actionShowGridOverlay);
    toolBar->addSeparator();
    toolBar->addAction(actionRotate_Left);
    toolBar->addAction(actionRotate_Right);
    toolBar->addSeparator();
    toolBar->addAction(actionSwitchToPrevFile);
    toolBar->addAction(action_Close);
    toolBar->addAction(actionSwitchToNextFile);
    toolBar->addSeparator();

    // Runs when all members exist, since retranslateUi uses them without checking for null.
    retranslateUi(MainWindow);

    // Index 1 is pageBeforeAfter and, in the inner stack, 0 is imageBrowserPage. A page inserted
    // ahead of them would shift these numbers.
    stackedWidget->setCurrentIndex(1);
    imageBrowserStackedWidget->setCurrentIndex(0);

    // Connects the window's slots named on_<object name>_<signal> to the children that exist at
    // this moment, so it has to stay last. When an object is renamed its slot is no longer
    // connected, which Qt reports merely by a warning at run time.
    QMetaObject::connectSlotsByName(MainWindow);
}

// Sets what depends on the language. The shortcuts pass through tr() too, so a translation can
// choose another key. Calling it again puts the shortcuts set here back to these defaults, even if
// they were changed in the meantime.
void Ui_MainWindow::retranslateUi(QMainWindow *MainWindow)
{
    Q_UNUSED(MainWindow);

    // The & marks the letter that picks the entry while its menu is open; in the File menu these
    // are O, S, A, C and E.
    actionAbout->setText(tr("&About"));
    action_Open->setText(tr("&Open..."));
    action_Open->setShortcut(QKeySequence(tr("Ctrl+O")));
    action_Save->setText(tr("&Save"));
    actionSave_As->setText(tr("Save &As..."));
    // Ctrl+S belongs to Save As. action_Save gets no shortcut here, and giving it the same key
    // would make the key ambiguous.
    actionSave_As->setShortcut(QKeySequence(tr("Ctrl+S")));
    action_Preferences->setText(tr("&Preferences"));
    actionFull_Screen->setText(tr("&Full Screen"));
    actionHide_Controls->setText(tr("&Hide Controls"));
    actionHide_Controls->setToolTip(tr("Hide controls"));
    // A bare letter without a modifier, like G for the grid. Qt's text fields claim printable keys
    // before the shortcuts do, so typing a p there still enters the letter.
    actionHide_Controls->setShortcut(QKeySequence(tr("P")));
    actionHide_Loupe->setText(tr("H&ide Loupe"));
    actionOnline_User_Guide->setText(tr("&Online user guide"));
    actionGetting_started->setText(tr("&Getting started..."));
    actionCheck_for_updates->setText(tr("&Check for updates..."));
    actionVisit_web_site->setText(tr("&Visit web site"));
    action_Exit->setText(tr("&Exit"));
    actionCrop->setText(tr("Crop"));
    actionCrop->setShortcut(QKeySequence(tr("C")));
    actionBottomHelp->setText(tr("Help"));
    actionBottomPreferences->setText(tr("Preferences"));
    actionBottomSave->setText(tr("Save"));
    actionBottomCancel->setText(tr("Cancel"));
    actionUndo->setText(tr("Undo"));
    actionRedo->setText(tr("Redo"));
    action_Close->setText(tr("&Close"));
    action_Close->setShortcut(QKeySequence(tr("Ctrl+W")));
    actionRecent_images->setText(tr("Recent images"));
    actionOpen_Folder->setText(tr("Open folder"));
    actionOpen_Folder->setToolTip(tr("Open folder"));
    // An action without a tip of its own shows one made from its text, as actionView_Single does
    // with "Single". The tips set here say more than the short captions from setupUi.
    actionView_Double->setToolTip(tr("Display corrected and initial image side by side"));
    actionFitToZoom->setToolTip(tr("Fit to screen"));
    actionOneByOneZoom->setToolTip(tr("Zoom to 100 %"));
    actionCompareBeforeVsAfter->setToolTip(tr("Compare with current Snapshot"));
    actionShowGridOverlay->setText(tr("Show Grid overlay"));
    actionShowGridOverlay->setShortcut(QKeySequence(tr("G")));
    actionRotate_Left->setText(tr("Rotate Left"));
    actionRotate_Left->setShortcut(QKeySequence(tr("Ctrl+L")));
    actionRotate_Right->setText(tr("Rotate Right"));
    actionRotate_Right->setShortcut(QKeySequence(tr("Ctrl+R")));
    actionSwitchToPrevFile->setText(tr("Previous image"));
    actionSwitchToNextFile->setText(tr("Next image"));
    actionOpen_Folder_2->setText(tr("Open folder..."));
    // By default Qt derives the icon text and the tip from the text with the trailing dots
    // removed; setting both explicitly keeps the dots.
    actionOpen_Folder_2->setIconText(tr("Open folder..."));
    actionOpen_Folder_2->setToolTip(tr("Open folder..."));
    actionOpen_Folder_2->setShortcut(QKeySequence(tr("Ctrl+Shift+O")));
    actionRecent_folders->setText(tr("Open recent folder"));
    actionMinimize->setText(tr("Minimize"));
    actionMinimize->setShortcut(QKeySequence(tr("Ctrl+M")));

    // The size captions hold no translatable text and are emptied here, so a repeated call also
    // blanks sizes already shown, until they are written again.
    labelSingleSize->setText(QString());
    labelDBeforeSize->setText(QString());
    labelDAfterSize->setText(QString());
    // The line break keeps the caption narrow, since the button has to fit into the 68-pixel bar.
    imageBrowserButton->setText(tr("Image\nbrowser"));
    recentImagesButton->setText(tr("Recent\nimages"));
    openImageButton->setText(tr("Open new image"));
    openFolderButton->setText(tr("Open folder"));
    settingsExpandCollapseButton->setText(QString());
    pushButtonPreferences->setToolTip(tr("Preferences"));
    // Without a caption the button depends on its icon and on the tip above to tell what it does.
    pushButtonPreferences->setText(QString());
    pushButtonHelp->setToolTip(tr("Online user guide"));
    pushButtonHelp->setText(QString());
    cancelButton->setText(tr("Cancel"));
    saveButton->setText(tr("Save"));
    dockWidgetSettings->setWindowTitle(QString());

    menu_Help->setTitle(tr("He&lp"));
    menu_File->setTitle(tr("F&ile"));
    menu_Display->setTitle(tr("&Display"));
    menu_Edit->setTitle(tr("&Edit"));
    menuWindow->setTitle(tr("Window"));
}
