// The bytes of messages, envelopes and frames, the message decoder, the
// frame parser, the handshake check and the gate's queues (on a fake factory).

// Test messages are built with binary JSON directly, as the message code does.
#undef QT_DISABLE_DEPRECATED_BEFORE
// Hides only what Qt deprecated up to 5.14. Binary JSON was deprecated in 5.15 and so stays
// available. Qt headers test this macro as they are read, so it has to be set before the first of
// them.
#define QT_DISABLE_DEPRECATED_BEFORE 0x050E00
#include <QtCore/QJsonDocument>

#include "DataExchange.h"
#include "JSonProtocolData.h"
#include "RecordingLogger.h"
#include "TcpFrameParser.h"
#include "TcpSessionSecret.h"
#include "TransportConnection.h"
#include "TransportFactory.h"
#include "TransportGate.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtTest/QtTest>
#include <QtCore/QtEndian>

#include <memory>

using namespace IPC;

namespace {

// Reads hex text and returns the bytes. A missing or unreadable file gives an empty array, so a
// comparison with real bytes fails.
QByteArray fixture(const char *name)
{
    QFile file(QFINDTESTDATA(QStringLiteral("fixtures/") + QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QByteArray::fromHex(file.readAll().trimmed());
}

// Lets Qt write the bytes, so the decoder is tested against input that the message class did not
// make. A value that is not an array is written as an object.
QByteArray binaryJson(const QJsonValue &top)
{
    // Qt 5.15 marks toBinaryData() as deprecated; the warning is switched off for this one
    // statement only.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return top.isArray() ? QJsonDocument(top.toArray()).toBinaryData() : QJsonDocument(top.toObject()).toBinaryData();
    QT_WARNING_POP
}

// The defaults give a header the decoder accepts, so each test row changes just one thing. An
// undefined priority leaves the key out altogether, which is not the same as a wrong value.
QJsonObject header(const QJsonValue &version = QStringLiteral("3.1.251.0"), const QJsonValue &priority = 0)
{
    QJsonObject h{{QStringLiteral("_JsonDataId"), QStringLiteral("CQuitCommand")},
                  {QStringLiteral("_JsonCommandVersion"), version}};
    if (!priority.isUndefined())
        h.insert(QStringLiteral("_JsonCommandPriority"), priority);
    return h;
}

// Records what the gate sends; `failAt` makes that send (counted from 1) write nothing.
class CFakeOutput : public CTransportOutputConnection
{
public:
    CFakeOutput(const QString &receiver, const QString &sender, QObject *parent)
        : CTransportOutputConnection(receiver, sender, parent)
    {
    }
    // Returns the number of bytes taken, and 0 stands for failure. The count goes up before the
    // comparison, so the default failAt of 0 never matches. With failAt = 2 the second call fails
    // and is not recorded, and the third works again.
    qint64 send(const QByteArray &payload) override
    {
        if (++sends == failAt)
            return 0;
        payloads.append(payload);
        return payload.size();
    }
    QList<QByteArray> payloads;
    int sends = 0;
    int failAt = 0;
};

// Stands in for the network. It only notes what the gate asks for and never answers by itself: the
// test emits outputConnectionReady or outputConnectionQueryError when it wants the gate to go on.
class CFakeFactory : public CTransportFactory
{
public:
    // The output is a member and also a child of the factory. Members are destroyed before the
    // QObject base, so it has left the list of children by the time that list is deleted.
    CFakeFactory()
        : CTransportFactory(QStringLiteral("Orvane Lineavo 3"), nullptr)
        , output(QStringLiteral("ImageSaverDaemon"), QStringLiteral("Orvane Lineavo 3"), this)
    {
    }
    bool startServer(QString *) override { return true; }
    bool isServerStarted() const override { return true; }
    // The blocking flag is ignored; the call returns at once in either case, and the message stays
    // in the gate's queue.
    void queryOutputConnection(const QString &receiverId, bool, int timeoutMs) override
    {
        queries.append(receiverId);
        timeouts.append(timeoutMs);
    }
    CTransportInputConnection *currentInputConnection() override { return nullptr; }
    QStringList queries;
    QList<int> timeouts;
    CFakeOutput output;
};

} // namespace

// Works from the inside out: message bytes, frames, handshake, then the gate and the exchange. No
// socket is opened. Most signals are emitted by the tests themselves and handled before emit
// returns, so results can be checked on the next line.
class TestProtocol : public QObject
{
    Q_OBJECT
private slots:
    void goldenBytes();
    void decoder_data();
    void decoder();
    void values_data();
    void values();
    void encodedPairsOfOtherTypesAreRefused_data();
    void encodedPairsOfOtherTypesAreRefused();
    void clearKeepsTheHeader();
    void frameParser_data();
    void frameParser();
    void handshakeCheck_data();
    void handshakeCheck();
    void gateSendsQueuedMessagesInOrder();
    void gateKeepsAFailedMessageAtTheHead();
    void gateDropsWhatItCannotSend();
    void gateQueryErrorCountsTheDroppedMessages();
    void dataExchangeWithoutGate();

private:
    // Shared by all the tests and not cleared between them, so a test that counts lines clears it
    // first.
    CRecordingLogger m_log;
};

void TestProtocol::goldenBytes()
{
    const std::unique_ptr<CJSonProtocolData> quit(CJSonProtocolData::create(QStringLiteral("CQuitCommand")));
    const QByteArray message = quit->toByteArray();
    // A missing fixture would be empty too; this reports it as such instead of as a difference in
    // the bytes.
    QVERIFY(!fixture("quit_message.hex").isEmpty());
    // Compared as hex so that a failure prints something readable.
    QCOMPARE(message.toHex(), fixture("quit_message.hex").toHex());
    // Qt 5 binary JSON: the tag "qbjs", then version 1, little-endian.
    QCOMPARE(message.left(8), QByteArray("qbjs\x01\x00\x00\x00", 8));

    const std::unique_ptr<CProtocolData> decoded(CJSonProtocolData::fromByteArray(message));
    QVERIFY(decoded);
    QCOMPARE(decoded->id(), QStringLiteral("CQuitCommand"));
    QCOMPARE(decoded->priority(), 0);
    QCOMPARE(decoded->version(), QStringLiteral("3.1.251.0"));
    QCOMPARE(decoded->count(), 0);
    // Parsed by Qt itself, apart from the decoder above: the message is an array of the header
    // object and the data object. The data object is there even when the command has no
    // parameters.
    const QJsonArray array = QJsonDocument::fromBinaryData(message).array();
    QCOMPARE(array.size(), 2);
    QCOMPARE(array.at(0).toObject(), header());
    QCOMPARE(array.at(1).toObject(), QJsonObject());

    const QByteArray envelope = CTransportGate::envelope(QStringLiteral("Orvane Lineavo 3"), message);
    QCOMPARE(envelope.toHex(), fixture("quit_envelope.hex").toHex());
    // The size is worked out from the parts and must agree with the envelope really built, since
    // the limit for large messages is derived from it in gateDropsWhatItCannotSend().
    QCOMPARE(CTransportGate::envelopeSize(QStringLiteral("Orvane Lineavo 3"), message), qint64(envelope.size()));
    QString sender;
    QByteArray carried;
    QVERIFY(CTransportGate::readEnvelope(envelope, &sender, &carried));
    QCOMPARE(sender, QStringLiteral("Orvane Lineavo 3"));
    QCOMPARE(carried, message);

    // Frame and handshake are compared with stored bytes as well, because both processes have to
    // agree on them exactly.
    QCOMPARE(CTcpFrameParser::frame(envelope).toHex(), fixture("quit_frame.hex").toHex());
    QCOMPARE(CTcpFrameParser::frame(TcpSessionSecret::handshakePayload(fixture("secret.hex"))).toHex(),
             fixture("handshake_frame.hex").toHex());

    CFakeFactory factory;
    CTransportGate gate(&factory, nullptr);
    QSignalSpy sent(&gate, &CTransportGate::dataWasSent);
    gate.sendData(QStringLiteral("ImageSaverDaemon"), message, false);
    // The queue is emptied inside this emit.
    emit factory.outputConnectionReady(&factory.output);
    QCOMPARE(sent.size(), 1);
    // The gate reports the message plus 4 bytes, although the connection was given the whole
    // envelope with the sender in it. The frame's length is not part of that payload.
    QCOMPARE(sent.at(0).at(1).toLongLong(), qlonglong(message.size() + 4));
    QCOMPARE(factory.output.payloads, QList<QByteArray>{envelope});
}

void TestProtocol::decoder_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("priority");
    // The text to be found once in the log. An empty text asks for more than no match: nothing at
    // all may be logged.
    QTest::addColumn<QString>("report");

    const QJsonObject data{{QStringLiteral("k"), 1}};
    auto message = [&](const QJsonObject &h) { return binaryJson(QJsonArray{h, data}); };
    // The version is compared as a whole string: another last number, a missing part or a trailing
    // blank is enough to refuse the message.
    QTest::newRow("changed last component") << message(header(QStringLiteral("3.1.251.1"))) << false << 0
                                            << "wrong protocol version";
    QTest::newRow("missing component") << message(header(QStringLiteral("3.1.251"))) << false << 0
                                       << "wrong protocol version";
    QTest::newRow("trailing blank") << message(header(QStringLiteral("3.1.251.0 "))) << false << 0
                                    << "wrong protocol version";
    QTest::newRow("version not a string") << message(header(3.1)) << false << 0 << "wrong protocol version";
    // A header without a priority is refused, while one with an unusable priority is accepted and
    // reads 0, as the last rows show.
    QTest::newRow("no priority") << message(header(QStringLiteral("3.1.251.0"), QJsonValue::Undefined)) << false
                                 << 0 << "invalid JSON data format";
    QTest::newRow("three elements") << binaryJson(QJsonArray{header(), data, data}) << false << 0
                                    << "invalid JSON data size";
    // A message must be an array. An object at the top is refused without a log line, like bytes
    // that are not binary JSON at all.
    QTest::newRow("object at top level") << binaryJson(header()) << false << 0 << "";
    QTest::newRow("random bytes") << QByteArrayLiteral("\x13\x99qbjs\x01\x00\x00\x00garbage") << false << 0 << "";
    // 20 bytes keep the 8 of tag and version and the 12 of the root's head, so the message looks
    // right at first but its sizes point past the end.
    QTest::newRow("tag but torn") << message(header()).left(20) << false << 0 << "";
    // A root size of 0xffffffff wraps Qt's own 32-bit check, which then reads
    // outside the message (found by the message fuzzer).
    QTest::newRow("root size wraps around")
        << QByteArray::fromBase64("cWJqcwEAAAD///////+bCQAAEwBfSnNvbkNvbW1hbmRWZXJzaW9uAAAJAAA4LjEuMjUxLjAAMQ0AAAsAX0pz"
                                  "b25EYXRhSWQAAAAOAENRdWl0Q29tbWFuZAAADAAAADAAAABYAAAADAAAAAEAAAAAAAAAhQABAIUSAAA=")
        << false << 0 << "";
    {
        QByteArray nested = message(header());
        // The header is the first element and starts right after the 8 bytes of tag and version
        // and the 12 of the root's head, at offset 20. The root size stays correct, so only a
        // check of the nested sizes finds the fault.
        qToLittleEndian<quint32>(0xfffffff0u, nested.data() + 8 + 12); // the header object's size
        QTest::newRow("nested size past the end") << nested << false << 0 << "";
    }
    QTest::newRow("empty") << QByteArray() << false << 0 << "";
    QTest::newRow("priority 3") << message(header(QStringLiteral("3.1.251.0"), 3)) << true << 3 << "";
    QTest::newRow("priority 2.5 reads 0") << message(header(QStringLiteral("3.1.251.0"), 2.5)) << true << 0 << "";
    // The text is not converted, even though it holds a number.
    QTest::newRow("priority as text reads 0") << message(header(QStringLiteral("3.1.251.0"), QStringLiteral("7")))
                                              << true << 0 << "";
    QTest::newRow("huge priority reads 0") << message(header(QStringLiteral("3.1.251.0"), 1e300)) << true << 0 << "";
}

void TestProtocol::decoder()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, accepted);
    QFETCH(int, priority);
    QFETCH(QString, report);
    m_log.clear();
    const std::unique_ptr<CProtocolData> decoded(CJSonProtocolData::fromByteArray(bytes));
    QCOMPARE(bool(decoded), accepted);
    if (decoded) {
        QCOMPARE(decoded->priority(), priority);
        // Sent as the integer 1 and read back as a double, the only kind of number JSON has.
        QCOMPARE(decoded->value(QStringLiteral("k")), QVariant(1.0));
    }
    if (report.isEmpty())
        QCOMPARE(m_log.lines(), QStringList());
    else
        QCOMPARE(m_log.count(report), 1);
}

void TestProtocol::values_data()
{
    QTest::addColumn<QVariant>("given");
    QTest::addColumn<QVariant>("readBack");

    QTest::newRow("int comes back as double") << QVariant(90) << QVariant(90.0);
    QTest::newRow("bool") << QVariant(true) << QVariant(true);
    QTest::newRow("string") << QVariant(QStringLiteral("/tmp/é.jpg")) << QVariant(QStringLiteral("/tmp/é.jpg"));
    // The key is stored all the same; values() checks that it is present although its value is
    // invalid.
    QTest::newRow("invalid stores null") << QVariant() << QVariant();
    // JSON has no form for sizes and rectangles, so they travel as a list of two: the type number
    // and the streamed value in base64. Reading must give back the same type.
    QTest::newRow("size through the pair") << QVariant(QSize(640, 480)) << QVariant(QSize(640, 480));
    QTest::newRow("rect through the pair") << QVariant(QRectF(1.5, 2, 3, 4)) << QVariant(QRectF(1.5, 2, 3, 4));
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 1), Qt::UTC);
    // Comes back as text, not as a date: 2024-02-29T23:59:01.000Z.
    QTest::newRow("date-time") << QVariant(when) << QVariant(when.toString(Qt::ISODateWithMs));
    // The pair form cannot be told from such a list: the bytes must stay, and no command sends one.
    QTest::newRow("number and text list is lost") << QVariant(QVariantList{1, QStringLiteral("x")}) << QVariant();
}

void TestProtocol::values()
{
    QFETCH(QVariant, given);
    QFETCH(QVariant, readBack);
    CJSonProtocolData message(QStringLiteral("CFileProcessCommand"), 0);
    message.setValue(QStringLiteral("v"), given);
    const std::unique_ptr<CProtocolData> decoded(CJSonProtocolData::fromByteArray(message.toByteArray()));
    QVERIFY(decoded);
    bool ok = false;
    QCOMPARE(decoded->value(QStringLiteral("v"), &ok), readBack);
    // The flag tells whether the key exists, not whether its value is usable, so it is true even
    // for the rows that read back an invalid value.
    QVERIFY(ok);
    QVERIFY(decoded->contains(QStringLiteral("v")));
    QCOMPARE(decoded->keys(), QStringList{QStringLiteral("v")});
    // An absent key also gives an invalid value; only the flag tells the two cases apart.
    decoded->value(QStringLiteral("absent"), &ok);
    QVERIFY(!ok);
}

void TestProtocol::encodedPairsOfOtherTypesAreRefused_data()
{
    // The type is named twice, once in the pair and once inside the stream, and a row can make the
    // two differ.
    QTest::addColumn<int>("declaredType");
    QTest::addColumn<int>("streamType");

    QTest::newRow("pixmap-typed pair") << int(QMetaType::QPixmap) << int(QMetaType::QPixmap);
    // The number in front is that of an allowed type, so the refusal has to come from looking at
    // the type inside the stream before anything is built from it.
    QTest::newRow("size-numbered pair holding a pixmap") << int(QMetaType::QSize) << int(QMetaType::QPixmap);
    QTest::newRow("user type") << int(QMetaType::User) << int(QMetaType::User);
}

void TestProtocol::encodedPairsOfOtherTypesAreRefused()
{
    QFETCH(int, declaredType);
    QFETCH(int, streamType);
    QByteArray stream;
    {
        QDataStream out(&stream, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_5_7);
        // The layout of a streamed QVariant: type number, null flag, then the data. The two last
        // words would read as the size -1 by -1.
        out << quint32(streamType) << qint8(0) << quint32(0xFFFFFFFF) << quint32(0xFFFFFFFF);
    }
    CJSonProtocolData message(QStringLiteral("CFileProcessCommand"), 0);
    message.setValue(QStringLiteral("v"), QVariantList{declaredType, QString::fromLatin1(stream.toBase64())});
    m_log.clear();
    // Read straight from the message without a round trip through bytes, so the check sits in
    // value() itself.
    QCOMPARE(message.value(QStringLiteral("v")), QVariant());
    QCOMPARE(m_log.count(QStringLiteral("refused encoded value")), 1);

    // A whitelisted list announcing more strings than its bytes can hold.
    QByteArray list;
    {
        QDataStream out(&list, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_5_7);
        // Announces 2147483647 strings while the stream ends after 9 bytes. The value must come
        // out invalid, without memory being set aside for that count.
        out << quint32(QMetaType::QStringList) << qint8(0) << quint32(0x7FFFFFFF);
    }
    message.setValue(QStringLiteral("l"),
                     QVariantList{int(QMetaType::QStringList), QString::fromLatin1(list.toBase64())});
    QCOMPARE(message.value(QStringLiteral("l")), QVariant());
}

void TestProtocol::clearKeepsTheHeader()
{
    CJSonProtocolData message(QStringLiteral("CProcessingProgressCommand"), 0);
    message.setValue(QStringLiteral("ProgressCount"), 12.5);
    m_log.clear();
    // An empty key is reported and not stored, so the count below is still 1.
    message.setValue(QString(), 1);
    QCOMPARE(m_log.count(QStringLiteral("empty JSON key")), 1);
    QCOMPARE(message.count(), 1);
    message.clear();
    QCOMPARE(message.count(), 0);
    const std::unique_ptr<CProtocolData> decoded(CJSonProtocolData::fromByteArray(message.toByteArray()));
    QVERIFY(decoded);
    // clear() removes the parameters only. The id has to survive, or the emptied message could not
    // be decoded as the same command.
    QCOMPARE(decoded->id(), QStringLiteral("CProcessingProgressCommand"));
}

void TestProtocol::frameParser_data()
{
    // Each segment is one call of feed(), and the frames are what all the calls together must
    // yield.
    QTest::addColumn<QList<QByteArray>>("segments");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<bool>("failed");

    const QByteArray a = CTcpFrameParser::frame("hello");
    // 70000 is above 65535, so the length needs more than two of its four bytes.
    const QByteArray b = CTcpFrameParser::frame(QByteArray(70000, 'b'));
    // Nine segments of one byte: four for the length and five for the text. The parser must keep a
    // half-read length between calls.
    QList<QByteArray> bytewise;
    for (char c : a)
        bytewise.append(QByteArray(1, c));
    QTest::newRow("one frame") << QList<QByteArray>{a} << QList<QByteArray>{"hello"} << false;
    QTest::newRow("byte by byte") << bytewise << QList<QByteArray>{"hello"} << false;
    QTest::newRow("length split") << QList<QByteArray>{a.left(2), a.mid(2)} << QList<QByteArray>{"hello"} << false;
    QTest::newRow("two in one segment") << QList<QByteArray>{a + b} << QList<QByteArray>{"hello", b.mid(4)} << false;
    // An empty frame yields no entry, not even an empty one, and the frame behind it is still
    // read.
    QTest::newRow("length 0 is skipped")
        << QList<QByteArray>{QByteArray(4, '\0') + a} << QList<QByteArray>{"hello"} << false;
    // Holds the length and 496 of the 70000 bytes. This is no failure: the parser just waits for
    // the rest.
    QTest::newRow("cut mid-payload") << QList<QByteArray>{b.left(500)} << QList<QByteArray>{} << false;
    const auto length = [](quint32 n) { return QByteArray(reinterpret_cast<const char *>(&n), 4); };
    // The largest length still allowed, so the parser waits for the payload. One more, in the next
    // row, is a failure.
    QTest::newRow("the cap itself") << QList<QByteArray>{length(CTcpFrameParser::kMaxFrameBytes)}
                                    << QList<QByteArray>{} << false;
    QTest::newRow("cap + 1") << QList<QByteArray>{length(CTcpFrameParser::kMaxFrameBytes + 1) + a}
                             << QList<QByteArray>{} << true;
    // Would be negative if read as a signed 32-bit number, and would then slip under a check for
    // the cap.
    QTest::newRow("2^31") << QList<QByteArray>{length(0x80000000u)} << QList<QByteArray>{} << true;
    // The frame before the bad length is still delivered. The failure then lasts: the good frame
    // in the second segment is ignored, so hello appears only once.
    QTest::newRow("0xFFFFFFF0 after a frame")
        << QList<QByteArray>{a + length(0xFFFFFFF0u), a} << QList<QByteArray>{"hello"} << true;
}

void TestProtocol::frameParser()
{
    QFETCH(QList<QByteArray>, segments);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(bool, failed);
    // One parser for all the segments, since the state kept between calls is what is being tested.
    CTcpFrameParser parser;
    QList<QByteArray> got;
    for (const QByteArray &segment : segments)
        parser.feed(segment, got);
    QCOMPARE(got, frames);
    QCOMPARE(parser.hasFailed(), failed);
    // After a failure nothing stays buffered, so a failed connection holds no memory for its
    // remaining input.
    if (failed)
        QCOMPARE(parser.pendingBytes(), qint64(0));
}

void TestProtocol::handshakeCheck_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("valid");

    const QByteArray secret = fixture("secret.hex");
    QByteArray wrong = secret;
    // Only the lowest bit of the last byte differs, so a comparison that stops early would let it
    // pass.
    wrong[31] = char(wrong[31] ^ 1);
    QTest::newRow("right secret") << TcpSessionSecret::handshakePayload(secret) << true;
    QTest::newRow("last bit wrong") << TcpSessionSecret::handshakePayload(wrong) << false;
    QTest::newRow("other magic") << QByteArray("LNV3AUTX") + secret << false;
    // The right payload has 8 + 32 = 40 bytes. This row has 39 and the next one 41, each with
    // correct bytes as far as they go, so the length must match exactly.
    QTest::newRow("short") << TcpSessionSecret::handshakePayload(secret).left(39) << false;
    QTest::newRow("long") << TcpSessionSecret::handshakePayload(secret) + 'x' << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestProtocol::handshakeCheck()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, valid);
    QCOMPARE(TcpSessionSecret::isValidHandshake(payload, fixture("secret.hex")), valid);
    // Runs for each row: when the checking side has no secret, no payload is valid, not even the
    // right one.
    QVERIFY(!TcpSessionSecret::isValidHandshake(payload, QByteArray()));
}

void TestProtocol::gateSendsQueuedMessagesInOrder()
{
    CFakeFactory factory;
    CTransportGate gate(&factory, nullptr);
    QSignalSpy sent(&gate, &CTransportGate::dataWasSent);
    for (const char *m : {"one", "two", "three"})
        gate.sendData(QStringLiteral("ImageSaverDaemon"), m, false);
    // Each call asks the factory for a connection, even when messages for the same receiver are
    // already waiting.
    QCOMPARE(factory.queries.size(), 3);
    QCOMPARE(factory.timeouts, (QList<int>{60000, 60000, 60000}));
    // One ready signal sends the whole queue, not one message for each query.
    emit factory.outputConnectionReady(&factory.output);
    QCOMPARE(factory.output.payloads.size(), 3);
    const QStringList expected{"one", "two", "three"};
    for (int i = 0; i < 3; ++i) {
        QString sender;
        QByteArray message;
        QVERIFY(CTransportGate::readEnvelope(factory.output.payloads.at(i), &sender, &message));
        QCOMPARE(QString::fromLatin1(message), expected.at(i));
        // Each message is reported with its own size: 7 for "one" and 9 for "three".
        QCOMPARE(sent.at(i).at(1).toLongLong(), qlonglong(message.size() + 4));
    }
}

void TestProtocol::gateKeepsAFailedMessageAtTheHead()
{
    CFakeFactory factory;
    // The first send takes "one", the second is for "two" and fails.
    factory.output.failAt = 2;
    CTransportGate gate(&factory, nullptr);
    QSignalSpy sent(&gate, &CTransportGate::dataWasSent);
    QSignalSpy errors(&gate, &CTransportGate::sendingErrorOccurred);
    for (const char *m : {"one", "two", "three"})
        gate.sendData(QStringLiteral("ImageSaverDaemon"), m, false);
    emit factory.outputConnectionReady(&factory.output);
    // "three" is not tried after the failure, as it would overtake "two".
    QCOMPARE(sent.size(), 1);
    QCOMPARE(errors.size(), 1);
    // Asked again for the failed one, once the slot has returned.
    QTRY_COMPARE(factory.queries.size(), 4);
    // Now "two" and "three" go out, so the second payload recorded must be "two": neither lost nor
    // sent twice.
    emit factory.outputConnectionReady(&factory.output);
    QCOMPARE(sent.size(), 3);
    QString sender;
    QByteArray message;
    CTransportGate::readEnvelope(factory.output.payloads.at(1), &sender, &message);
    QCOMPARE(message, QByteArray("two"));
}

void TestProtocol::gateDropsWhatItCannotSend()
{
    CFakeFactory factory;
    CTransportGate gate(&factory, nullptr);
    QSignalSpy errors(&gate, &CTransportGate::sendingErrorOccurred);
    // Three cases that are dropped silently: a message to the sender itself, one without a
    // receiver and one without content. None of them asks for a connection or raises an error.
    gate.sendData(QStringLiteral("Orvane Lineavo 3"), "to itself", false);
    gate.sendData(QString(), "nobody", false);
    gate.sendData(QStringLiteral("ImageSaverDaemon"), QByteArray(), false);
    QCOMPARE(factory.queries, QStringList());
    QCOMPARE(errors.size(), 0);

    // The envelope of an empty message is the pure overhead. The cap less that overhead is the
    // longest message that fits: one byte more is refused, exactly this length is queued.
    const int largest = int(CTcpFrameParser::kMaxFrameBytes
                            - CTransportGate::envelopeSize(QStringLiteral("Orvane Lineavo 3"), QByteArray()));
    gate.sendData(QStringLiteral("ImageSaverDaemon"), QByteArray(largest + 1, 'x'), false);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(1).toString(), QStringLiteral("message too large"));
    // Refused before it was queued, so no connection was asked for.
    QCOMPARE(factory.queries, QStringList());
    gate.sendData(QStringLiteral("ImageSaverDaemon"), QByteArray(largest, 'x'), false);
    QCOMPARE(factory.queries.size(), 1);
}

void TestProtocol::gateQueryErrorCountsTheDroppedMessages()
{
    CFakeFactory factory;
    CTransportGate gate(&factory, nullptr);
    QSignalSpy errors(&gate, &CTransportGate::sendingErrorOccurred);
    // With nothing queued for the receiver, a failed query concerns no message and must stay
    // silent.
    emit factory.outputConnectionQueryError(QStringLiteral("ImageSaverDaemon"), QStringLiteral("refused"));
    QCOMPARE(errors.size(), 0);
    gate.sendData(QStringLiteral("ImageSaverDaemon"), "one", false);
    gate.sendData(QStringLiteral("ImageSaverDaemon"), "two", false);
    emit factory.outputConnectionQueryError(QStringLiteral("ImageSaverDaemon"), QStringLiteral("refused"));
    QCOMPARE(errors.size(), 1);
    // One error for the whole queue, with the number of messages lost and the reason given by the
    // factory.
    QCOMPARE(errors.at(0).at(1).toString(), QStringLiteral("2 message(s) not delivered: refused"));
    emit factory.outputConnectionReady(&factory.output);
    // The queue was emptied by the error, so a connection that comes up later has nothing to send.
    QCOMPARE(factory.output.payloads.size(), 0);
}

void TestProtocol::dataExchangeWithoutGate()
{
    CFakeFactory factory;
    Orvane_IPC_Protocol::CDataExchange exchange;
    exchange.setTransport(&factory);
    exchange.sendData(QStringLiteral("ImageSaverDaemon"), "queued", false);
    QCOMPARE(factory.queries.size(), 1);
    // The queue goes with its gate, without a word.
    QSignalSpy errors(&exchange, &Orvane_IPC_Protocol::CDataExchange::sendingErrorOccurred);
    // Takes the transport away while a message is still waiting in the queue.
    exchange.setTransport(nullptr);
    m_log.clear();
    exchange.sendData(QStringLiteral("ImageSaverDaemon"), "lost", false);
    // Without a transport, sendData() logs a failed check and returns; the message is not kept for
    // later.
    QCOMPARE(m_log.linesStartingWith(QStringLiteral("E ASSERT_X_RETURN in")).size(), 1);
    emit factory.outputConnectionReady(&factory.output);
    // The factory is still alive and still emits, but nothing of the old queue may be listening to
    // it.
    QCOMPARE(factory.output.payloads.size(), 0);
    QCOMPARE(errors.size(), 0);

    // A message without a sender is dropped without a line.
    m_log.clear();
    QSignalSpy commands(&exchange, &Orvane_IPC_Protocol::CDataExchange::newCommandRecieved);
    // Called by name, so the slot need not be public. Both sides are in one thread, so it has run
    // before the next line.
    QMetaObject::invokeMethod(&exchange, "onIncomingDataReceived", Q_ARG(QString, QString()),
                              Q_ARG(QByteArray, fixture("quit_message.hex")));
    QCOMPARE(m_log.lines(), QStringList());
    // The same bytes with a sender do make a command, which shows that only the missing sender
    // stopped the first call. Receiving works without a transport too.
    QMetaObject::invokeMethod(&exchange, "onIncomingDataReceived", Q_ARG(QString, QStringLiteral("ImageSaverDaemon")),
                              Q_ARG(QByteArray, fixture("quit_message.hex")));
    QCOMPARE(commands.size(), 1);
}

// An event loop without a display is enough; the wait for the repeated query in
// gateKeepsAFailedMessageAtTheHead() needs it.
QTEST_GUILESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
