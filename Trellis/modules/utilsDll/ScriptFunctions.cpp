// The operations that test scripts call on the object "scripting".

#include "Scripting.h"
#include "ScriptingPrivate.h"

#include "DelayedCall.h"
#include "DrawingUtils.h"
#include "ExcludeUserInpuEventLoop.h"
#include "Settings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractSlider>
#include <QtWidgets/QAction>
#include <QtWidgets/QLineEdit>

#include <cstdlib>
#include <cstring>

namespace ORVANE_NAMESPACE {

namespace {

// Finds a named descendant of type T at any depth. The result is null for a null parent, an empty
// name or no match, so every caller tests it before use.
template <typename T>
T *findDescendant(QWidget *parent, const QString &name)
{
    // findChild() takes a null name as matching any child of the type, so an empty name is turned
    // down here instead of yielding an arbitrary object.
    if (!parent || name.isEmpty())
        return nullptr;
    return parent->findChild<T *>(name, Qt::FindChildrenRecursively);
}

// Loads both images, writing the report line of the first failure.
bool loadImagePair(CScripting &runner, const QString &path1, const QString &path2, QImage &image1,
                   QImage &image2)
{
    // Both paths are checked before either image is decoded, so a missing second file is reported
    // as missing even when the first can't be loaded.
    for (const QString &path : {path1, path2}) {
        if (!QFileInfo::exists(path)) {
            runner.log(QStringLiteral("Image [%1] doesn't exist!").arg(path));
            return false;
        }
    }
    QImage *targets[] = {&image1, &image2};
    const QString paths[] = {path1, path2};
    for (int i = 0; i < 2; ++i) {
        if (!targets[i]->load(paths[i])) {
            runner.log(QStringLiteral("Loading image [%1] failed!").arg(paths[i]));
            return false;
        }
    }
    return true;
}

} // namespace

bool CScripting::isEqualImages(const QString &pathToImage1, const QString &pathToImage2, double diff)
{
    QImage image1, image2;
    if (!loadImagePair(*this, pathToImage1, pathToImage2, image1, image2))
        return false;
    double difference = 0.0;
    // Results 0 and 1 are reported as errors; only for other results is the difference compared
    // with the limit.
    switch (compareImages(image1, image2, &difference, diff)) {
    case 0:
        log(QStringLiteral("Source image(-s) doesn't exist!"));
        return false;
    case 1:
        log(QStringLiteral("Error, pictures must have identical dimensions!"));
        return false;
    default: {
        log(QStringLiteral("The difference of the two pictures is %1 !").arg(difference, 0, 'g', 6));
        // The limit is exclusive: with diff 0.05, a difference of 0.049 passes and 0.05 does not.
        return difference < diff;
    }
    }
}

bool CScripting::isEqualImagesBySize(const QString &pathToImage1, const QString &pathToImage2, int tolerance)
{
    QImage image1, image2;
    if (!loadImagePair(*this, pathToImage1, pathToImage2, image1, image2))
        return false;
    const int dw = std::abs(image1.width() - image2.width());
    const int dh = std::abs(image1.height() - image2.height());
    // Only the dimensions count here, never the pixels, and the tolerance is inclusive: widths 100
    // and 103 pass with tolerance 3, while 100 and 104 fail.
    if (dw > tolerance || dh > tolerance) {
        log(QStringLiteral("The difference of the two pictures is %1 in width and %2 in height!").arg(dw).arg(dh));
        return false;
    }
    return true;
}

void CScripting::test()
{
}

void CScripting::shortcut(QWidget *object, QChar key, int modifier)
{
    if (!object)
        return;
    // keyClick() is given a single char, so a character above U+00FF goes out as 0.
    const char latin1 = key.unicode() > 255 ? char(0) : key.toLatin1();
    QTest::keyClick(object, latin1, Qt::KeyboardModifiers(modifier));
}

void CScripting::sendSignal(QObject *object)
{
    emit resendSignal(object);
}

bool CScripting::compare(const QVariant &actual, const QVariant &expected, bool bAbortTestIfCompareFailed)
{
    // QVariant's comparison may convert between types first, so a number and its text can count as
    // equal.
    if (actual == expected)
        return true;
    const QString message = QStringLiteral("fail reason: compare actual (%1) != expected (%2)")
                                .arg(qVariantToString(actual), qVariantToString(expected));
    // fail() marks the whole run as failed and aborts the script; log() only writes the line, and
    // the script goes on with the false it gets back.
    if (bAbortTestIfCompareFailed)
        fail(message);
    else
        log(message);
    return false;
}

void CScripting::wait(int msec)
{
    // Events are still processed during the wait, so timers and signal handlers, including the
    // script's own, can run before this returns.
    keepWorking(msec);
}

void CScripting::setLineEditText(QWidget *pParentWindow, const QString &name, const QString &strText)
{
    if (QLineEdit *edit = findDescendant<QLineEdit>(pParentWindow, name))
        edit->setText(strText);
}

QString CScripting::getLineEditText(QWidget *pParentWindow, const QString &name)
{
    const QLineEdit *edit = findDescendant<QLineEdit>(pParentWindow, name);
    return edit ? edit->text() : QString();
}

void CScripting::clickButton(QWidget *pParentWindow, const QString &name)
{
    if (QAbstractButton *button = findDescendant<QAbstractButton>(pParentWindow, name)) {
        // click() runs directly connected slots before it returns. repaint() then paints at once,
        // where update() would wait for the event loop.
        button->click();
        pParentWindow->repaint();
    }
}

void CScripting::triggerAction(QWidget *pParentWindow, const QString &name)
{
    if (QAction *action = findDescendant<QAction>(pParentWindow, name))
        action->trigger();
}

void CScripting::setItemChecked(QWidget *pParentWindow, const QString &name, bool bChecked)
{
    // Buttons are looked up before actions, so a button wins when both carry the name.
    if (QAbstractButton *button = findDescendant<QAbstractButton>(pParentWindow, name))
        button->setChecked(bChecked);
    else if (QAction *action = findDescendant<QAction>(pParentWindow, name))
        action->setChecked(bChecked);
}

bool CScripting::isItemChecked(QWidget *pParentWindow, const QString &name)
{
    if (const QAbstractButton *button = findDescendant<QAbstractButton>(pParentWindow, name))
        return button->isChecked();
    if (const QAction *action = findDescendant<QAction>(pParentWindow, name))
        return action->isChecked();
    // An unknown name also gives false, so a script can't tell it from an unchecked item.
    return false;
}

bool CScripting::isItemEnabled(QWidget *pParentWindow, const QString &name)
{
    if (const QWidget *widget = findDescendant<QWidget>(pParentWindow, name))
        return widget->isEnabled();
    if (const QAction *action = findDescendant<QAction>(pParentWindow, name))
        return action->isEnabled();
    return false;
}

bool CScripting::isItemVisible(QWidget *pParentWindow, const QString &name)
{
    // isVisible() also depends on the ancestors: a widget shown inside a hidden window counts as
    // not visible.
    if (const QWidget *widget = findDescendant<QWidget>(pParentWindow, name))
        return widget->isVisible();
    if (const QAction *action = findDescendant<QAction>(pParentWindow, name))
        return action->isVisible();
    return false;
}

void CScripting::setSlider(QWidget *pParentWindow, const QString &name, int value)
{
    QAbstractSlider *slider = findDescendant<QAbstractSlider>(pParentWindow, name);
    if (!slider)
        return;
    // The slider clamps the value to its range: 150 on a slider from 0 to 100 sets 100. The signal
    // follows, so its receivers find the new value in place; an unknown name emits nothing.
    slider->setValue(value);
    emit createUndoCommandForSlider(name);
}

int CScripting::getSliderValue(QWidget *pParentWindow, const QString &name)
{
    const QAbstractSlider *slider = findDescendant<QAbstractSlider>(pParentWindow, name);
    return slider ? slider->value() : 0;
}

// Searches all QObject descendants, so a script can reach layouts or actions as well as widgets.
QObject *CScripting::getSubObject(QWidget *pParentWindow, const QString &name)
{
    if (!pParentWindow)
        return nullptr;
    return pParentWindow->findChild<QObject *>(name, Qt::FindChildrenRecursively);
}

uint CScripting::dirContentCount(const QString &pathToDir, bool bFilesOnly)
{
    const QFileInfo info(pathToDir);
    // A missing or unreadable folder gives 0, the same as an empty one.
    if (!info.isDir() || !info.isReadable())
        return 0;
    // Hidden entries are left out, as QDir::Hidden isn't set. A folder holding a.txt, .b and a
    // subfolder c, all readable, gives 1 with bFilesOnly and 2 without.
    QDir::Filters filters = QDir::Files | QDir::Readable | QDir::NoDotAndDotDot;
    if (!bFilesOnly)
        filters |= QDir::Dirs | QDir::Drives;
    return uint(QDir(pathToDir).entryList(filters).count());
}

// Works on one level: files and links are removed, but rmdir() takes only empty folders, so a
// subfolder with content stays. Hidden entries aren't listed and stay too.
void CScripting::clearDir(const QString &pathToDir)
{
    const QFileInfo info(pathToDir);
    if (!info.isDir() || !info.isReadable() || !info.isWritable())
        return;
    QDir dir(pathToDir);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Drives | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        // A link to a folder is removed as the link, never followed.
        if (entry.isDir() && !entry.isSymLink())
            dir.rmdir(entry.fileName());
        else
            QFile::remove(entry.filePath());
    }
}

bool CScripting::removeFile(const QString &pathToFile)
{
    return QFile::remove(pathToFile);
}

bool CScripting::isFileExist(const QString &pathToFile)
{
    return QFileInfo::exists(pathToFile);
}

bool CScripting::copyFile(const QString &pathToSrcFile, const QString &pathToDestFile)
{
    // QFile::copy() never overwrites: it returns false when the destination exists, so a script
    // that wants to replace a file calls removeFile() first.
    return QFile::copy(pathToSrcFile, pathToDestFile);
}

bool CScripting::isEqualFiles(const QString &pathToFile1, const QString &pathToFile2)
{
    if (pathToFile1.isEmpty() || pathToFile2.isEmpty())
        return false;
    QFile file1(pathToFile1), file2(pathToFile2);
    if (!file1.open(QIODevice::ReadOnly) || !file2.open(QIODevice::ReadOnly))
        return false;
    // Different sizes settle the answer without reading. With equal sizes the blocks line up: two
    // files of 1000 bytes are compared as 512 and then 488 bytes, and two empty files are equal.
    if (file1.size() != file2.size())
        return false;
    char block1[512], block2[512];
    while (!file1.atEnd() && !file2.atEnd()) {
        const qint64 n1 = file1.read(block1, sizeof block1);
        const qint64 n2 = file2.read(block2, sizeof block2);
        if (n1 != n2 || (n1 > 0 && memcmp(block1, block2, size_t(n1)) != 0))
            return false;
        if (n1 <= 0)
            break;
    }
    return true;
}

bool CScripting::stringEndsWith(const QString &str, const QString &endsWithStr)
{
    return str.endsWith(endsWithStr, Qt::CaseSensitive);
}

void CScripting::addShownMessageBox(const QString &message)
{
    if (message.isEmpty()) {
        fail(QStringLiteral("Empty message for message box"));
        return;
    }
    // Recorded before the loop below runs, so isMessageBoxShown() already finds the message if it
    // is called from an event handled there.
    d->shownMessageBoxes.append(message);
    CExcludeUserInpuEventLoop loop(qApp, qApp);
    // quit() has to be scheduled before exec(), which blocks until the loop ends.
    CDelayedCall::invoke(1000, &loop, "quit", true);
    loop.exec();
}

bool CScripting::isMessageBoxShown(const QString &message, int messageBoxNumber)
{
    const QStringList &shown = d->shownMessageBoxes;
    if (shown.isEmpty())
        return false;
    // The number -1 searches the whole list; otherwise it is a zero-based position. After the
    // messages A and B, asking for B gives true with -1 or 1, and false with 0 or 2.
    if (messageBoxNumber == -1)
        return shown.contains(message, Qt::CaseSensitive);
    if (messageBoxNumber >= 0 && messageBoxNumber < shown.size())
        return shown.at(messageBoxNumber) == message;
    return false;
}

QString CScripting::platformName()
{
    return QStringLiteral("mac_os_x");
}

QVariant CScripting::getSettingValue(const QString &strKey)
{
    // The default is an invalid QVariant; hasSettingKey() tells a missing key from a stored value.
    return CSettings(nullptr, false).value(strKey, QVariant());
}

bool CScripting::hasSettingKey(const QString &strKey)
{
    return CSettings(nullptr, false).contains(strKey);
}

void CScripting::setSettingValue(const QString &strKey, const QVariant &val)
{
    CSettings(nullptr, false).setValue(strKey, val);
}

void CScripting::removeSettingKey(const QString &strKey)
{
    CSettings(nullptr, false).remove(strKey);
}

} // namespace ORVANE_NAMESPACE
