#pragma once

// The column of the settings dock: one correction panel frame per correction
// module, top to bottom in the host's order, above a stretchable spacer. It
// gives every frame its own form-state key, keeps the frames as wide as the
// column, reports their total height, orders the keyboard focus over the
// panes' focus-numbered widgets and hosts the bubble sliders' value bubbles.
// GUI thread only.

#include <QtWidgets/QWidget>

#include <memory>

class ICorrectionModuleHost;
class ICorrectionModuleInterface;

class CSettingsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CSettingsWidget(QWidget *parent = nullptr);
    ~CSettingsWidget() override;

    // Builds the frames once; neither the modules nor the host are owned.
    void setCorrectionModules(const QList<ICorrectionModuleInterface *> &modules, ICorrectionModuleHost *host);

    // The widget that receives the frames and hosts the sliders' bubbles.
    QWidget *contentWidget() const;

signals:
    // The total height of the frames plus 2.
    void heightIsChanged(int height);

private slots:
    void onChildWidgetHeightIsChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    // A wheel over a drop-down list that was not clicked scrolls the column.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
