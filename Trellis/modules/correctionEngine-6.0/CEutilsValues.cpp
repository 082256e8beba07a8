/*
 * Turns engine and EXIF values into plain answers: image-flag bits, quarter turns, raw kind,
 * sample depth, Qt variants and rounded rectangles. It also picks entries out of parameter
 * dictionaries and drops those that hold a default. The EXIF readers accept a null record, some
 * through one helper that puts an empty value in its place. The conversion to a variant calls
 * itself for nested arrays and, through a small applier class, for nested dictionaries. Nothing is
 * kept between calls except one constant rectangle array.
 */
#include "CEutilsValues.h"

#include "CEDualString.h"
#include "Log.h"
#include "MathUtils.h"

#include <OrvaneFramework/Exif.h>
#include <OrvaneFramework/Image.h>

#include <QtCore/QMap>

#include <cmath>

namespace {

Orvane::Value exifEntry(const Orvane::Exif *exif, const char *key)
{
    return exif ? exif->GetValue(key) : Orvane::Value();
}

// Fills the caller's map with the entries of a dictionary, converting each value on the way. It
// holds only a pointer, so the map must outlive the walk.
class CCustomApplier : public Orvane::IReadableDictionary::Applier
{
public:
    explicit CCustomApplier(QMap<QString, QVariant> *map) : m_map(map) {}
    bool ApplyEntry(const std::string &key, const Orvane::Value &value) override
    {
        m_map->insert(QString::fromUtf8(key.data(), int(key.size())), CEutils::valueToVariant(value));
        return true;
    }

private:
    QMap<QString, QVariant> *m_map;
};

} // namespace

namespace CEutils {

// Program 1 gives 0x1000, 3 gives 0x4000 and 8 gives 0x80000. The lowest of these bits lies just
// above the highest scene capture bit, 0x800, so both results can be combined with OR.
int exposureProgramFlag(const Orvane::Exif *exif)
{
    const quint16 value = quint16(exifEntry(exif, Orvane::Exif::kMetaDataExposureProgramKey).AsUnsignedInt());
    return value >= 1 && value <= 8 ? 0x1000 << (value - 1) : 0;
}

int sceneCaptureTypeFlag(const Orvane::Exif *exif)
{
    const qint16 value = qint16(exifEntry(exif, Orvane::Exif::kMetaDataExifSceneCaptureTypeKey).AsInt());
    return value >= 1 && value <= 3 ? 0x200 << (value - 1) : 0;
}

int rotationFromOrientation(unsigned orientation)
{
    switch (orientation) {
    case 0: // not set
    case 1: // upright
    case 2: // mirrored left to right
        return 0;
    case 3: // upside down
    case 4: // mirrored top to bottom
        return 2;
    case 5: // mirrored, then a quarter turn counter-clockwise
    case 8:
        return 3;
    case 6: // a quarter turn clockwise
    case 7: // mirrored, then a quarter turn clockwise
        return 1;
    default:
        // An orientation above 8 trips the assertion and, where execution goes on, counts as
        // upright.
        ASSERT_X(false, QStringLiteral("Invalid case label"));
        return 0;
    }
}

int rotationFromExifOrientation(const std::shared_ptr<Orvane::Exif> &exif)
{
    if (!exif)
        return 0;
    return rotationFromOrientation(exif->GetValue(Orvane::Exif::kMetaDataOrientationKey).AsUnsignedInt());
}

bool hasDigitalZoom(const Orvane::Exif *exif, double *ratio)
{
    if (!exif)
        return false;
    // The ratio is stored before it is judged, so the caller gets it even when the answer is
    // false. Without a record the target stays untouched.
    const double value = exif->GetValue(Orvane::Exif::kMetaDataExifDigitalZoomRatioKey).AsDouble();
    if (ratio)
        *ratio = value;
    return value != 0. && !fuzzyEqual(value, 1.);
}

int detectRawKind(const Orvane::Image *image)
{
    const std::shared_ptr<Orvane::Exif> exif = image ? image->GetExif() : nullptr;
    if (!exif)
        return kNotRaw;
    if (!Orvane::ORVANEExif_IsRaw(exif.get()) && !Orvane::ORVANEExif_IsSRaw(exif.get())
        && !Orvane::ORVANEExif_IsCRaw(exif.get()))
        return kNotRaw;
    const Orvane::Value maker = exif->GetValue(Orvane::Exif::kMetaDataMakerKey);
    if (!maker.IsValid())
        return kRaw;
    // Case and outer blanks are ignored, so " ORVANE " matches as well. Any other maker ends as
    // plain raw, and its extra-frames entry is not consulted.
    if (QString::fromLatin1(maker.AsCStr()).trimmed().compare(QLatin1String("Orvane"), Qt::CaseInsensitive) != 0)
        return kRaw;
    return exif->GetValue(Orvane::Exif::kMetaDataHasExtraFramesKey).AsBool() ? kMakersRawWithExtraFrames
                                                                              : kMakersRaw;
}

bool is16BitImage(const Orvane::Exif *exif)
{
    // An entry with one number per channel, such as 16, 16, 16, may arrive as an array; its first
    // number then decides.
    const Orvane::Value bits = exifEntry(exif, Orvane::Exif::kMetaDataBitsPerSampleKey);
    const Orvane::Value first = bits.GetKind() == Orvane::kValueKindArray ? bits.AsValueArray().GetValueAtIndex(0)
                                                                          : bits;
    bool ok = false;
    // The conversion has to stand left of &&, because it sets ok before ok is read.
    return first.AsInt(&ok) == 16 && ok;
}

QVariant valueToVariant(const Orvane::Value &value)
{
    switch (value.GetKind()) {
    case Orvane::kValueKindNone:
        return QVariant();
    case Orvane::kValueKindBool:
        return QVariant(value.AsBool());
    case Orvane::kValueKindInt:
        return QVariant(value.AsInt());
    case Orvane::kValueKindUnsigned:
        return QVariant(value.AsUnsignedInt());
    case Orvane::kValueKindDouble:
        return QVariant(value.AsDouble());
    case Orvane::kValueKindArray: {
        const Orvane::ValueArray array = value.AsValueArray();
        QList<QVariant> list;
        list.reserve(int(array.Count()));
        for (const Orvane::Value &element : array)
            list.append(valueToVariant(element));
        return QVariant(list);
    }
    case Orvane::kValueKindBytes: {
        const Orvane::ByteArray bytes = value.AsByteArray();
        // QByteArray copies the bytes, so the variant does not depend on the local array.
        return QVariant(QByteArray(reinterpret_cast<const char *>(bytes.Bytes()), int(bytes.Count())));
    }
    case Orvane::kValueKindDictionary: {
        const Orvane::Dictionary dictionary = value.AsDictionary();
        QMap<QString, QVariant> map;
        if (dictionary.Count() > 0) {
            CCustomApplier applier(&map);
            dictionary.Apply(applier, 0);
        }
        return QVariant(map);
    }
    case Orvane::kValueKindText:
        return QVariant(QString::fromLatin1(value.AsCStr()));
    case Orvane::kValueKindOther:
        break;
    default:
        ASSERT(false);
        break;
    }
    // Reached by kinds that have no variant counterpart; they end as their printed text.
    return QVariant(QString::fromStdString(value.StringRepr()));
}

QVariant exifValue(const Orvane::Exif *exif, const std::string &key)
{
    if (!exif || key.empty())
        return QVariant();
    return valueToVariant(exif->GetValue(key));
}

// Walks the wanted keys, not the dictionary. A key the dictionary lacks is left out, so the result
// can be empty.
Orvane::Dictionary entriesOfKeys(const Orvane::Dictionary &dictionary, const QSet<QString> &keys)
{
    Orvane::Dictionary entries;
    for (const QString &key : keys) {
        const std::string name = key.toStdString();
        const Orvane::Value value = dictionary.GetValueForKey(name);
        if (value.IsValid())
            entries.SetValueForKey(name, value);
    }
    return entries;
}

void removeKeyIfDoubleEquals(const CCEDualString &key, double defaultValue, Orvane::Dictionary &dictionary)
{
    const Orvane::Value value = dictionary.GetValueForKey(key.toStdString());
    // The validity test comes first, so an absent key is never converted and compared with the
    // default.
    if (value.IsValid() && fuzzyEqual(value.AsDouble(), defaultValue))
        dictionary.RemoveValueForKey(key.toStdString());
}

void removeKeyIfStringEquals(const CCEDualString &key, const char *defaultValue, Orvane::Dictionary &dictionary)
{
    const Orvane::Value value = dictionary.GetValueForKey(key.toStdString());
    if (value.IsValid() && qstrcmp(value.AsCStr(), defaultValue) == 0)
        dictionary.RemoveValueForKey(key.toStdString());
}

// The last two values are a width and a height, not a second corner. With 2 decimals, 0.104, 0.2,
// 0.5, 0.498 gives x 0.1, y 0.2, width 0.5 and height 0.5.
QRectF valueArrayToRect(const Orvane::ValueArray &array, int decimals)
{
    if (array.Count() != 4) {
        ASSERT(false);
        return QRectF(0, 0, 0, 0);
    }
    const auto at = [&](size_t i) { return roundWithPrecision(array.GetValueAtIndex(i).AsDouble(), decimals); };
    return QRectF(at(0), at(1), at(2), at(3));
}

Orvane::ValueArray fullImageRectValueArray()
{
    static const Orvane::ValueArray s_full{0., 0., 1., 1.};
    return s_full;
}

} // namespace CEutils
