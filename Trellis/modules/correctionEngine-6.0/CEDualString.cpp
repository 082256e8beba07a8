#include "CEDualString.h"

#include <QtCore/QAtomicInt>

struct CCEDualString::Data
{
    QAtomicInt ref;
    const std::string bytes;
    const QString text;

    Data(std::string b, QString t) : bytes(std::move(b)), text(std::move(t)) {}
};

namespace {

// Built on first use, so keys of any unit may be made during static
// initialisation; it holds a reference of its own and is never freed through
// a handle. Deliberately never destroyed: keys of other units may outlive any
// static object of this one.
CCEDualString::Data *emptyData()
{
    static CCEDualString::Data *const s_empty = [] {
        auto *data = new CCEDualString::Data(std::string(), QString());
        data->ref.ref();
        return data;
    }();
    return s_empty;
}

const int s_registered = qRegisterMetaType<CCEDualString>("CCEDualString");

} // namespace

CCEDualString::CCEDualString() : d(emptyData())
{
    d->ref.ref();
}

CCEDualString::CCEDualString(const char *name)
{
    const std::string bytes = name ? std::string(name) : std::string();
    d = new Data(bytes, QString::fromUtf8(bytes.data(), int(bytes.size())));
    d->ref.ref();
}

CCEDualString::CCEDualString(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    d = new Data(std::string(utf8.constData(), size_t(utf8.size())), text);
    d->ref.ref();
}

CCEDualString::CCEDualString(const CCEDualString &other) : d(other.d)
{
    if (d)
        d->ref.ref();
}

CCEDualString &CCEDualString::operator=(const CCEDualString &other)
{
    if (other.d != d) {
        if (other.d)
            other.d->ref.ref();
        release();
        d = other.d;
    }
    return *this;
}

CCEDualString::~CCEDualString()
{
    release();
}

void CCEDualString::release()
{
    if (d && !d->ref.deref())
        delete d;
    d = nullptr;
}

const std::string &CCEDualString::toStdString() const
{
    return (d ? d : emptyData())->bytes;
}

const QString &CCEDualString::toQString() const
{
    return (d ? d : emptyData())->text;
}

bool CCEDualString::isEmpty() const
{
    return toStdString().empty();
}

bool CCEDualString::operator==(const CCEDualString &other) const
{
    return d == other.d || toQString() == other.toQString();
}
