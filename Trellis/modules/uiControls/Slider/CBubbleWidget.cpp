/*
 * Displays a slider's value and, in the text modes, lets the user type a new one in place. There
 * an application-wide event filter drives the edit: a press on the label opens the line edit,
 * Return or Enter commits through the owning CESlider, and a press elsewhere or a loss of focus
 * cancels. Since the line edit does not belong to the bubble, it is placed and deleted by hand.
 * The swatch mode has no label, editor or filter, and turns its text into a background grey.
 */
#include "CBubbleWidget.h"

#include "CESlider.h"
#include "CInternalSlider.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace {

constexpr int kBubbleHeight = 18;
constexpr int kBubbleMinimumWidth = 23;
constexpr int kEditorMaxLength = 5;
// The editor covers the label, a little wider than it to the left.
constexpr int kEditorWidthInset = 5;
constexpr int kEditorLeftShift = 2;

const QString kBubbleStyle = QStringLiteral(
    "#bubbleWidget{border: 1px solid \"#8cbcda\"; border-radius: 4px; background-color: rgb(%1, %1, %1);}"
    "      #bubbleWidget QLabel{background: transparent; font-size: 11px; font-family: \"RobotoRegular\"; "
    "color: rgb(%2, %2, %2);}");
const QString kEditorStyle = QStringLiteral(
    "QLineEdit{ margin:0px; padding:0px; border:none; background-color:rgb(34, 34, 34); font-size:11px; "
    "font-family:\"RobotoRegular\"; color:rgb(%1, %1, %1);}");

// Background and text grey of each text mode.
constexpr int kTextBackground = 34;
constexpr int kDimText = 171;
constexpr int kBrightText = 255;

// Anything but the swatch counts as a text mode, so a newly added mode would get the label and the
// editor.
bool isTextMode(int mode)
{
    return mode != CInternalSlider::ColorSwatch;
}

} // namespace

CBubbleWidget::CBubbleWidget(CInternalSlider *slider, int mode, QWidget *host)
    : QWidget(host), m_slider(slider), m_mode(mode)
{
    setObjectName(QStringLiteral("bubbleWidget"));
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(kBubbleHeight);
    setMinimumWidth(kBubbleMinimumWidth);
    if (isTextMode(mode)) {
        const int textGrey = mode == CInternalSlider::BrightText ? kBrightText : kDimText;
        setCursor(Qt::IBeamCursor);
        // The filter sits on the application because a press anywhere outside the editor has to
        // end the edit.
        qApp->installEventFilter(this);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(5, 1, 5, 1);
        m_label = new QLabel(this);
        m_label->setAlignment(Qt::AlignCenter);
        layout->addWidget(m_label);
        m_editor = new QLineEdit(host);
        m_editor->setMaxLength(kEditorMaxLength);
        m_editor->setAlignment(Qt::AlignCenter);
        m_editor->setStyleSheet(kEditorStyle.arg(textGrey));
        // The validator is chosen once, from the owner's mapper and bubbleShowsValue at this
        // moment, so both must be set before the bubble is created.
        m_editor->setValidator(slider->owner()->createBubbleValidator());
        QObject::connect(m_editor.data(), SIGNAL(textChanged(QString)), slider,
                         SLOT(updateBubbleValueFromEdit(QString)));
        m_editor->hide();
        setColors(kTextBackground, textGrey);
    } else {
        // With the minimum width equal to this maximum and the height fixed, the swatch is always
        // 23 x 18.
        setMaximumWidth(kBubbleMinimumWidth);
        // A pinned swatch is only a sample: the slider under it stays usable.
        if (slider->isBubblePinned())
            setAttribute(Qt::WA_TransparentForMouseEvents);
        setColors(0, kBrightText);
    }
}

// Deleting a focused editor sends focus events: they must not reach this
// filter, whose slider may be half destroyed by now.
CBubbleWidget::~CBubbleWidget()
{
    qApp->removeEventFilter(this);
    // The host may have deleted the editor already, as both are its children. The QPointer is then
    // null and the delete does nothing.
    delete m_editor.data();
}

bool CBubbleWidget::isEditing() const
{
    return m_editor && m_editor->isVisible();
}

void CBubbleWidget::setColors(int background, int text)
{
    // Each arg() call fills the lowest numbered marker in all its places, so the order matters:
    // background first, then text.
    setStyleSheet(kBubbleStyle.arg(background).arg(text));
}

void CBubbleWidget::setText(const QString &text)
{
    if (m_label) {
        m_label->setText(text);
        adjustSize();
        placeEditor();
    } else {
        // The text is a grey level here: "128" gives rgb(128, 128, 128), and text that is not a
        // number gives 0, which is black.
        setColors(text.toInt(), kBrightText);
    }
}

// Puts the editor over the label in the host's coordinates, or in screen coordinates when there is
// no host and the editor is a window of its own. For a bubble at x = 100, 40 wide, with its label
// at x = 5, the editor starts at 103 and is 35 wide, so it ends at 138, inside the bubble's edge
// at 140.
void CBubbleWidget::placeEditor()
{
    if (!m_editor || !m_label)
        return;
    const QPoint labelTopLeft = mapTo(parentWidget() ? parentWidget() : this, m_label->pos());
    const QPoint at = parentWidget() ? labelTopLeft : mapToGlobal(m_label->pos());
    m_editor->setGeometry(at.x() - kEditorLeftShift, at.y(), width() - kEditorWidthInset, m_label->height());
}

// Reached only from eventFilter after its editor check, so label and editor both exist. As a
// sibling, the editor must be raised to lie above the bubble.
void CBubbleWidget::startEditing()
{
    m_editor->setText(m_label->text());
    m_editor->selectAll();
    placeEditor();
    m_editor->show();
    m_editor->raise();
    m_editor->setFocus(Qt::MouseFocusReason);
}

// Return is caught before the line edit sees it, so the text may not satisfy the validator: a
// non-number is read as 0, and a position outside the slider's range is dropped by setVisualValue.
// The editor is hidden before the focus moves on, so the FocusOut that follows finds it invisible
// and does not cancel as well.
void CBubbleWidget::commitEdit()
{
    CESlider *owner = m_slider->owner();
    owner->setVisualValue(owner->textToPosition(m_editor->text(), m_slider->locale()), true);
    owner->notifyValueChangedManually();
    m_editor->hide();
    if (!m_active && !m_slider->isBubblePinned())
        hide();
    m_slider->updateBubbleText();
    m_slider->setFocus(Qt::OtherFocusReason);
}

// Unlike commitEdit, this leaves the focus alone: it runs when the focus has gone or when a press
// is about to act elsewhere.
void CBubbleWidget::cancelEdit()
{
    m_editor->hide();
    if (!m_active && !m_slider->isBubblePinned())
        hide();
    m_slider->updateBubbleText();
}

// Sees the events of the whole application, so each case checks the receiver or the screen
// position first. It returns true only where the bubble has used up the event.
bool CBubbleWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_editor)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPos();
        if (m_editor->isVisible()) {
            if (QRect(m_editor->mapToGlobal(QPoint(0, 0)), m_editor->size()).contains(global))
                return false;
            // The press is passed on after the cancel, so the same click still works on whatever
            // lies under it.
            cancelEdit();
            return false;
        }
        if (m_label->isVisible() && QRect(m_label->mapToGlobal(QPoint(0, 0)), m_label->size()).contains(global)) {
            startEditing();
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonDblClick:
        if (watched == m_editor) {
            // The line edit's own double click would select a single word; this selects the whole
            // text instead.
            m_editor->selectAll();
            return true;
        }
        return false;
    case QEvent::KeyPress:
        if (watched == m_editor) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                commitEdit();
                return true;
            }
        }
        return false;
    case QEvent::FocusOut:
        if ((watched == m_editor && m_editor->isVisible()) || watched == this) {
            m_active = false;
            cancelEdit();
        }
        return false;
    case QEvent::Leave:
        // A pointer that has merely crossed from the bubble onto the slider keeps the bubble, and
        // so does an activated slider.
        if (watched == this && !m_slider->isActivated()
            && !m_slider->rect().contains(m_slider->mapFromGlobal(QCursor::pos()))) {
            m_active = false;
            m_slider->hideBubbleIfIdle();
        }
        return false;
    case QEvent::Move:
    case QEvent::Resize:
        // A sibling does not move along with the bubble, so the editor is placed again after each
        // change.
        if (watched == this)
            placeEditor();
        return false;
    default:
        return false;
    }
}
