#pragma once

// The aspect-ratio chooser of the crop pane: a styled combo box over an
// ARModel. Picking a row reports its ratio; picking "Add Custom..." turns
// the box into a field where Return adds the typed ratio or selects an equal
// existing one. GUI thread only.

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtWidgets/QWidget>

#include <memory>

class ARModel;
class CStyledComboBox;

class ARWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ARWidget(QWidget *parent = nullptr);
    ~ARWidget() override;

    // Installs a model filled by the owner; the combo box shows it.
    void setModel(ARModel *model);
    ARModel *model() const;
    CStyledComboBox *comboBox() const;

    // Builds a new model from (text, ratio) pairs as a child of the combo box
    // and makes row 1 current when there are two or more; emits nothing.
    void setAspectRatioList(const QList<QPair<QString, double>> &list);
    // A non-empty "FocusOrder" becomes the combo box's "settingsFocusNumber".
    void forwardFocusOrder();

    // `manual`: chosen by the user (aspectRatioChanged) or by the owner
    // (autoAspectRatioChanged).
    void selectAspectRatioIndex(int row, bool manual);
    double currentAspectRatio() const;
    // The last row chosen other than "Add Custom...": the row the custom-ratio
    // editor returns to; -1 before any choice.
    int rememberedRow() const;
    void setRememberedRow(int row);

    Q_INVOKABLE void setCurrentAspectRatio(double value);
    Q_INVOKABLE void setCurrentAspectRatioAndEmitSignal(double value);

signals:
    void aspectRatioChanged(double value);
    void autoAspectRatioChanged(double value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void onActivated(int index);
    void onCurrentIndexChanged(int index);

private:
    void leaveEditMode();

    struct Private;
    std::unique_ptr<Private> d;
};
