#pragma once

// The value bubble over a CInternalSlider's handle, and in the text modes its
// inline editor. Created in the slider's bubble host; the editor is a sibling
// of the bubble (a child of the host), so it is not clipped by the bubble.
// Private to the sliders.

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class CInternalSlider;
class QLabel;
class QLineEdit;

class CBubbleWidget : public QWidget
{
public:
    CBubbleWidget(CInternalSlider *slider, int mode, QWidget *host);
    ~CBubbleWidget() override;

    void setActive(bool active) { m_active = active; }
    bool isActive() const { return m_active; }
    bool isEditing() const;
    // Shows text (the label in text modes, the grey level in the swatch mode)
    // and resizes to it.
    void setText(const QString &text);
    void placeEditor();
    void setColors(int background, int text);

    // Text modes only: starting, committing and cancelling an edit.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startEditing();
    void commitEdit();
    void cancelEdit();

    CInternalSlider *m_slider;
    bool m_active = false;
    QLabel *m_label = nullptr;
    QPointer<QLineEdit> m_editor;
    int m_mode;
};
