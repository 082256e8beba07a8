/*
 * A line edit moves between an italic prompt and validated typing, with m_typingStarted as the
 * state: event() leaves the prompt on a first key that could begin a ratio, and onTextChanged()
 * returns to it once the text is empty.
 */
#include "AREdit.h"

#include <QtGui/QKeyEvent>

// ARModel::parseRatio() uses the same pattern; keep both alike, or the field accepts text the
// model rejects.
AREdit::AREdit(QWidget *parent)
    : QLineEdit(parent), m_validator(QRegExp(QStringLiteral("^([1-9][0-9]{0,6})/([1-9][0-9]{0,6})$")))
{
    connect(this, &QLineEdit::textChanged, this, &AREdit::onTextChanged);
    setStyleSheet(QStringLiteral("font-family: \"RobotoRegular\"; font-size: 11px;"));
    setContextMenuPolicy(Qt::NoContextMenu);
}

AREdit::~AREdit() = default;

void AREdit::showPlaceholder()
{
    setFocus(Qt::OtherFocusReason);
    QFont italic = font();
    italic.setItalic(true);
    setFont(italic);
    setText(tr("Enter ratio (W/H)"));
    setCursorPosition(0);
    QPalette transparent = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        transparent.setBrush(group, QPalette::Base, Qt::transparent);
    setPalette(transparent);
}

bool AREdit::event(QEvent *event)
{
    if (!m_typingStarted) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::KeyPress: {
            QString typed = static_cast<QKeyEvent *>(event)->text();
            int position = 0;
            if (m_validator.validate(typed, position) == QValidator::Invalid)
                return true;
            // Cleared while m_typingStarted is still false: the empty text would otherwise make
            // onTextChanged() bring the prompt back. The key itself then goes on to QLineEdit, so
            // "1" becomes the first character.
            clear();
            m_typingStarted = true;
            setValidator(&m_validator);
            QFont upright = font();
            upright.setItalic(false);
            setFont(upright);
            break;
        }
        default:
            break;
        }
    }
    return QLineEdit::event(event);
}

void AREdit::onTextChanged(const QString &text)
{
    if (m_typingStarted && text.isEmpty() && cursorPosition() == 0) {
        m_typingStarted = false;
        showPlaceholder();
    }
}
