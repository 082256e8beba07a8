#pragma once

// The field of the aspect-ratio chooser while a ratio is typed: shows an
// italic "Enter ratio (W/H)" placeholder that swallows clicks and invalid
// first keys, then accepts only "W/H" of positive integers.

#include <QtGui/QRegExpValidator>
#include <QtWidgets/QLineEdit>

class AREdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit AREdit(QWidget *parent = nullptr);
    ~AREdit() override;

    bool isTypingStarted() const { return m_typingStarted; }
    void showPlaceholder();

protected:
    bool event(QEvent *event) override;

private slots:
    void onTextChanged(const QString &text);

private:
    QRegExpValidator m_validator;
    bool m_typingStarted = false;
};
