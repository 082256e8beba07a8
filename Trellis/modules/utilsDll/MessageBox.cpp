#include "MessageBox.h"

#include "Log.h"
#include "Scripting.h"
#include "ui_MessageBox.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QIcon>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

using ORVANE_NAMESPACE::CScripting;

QScopedPointer<CMessageBox> CMessageBox::m_scriptingInstance;

namespace {

// Passed to QIcon as written; the resource system folds the doubled slash.
const QString kInfoIcon = QStringLiteral("://icons/messagebox/info_dark_icon.svg");
const QString kAlertIcon = QStringLiteral("://icons/messagebox/alert_dark_icon.svg");
const QString kQuestionIcon = QStringLiteral("://icons/messagebox/question_mark_dark_icon.svg");
const QSize kIconSize(34, 34);
const int kBackgroundProcessingHeight = 165;
const int kBoxWidth = 520;

CScripting &scripting()
{
    return Singleton<CScripting>::instance();
}

// The next queued scripted answer; without one the script fails and the
// fallback (the harmless answer) is returned.
template <typename T>
T takeScriptedAnswer(QList<T> *queue, const char *failMessage, T fallback)
{
    if (!queue || queue->isEmpty()) {
        ASSERT_X(false, QString::fromLatin1(failMessage));
        scripting().fail(QString::fromLatin1(failMessage));
        return fallback;
    }
    return queue->takeFirst();
}

// A question's buttons stand beside the icon, under the text. Where their
// labels need more room than that column has (French, German), the row takes
// the width under the icon too rather than cutting the labels off.
void widenButtonRowIfNeeded(Ui_CMessageBox &ui)
{
    QLayoutItem *item = ui.gridLayout->itemAtPosition(2, 1);
    QWidget *row = item ? item->widget() : nullptr;
    if (!row || ui.gridLayout->itemAtPosition(2, 0))
        return;
    const QMargins margins = ui.gridLayout->contentsMargins();
    const int room = kBoxWidth - margins.left() - margins.right() - ui.gridLayout->horizontalSpacing() -
                     ui.iconWidget->sizeHint().width();
    if (row->sizeHint().width() <= room)
        return;
    ui.gridLayout->removeWidget(row);
    ui.gridLayout->addWidget(row, 2, 0, 1, -1);
}

} // namespace

CMessageBox::CMessageBox(QWidget *parent)
    : CBaseDialog(parent)
    , ui(new Ui_CMessageBox)
{
    ui->setupUi(this);
}

CMessageBox::~CMessageBox() = default;

void CMessageBox::onButtonClicked()
{
    m_clickedButton = qobject_cast<QPushButton *>(sender());
    done(0);
}

void CMessageBox::prepareContentWidget(CMessageBox &box, const QString &text)
{
    auto *label = new QLabel(&box);
    label->setObjectName(QStringLiteral("textLabel"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    box.ui->contentLayout->addWidget(label);
}

QHBoxLayout *CMessageBox::createButtonLayout(CMessageBox &box, bool besideIcon)
{
    auto *rowWidget = new QWidget(&box);
    auto *row = new QHBoxLayout(rowWidget);
    row->setSpacing(11);
    row->setContentsMargins(0, 0, 0, 0);
    if (besideIcon)
        box.ui->gridLayout->addWidget(rowWidget, 2, 1);
    else
        box.ui->gridLayout->addWidget(rowWidget, 2, 0, 2, -1);
    return row;
}

QPushButton *CMessageBox::addButton(QHBoxLayout *row, const QString &label, const char *objectName,
                                    bool isDefault)
{
    auto *button = new QPushButton(label, this);
    button->setMinimumSize(80, 36);
    button->setObjectName(QLatin1String(objectName));
    connect(button, SIGNAL(clicked(bool)), this, SLOT(onButtonClicked()));
    // Return answers with the default button whichever button has the focus.
    button->setAutoDefault(isDefault);
    button->setDefault(isDefault);
    row->addWidget(button);
    return button;
}

void CMessageBox::prepare(const QString &text, const QIcon &icon)
{
    prepareContentWidget(*this, text);
    // Every box gives its icon this size: the SVG icons have none of their
    // own, and without one the viewer draws nothing.
    ui->iconWidget->setMandatoryImageSize(kIconSize);
    ui->iconWidget->setIcon(icon);
}

void CMessageBox::runFixed(int height)
{
    widenButtonRowIfNeeded(*ui);
    setFixedSize(kBoxWidth, height);
    exec();
}

void CMessageBox::showSimpleMessageBox(QWidget *parent, const QString &text, const QIcon &icon,
                                       const QString &buttonLabel, int height)
{
    if (scripting().isScriptingMode()) {
        scripting().addShownMessageBox(text);
        return;
    }
    CMessageBox box(parent);
    box.prepare(text, icon);
    QHBoxLayout *row = createButtonLayout(box, false);
    row->addStretch();
    box.addButton(row, buttonLabel, "mbSipleButton", true);
    row->addStretch();
    box.runFixed(height);
}

void CMessageBox::information(QWidget *parent, const QString &text, int height)
{
    showSimpleMessageBox(parent, text, QIcon(kInfoIcon), tr("OK"), height);
}

void CMessageBox::warning(QWidget *parent, const QString &text, int height)
{
    showSimpleMessageBox(parent, text, QIcon(kAlertIcon), tr("Close"), height);
}

void CMessageBox::critical(QWidget *parent, const QString &text, int height)
{
    showSimpleMessageBox(parent, text, QIcon(kAlertIcon), tr("Close"), height);
}

QMessageBox::StandardButton CMessageBox::yesNoMessage(QWidget *parent, const QString &text, int height,
                                                      QMessageBox::StandardButton defaultButton)
{
    if (scripting().isScriptingMode()) {
        return takeScriptedAnswer(m_scriptingInstance ? &m_scriptingInstance->m_yesNoAnswers : nullptr,
                                  "yesNoMessage have't got predefined value", QMessageBox::No);
    }
    CMessageBox box(parent);
    box.prepare(text, QIcon(kQuestionIcon));
    QHBoxLayout *row = createButtonLayout(box, true);
    row->addStretch();
    const bool noByDefault = defaultButton == QMessageBox::No;
    box.addButton(row, tr("No"), "noButton", noByDefault);
    QPushButton *yes = box.addButton(row, tr("Yes"), "yesButton", !noByDefault);
    box.runFixed(height);
    return box.m_clickedButton && box.m_clickedButton == yes ? QMessageBox::Yes : QMessageBox::No;
}

bool CMessageBox::rotateQuestion(QWidget *parent, const QString &text, int height)
{
    if (scripting().isScriptingMode()) {
        return takeScriptedAnswer(m_scriptingInstance ? &m_scriptingInstance->m_rotateAnswers : nullptr,
                                  "rotateQuestion have't got predefined value", false);
    }
    CMessageBox box(parent);
    box.prepare(text, QIcon(kQuestionIcon));
    QHBoxLayout *row = createButtonLayout(box, true);
    row->addStretch();
    box.addButton(row, tr("Cancel"), "cancelButton", false);
    QPushButton *rotate = box.addButton(row, tr("Rotate"), "rotateButton", true);
    box.runFixed(height);
    return box.m_clickedButton && box.m_clickedButton == rotate;
}

QMessageBox::StandardButton CMessageBox::saveDiscardCancelMessage(QWidget *parent, const QString &text,
                                                                  int height)
{
    if (scripting().isScriptingMode()) {
        scripting().addShownMessageBox(text);
        QList<QMessageBox::StandardButton> *answers =
            m_scriptingInstance ? &m_scriptingInstance->m_saveDiscardCancelAnswers : nullptr;
        // After the verdict nobody is left to answer: the closing run keeps
        // nothing rather than keeping its window open for good.
        if (scripting().hasVerdict() && (!answers || answers->isEmpty()))
            return QMessageBox::Discard;
        return takeScriptedAnswer(answers, "saveDiscardCancelMessage have't got predefined value", QMessageBox::Cancel);
    }
    CMessageBox box(parent);
    box.prepare(text, QIcon(kQuestionIcon));
    QHBoxLayout *row = createButtonLayout(box, true);
    QPushButton *discard = box.addButton(row, tr("Don't save"), "discardButton", false);
    row->addStretch();
    box.addButton(row, tr("Cancel"), "cancelButton", false);
    QPushButton *save = box.addButton(row, tr("Save"), "saveButton", true);
    box.runFixed(height);
    if (box.m_clickedButton && box.m_clickedButton == save)
        return QMessageBox::Save;
    if (box.m_clickedButton && box.m_clickedButton == discard)
        return QMessageBox::Discard;
    return QMessageBox::Cancel;
}

QMessageBox::StandardButton CMessageBox::backgroundProcessingCancelMessage(QWidget *parent, const QString &text,
                                                                          QObject *source, const char *ended)
{
    ASSERT_X_RETURN_VALUE(!scripting().isScriptingMode(), QStringLiteral("Cannot be used in scripting mode!!!"),
                          QMessageBox::Cancel);
    CMessageBox box(parent);
    box.prepare(text, QIcon(kAlertIcon));
    QHBoxLayout *row = createButtonLayout(box, true);
    row->addStretch();
    // Return must not throw away the images still being saved.
    QPushButton *quit = box.addButton(row, tr("Quit without saving"), "quitWithoutSavingButton", false);
    box.addButton(row, tr("Don't quit"), "dontQuitButton", true);
    if (source && ended)
        connect(source, ended, &box, SLOT(closeAsEnded()));
    box.runFixed(kBackgroundProcessingHeight);
    if (box.m_clickedButton && box.m_clickedButton == quit)
        return QMessageBox::Discard;
    return box.m_endedByItself && !box.m_clickedButton ? QMessageBox::Ignore : QMessageBox::Cancel;
}

void CMessageBox::closeAsEnded()
{
    if (m_clickedButton || !isVisible())
        return;
    m_endedByItself = true;
    reject();
}

void CMessageBox::initializeScripting()
{
    static bool cleanupRegistered = false;
    if (!cleanupRegistered) {
        // Widgets must go before the application object does.
        qAddPostRoutine([] { m_scriptingInstance.reset(); });
        cleanupRegistered = true;
    }
    m_scriptingInstance.reset(new CMessageBox(nullptr));
    scripting().makeObjectScriptable(QStringLiteral("messageBoxes"), m_scriptingInstance.data());
}

void CMessageBox::setRotateQuestion(bool rotate)
{
    m_rotateAnswers.append(rotate);
}

void CMessageBox::setYesNoMessage(bool yes)
{
    m_yesNoAnswers.append(yes ? QMessageBox::Yes : QMessageBox::No);
}

void CMessageBox::setYesNoMessageWithCheckBox(bool, bool)
{
    // No box of the application carries a check box.
}

void CMessageBox::setSaveDiscardCancelMessage(int button)
{
    switch (button) {
    case QMessageBox::Save:
    case QMessageBox::Cancel:
    case QMessageBox::Discard:
        m_saveDiscardCancelAnswers.append(QMessageBox::StandardButton(button));
        return;
    default:
        ASSERT_X(false, QStringLiteral("setSaveDiscardCancelMessage wrong predefined value"));
        scripting().fail(QStringLiteral("setSaveDiscardCancelMessage wrong predefined value"));
    }
}
