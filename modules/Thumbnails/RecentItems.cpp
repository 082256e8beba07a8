/*
 * Keeps a short list of paths, newest first, and mirrors it in menu entries and in the settings.
 * The constructor loads the list, or fills it from the sample pictures while the first-start key
 * is absent. Adding, removing and renaming then follow one path: change m_items, rebuild the
 * entries, queue a save. A click travels from the entry through the signal mapper as an index into
 * m_items and leaves as openRecentItem(). Entries appear once setMenuAction() has been called and
 * rebuildMenu() runs after it.
 */
#include "RecentItems.h"

#include <CESupportedFileFormat.h>
#include <DelayedCall.h>
#include <Log.h>
#include <Settings.h>
#include <storageLocation.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QSignalMapper>
#include <QtWidgets/QAction>

namespace {

const char kFirstStartupKey[] = "RecentFilesSampleImagesFirstStartup";
const int kEntryWidth = 400;

} // namespace

CRecentItems::CRecentItems(const QString &settingsKey, int type, QWidget *parent)
    : QMenu(parent)
    , m_elideMargin(45)
    , m_maxCount(10)
    , m_settingsKey(settingsKey)
    , m_type(type)
    , m_menuAction(nullptr)
    , m_signalMapper(new QSignalMapper(this))
{
    ORVANE_NAMESPACE::CSettings settings(nullptr, false);
    m_items = settings.value(m_settingsKey).toStringList();
    // The destructor writes this key and its mere presence counts, so a list found empty in a
    // later run stays empty.
    if (m_items.isEmpty() && !settings.contains(QString::fromLatin1(kFirstStartupKey))) {
        const QString samples = ORVANE_NAMESPACE::CStorageLocation::getSamplePicturesLocation();
        if (m_type == RecentFolders) {
            const QString folder = QDir::toNativeSeparators(QDir::cleanPath(samples));
            ASSERT_X(!folder.isEmpty(), QStringLiteral("no sample pictures folder"));
            if (!folder.isEmpty())
                m_items.append(folder);
        } else if (m_type == RecentFilesWithSamples) {
            QString folder = QDir::toNativeSeparators(samples);
            if (!folder.isEmpty() && !folder.endsWith(QDir::separator()))
                folder += QDir::separator();
            const QStringList patterns = CESupportedFileFormat::wildcards(
                CESupportedFileFormat::extensionList(CESupportedFileFormat::supportedFormats(
                    CESupportedFileFormat::ForOpen)));
            const QStringList names = QDir(samples).entryList(patterns, QDir::Files, QDir::Unsorted);
            for (const QString &name : names) {
                if (m_items.size() >= m_maxCount)
                    break;
                m_items.append(folder + name);
            }
            m_type = RecentFiles;
        }
    }
    connect(m_signalMapper, SIGNAL(mappedInt(int)), this, SLOT(onRecentItemClicked(int)));
}

CRecentItems::~CRecentItems()
{
    CDelayedCall::discard(this, nullptr);
    saveSettings();
    ORVANE_NAMESPACE::CSettings(nullptr, false).setValue(QString::fromLatin1(kFirstStartupKey), QString());
}

void CRecentItems::addItem(const QString &path)
{
    // Trailing separators are cut so that one folder, given with and without them, is stored once.
    // A path of nothing but separators ends up empty and is not recorded.
    QString p = QDir::toNativeSeparators(path);
    while (p.endsWith(QDir::separator()))
        p.chop(1);
    if (p.isEmpty())
        return;
    const int existing = m_items.indexOf(p);
    if (existing >= 0) {
        m_items.move(existing, 0);
    } else {
        // A full list loses its oldest entry: with ten paths stored, an eleventh goes to the top
        // and the tenth drops out.
        if (m_items.size() >= m_maxCount)
            m_items.removeLast();
        m_items.prepend(p);
    }
    rebuildMenu();
    // The slot is named by a string, so renaming saveSettings() means changing this text as well.
    CDelayedCall::invoke(0, this, "saveSettings", true);
}

void CRecentItems::removeItem(QString path)
{
    if (path.isEmpty())
        return;
    removeAt(m_items.indexOf(QDir::toNativeSeparators(path)));
}

void CRecentItems::removeAt(int index)
{
    // Also catches the -1 that removeItem() passes for an unknown path.
    if (index < 0 || index >= m_items.size())
        return;
    m_items.removeAt(index);
    rebuildMenu();
    CDelayedCall::invoke(0, this, "saveSettings", true);
}

bool CRecentItems::renameItem(QString oldFilePath, QString newFilePath)
{
    const int i = m_items.indexOf(QDir::toNativeSeparators(oldFilePath));
    if (i < 0)
        return false;
    m_items[i] = QDir::toNativeSeparators(newFilePath);
    rebuildMenu();
    CDelayedCall::invoke(0, this, "saveSettings", true);
    return true;
}

void CRecentItems::onRecentItemClicked(int index)
{
    if (index >= 0 && index < m_items.size())
        emit openRecentItem(m_items.at(index));
}

void CRecentItems::saveSettings()
{
    ASSERT_X_RETURN(!m_settingsKey.isEmpty(), QStringLiteral("recent items without settings key"));
    ORVANE_NAMESPACE::CSettings settings(nullptr, false);
    if (m_items.isEmpty())
        settings.remove(m_settingsKey);
    else
        settings.setValue(m_settingsKey, m_items);
}

QString CRecentItems::elidedLabel(const QString &label) const
{
    const int width = kEntryWidth - m_elideMargin;
    const QFontMetrics metrics(font());
    if (m_type != RecentFiles && m_type != RecentFolders) {
        ASSERT_X(false, QStringLiteral("CRecentItems type is not set!"));
        return QString();
    }
    if (!label.contains(QLatin1Char('.')))
        ASSERT_X(false, QStringLiteral("Elision error!"));
    if (m_type == RecentFolders) {
        // The number before the first dot is kept whole and the rest is shortened in the middle:
        // "3.  holidays" splits into "3" and ".  holidays".
        const int dot = std::max(label.indexOf(QLatin1Char('.')), 0);
        const QString head = label.left(dot);
        const QString tail = label.mid(dot);
        return head + metrics.elidedText(tail, Qt::ElideMiddle, width - metrics.horizontalAdvance(head));
    }
    // The extension is measured first and the front gets what remains of the 355 pixels (400 -
    // 45). "1.  photo.jpg" splits into "1.  photo" and ".jpg", so a long name loses its end but
    // keeps its extension.
    const int dot = label.lastIndexOf(QLatin1Char('.'));
    const QString front = dot >= 0 ? label.left(dot) : label;
    const QString ext = metrics.elidedText(dot >= 0 ? label.mid(dot) : QString(), Qt::ElideMiddle, width);
    return metrics.elidedText(front, Qt::ElideRight, width - metrics.horizontalAdvance(ext)) + ext;
}

void CRecentItems::rebuildMenu()
{
    if (!m_menuAction)
        return;
    if (QMenu *menu = m_menuAction->menu())
        menu->setEnabled(!m_items.isEmpty());
    else
        m_menuAction->setEnabled(!m_items.isEmpty());
    for (QAction *action : actions())
        m_signalMapper->removeMappings(action);
    QMenu::clear();
    static const QRegularExpression ampersands(QStringLiteral("(&+)"));
    for (int i = 0; i < m_items.size() && i < m_maxCount; ++i) {
        const QFileInfo fi(m_items.at(i));
        QString name = fi.fileName();
        // A path that ends in a separator has no file name, so its last folder stands in: "/a/b/"
        // gives "b". A root has neither and shows its whole path.
        if (name.isEmpty() && fi.isDir())
            name = fi.dir().dirName();
        if (name.isEmpty())
            name = m_items.at(i);
        // A menu reads a single ampersand as a shortcut mark, so "A & B" is written as "A && B" to
        // show one.
        name.replace(ampersands, QStringLiteral("\\1&"));
        const QString label = elidedLabel(QStringLiteral("%1.  %2").arg(i + 1).arg(name));
        QAction *action = addAction(label.isEmpty() ? label : label + QLatin1Char(' '));
        connect(action, SIGNAL(triggered(bool)), m_signalMapper, SLOT(map()));
        // The index stays right because every change of m_items in this class is followed by a
        // rebuild.
        m_signalMapper->setMapping(action, i);
    }
}
