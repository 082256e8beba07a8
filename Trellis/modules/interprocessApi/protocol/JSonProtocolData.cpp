// The message bytes are Qt 5 binary JSON, whose calls are deprecated since
// 5.15 and compiled out by the project's limit: lower it for this file only,
// before QJsonDocument is first included.
#undef QT_DISABLE_DEPRECATED_BEFORE
#define QT_DISABLE_DEPRECATED_BEFORE 0x050E00
#include <QtCore/QJsonDocument>

#include "JSonProtocolData.h"

#include "Log.h"

#include <QtCore/QDataStream>
#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QUrl>
#include <QtCore/QtEndian>

#include <cmath>

namespace IPC {

namespace {

constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_5_7; // 17

// Qt's own check of binary JSON adds 32-bit offsets and sizes that a hostile
// message can make wrap around, and then reads outside the message. This walk
// checks the same layout with 64-bit arithmetic against the real end of the
// bytes first. The layout: an 8-byte header ("qbjs", version 1), then the root
// container. A container is {size, is_object:1 | length:31, tableOffset}, all
// offsets relative to its start and 4-byte aligned; an array's table holds its
// values, an object's table the offsets of its entries (a value, then the key
// as Latin-1 {u16 length, bytes} or UTF-16 {u32 length, u16s}). A value is
// {type:3, latinOrInt:1, latinKey:1, value:27}, the value being the offset of
// its payload for doubles that are not whole, strings and containers.
class CBinaryJsonCheck
{
public:
    explicit CBinaryJsonCheck(const QByteArray &bytes)
        : m_data(reinterpret_cast<const uchar *>(bytes.constData())), m_size(quint64(bytes.size()))
    {
    }

    bool isSafe() const
    {
        if (m_size < 8 + kBaseSize || u32(0) != 0x736a6271u || u32(4) != 1u)
            return false;
        return container(8, m_size - 8, 0);
    }

private:
    static constexpr quint64 kBaseSize = 12;
    static constexpr int kMaxDepth = 64;

    quint32 u32(quint64 at) const { return qFromLittleEndian<quint32>(m_data + at); }
    quint16 u16(quint64 at) const { return qFromLittleEndian<quint16>(m_data + at); }

    // A container at `base` that must end within `room` bytes.
    bool container(quint64 base, quint64 room, int depth) const
    {
        if (depth > kMaxDepth || room < kBaseSize)
            return false;
        const quint64 size = u32(base);
        const quint32 bits = u32(base + 4);
        const quint64 length = bits >> 1;
        const quint64 table = u32(base + 8);
        if (size < kBaseSize || size > room)
            return false;
        if (length == 0) // an empty container has no table (its offset is 0)
            return true;
        if (table < kBaseSize || table % 4 || table + 4 * length > size)
            return false;
        for (quint64 i = 0; i < length; ++i) {
            const quint64 slot = base + table + 4 * i;
            if (!(bits & 1)) {
                if (!value(u32(slot), base, table, depth))
                    return false;
                continue;
            }
            const quint64 entry = u32(slot);
            if (entry < kBaseSize || entry % 4 || entry + 4 > table)
                return false;
            const quint32 header = u32(base + entry);
            if (!key(base + entry + 4, table - entry - 4, header & 0x10) || !value(header, base, table, depth))
                return false;
        }
        return true;
    }

    bool key(quint64 at, quint64 room, bool latin) const
    {
        if (latin)
            return room >= 2 && 2 + quint64(u16(at)) <= room;
        return room >= 4 && 4 + 2 * quint64(u32(at)) <= room;
    }

    // A value of the container at `base` whose payloads lie before its table.
    bool value(quint32 v, quint64 base, quint64 table, int depth) const
    {
        const int type = v & 0x7;
        const bool latinOrInt = v & 0x8;
        const quint64 offset = v >> 5;
        switch (type) {
        case 0: // null
        case 1: // bool
            return true;
        case 2: // double
            return latinOrInt || (offset >= kBaseSize && offset % 4 == 0 && offset + 8 <= table);
        case 3: // string
            return offset >= kBaseSize && offset % 4 == 0 && offset < table
                   && key(base + offset, table - offset, latinOrInt);
        case 4: // array
        case 5: // object
            if (offset < kBaseSize || offset % 4 || offset + kBaseSize > table)
                return false;
            if (bool(u32(base + offset + 4) & 1) != (type == 5))
                return false;
            return container(base + offset, table - offset, depth + 1);
        default:
            return false;
        }
    }

    const uchar *m_data;
    quint64 m_size;
};

// The only types the [type id, Base64] pair may carry: plain values. Any
// other type read from the wire (a GUI type above all) could abort the saver.
bool isPlainValueType(int type)
{
    switch (type) {
    case QMetaType::QSize:
    case QMetaType::QSizeF:
    case QMetaType::QPoint:
    case QMetaType::QPointF:
    case QMetaType::QRect:
    case QMetaType::QRectF:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::QUrl:
    case QMetaType::QByteArray:
    case QMetaType::QStringList:
        return true;
    default:
        return false;
    }
}

// A JSON number as a whole int, or `otherwise`.
int wholeNumber(const QJsonValue &value, int otherwise = 0)
{
    const double number = value.toDouble(double(otherwise));
    if (!value.isDouble() || !std::isfinite(number) || std::fabs(number) > 2147483647.0 || std::trunc(number) != number)
        return otherwise;
    return int(number);
}

bool isEncodedPair(const QJsonValue &value)
{
    if (!value.isArray())
        return false;
    const QJsonArray pair = value.toArray();
    return pair.size() == 2 && pair.at(0).isDouble() && pair.at(1).isString();
}

QVariant decodePair(const QJsonArray &pair)
{
    const int declaredType = wholeNumber(pair.at(0), -1);
    const QByteArray bytes = QByteArray::fromBase64(pair.at(1).toString().toLatin1());
    // The stream starts with the variant's type id and its null flag.
    constexpr int kVariantHeader = 5;
    const int streamType = bytes.size() >= kVariantHeader ? int(qFromBigEndian<quint32>(bytes.constData())) : -1;
    if (!isPlainValueType(declaredType) || !isPlainValueType(streamType)) {
        ASSERT_X(false, QStringLiteral("refused encoded value of type %1").arg(streamType < 0 ? declaredType : streamType));
        return QVariant();
    }
    if (streamType == QMetaType::QStringList && bytes.size() >= kVariantHeader + 4) {
        // The list reserves its announced count before reading: every string takes 4 bytes at least.
        const quint32 count = qFromBigEndian<quint32>(bytes.constData() + kVariantHeader);
        if (qint64(count) * 4 > bytes.size() - kVariantHeader - 4) {
            ASSERT_X(false, QStringLiteral("encoded list longer than its bytes"));
            return QVariant();
        }
    }
    QVariant result{QVariant::Type(declaredType)};
    QDataStream stream(bytes);
    stream.setVersion(kStreamVersion);
    stream >> result;
    if (stream.status() != QDataStream::Ok)
        return QVariant();
    return result;
}

} // namespace

CJSonProtocolData::CJSonProtocolData(const QString &id, int priority)
    : CProtocolData(id, priority)
{
}

const QString &CJSonProtocolData::idKey()
{
    static const QString key = QStringLiteral("_JsonDataId");
    return key;
}

const QString &CJSonProtocolData::versionKey()
{
    static const QString key = QStringLiteral("_JsonCommandVersion");
    return key;
}

const QString &CJSonProtocolData::priorityKey()
{
    static const QString key = QStringLiteral("_JsonCommandPriority");
    return key;
}

CJSonProtocolData *CJSonProtocolData::create(const QString &id)
{
    return new CJSonProtocolData(id, 0);
}

CProtocolData *CJSonProtocolData::fromByteArray(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return nullptr;
    if (!CBinaryJsonCheck(bytes).isSafe())
        return nullptr;
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const QJsonDocument document = QJsonDocument::fromBinaryData(bytes, QJsonDocument::Validate);
    QT_WARNING_POP
    if (document.isNull() || !document.isArray())
        return nullptr;
    const QJsonArray array = document.array();
    ASSERT_X_RETURN_VALUE(array.size() == 2, QStringLiteral("invalid JSON data size"), nullptr);

    const QJsonObject header = array.at(0).toObject();
    const bool complete = header.contains(idKey()) && header.contains(versionKey()) && header.contains(priorityKey());
    ASSERT_X_RETURN_VALUE(complete, QStringLiteral("invalid JSON data format"), nullptr);
    const QString id = header.value(idKey()).toString();
    const QString version = header.value(versionKey()).toString();
    ASSERT_X_RETURN_VALUE(version == protocolVersion(), QStringLiteral("wrong protocol version"), nullptr);

    // Whole numbers only; 2.5 or a string reads 0.
    auto *message = new CJSonProtocolData(id, wholeNumber(header.value(priorityKey())));
    message->m_data = array.at(1).toObject();
    return message;
}

QByteArray CJSonProtocolData::toByteArray() const
{
    QJsonObject header;
    header.insert(idKey(), id());
    header.insert(versionKey(), version());
    header.insert(priorityKey(), priority());
    QJsonArray array;
    array.append(header);
    array.append(m_data);
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return QJsonDocument(array).toBinaryData();
    QT_WARNING_POP
}

int CJSonProtocolData::count() const
{
    return m_data.count();
}

void CJSonProtocolData::setValue(const QString &key, const QVariant &value)
{
    ASSERT_X_RETURN(!key.isEmpty(), QStringLiteral("empty JSON key"));
    if (!value.isValid()) {
        m_data.insert(key, QJsonValue(QJsonValue::Null));
        return;
    }
    const QJsonValue json = QJsonValue::fromVariant(value);
    if (!json.isNull()) {
        m_data.insert(key, json);
        return;
    }
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(kStreamVersion);
    stream << value;
    m_data.insert(key, QJsonArray{int(value.type()), QString::fromLatin1(bytes.toBase64())});
}

void CJSonProtocolData::remove(const QString &key)
{
    m_data.remove(key);
}

QVariant CJSonProtocolData::value(const QString &key, bool *ok) const
{
    const auto it = m_data.constFind(key);
    if (ok)
        *ok = it != m_data.constEnd();
    if (it == m_data.constEnd() || it.value().isNull())
        return QVariant();
    if (isEncodedPair(it.value()))
        return decodePair(it.value().toArray());
    return it.value().toVariant();
}

bool CJSonProtocolData::contains(const QString &key) const
{
    return m_data.contains(key);
}

QStringList CJSonProtocolData::keys() const
{
    return m_data.keys();
}

void CJSonProtocolData::clear()
{
    m_data = QJsonObject();
}

} // namespace IPC
