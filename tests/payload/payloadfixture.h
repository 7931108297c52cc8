/*
 * Wraps library strings and handles in unique_ptr with deleters that call pay_str_free and
 * pay_delete, so each one is released at scope exit and the allocation check sees nothing left
 * over. payText and payPath build library strings from raw bytes and from locally encoded paths.
 * newHandle passes pay_new the same text that ArchiveBuilder writes at the start of its trailer.
 */
#ifndef PAYLOADFIXTURE_H
#define PAYLOADFIXTURE_H

#include "payarchive.h"

#include <QByteArray>
#include <QString>

#include <memory>

// Small owners for the library's records in tests.
struct PayStringFree
{
    void operator()(PayString *string) const
    {
        pay_str_free(string);
    }
};
using PayStringPtr = std::unique_ptr<PayString, PayStringFree>;

struct PayHandleFree
{
    void operator()(PayHandle *handle) const
    {
        pay_delete(handle);
    }
};
using PayHandlePtr = std::unique_ptr<PayHandle, PayHandleFree>;

inline PayStringPtr payText(const QByteArray &text)
{
    return PayStringPtr(pay_str_new_utf8(text.constData()));
}

inline PayStringPtr payPath(const QString &path)
{
    return payText(path.toLocal8Bit());
}

inline PayHandlePtr newHandle()
{
    return PayHandlePtr(pay_new(payText("pAyLodE").get()));
}

inline QByteArray payBytes(const PayString *string)
{
    // A null string or null data reads as an empty array; the bytes are taken up to the first zero
    // byte.
    return string && string->data ? QByteArray(string->data) : QByteArray();
}

#endif
