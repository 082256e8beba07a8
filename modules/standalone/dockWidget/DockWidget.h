#pragma once

// The dock of the standalone main window's settings column and its title
// bar. The dock sizes its height to its content within the height the window
// leaves it (fixed while floating, free while docked), keeps a floating dock
// from being moved out of reach, suppresses resize cursors, and hands window
// activation between itself and the main window. The title is a plain styled
// strip of fixed size that holds the reset-all button and leaves every mouse
// event to the dock, so dragging it moves, floats and re-docks the dock.
// GUI thread.

#include <QtWidgets/QDockWidget>

class CHiDpiPaletteToolButton;
class IMainWindowInterface;
class QHBoxLayout;

class CDockTitle : public QWidget
{
    Q_OBJECT
    // True while the title's dock floats; the style sheets select on it.
    Q_PROPERTY(bool floating READ isFloating)
    friend class CDockWidget;

public:
    // `dock` is also the Qt parent (may be null).
    explicit CDockTitle(QDockWidget *dock);
    ~CDockTitle() override;

    bool isFloating() const;
    QHBoxLayout *rowLayout() const { return m_layout; }
    QWidget *titleButton() const { return m_titleButton; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QDockWidget *m_dock = nullptr;
    QHBoxLayout *m_layout = nullptr;
    QWidget *m_titleButton = nullptr;
};

class CDockWidget : public QDockWidget
{
    Q_OBJECT
public:
    explicit CDockWidget(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::FramelessWindowHint);
    ~CDockWidget() override;

    // Pixels of a floating dock that stay on the screens' available area.
    static constexpr int g_visibleMargin = 69;
    // Height of the title, and what the content's height is grown by.
    static constexpr int g_titleHeight = 23;
    static constexpr int g_contentExtra = 21;
    // Right margin of the title; wider by the scroll bar's 8 pixels when the
    // content is taller than the space.
    static constexpr int g_titleRightMargin = 9;
    static constexpr int g_titleRightMarginWithScrollBar = 17;

    // The fixed width of the dock and its title for a language code
    // (1031 German, 1041 Japanese, 1036 French, others English).
    static int widthForLanguage(unsigned int languageCode);
    // The width for the current interface language.
    static int currentLanguageWidth();

    // The window that gives the available height and the full-screen state;
    // not owned.
    void setMainWindow(IMainWindowInterface *mainWindow) { m_mainWindow = mainWindow; }
    IMainWindowInterface *mainWindow() const { return m_mainWindow; }
    int contentHeight() const { return m_contentHeight; }
    CDockTitle *title() const { return m_title; }

    // A button at the right end of the title, named `objectName`, without
    // keyboard focus; null when the dock has no title layout.
    CHiDpiPaletteToolButton *addTitleButton(const QString &objectName);

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    // `h` is the settings column's height.
    void onWidgetHeightChanged(int h);
    void adjustDockHeight(bool topLevel);
    void adjustDockHeight();

protected slots:
    // 1000 ms after the last mouse release on the dock: the main window and
    // then the dock are activated.
    virtual void onHandleMouseRelease();

protected:
    void moveEvent(QMoveEvent *event) override;

    // Set while moveEvent moves the dock back, so the nested move passes.
    bool m_moveGuard = false;

private:
    void setTitleRightMargin(int right);

    IMainWindowInterface *m_mainWindow = nullptr;
    int m_contentHeight = 0;
    CDockTitle *m_title = nullptr;
};
