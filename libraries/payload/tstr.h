#ifndef TSTR_H
#define TSTR_H

#include <QString>

#include <stddef.h>

struct PayString;

// A payload library string with Qt conversions. Without a string (made
// from a null QString) it behaves as the empty text. Buffers handed out by
// the copy operations are the caller's, freed with memory_free.
class TStr
{
public:
    TStr();
    TStr(const char *text); // read as ASCII
    TStr(const void *bytes, int length, int encoding);
    TStr(const QString &text); // as UTF-8; a null string gives none
    TStr(const TStr &other);
    explicit TStr(const PayString *string);
    virtual ~TStr();

    TStr &operator=(const TStr &other);
    TStr &operator=(const QString &text);

    // The empty TStr that stands for "no name".
    static const TStr null;

    QString toQString() const;
    const PayString *string() const;

    bool setUtf32(const void *data, int length);
    bool setUtf16LE(const void *data, int length);
    bool setUtf16BE(const void *data, int length);
    bool setUtf16(const void *data, int length);
    bool setUtf8(const char *text);
    bool setAscii(const char *text);

    char *toUtf8() const;
    char *toUtf16() const;
    char *toUtf16BE() const;
    char *toUtf16LE() const;
    char *toAscii() const;

    // Terminated ASCII text, valid until the next change.
    const char *ascii() const;

    size_t copyUtf8To(void *buffer, size_t size) const;
    size_t copyAsciiTo(void *buffer, size_t size) const;
    // Stores the needed size in *size when the buffer is too small.
    size_t copyAsciiTo(void *buffer, size_t *size) const;

    size_t encodeInto(void *buffer, size_t size, int encoding) const;
    size_t encodeAsciiInto(void *buffer, size_t size) const;
    size_t encodeUtf8Into(void *buffer, size_t size) const;
    size_t encodeUtf16Into(void *buffer, size_t size) const;
    size_t encodeUtf16BEInto(void *buffer, size_t size) const;
    size_t encodeUtf16LEInto(void *buffer, size_t size) const;
    size_t encodeUtf32Into(void *buffer, size_t size) const;

    char at(int index) const;
    int length() const;
    bool isEmpty() const;

    TStr &append(const TStr &other);
    TStr &operator+=(const TStr &other);
    TStr operator+(const TStr &other) const;
    // Path-style: exactly one separator between the parts.
    TStr &join(const TStr &part, const char *separator);
    TStr &prepend(const TStr &part, const char *separator);

    TStr splitFirst(const char *separator);
    TStr splitFirstOf(const char *set);
    TStr splitLast(const char *separator);
    TStr splitLastOf(const char *set);

    // The UTF-8 buffer, grown to at least minimum bytes.
    char *buffer(size_t minimum);

    bool operator==(const TStr &other) const;
    bool operator!=(const TStr &other) const;
    void clear();

private:
    PayString *writable();
    bool set(const void *data, size_t length, int encoding);
    char *encoded(int encoding) const;
    void dropView();
    static TStr taking(PayString *string);

    PayString *m_string = nullptr;
    mutable char *m_view = nullptr;
};

#endif
