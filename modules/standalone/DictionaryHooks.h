#pragma once
// The product's two filters of engine parameter dictionaries, installed by
// `main` in the engine adapter: the fixed engine settings every rendering
// gets (geometry defaults, then the raw development defaults), and the
// clean-up before a dictionary is compared or reported, which drops the keys
// of inactive tools and every key that only restates a default.
// Any thread, also several at once; they keep no state and only read their
// arguments, the key constants and the default keystoning points.
#include <OrvaneFramework/Value.h>

#include <QtCore/QString>

// The hooks: `imageFlags` is the image's feature mask.
Orvane::Dictionary applyDefaultParameters(const Orvane::Dictionary &dictionary, int rawKind, int imageFlags,
                                          int rotation);
Orvane::Dictionary cleanupStateParameters(const Orvane::Dictionary &dictionary, int rawKind, int imageFlags,
                                          int rotation);

// Raw kinds: 0 not raw, 1 raw of another maker, 2 own raw, 3 own raw with
// extra frames. Feature mask bits: 0x2 noise reduction applies, 0x8 own raw,
// 0xE00 the scene capture type, 0xFF000 the exposure program (a null mask
// reads as 0). `add` writes the engine's defaults; otherwise every key that
// still holds exactly the default that adding writes is removed. Raw kind 0
// changes nothing.
void setDefaultNoiseParameters(int rawKind, bool add, const quint32 *featureMask, Orvane::Dictionary &dictionary);
void setDefaultBlurParameters(int rawKind, bool add, const quint32 *featureMask, Orvane::Dictionary &dictionary);

// A copy of `source` without the keys of inactive tools, the Active flags,
// the edit markers and the defaults; the noise and blur defaults last.
Orvane::Dictionary cleanupCorrectionDictionary(const Orvane::Dictionary &source, int rawKind,
                                               const quint32 *featureMask);

// "JPG", "TIFF" or "RAW" for an engine file format; empty (and an assertion)
// for -1, no known format.
QString fileFormatName(int fileFormat);
