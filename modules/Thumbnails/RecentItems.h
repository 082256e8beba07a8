#pragma once

// A menu of recently used files or folders, newest first, at most ten,
// persisted under a settings key. On the very first start the folders menu
// holds the sample pictures folder. GUI thread only.

#include <QtCore/QStringList>
#include <QtWidgets/QMenu>

class QAction;
class QSignalMapper;

class CRecentItems : public QMenu
{
    Q_OBJECT
public:
    enum Type { RecentFiles = 1, RecentFilesWithSamples = 2, RecentFolders = 3 };

    CRecentItems(const QString &settingsKey, int type, QWidget *parent = nullptr);
    ~CRecentItems() override;

    void addItem(const QString &path);
    void removeAt(int index);
    void rebuildMenu();
    const QStringList &items() const { return m_items; }
    void setMenuAction(QAction *action) { m_menuAction = action; }

signals:
    void openRecentItem(QString path);

public slots:
    bool renameItem(QString oldFilePath, QString newFilePath);
    void removeItem(QString path);

private slots:
    void onRecentItemClicked(int index);
    void saveSettings();

private:
    QString elidedLabel(const QString &label) const;

    int m_elideMargin;
    int m_maxCount;
    QString m_settingsKey;
    int m_type;
    QStringList m_items;
    QAction *m_menuAction;
    QSignalMapper *m_signalMapper;
};
