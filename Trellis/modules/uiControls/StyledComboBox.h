#pragma once

// The combo box of the correction palettes and the main window: a frameless,
// translucent popup without a window shadow, items that know their place in
// the list (first, middle, last, only) for the style sheet, and a wheel that
// steps over disabled rows while the popup is closed. GUI thread only.

#include <QtWidgets/QComboBox>
#include <QtWidgets/QStyledItemDelegate>

// In the global namespace: style sheets select these by their plain class names.
class CStyledComboBoxDelegate : public QStyledItemDelegate
{
public:
    explicit CStyledComboBoxDelegate(QObject *parent = nullptr);
    ~CStyledComboBoxDelegate() override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

class CStyledComboBox : public QComboBox
{
public:
    // Takes ownership of `delegate`; a plain CStyledComboBoxDelegate when null.
    explicit CStyledComboBox(QWidget *parent = nullptr, CStyledComboBoxDelegate *delegate = nullptr);
    ~CStyledComboBox() override;

    void showPopup() override;

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    void stylePopup();
};
