/*
 * Redirects the standard error descriptor into an anonymous temporary file for the object's
 * lifetime and restores the saved descriptor in the destructor. Each step flushes stderr first, so
 * buffered text lands on the correct side of the switch. text() reads the file with pread from
 * offset 0, leaving the write position untouched. If tmpfile fails, stderr is left as it was and
 * text() returns an empty array.
 */
#ifndef ERRORCAPTURE_H
#define ERRORCAPTURE_H

#include <QByteArray>

#include <cstdio>
#include <unistd.h>

// Collects what is written to standard error while it lives.
class ErrorCapture
{
public:
    ErrorCapture()
        : m_file(std::tmpfile())
    {
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        if (m_file)
            dup2(fileno(m_file), STDERR_FILENO);
    }
    ~ErrorCapture()
    {
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        if (m_file)
            std::fclose(m_file);
    }
    ErrorCapture(const ErrorCapture &) = delete;
    ErrorCapture &operator=(const ErrorCapture &) = delete;

    QByteArray text() const
    {
        std::fflush(stderr);
        QByteArray text;
        char chunk[512];
        ssize_t got;
        for (off_t at = 0; m_file && (got = pread(fileno(m_file), chunk, sizeof chunk, at)) > 0;
             at += got)
            text.append(chunk, int(got));
        return text;
    }

private:
    std::FILE *m_file;
    int m_saved;
};

#endif
