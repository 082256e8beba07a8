#include "FileNameCodec.h"

namespace {

const ushort kEscapeBase = 0xDC00; // + the byte, 0x80 to 0xFF

// The length of the UTF-8 sequence that starts with `lead`, 0 when it cannot start one.
int sequenceLength(uchar lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// The code point of a whole, well-formed sequence (no overlong form, no
// surrogate, nothing above U+10FFFF), or -1.
int decodeSequence(const uchar *s, int length)
{
    for (int i = 1; i < length; ++i)
        if ((s[i] & 0xC0) != 0x80)
            return -1;
    uint cp = 0;
    switch (length) {
    case 1: return s[0];
    case 2: return ((s[0] & 0x1F) << 6) | (s[1] & 0x3F);
    case 3:
        cp = ((s[0] & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F);
        return cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF) ? -1 : int(cp);
    case 4:
        cp = ((s[0] & 0x07) << 18) | ((s[1] & 0x3F) << 12) | ((s[2] & 0x3F) << 6) | (s[3] & 0x3F);
        return cp < 0x10000 || cp > 0x10FFFF ? -1 : int(cp);
    default: return -1;
    }
}

// Whether `s` (of `available` bytes, fewer than the sequence needs) can still
// become a well-formed sequence.
bool isValidPrefix(const uchar *s, int available)
{
    for (int i = 1; i < available; ++i)
        if ((s[i] & 0xC0) != 0x80)
            return false;
    return true;
}

} // namespace

bool CFileNameCodec::installForLocale()
{
    QTextCodec *locale = QTextCodec::codecForLocale();
    if (!locale || locale->mibEnum() != 106) // UTF-8
        return false;
    // Codecs register themselves and live as long as the process.
    QTextCodec::setCodecForLocale(new CFileNameCodec);
    return true;
}

QByteArray CFileNameCodec::name() const
{
    return QByteArrayLiteral("UTF-8 file names");
}

int CFileNameCodec::mibEnum() const
{
    return -1; // not a registered character set
}

QString CFileNameCodec::convertToUnicode(const char *in, int length, ConverterState *state) const
{
    // A sequence cut at the end of a chunk waits in the state for the next one.
    QByteArray bytes;
    if (state && state->remainingChars > 0) {
        for (int k = 0; k < state->remainingChars; ++k)
            bytes.append(char(state->state_data[k]));
        state->remainingChars = 0;
    }
    bytes.append(in, length);
    const uchar *s = reinterpret_cast<const uchar *>(bytes.constData());
    const int n = bytes.size();
    QString out;
    out.reserve(n);
    int i = 0;
    while (i < n) {
        const int need = sequenceLength(s[i]);
        if (need > 0 && i + need > n && state && n - i < 4 && isValidPrefix(s + i, n - i)) {
            for (int k = 0; i + k < n; ++k)
                state->state_data[k] = s[i + k];
            state->remainingChars = n - i;
            break;
        }
        const int cp = need > 0 && i + need <= n ? decodeSequence(s + i, need) : -1;
        if (cp < 0) {
            out.append(QChar(ushort(kEscapeBase + s[i])));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            out.append(QChar(QChar::highSurrogate(uint(cp))));
            out.append(QChar(QChar::lowSurrogate(uint(cp))));
        } else {
            out.append(QChar(ushort(cp)));
        }
        i += need;
    }
    return out;
}

QByteArray CFileNameCodec::convertFromUnicode(const QChar *in, int length, ConverterState *state) const
{
    QByteArray out;
    out.reserve(length * 3);
    const char replacement = state && (state->flags & ConvertInvalidToNull) ? '\0' : '?';
    auto put = [&out](uint cp) {
        if (cp < 0x80) {
            out.append(char(cp));
        } else if (cp < 0x800) {
            out.append(char(0xC0 | (cp >> 6)));
            out.append(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.append(char(0xE0 | (cp >> 12)));
            out.append(char(0x80 | ((cp >> 6) & 0x3F)));
            out.append(char(0x80 | (cp & 0x3F)));
        } else {
            out.append(char(0xF0 | (cp >> 18)));
            out.append(char(0x80 | ((cp >> 12) & 0x3F)));
            out.append(char(0x80 | ((cp >> 6) & 0x3F)));
            out.append(char(0x80 | (cp & 0x3F)));
        }
    };
    int i = 0;
    if (state && state->remainingChars > 0) {
        // A high surrogate left at the end of the previous chunk.
        const ushort high = ushort(state->state_data[0]);
        state->remainingChars = 0;
        if (length > 0 && in[0].isLowSurrogate()) {
            put(QChar::surrogateToUcs4(high, in[0].unicode()));
            i = 1;
        } else {
            out.append(replacement);
            ++state->invalidChars;
        }
    }
    for (; i < length; ++i) {
        const ushort c = in[i].unicode();
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < length && in[i + 1].isLowSurrogate()) {
                put(QChar::surrogateToUcs4(c, in[i + 1].unicode()));
                ++i;
            } else if (i + 1 == length && state) {
                state->state_data[0] = c;
                state->remainingChars = 1;
            } else {
                out.append(replacement);
                if (state)
                    ++state->invalidChars;
            }
        } else if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF) {
            out.append(char(c - kEscapeBase)); // a byte kept from a name
        } else if (QChar::isLowSurrogate(c)) {
            out.append(replacement);
            if (state)
                ++state->invalidChars;
        } else {
            put(c);
        }
    }
    return out;
}
