#include "payerror.h"

#include <cstdarg>
#include <cstdio>

int pay_error(int level, const char *format, ...)
{
    char message[1024];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    fputs(message, stderr);
    return level >= PAY_ERROR_LEVEL ? PAY_REPORTED : PAY_OK;
}
