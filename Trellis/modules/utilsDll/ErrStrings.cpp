/*
 * Keeps alert texts ready as UTF-8 bytes and hands them to a replaceable presenter function.
 * Retranslate() fills the translated strings and then their byte forms; the show methods pass one
 * of these to showAlert(), which adds the title and calls the presenter. The presenter pointer is
 * shared by all objects, so replacing it affects each of them.
 */
#include "ErrStrings.h"

#include "SharedConstants.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <unistd.h>

namespace ORVANE_NAMESPACE {

namespace {

void writeAll(const char *data, qsizetype size)
{
    // One write may take part of the bytes: if 6 of 10 are taken, the loop goes on with the last
    // 4. An error or a zero result drops the rest.
    while (size > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, size_t(size));
        if (written <= 0)
            return;
        data += written;
        size -= written;
    }
}

void defaultAlertPresenter(const QByteArray &title, const QByteArray &text)
{
    writeAll(title.constData(), title.size());
    writeAll(": ", 2);
    writeAll(text.constData(), text.size());
    writeAll("\n", 1);

    // Linux has no system alert outside the toolkits; a plain Qt box is the
    // nearest thing, when there is a screen to show it on.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // The cast gives null when there is no QApplication, and widgets belong to the GUI thread; in
    // both cases the written line is the whole alert.
    if (!app || QThread::currentThread() != app->thread())
        return;
    // These platforms put nothing on a screen, so nobody could dismiss the box and exec() would
    // keep waiting.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    try {
        QMessageBox box(QMessageBox::Critical, QString::fromUtf8(title), QString::fromUtf8(text), QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    } catch (...) {
        // Out of memory again: the line on the error stream has to do.
    }
}

// Stays non-null, because the setter turns null into the default; showAlert() therefore calls it
// unchecked.
CErrStrings::AlertPresenter g_alertPresenter = &defaultAlertPresenter;

} // namespace

void CErrStrings::setAlertPresenter(AlertPresenter presenter)
{
    g_alertPresenter = presenter ? presenter : &defaultAlertPresenter;
}

CErrStrings::CErrStrings()
{
    Retranslate();
}

CErrStrings::~CErrStrings() = default;

void CErrStrings::Retranslate()
{
    m_errorTitle = QObject::tr("Error");
    m_smallFreeSpaceText = QObject::tr("Mac free space drive message");
    m_outOfMemoryText = QObject::tr("Out of memory. Program will be closed.");
    m_outOfMemoryInPhotoshopText =
        QObject::tr("%1 has run out of memory. The application may now become unstable. Please close %2 and "
                    "Photoshop, quit all other programs running, and try again.")
            .arg(g_appTitle)
            .arg(g_appTitle);
    m_unhandledExceptionText = QObject::tr("Unhandled exception. Program will be closed.");

    // With the old bytes gone first, a conversion that throws leaves the later forms null, and
    // their alerts are skipped instead of appearing in the former language.
    ClearData();
    m_cfErrorTitle = m_errorTitle.toUtf8();
    m_cfSmallFreeSpaceText = m_smallFreeSpaceText.toUtf8();
    m_cfOutOfMemoryText = m_outOfMemoryText.toUtf8();
    m_cfOutOfMemoryInPhotoshopText = m_outOfMemoryInPhotoshopText.toUtf8();
    m_cfUnhandledExceptionText = m_unhandledExceptionText.toUtf8();
}

void CErrStrings::ClearData()
{
    m_cfErrorTitle = QByteArray();
    m_cfSmallFreeSpaceText = QByteArray();
    m_cfOutOfMemoryText = QByteArray();
    m_cfOutOfMemoryInPhotoshopText = QByteArray();
    m_cfUnhandledExceptionText = QByteArray();
}

void CErrStrings::showAlert(const QByteArray &text) const
{
    // A null title is enough to silence every alert, whatever the text.
    if (m_cfErrorTitle.isNull() || text.isNull())
        return;
    g_alertPresenter(m_cfErrorTitle, text);
}

void CErrStrings::ShowSmallFreeSpaceDialog() const
{
    showAlert(m_cfSmallFreeSpaceText);
}

void CErrStrings::ShowOutOfMemoryDialog() const
{
    showAlert(m_cfOutOfMemoryText);
}

void CErrStrings::ShowOutOfMemoryInPhotoshopDialog() const
{
    showAlert(m_cfOutOfMemoryInPhotoshopText);
}

void CErrStrings::ShowUnhandledExceptionDialog() const
{
    showAlert(m_cfUnhandledExceptionText);
}

} // namespace ORVANE_NAMESPACE
