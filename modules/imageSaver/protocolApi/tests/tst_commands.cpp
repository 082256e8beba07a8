// The saver's command set: the factory table, typed commands from received
// bytes, parameters through the message bytes and the "Dictionary" text.

#include "ApplicationCommand.h"
#include "FileCommands.h"
#include "JSonProtocolData.h"
#include "RecordingLogger.h"
#include "ReportCommands.h"

#include <OrvaneFramework/Value.h>

#include <QtTest/QtTest>

#include <functional>
#include <memory>
#include <typeinfo>

using namespace ApplicationCommand;

namespace {

// Sends a command through its byte form and back, so the tests look at what a receiving process
// would build. The class is chosen by createCommand from the message alone; the result shares no
// object with `sent`.
std::unique_ptr<CApplicationCommand> received(const CApplicationCommand &sent)
{
    const CApplicationCommand::MessagePointer message(IPC::CJSonProtocolData::fromByteArray(sent.toByteArray()));
    return std::unique_ptr<CApplicationCommand>(createCommand(message));
}

// One command of each class, as its sender makes it.
QMap<QString, std::function<CApplicationCommand *()>> sentCommands()
{
    return {
        {CQuitCommand::id(), [] { return new CQuitCommand; }},
        {CCrashCommand::id(), [] { return new CCrashCommand; }},
        {CCancelPendingTasksCommand::id(), [] { return new CCancelPendingTasksCommand; }},
        {CSaveApprovedCommand::id(), [] { return new CSaveApprovedCommand; }},
        {CFileProcessingStartedCommand::id(), [] { return new CFileProcessingStartedCommand; }},
        {CProcessingProgressCommand::id(), [] { return new CProcessingProgressCommand; }},
        {CFileProcessingFinishedCommand::id(), [] { return new CFileProcessingFinishedCommand; }},
        {CFileProcessCommand::id(),
         [] { return new CFileProcessCommand(80, false, true, Orvane::Dictionary(), "/a.jpg", "/b.jpg", {}, {}); }},
    };
}

} // namespace

// QtTest runs a slot once for each row of its matching _data slot. The recording logger is shared
// by the test functions, so each one that counts log lines clears it first, just before the step
// under test.
class TestCommands : public QObject
{
    Q_OBJECT
private slots:
    void tableHoldsTheEightCommands();
    void receivedBytesGiveTheirClass_data();
    void receivedBytesGiveTheirClass();
    void fileCommandCarriesItsParameters();
    void dictionaryText_data();
    void dictionaryText();
    void unknownIdMakesNoCommand();
    void missingParameterReadsAsNothing();

private:
    CRecordingLogger m_log;
};

void TestCommands::tableHoldsTheEightCommands()
{
    // Registering again must replace or skip entries, not add them: five rounds still leave eight.
    for (int i = 0; i < 5; ++i)
        registerCommandFactories();
    QCOMPARE(registeredCommandCount(), 8);
}

void TestCommands::receivedBytesGiveTheirClass_data()
{
    QTest::addColumn<QString>("id");
    // The rows come from the same map that makes the commands, so a class added to sentCommands()
    // is tested without a change here.
    for (const QString &id : sentCommands().keys())
        QTest::newRow(qPrintable(id)) << id;
}

void TestCommands::receivedBytesGiveTheirClass()
{
    QFETCH(QString, id);
    // The id is a key of this map, so the looked-up function is not empty; calling an empty one
    // would throw.
    const std::unique_ptr<CApplicationCommand> sent(sentCommands().value(id)());
    m_log.clear();
    const auto command = received(*sent);
    QVERIFY(command);
    // typeid on the dereferenced pointers compares the dynamic classes, which a check of the id
    // alone would not prove.
    QVERIFY(typeid(*command) == typeid(*sent));
    QCOMPARE(command->message()->id(), id);
    QCOMPARE(command->message()->priority(), 0);
    // Reading a well-formed command must leave the log empty. It was cleared after `sent` was
    // built, so only the round trip is judged.
    QCOMPARE(m_log.lines(), QStringList());
}

void TestCommands::fileCommandCarriesItsParameters()
{
    // A nested dictionary with a negative number shows that depth and sign survive the text form.
    const Orvane::Dictionary dictionary{{"Keystone", Orvane::Value(Orvane::Dictionary{{"v", Orvane::Value(-3)}})}};
    // The two TIFF flags differ so that swapping them would show, and the paths hold a non-ASCII
    // letter to test the text encoding.
    const CFileProcessCommand sent(90, true, false, dictionary, QStringLiteral("/in/ü.cr2"), QStringLiteral("/out/ü.tif"),
                                   QStringLiteral("/cal/body.caf"), QString(), true);
    // The keys are compared as a sorted list. OriginalExifFileName is among them although its
    // value is empty, so an empty parameter is still sent.
    QCOMPARE(sent.message()->keys(),
             (QStringList{"CafFileName", "Dictionary", "InputFileName", "JpegQuality", "MayReplaceOutput",
                          "OriginalExifFileName", "OutputFileName", "Tiff8BitBool", "TiffCompressionBool"}));
    const auto command = received(sent);
    const auto *file = dynamic_cast<const CFileProcessCommand *>(command.get());
    QVERIFY(file);
    // Numbers travel as JSON numbers: read them with toInt().
    QCOMPARE(file->parameter(Keys::JpegQuality), QVariant(90.0));
    QCOMPARE(file->parameter(Keys::JpegQuality).toInt(), 90);
    QCOMPARE(file->parameter(Keys::Tiff8BitBool), QVariant(true));
    QCOMPARE(file->parameter(Keys::TiffCompressionBool), QVariant(false));
    QCOMPARE(file->parameter(Keys::InputFileName).toString(), QStringLiteral("/in/ü.cr2"));
    QCOMPARE(file->parameter(Keys::OutputFileName).toString(), QStringLiteral("/out/ü.tif"));
    QCOMPARE(file->parameter(Keys::CafFileName).toString(), QStringLiteral("/cal/body.caf"));
    QCOMPARE(file->parameter(Keys::OriginalExifFileName).toString(), QString());
    QCOMPARE(file->parameter(Keys::MayReplaceOutput), QVariant(true));
    QCOMPARE(file->dictionary(), dictionary);
}

void TestCommands::dictionaryText_data()
{
    // `entries` is the number of top-level entries expected. The rows with 0 show that unusable
    // text gives an empty dictionary and not a partial one; the last row shows that valid text is
    // really read.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("entries");

    QTest::newRow("empty text") << QString() << 0;
    QTest::newRow("unreadable text") << QStringLiteral("Dictionary = { [\"a\"] = ") << 0;
    QTest::newRow("other variable") << QStringLiteral("Other = { [\"a\"] = 1 }") << 0;
    QTest::newRow("not a dictionary") << QStringLiteral("Dictionary = 5") << 0;
    QTest::newRow("code is not run") << QStringLiteral("Dictionary = os.execute(\"true\")") << 0;
    QTest::newRow("two entries") << QStringLiteral("Dictionary = { [\"a\"] = 1, [\"b\"] = \"x\" }") << 2;
}

void TestCommands::dictionaryText()
{
    QFETCH(QString, text);
    QFETCH(int, entries);
    // Unreadable text and empty text both give a count of 0, so a caller cannot tell them apart by
    // the count. The cast gives both sides of QCOMPARE the same type.
    QCOMPARE(int(CBaseSingleFileCommand::dictionaryFromText(text).Count()), entries);
    // An empty dictionary is sent as the empty text, without serialising.
    QCOMPARE(CBaseSingleFileCommand::dictionaryToText(Orvane::Dictionary()), QString());
}

void TestCommands::unknownIdMakesNoCommand()
{
    m_log.clear();
    const CApplicationCommand::MessagePointer message(IPC::CJSonProtocolData::create(QStringLiteral("CFutureCommand")));
    // An unknown id gives null, not an exception, so callers of createCommand must check the
    // result.
    QVERIFY(!createCommand(message));
    QCOMPARE(m_log.count(QStringLiteral("E Unknown protocol command ID: CFutureCommand")), 1);
    QCOMPARE(m_log.count(QStringLiteral("Please add your command")), 1);

    // A class given a message of another id still exists, with a report.
    m_log.clear();
    CQuitCommand mismatched(message);
    QCOMPARE(m_log.linesStartingWith(QStringLiteral("E ASSERT in")).size(), 1);
}

void TestCommands::missingParameterReadsAsNothing()
{
    // Built before the log is cleared, so that only the parameter lookup below can account for the
    // single assertion line.
    CFileProcessingFinishedCommand finished;
    m_log.clear();
    // A report without "ErrorCode" reads as success, with a report.
    QCOMPARE(finished.parameter(Keys::ErrorCode).toInt(), int(NoError));
    // A missing parameter gives a value that toInt() turns into 0, and NoError has to equal 0 for
    // the check above to hold. The log line is then the only sign that the code was absent.
    QCOMPARE(m_log.linesStartingWith(QStringLiteral("E ASSERT in")).size(), 1);
}

QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
