/*
 * Implements TStr, an owning C++ wrapper around a PayString that may hold no PayString at all, as
 * a null text gives. Each change made through its methods passes through writable, which creates
 * the string on demand and drops the cached ASCII view, so the next ascii() encodes the new text.
 * Copy construction and assignment duplicate the PayString, while the split methods hand the
 * removed piece to a new TStr through taking without another copy. Text leaves either as new
 * buffers from the to* methods or inside caller buffers through the copy and encode methods.
 */
#include "tstr.h"

#include "memmanage.h"
#include "str.h"

#include <QByteArray>
#include <QStringDecoder>

// A shared, default-constructed TStr, answered where there is no value.
const TStr TStr::null;

TStr::TStr() = default;

TStr::TStr(const char *text)
    : m_string(text ? pay_str_new_ascii(text) : nullptr)
{ }

TStr::TStr(const void *bytes, int length, int encoding)
    : m_string(pay_str_new_from(bytes, length > 0 ? size_t(length) : 0, encoding))
{ }

TStr::TStr(const QString &text)
{
    // A null QString gives a TStr without a string, while an empty one gets a PayString holding no
    // text.
    if (text.isNull())
        return;
    const QByteArray utf8 = text.toUtf8();
    m_string = pay_str_new_from(utf8.constData(), size_t(utf8.size()), PAY_UTF8);
}

TStr::TStr(const TStr &other)
    : m_string(pay_str_copy(other.m_string))
{ }

TStr::TStr(const PayString *string)
    : m_string(pay_str_copy(string))
{ }

TStr::~TStr()
{
    // Frees both the string and the cached ASCII view.
    pay_str_free(m_string);
    memory_free(m_view);
}

TStr &TStr::operator=(const TStr &other)
{
    if (this == &other)
        return *this;
    // The copy is made before the old string is freed, and the view of the old text is dropped.
    PayString *copy = pay_str_copy(other.m_string);
    pay_str_free(m_string);
    m_string = copy;
    dropView();
    return *this;
}

TStr &TStr::operator=(const QString &text)
{
    // Goes through a temporary TStr and the copy assignment, so a null QString leaves no string.
    return *this = TStr(text);
}

// A name that begins with U+FEFF keeps it: QString::fromUtf8 would take it
// for a byte-order mark and drop it.
QString TStr::toQString() const
{
    // No string, or one without a buffer, gives a null QString.
    if (!m_string || !m_string->data)
        return QString();
    QStringDecoder toUtf16(QStringDecoder::Utf8,
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return toUtf16(m_string->data);
}

const PayString *TStr::string() const
{
    return m_string;
}

PayString *TStr::writable()
{
    // Creates the string on the first write. The setters and buffer check the result, so a failed
    // allocation changes nothing there.
    if (!m_string)
        m_string = pay_str_new();
    dropView();
    return m_string;
}

bool TStr::set(const void *data, size_t length, int encoding)
{
    if (PayString *string = writable())
        pay_str_set(string, data, length, encoding);
    return true;
}

bool TStr::setUtf32(const void *data, int length)
{
    return set(data, size_t(length > 0 ? length : 0), PAY_UTF32);
}

bool TStr::setUtf16LE(const void *data, int length)
{
    return set(data, size_t(length > 0 ? length : 0), PAY_UTF16LE);
}

bool TStr::setUtf16BE(const void *data, int length)
{
    return set(data, size_t(length > 0 ? length : 0), PAY_UTF16BE);
}

bool TStr::setUtf16(const void *data, int length)
{
    return set(data, size_t(length > 0 ? length : 0), PAY_UTF16);
}

bool TStr::setUtf8(const char *text)
{
    if (PayString *string = writable())
        pay_str_set_utf8(string, text);
    return true;
}

bool TStr::setAscii(const char *text)
{
    if (PayString *string = writable())
        pay_str_set_ascii(string, text);
    return true;
}

char *TStr::encoded(int encoding) const
{
    // An empty string gives nullptr without converting; otherwise a new buffer that the caller
    // frees with memory_free.
    return isEmpty() ? nullptr : static_cast<char *>(pay_str_encode(m_string, encoding));
}

char *TStr::toUtf8() const
{
    return encoded(PAY_UTF8);
}

char *TStr::toUtf16() const
{
    return encoded(PAY_UTF16);
}

char *TStr::toUtf16BE() const
{
    return encoded(PAY_UTF16BE);
}

char *TStr::toUtf16LE() const
{
    return encoded(PAY_UTF16LE);
}

char *TStr::toAscii() const
{
    return encoded(PAY_ASCII);
}

const char *TStr::ascii() const
{
    // Encodes once and keeps the result in m_view until the next change. An empty or failed
    // encoding answers "" and is tried again on the next call.
    if (!m_view)
        m_view = encoded(PAY_ASCII);
    return m_view ? m_view : "";
}

void TStr::dropView()
{
    memory_free(m_view);
    m_view = nullptr;
}

size_t TStr::copyUtf8To(void *buffer, size_t size) const
{
    // size is a local copy here, so unlike the pointer overload the size needed is not passed
    // back.
    return pay_str_copy_to(m_string, buffer, &size, PAY_UTF8);
}

size_t TStr::copyAsciiTo(void *buffer, size_t size) const
{
    return pay_str_copy_to(m_string, buffer, &size, PAY_ASCII);
}

size_t TStr::copyAsciiTo(void *buffer, size_t *size) const
{
    return pay_str_copy_to(m_string, buffer, size, PAY_ASCII);
}

size_t TStr::encodeInto(void *buffer, size_t size, int encoding) const
{
    return pay_str_encode_into(m_string, buffer, size, encoding);
}

size_t TStr::encodeAsciiInto(void *buffer, size_t size) const
{
    return encodeInto(buffer, size, PAY_ASCII);
}

size_t TStr::encodeUtf8Into(void *buffer, size_t size) const
{
    return encodeInto(buffer, size, PAY_UTF8);
}

size_t TStr::encodeUtf16Into(void *buffer, size_t size) const
{
    return encodeInto(buffer, size, PAY_UTF16);
}

size_t TStr::encodeUtf16BEInto(void *buffer, size_t size) const
{
    return encodeInto(buffer, size, PAY_UTF16BE);
}

size_t TStr::encodeUtf16LEInto(void *buffer, size_t size) const
{
    return encodeInto(buffer, size, PAY_UTF16LE);
}

size_t TStr::encodeUtf32Into(void *buffer, size_t size) const
{
    return encodeInto(buffer, size, PAY_UTF32);
}

char TStr::at(int index) const
{
    return pay_str_at(m_string, index);
}

int TStr::length() const
{
    return pay_str_length(m_string);
}

bool TStr::isEmpty() const
{
    return pay_str_is_empty(m_string);
}

TStr &TStr::append(const TStr &other)
{
    if (PayString *string = writable())
        pay_str_append(string, other.m_string);
    return *this;
}

TStr &TStr::operator+=(const TStr &other)
{
    return append(other);
}

TStr TStr::operator+(const TStr &other) const
{
    // Appends to a copy, leaving this string unchanged.
    TStr sum(*this);
    return sum.append(other);
}

TStr &TStr::join(const TStr &part, const char *separator)
{
    if (PayString *string = writable())
        pay_str_join(string, part.m_string, separator);
    return *this;
}

TStr &TStr::prepend(const TStr &part, const char *separator)
{
    if (PayString *string = writable())
        pay_str_prepend(string, part.m_string, separator);
    return *this;
}

TStr TStr::taking(PayString *string)
{
    // Adopts the string without copying, and the new TStr frees it.
    TStr taken;
    taken.m_string = string;
    return taken;
}

TStr TStr::splitFirst(const char *separator)
{
    // A TStr without a string stays as it is and gives one without a string; otherwise the piece
    // the split returns is adopted.
    return m_string ? taking(pay_str_split_first(writable(), separator)) : TStr();
}

TStr TStr::splitFirstOf(const char *set)
{
    return m_string ? taking(pay_str_split_first_of(writable(), set)) : TStr();
}

TStr TStr::splitLast(const char *separator)
{
    return m_string ? taking(pay_str_split_last(writable(), separator)) : TStr();
}

TStr TStr::splitLastOf(const char *set)
{
    return m_string ? taking(pay_str_split_last_of(writable(), set)) : TStr();
}

char *TStr::buffer(size_t minimum)
{
    // writable has dropped the view, so the next ascii() reads whatever the caller writes into the
    // buffer, which the string keeps owning.
    PayString *string = writable();
    return string ? pay_str_reserve(string, minimum) : nullptr;
}

bool TStr::operator==(const TStr &other) const
{
    return pay_str_compare(m_string, other.m_string) == 0;
}

bool TStr::operator!=(const TStr &other) const
{
    return !(*this == other);
}

void TStr::clear()
{
    // Leaves no string at all, as a default TStr holds, rather than an empty one.
    pay_str_free(m_string);
    m_string = nullptr;
    dropView();
}
