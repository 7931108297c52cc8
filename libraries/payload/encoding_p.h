#ifndef ENCODING_P_H
#define ENCODING_P_H

#include <stddef.h>
#include <stdint.h>

// The six text encodings of the string layer: sizes and conversions between
// them. Encoding numbers are those of str.h.

bool pay_encoding_known(int encoding);

// Bytes a conversion of length source bytes from one encoding into another
// needs, terminator included; 0 when the source does not decode.
size_t pay_converted_size(const unsigned char *source, size_t length, int from, int to);

// Converts into a target of room bytes and terminates it. Failures leave the
// last-error record.
bool pay_convert(const unsigned char *source, size_t length, int from, unsigned char *target,
    size_t room, int to);

#endif
