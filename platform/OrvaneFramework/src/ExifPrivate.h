#pragma once
// The record behind Exif: our key/value view plus what a save needs to keep the file's own
// metadata intact (the parsed Exiv2 data, the IPTC record, the XMP packet and the ICC bytes).

#include "OrvaneFramework/Exif.h"

#include "Codecs.h"

#include <exiv2/exiv2.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Orvane {

struct Exif::Private
{
    Dictionary values;
    // What `values` held right after the load: a save writes only keys that differ from it.
    Dictionary loadedValues;
    std::unique_ptr<Exiv2::ExifData> original;
    // The IPTC datasets as read, in their order; empty when the file has none or a damaged block.
    std::unique_ptr<Exiv2::IptcData> iptc;
    std::string xmpPacket;
    std::string icc;
    bool hasMakerNote = false;
    // The density of a JPEG's JFIF header, for a save whose EXIF names none.
    Resolution jfif;

    Private() = default;
    Private(const Private &o)
        : values(o.values), loadedValues(o.loadedValues),
          original(o.original ? std::make_unique<Exiv2::ExifData>(*o.original) : nullptr),
          iptc(o.iptc ? std::make_unique<Exiv2::IptcData>(*o.iptc) : nullptr), xmpPacket(o.xmpPacket),
          icc(o.icc), hasMakerNote(o.hasMakerNote), jfif(o.jfif)
    {
    }
};

struct ExifAccess
{
    static Exif::Private &d(Exif &e) { return *e.d; }
    static const Exif::Private &d(const Exif &e) { return *e.d; }
};

namespace ExifIo {

// Once per process, before any thread uses Exiv2: XMP toolkit with a lock, quiet log handler.
void initialize();
// While alive, Exiv2's warnings on this thread are also collected here (they stay logged).
class WarningCapture
{
public:
    WarningCapture();
    ~WarningCapture();
    WarningCapture(const WarningCapture &) = delete;
    WarningCapture &operator=(const WarningCapture &) = delete;
    // True when a collected warning mentions the word (case-sensitive).
    bool mentions(const char *word) const;
    void add(const std::string &text);

private:
    std::vector<std::string> m_messages;
    WarningCapture *m_outer;
};
// One tag above kMaxTagBytes, or the tags beyond kMaxMetadataBytes in all, are dropped (and
// logged) as they are read: a hostile array would otherwise cost many times its size as values
// and be copied into every save.
const long kMaxTagBytes = 1l << 20;
const long kMaxMetadataBytes = 16l << 20;
void dropOversized(Exiv2::ExifData &data, const std::string &file);
// Converts parsed EXIF into our keys (maker-note tags under "M:" when asked).
void toValues(const Exiv2::ExifData &data, bool makerNotes, Dictionary &out, bool &hasMakerNote);
// Our key ("0:274") as an Exiv2 key; false for pseudo keys, maker-note keys and bad keys.
bool toExiv2Key(const std::string &key, std::unique_ptr<Exiv2::ExifKey> &out);
// Builds the Exiv2 data a save writes: the original, our changes applied, the thumbnail, the
// structure tags and the pseudo keys dropped, the pixel dimensions set.
Exiv2::ExifData buildForSave(const Exif &exif, int width, int height);

} // namespace ExifIo
} // namespace Orvane
