#pragma once
// Helpers of the standalone main window that need none of its members:
// key forwarding to a focused editor, the dock layout kept in the settings,
// and the corner place of the full-screen button. GUI thread only.
#include <QtCore/QList>
#include <QtCore/QString>

class QDockWidget;
class QMainWindow;
class QWidget;

// Offers a key to the focused editor: a line edit, a combo box, the thumbnail
// grid or a slider (the aspect-ratio chooser hands the focus to its inner
// box first) gets a press and a release of `key`. After a combo box the
// window takes the focus back. True when the editor used the key: the press
// or the release stayed accepted, and for Enter and Return always when the
// editor is a line edit, a combo box or a slider, which let those keys pass
// although they have handled them.
bool forwardKeyToFocusedEditor(int key, QWidget *window);

// The docks of `docks` that are not floating.
QList<QDockWidget *> dockedDockWidgets(const QList<QDockWidget *> &docks);

// Writes the layout of `docks` to the settings: "app_floating<name>",
// "app_pos<name>" for floating docks, "app_settingWidgetVisible",
// "app_floatingWidgetVisible" and the top-to-bottom order of the docked
// ones, "OrvaneMainWindowState". The window skips the call while its image
// browser page is shown in Standalone mode, where it keeps the docks hidden.
void saveDockWidgetsState(const QList<QDockWidget *> &docks);
// Applies the stored layout. A floating dock comes back floating only at a
// point that its screen's usable area holds at least 24 pixels above its
// bottom; otherwise, or when no screen shows the point, it docks. The window
// then refreshes its expand/collapse handle.
void restoreDockWidgetsState(QMainWindow *window, const QList<QDockWidget *> &docks);

// The style of the settings column's expand/collapse handle: the hide arrows
// while a docked dock is shown, else the show arrows.
QString settingsExpandCollapseStyle(bool hideArrows);

// Puts `button` 3 pixels inside the bottom-right corner of `toolBar`, or of
// `browserToolbar` when only that one is visible; nothing when neither is.
void placeFullScreenButton(QWidget *button, QWidget *toolBar, QWidget *browserToolbar);
