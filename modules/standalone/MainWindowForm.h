/*
 * Gives the main window one object through which its code reaches each named widget, layout,
 * action and menu. The window passes itself to setupUi(), which fills the pointers; from then on
 * the window's code works through these members. retranslateUi() works on the same objects, so it
 * depends on setupUi() having run. The widget classes are only forward declared, which keeps their
 * headers out of each unit that includes this one. A unit that calls into a widget, or converts
 * its pointer to QWidget, must include that widget's own header.
 */
#pragma once
// The main window's form: it creates, sizes and names the widget tree, the
// actions, the menus and the tool bars, and sets their texts. Behaviour is
// wired by the window afterwards. It owns nothing: every object is a Qt child
// of the window.

#include <QtCore/QCoreApplication>
class CBaseGraphicsView;
class CBeforeAfterView;
class CDockWidget;
class CFolderPathCtrl;
class CHiDpiPaletteToolButton;
class CSettingsWidget;
class CThumbnailsView;
class QAction;
class QFrame;
class QHBoxLayout;
class QLabel;
class QMainWindow;
class QMenu;
class QMenuBar;
class QPushButton;
class QScrollArea;
class QSpacerItem;
class QStackedWidget;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class QWidget;

// Constants of the window's unit.
extern const char *const g_mainWindowBackgroundStyle;
// Namespace-scope constants have internal linkage by default in C++. The defining unit must
// therefore see these extern declarations or repeat extern itself, or the linker will not find the
// names. They are pointers, not arrays, so sizeof gives the pointer's size and not the text
// length.
extern const char *const g_recentFilesKey;
extern const char *const g_recentFoldersKey;
extern const char *const g_settingWidgetVisibleKey;
extern const char *const g_floatingWidgetVisibleKey;
extern const char *const g_mwScreenNumberKey;
extern const char *const g_mainWindowSerializationKey;

// There is no constructor or destructor here. The pointers hold nothing usable until setupUi() has
// run, and they dangle once the window has destroyed its children. Deleting the form object itself
// leaves the widgets alive.
class Ui_MainWindow
{
    // The form's texts are looked up under the window's form name.
    Q_DECLARE_TR_FUNCTIONS(MainWindow)

public:
    // A QAction can sit in several menus and tool bars at once. Changing its text, enabled state
    // or checked state here updates every place that shows it.
    QAction *actionAbout;
    QAction *actionSpliter;
    QAction *action_Open;
    QAction *action_Save;
    QAction *actionSave_As;
    QAction *action_Preferences;
    QAction *actionFull_Screen;
    QAction *actionHide_Controls;
    QAction *actionHide_Loupe;
    QAction *actionOnline_User_Guide;
    QAction *actionGetting_started;
    QAction *actionCheck_for_updates;
    QAction *actionVisit_web_site;
    QAction *action_Exit;
    QAction *actionMake_Crash;
    QAction *actionMake_ImageSaverCrash;
    QAction *actionCrop;
    QAction *actionBottomHelp;
    QAction *actionBottomPreferences;
    QAction *actionBottomSave;
    QAction *actionBottomCancel;
    QAction *actionUndo;
    QAction *actionRedo;
    QAction *action_Close;
    QAction *actionRecent_images;
    QAction *actionOpen_Folder;
    QAction *actionView_Double;
    QAction *actionView_Single;
    QAction *actionFitToZoom;
    QAction *actionOneByOneZoom;
    QAction *actionCompareBeforeVsAfter;
    QAction *actionShowGridOverlay;
    QAction *actionRotate_Left;
    QAction *actionRotate_Right;
    QAction *actionSwitchToPrevFile;
    QAction *actionSwitchToNextFile;
    QAction *actionOpen_Folder_2;
    QAction *actionRecent_folders;
    QAction *actionMinimize;

    QWidget *centralWidget;
    QVBoxLayout *verticalLayout_3;
    QHBoxLayout *horizontalLayout_2;
    QVBoxLayout *verticalLayout_2;
    // A QStackedWidget shows one page at a time, but the hidden pages and their children still
    // exist, so their pointers stay usable. Selecting a page by its pointer keeps working if the
    // page order changes, whereas a fixed index does not.
    QStackedWidget *stackedWidget;
    QWidget *pageSingleView;
    QVBoxLayout *verticalLayout_5;
    CBeforeAfterView *graphicsViewSingle;
    QWidget *widgetSingleSize;
    QHBoxLayout *horizontalLayout_5;
    // QSpacerItem is a layout item, not a QObject: it has no parent or object name, and the layout
    // it is added to deletes it. After changing a spacer's size, invalidate that layout for the
    // change to take effect.
    QSpacerItem *horizontalSpacer_5;
    QLabel *labelSingleSize;
    QWidget *pageBeforeAfter;
    QHBoxLayout *horizontalLayout_6;
    QWidget *widgetGVBefore;
    QVBoxLayout *verticalLayout_7;
    CBaseGraphicsView *graphicsViewDBefore;
    QSpacerItem *verticalSpacer_7;
    QWidget *widgetDBeforeSize;
    QHBoxLayout *horizontalLayout_7;
    QSpacerItem *horizontalSpacer_7;
    QLabel *labelDBeforeSize;
    QFrame *verticalLine;
    QWidget *widgetGVAfter;
    QVBoxLayout *verticalLayout;
    CBeforeAfterView *graphicsViewDAfter;
    QSpacerItem *verticalSpacer;
    QWidget *widgetDAfterSize;
    QHBoxLayout *horizontalLayout_8;
    QSpacerItem *horizontalSpacer_8;
    QLabel *labelDAfterSize;
    QWidget *pageImageBrowser;
    QHBoxLayout *horizontalLayout_4;
    QWidget *leftToolbar;
    QVBoxLayout *verticalLayout_8;
    QSpacerItem *verticalSpacer_8a;
    CHiDpiPaletteToolButton *imageBrowserButton;
    CHiDpiPaletteToolButton *recentImagesButton;
    QSpacerItem *verticalSpacer_8b;
    QVBoxLayout *verticalLayout_11;
    QWidget *imageBrowserPageToolbar;
    QHBoxLayout *imageBrowserPageToolbarLayout;
    QSpacerItem *horizontalSpacer_tb1;
    QToolButton *openImageButton;
    QToolButton *openFolderButton;
    QSpacerItem *horizontalSpacer_tb2;
    CFolderPathCtrl *localDrivePath;
    QSpacerItem *horizontalSpacer_tb3;
    QHBoxLayout *sortButtonLayout;
    QSpacerItem *horizontalSpacer_tb4;
    QStackedWidget *imageBrowserStackedWidget;
    QWidget *imageBrowserPage;
    QVBoxLayout *verticalLayout_12;
    CThumbnailsView *imageBrowserView;
    QWidget *recentFilesPage;
    QVBoxLayout *verticalLayout_10;
    CThumbnailsView *recentFilesView;
    QWidget *correctionToolPane;
    QHBoxLayout *gridLayout_3;
    QWidget *wBackgroundProgressWidget;
    QWidget *settingsWidgetWithButton;
    QHBoxLayout *horizontalLayout_3;
    QWidget *hideSettingsWidget;
    QVBoxLayout *verticalLayout_6;
    QToolButton *settingsExpandCollapseButton;
    QWidget *bottomWidget;
    QHBoxLayout *horizontalLayout;
    QPushButton *pushButtonPreferences;
    QSpacerItem *horizontalSpacer_b1;
    QPushButton *pushButtonHelp;
    QSpacerItem *horizontalSpacer_b2;
    QPushButton *cancelButton;
    QSpacerItem *horizontalSpacer_b3;
    QPushButton *saveButton;
    QMenuBar *menuBar;
    QMenu *menu_Help;
    QMenu *menu_File;
    QMenu *menu_Display;
    QMenu *menu_Edit;
    QMenu *menuWindow;
    // QMainWindow::saveState() and restoreState() match tool bars and dock widgets by object name,
    // so renaming one makes a previously saved arrangement no longer apply to it.
    QToolBar *toolBar;
    CDockWidget *dockWidgetSettings;
    QWidget *dockWidgetContents;
    QVBoxLayout *verticalLayout_9;
    // QScrollArea owns the widget given to setWidget() and deletes it when another is set, so
    // replacing the content would leave pointers to the old content and its children dangling.
    QScrollArea *scrollArea;
    QWidget *scrollAreaWidgetContents_2;
    QVBoxLayout *verticalLayout_4;
    CSettingsWidget *settingsWidget;
    QSpacerItem *verticalSpacer_4;
    QToolBar *bottomToolBar;

    // Call it once, before any member is used. A second call would build another set of objects
    // and overwrite the pointers to the first.
    void setupUi(QMainWindow *MainWindow);
    // Translated strings are looked up when tr() runs, so texts already set do not follow a later
    // language change until this is called again.
    void retranslateUi(QMainWindow *MainWindow);
};

namespace Ui {
// Adds no state or behaviour. The namespace lets a window class that is also called MainWindow
// exist beside the form without a name clash.
class MainWindow : public Ui_MainWindow
{
};
} // namespace Ui
