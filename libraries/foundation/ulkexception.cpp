/*
 * Keeps a copy of its message and prints it on construction; a null message becomes empty.
 */
#include "ulkexception.h"

#include <cstdio>

TUlkException::TUlkException(const char *message)
    : m_message(message ? message : "")
{
    std::fputs(m_message.c_str(), stdout);
    std::fflush(stdout);
}

TUlkException::~TUlkException() = default;

const char *TUlkException::message() const
{
    return m_message.c_str();
}
