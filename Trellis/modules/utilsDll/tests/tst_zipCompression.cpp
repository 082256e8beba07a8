/*
 * Packs and unpacks zip archives in a temporary folder made afresh for each case, and compares the
 * resulting folder trees and bytes. Extraction exists in two forms, one that returns success and
 * one that returns nothing, and extract lets a test run either. Archives with odd names, links or
 * modes are built entry by entry with writeArchive. The recurring rule is that a refused or broken
 * entry is skipped and makes the result false, while the good entries around it are still
 * extracted.
 */
#include "ZipCompression.h"

#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <memory>

#include <sys/stat.h>

namespace {

struct Entry
{
    QString name;
    QByteArray data;
    quint32 unixMode = 0; // stored in the high half of the external attributes when set
};

// Writes an archive entry by entry, names taken as they are.
bool writeArchive(const QString &path, const QVector<Entry> &entries, int method = Z_DEFLATED)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const Entry &entry : entries) {
        QuaZipNewInfo info(entry.name);
        // Zip tools on Unix keep the mode in the upper 16 bits: S_IFREG | 0640 is 0x81A0 and
        // becomes 0x81A00000. With 0 the default attributes stay.
        if (entry.unixMode)
            info.externalAttr = entry.unixMode << 16;
        QuaZipFile file(&zip);
        // Method 0 stores the data as it is, which corruptEntryLeavesNoPartialFile needs to find
        // its bytes in the archive.
        if (!file.open(QIODevice::WriteOnly, info, nullptr, 0, method, method ? Z_DEFAULT_COMPRESSION : 0))
            return false;
        file.write(entry.data);
        file.close();
        // Asked after close, because closing finishes the entry and can itself fail.
        if (file.getZipError() != ZIP_OK)
            return false;
    }
    zip.close();
    return zip.getZipError() == ZIP_OK;
}

// A missing file and an empty one both give an empty array, so tests for empty content compare the
// tree as well.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Every file and folder below `root`, relative to it, sorted.
QStringList tree(const QString &root)
{
    QStringList names;
    // Hidden and System make stray dot files and broken links show up too. Links are listed but
    // not entered, as FollowSymlinks is not set.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(root).relativeFilePath(it.next());
    // Directory order is not defined, so sorting is what makes the lists comparable.
    names.sort();
    return names;
}

std::wstring wide(const QString &text)
{
    return text.toStdWString();
}

enum class Variant { QStringApi, CApi };

// Runs one of the two extraction functions; the QString one reports nothing.
bool extract(Variant variant, const QString &archive, const QString &folder)
{
    if (variant == Variant::CApi)
        return DecompressFiles(wide(archive), wide(folder));
    ORVANE_NAMESPACE::DecompressFiles(archive, folder);
    // True says only that the call returned, so tests that expect a failure check the result for
    // CApi alone.
    return true;
}

} // namespace

// Lets the types travel through the test data columns. The macro specialises a Qt template and so
// has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Variant)
Q_DECLARE_METATYPE(Entry)

class TestZipCompression : public QObject
{
    Q_OBJECT
private:
    // A fresh folder per case, so trees compare exactly.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &relative) const { return m_dir->filePath(relative); }

private slots:
    void init()
    {
        // Replacing the pointer destroys the previous case's folder with its contents, so no
        // cleanup slot is needed.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void roundTripRestoresBytes_data()
    {
        QTest::addColumn<Variant>("variant");
        QTest::newRow("QString") << Variant::QStringApi;
        QTest::newRow("C linkage") << Variant::CApi;
    }
    void roundTripRestoresBytes()
    {
        QFETCH(Variant, variant);
        QByteArray binary(100 * 1024 + 17, Qt::Uninitialized); // several copy blocks and a tail
        // A fixed seed gives the same 102417 bytes in every run, so a failure can be repeated.
        QRandomGenerator generator(42);
        for (char &c : binary)
            c = char(generator.bounded(256));
        // QMap keeps its keys sorted, which matches the sorted list from tree() in the comparison
        // below.
        const QMap<QString, QByteArray> files{
            {QStringLiteral("report.xml"), QByteArray("<report>\xc3\xa9</report>\n")},
            {QStringLiteral("dump.bin"), binary},
            {QStringLiteral("empty.log"), QByteArray()},
            {QStringLiteral("n\u00e4me with space.txt"), QByteArray("x")},
        };
        QStringList sources;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QVERIFY(writeFile(path(QStringLiteral("in/") + it.key()), it.value()));
            sources << path(QStringLiteral("in/") + it.key());
        }
        const QString archive = path(QStringLiteral("crash.zip"));
        QVERIFY(ORVANE_NAMESPACE::CompressFiles(sources, archive));

        // None of the three levels exists, so extraction has to create the whole path.
        const QString out = path(QStringLiteral("out/not/yet"));
        QVERIFY(extract(variant, archive, out));
        QCOMPARE(tree(out), QStringList(files.keys()));
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            QCOMPARE(readFile(out + QLatin1Char('/') + it.key()), it.value());

        // Again over changed copies: the archive's contents win.
        QVERIFY(writeFile(out + QStringLiteral("/report.xml"), "changed, and longer than before"));
        // The changed copy has 31 bytes and the archived one 20, so writing over it without
        // truncating would leave a tail of 11.
        QVERIFY(extract(variant, archive, out));
        QCOMPARE(readFile(out + QStringLiteral("/report.xml")), files.value(QStringLiteral("report.xml")));
    }

    void compressOfMissingFileFails()
    {
        QVERIFY(!ORVANE_NAMESPACE::CompressFiles({path(QStringLiteral("missing.txt"))}, path(QStringLiteral("a.zip"))));
    }

    void foldersAndNestedEntries()
    {
        const QString archive = path(QStringLiteral("nested.zip"));
        QVERIFY(writeArchive(archive, {{QStringLiteral("a.txt"), "A"},
                                       {QStringLiteral("sub/"), {}, S_IFDIR | 0750},
                                       {QStringLiteral("sub/b.txt"), "B", S_IFREG | 0640},
                                       {QStringLiteral("x/./y/../c.txt"), "C"}}));
        const QString out = path(QStringLiteral("out"));
        QVERIFY(DecompressFiles(wide(archive), wide(out)));
        // The name x/./y/../c.txt is reduced to x/c.txt, with no folder y left behind. Folder x
        // has no entry of its own and is made for the file in it.
        QCOMPARE(tree(out), (QStringList{"a.txt", "sub", "sub/b.txt", "x", "x/c.txt"}));
        QCOMPARE(readFile(out + QStringLiteral("/sub/b.txt")), QByteArray("B"));
        // Owner, group and other bits only: the "user" bits depend on who runs the test.
        const QFile::Permissions modeBits(QFlag(0x7077));
        // Qt uses one hex digit each for owner, user, group and other: 0750 reads as 0x7050 under
        // the mask, and 0640 as 0x6040.
        QCOMPARE(QFileInfo(out + QStringLiteral("/sub")).permissions() & modeBits,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
        QCOMPARE(QFileInfo(out + QStringLiteral("/sub/b.txt")).permissions() & modeBits,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    }

    // Each archive holds the unsafe entry between two good ones.
    void unsafeEntriesWriteNothingOutside_data()
    {
        QTest::addColumn<Variant>("variant");
        QTest::addColumn<Entry>("entry");
        // The sibling row is there because work/target-evil begins with the text work/target, so
        // comparing paths as bare prefixes would take it for a place inside the target.
        const QVector<QPair<const char *, Entry>> entries{
            {"parent step", {QStringLiteral("../evil"), "pwned"}},
            {"parent step inside a name", {QStringLiteral("sub/../../evil"), "pwned"}},
            {"sibling with the same prefix", {QStringLiteral("../target-evil/x"), "pwned"}},
            {"absolute name", {QStringLiteral("@work/evil"), "pwned"}}, // '@': this case's folder
            {"backslashes", {QStringLiteral("..\\evil"), "pwned"}},
            {"symbolic link", {QStringLiteral("link"), "..", S_IFLNK | 0777}},
            {"folder climbing out", {QStringLiteral("../evil/"), {}, S_IFDIR | 0755}},
        };
        for (const auto &row : entries) {
            QTest::addRow("%s, QString", row.first) << Variant::QStringApi << row.second;
            QTest::addRow("%s, C linkage", row.first) << Variant::CApi << row.second;
        }
    }
    void unsafeEntriesWriteNothingOutside()
    {
        QFETCH(Variant, variant);
        QFETCH(Entry, entry);
        // The absolute path can be formed only here: the data function runs before init has made
        // the case's folder.
        if (entry.name.startsWith(QLatin1Char('@')))
            entry.name = path(entry.name.mid(1));
        const QString archive = path(QStringLiteral("evil.zip"));
        QVERIFY(writeArchive(archive, {{QStringLiteral("first.txt"), "1"}, entry, {QStringLiteral("last.txt"), "2"}}));
        const QString work = path(QStringLiteral("work"));
        const QString target = work + QStringLiteral("/target");

        const bool ok = extract(variant, archive, target);
        if (variant == Variant::CApi)
            QVERIFY(!ok);
        // Lists the parent of the target, so a file that landed beside it would show up. Both good
        // entries must be there, which means extraction went on after the refused one.
        QCOMPARE(tree(work), (QStringList{"target", "target/first.txt", "target/last.txt"}));
    }

    // An archive that plants a link and then writes through it.
    void linkEntryIsNotWrittenThrough_data() { roundTripRestoresBytes_data(); }
    void linkEntryIsNotWrittenThrough()
    {
        QFETCH(Variant, variant);
        const QString outside = path(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(outside));
        const QString archive = path(QStringLiteral("chain.zip"));
        // The content of a link entry is the path it points to. If the link were created, the
        // second entry would land in "outside".
        QVERIFY(writeArchive(archive, {{QStringLiteral("link"), outside.toUtf8(), S_IFLNK | 0777},
                                       {QStringLiteral("link/evil"), "pwned"}}));
        const QString target = path(QStringLiteral("target"));
        const bool ok = extract(variant, archive, target);
        if (variant == Variant::CApi)
            QVERIFY(!ok);
        QVERIFY(tree(outside).isEmpty());
        // Something named "link" may exist, for instance a folder made for link/evil, as long as
        // it is not a symbolic link.
        QVERIFY(!QFileInfo(target + QStringLiteral("/link")).isSymLink());
    }

    void linkAlreadyInTargetIsNotFollowed()
    {
        const QString archive = path(QStringLiteral("via-link.zip"));
        // Three ways through the link: a file directly below it, a file whose folder would have to
        // be made first, and a folder entry.
        QVERIFY(writeArchive(archive, {{QStringLiteral("out/evil"), "pwned"},
                                       {QStringLiteral("out/new/evil"), "pwned"},
                                       {QStringLiteral("out/newdir/"), {}, S_IFDIR | 0755},
                                       {QStringLiteral("ok.txt"), "ok"}}));
        const QString target = path(QStringLiteral("target"));
        QVERIFY(QDir().mkpath(target));
        QVERIFY(QDir().mkpath(path(QStringLiteral("elsewhere"))));
        // The link is on disk before extraction and not in the archive, so looking at the entries
        // alone cannot reveal it; the target folder has to be examined.
        QVERIFY(QFile::link(path(QStringLiteral("elsewhere")), target + QStringLiteral("/out")));
        QVERIFY(!DecompressFiles(wide(archive), wide(target)));
        QVERIFY(tree(path(QStringLiteral("elsewhere"))).isEmpty());
        QCOMPARE(readFile(target + QStringLiteral("/ok.txt")), QByteArray("ok"));
    }

    void fileEntryOnExistingFolderFailsAndGoesOn()
    {
        const QString archive = path(QStringLiteral("clash.zip"));
        QVERIFY(writeArchive(archive, {{QStringLiteral("sub"), "file"}, {QStringLiteral("after.txt"), "after"}}));
        const QString target = path(QStringLiteral("target"));
        QVERIFY(QDir().mkpath(target + QStringLiteral("/sub")));
        QVERIFY(!DecompressFiles(wide(archive), wide(target)));
        // The folder is neither removed nor replaced by the file of the same name, and the entry
        // after it is still written.
        QVERIFY(QFileInfo(target + QStringLiteral("/sub")).isDir());
        QCOMPARE(readFile(target + QStringLiteral("/after.txt")), QByteArray("after"));
    }

    void corruptEntryLeavesNoPartialFile()
    {
        const QString archive = path(QStringLiteral("corrupt.zip"));
        const QByteArray content(10000, 'A');
        QVERIFY(writeArchive(archive, {{QStringLiteral("stored.bin"), content}, {QStringLiteral("ok.txt"), "ok"}}, 0));
        QByteArray bytes = readFile(archive);
        const int at = bytes.indexOf(content);
        // The entry's header comes before its data, so a match lies above 0; -1 would mean that
        // the content was not stored verbatim.
        QVERIFY(at > 0);
        // The wrong checksum shows only after the entry has been read to its end, when output may
        // already be on disk. The tree below must then hold ok.txt alone.
        bytes[at + 5000] = 'B'; // same size, wrong checksum
        QVERIFY(writeFile(archive, bytes));

        const QString target = path(QStringLiteral("target"));
        QVERIFY(!DecompressFiles(wide(archive), wide(target)));
        QCOMPARE(tree(target), QStringList{"ok.txt"});
    }

    void unusableArchiveWritesNothing_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("missing") << false;
        QTest::newRow("no entries") << true;
    }
    void unusableArchiveWritesNothing()
    {
        QFETCH(bool, exists);
        const QString archive = path(QStringLiteral("empty.zip"));
        if (exists)
            QVERIFY(writeArchive(archive, {}));
        const QString target = path(QStringLiteral("target"));
        // Runs before the QString form, which creates the target and would spoil the check that it
        // does not exist.
        QVERIFY(!DecompressFiles(wide(archive), wide(target)));
        QVERIFY(!QFileInfo::exists(target));

        // The QString form creates the folder before it looks at the archive.
        ORVANE_NAMESPACE::DecompressFiles(archive, target);
        QVERIFY(QFileInfo(target).isDir());
        QVERIFY(tree(target).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestZipCompression)
#include "tst_zipCompression.moc"
