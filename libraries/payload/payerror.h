#ifndef PAYERROR_H
#define PAYERROR_H

// Result codes of the payload library; 0 is success.
enum {
    PAY_OK = 0,
    PAY_NOT_FOUND = 1001,
    PAY_NO_ARCHIVE = 1004,
    PAY_EXISTS = 1005,
    PAY_REPORTED = 1006,
    PAY_NOT_LOADED = 1007,
    // An archive is there but cannot be used: its directory is damaged, or
    // its trailer is not where the running program records it.
    PAY_DAMAGED = 1008
};

// Reports at this level or above are errors.
enum { PAY_ERROR_LEVEL = 0x100000 };

// Writes the formatted message (at most 1,024 characters) to standard error
// as it is; returns PAY_REPORTED for an error level, else 0.
int pay_error(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));

// The last message reported, at any level, without its line end; empty
// before the first.
const char *pay_last_message();

#endif
