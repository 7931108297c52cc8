/*
 * Formats each report into one static buffer, writes it to standard error, and keeps it there for
 * pay_last_message until the next report.
 */
#include "payerror.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
char lastMessage[1024];
}

int pay_error(int level, const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(lastMessage, sizeof lastMessage, format, arguments);
    va_end(arguments);
    fputs(lastMessage, stderr);
    const size_t length = strlen(lastMessage);
    // Only the final line end is trimmed, after printing, so standard error still gets it.
    if (length > 0 && lastMessage[length - 1] == '\n')
        lastMessage[length - 1] = 0;
    return level >= PAY_ERROR_LEVEL ? PAY_REPORTED : PAY_OK;
}

const char *pay_last_message()
{
    return lastMessage;
}
