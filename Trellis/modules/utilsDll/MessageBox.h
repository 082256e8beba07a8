#pragma once

// The application's modal message box: a frameless, rounded box of width 520
// with an icon, a word-wrapped plain text and a row of buttons, reached only
// through the static functions below. The text is always shown as plain text,
// since it often carries file names and EXIF values.
//
// In a run driven by a test script no box is shown: notices are recorded with
// the script runner and questions take the answers queued on the object
// "messageBoxes" (see initializeScripting). GUI thread only.

#include "BaseDialog.h"

#include <QtCore/QList>
#include <QtCore/QScopedPointer>
#include <QtWidgets/QMessageBox>

class QHBoxLayout;
class QIcon;
class QPushButton;
class Ui_CMessageBox;

// In the global namespace: the style sheets select it by the plain class name.
class UTILSDLL_EXPORT CMessageBox : public ORVANE_NAMESPACE::CBaseDialog
{
    Q_OBJECT
public:
    explicit CMessageBox(QWidget *parent = nullptr);
    ~CMessageBox() override;

    static void information(QWidget *parent, const QString &text, int height);
    static void warning(QWidget *parent, const QString &text, int height);
    static void critical(QWidget *parent, const QString &text, int height);
    // `defaultButton` (Yes or No) answers Return.
    static QMessageBox::StandardButton yesNoMessage(QWidget *parent, const QString &text, int height,
                                                    QMessageBox::StandardButton defaultButton = QMessageBox::Yes);
    static bool rotateQuestion(QWidget *parent, const QString &text, int height);
    static QMessageBox::StandardButton saveDiscardCancelMessage(QWidget *parent, const QString &text, int height);
    // Discard ("Quit without saving") or Cancel ("Don't quit", the default).
    // With a `source`, its signal `ended` (a SIGNAL() text) says the question
    // no longer stands: the box closes and Ignore is returned.
    static QMessageBox::StandardButton backgroundProcessingCancelMessage(QWidget *parent, const QString &text,
                                                                         QObject *source = nullptr,
                                                                         const char *ended = nullptr);

    static void showSimpleMessageBox(QWidget *parent, const QString &text, const QIcon &icon,
                                     const QString &buttonLabel, int height);
    static void prepareContentWidget(CMessageBox &box, const QString &text);
    // The new button row: under the text when besideIcon, else under the whole box.
    static QHBoxLayout *createButtonLayout(CMessageBox &box, bool besideIcon);

    // Creates the never-shown box whose queues answer scripted questions and
    // hands it to scripts as "messageBoxes".
    static void initializeScripting();

    Q_INVOKABLE void setRotateQuestion(bool rotate);
    Q_INVOKABLE void setYesNoMessage(bool yes);
    Q_INVOKABLE void setYesNoMessageWithCheckBox(bool yes, bool checked);
    Q_INVOKABLE void setSaveDiscardCancelMessage(int button);

public slots:
    void onButtonClicked();

private slots:
    void closeAsEnded();

private:
    QPushButton *addButton(QHBoxLayout *row, const QString &label, const char *objectName, bool isDefault);
    // Text label and icon.
    void prepare(const QString &text, const QIcon &icon);
    void runFixed(int height);

    // The generated form; held by pointer so that users of this header need not see it.
    QScopedPointer<Ui_CMessageBox> ui;
    QPushButton *m_clickedButton = nullptr;
    bool m_endedByItself = false;
    QList<QMessageBox::StandardButton> m_saveDiscardCancelAnswers;
    QList<QMessageBox::StandardButton> m_yesNoAnswers;
    QList<bool> m_rotateAnswers;

    static QScopedPointer<CMessageBox> m_scriptingInstance;
};
