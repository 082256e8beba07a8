#pragma once

// A correction-engine parameter key, held once as the engine's byte string
// and once as Qt text. One pointer wide; copies share the immutable data
// through an atomic count, so keys are copied, compared and read on any
// thread without a lock (assigning one handle from two threads is not safe,
// as for any value).

#include <QtCore/QMetaType>
#include <QtCore/QString>

#include <string>

class CCEDualString
{
public:
    struct Data;

    // The empty key (shared by every default-constructed key).
    CCEDualString();
    // Text = the bytes read as UTF-8.
    CCEDualString(const char *name);
    // Byte string = the text's UTF-8 encoding.
    CCEDualString(const QString &text);
    CCEDualString(const CCEDualString &other);
    CCEDualString &operator=(const CCEDualString &other);
    ~CCEDualString();

    const std::string &toStdString() const;
    const QString &toQString() const;
    bool isEmpty() const;

    // Same data, or equal texts (case-sensitive; an empty text equals a null one).
    bool operator==(const CCEDualString &other) const;
    bool operator!=(const CCEDualString &other) const { return !(*this == other); }

private:
    void release();

    Data *d = nullptr;
};
Q_DECLARE_METATYPE(CCEDualString)
