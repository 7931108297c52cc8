/*
 * Hands one system descriptor from holder to holder, with -1 meaning empty, and closes it on reset
 * or destruction; openFile passes it to a QFile so that exactly one owner ever closes it.
 */
#include "ulkfiledescriptor.h"

#include <QFile>

#include <unistd.h>

#include <utility>

TUlkFileDescriptor::TUlkFileDescriptor(int fd) noexcept
    : m_fd(fd)
{ }

TUlkFileDescriptor::TUlkFileDescriptor(TUlkFileDescriptor &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{ }

TUlkFileDescriptor &TUlkFileDescriptor::operator=(TUlkFileDescriptor &&other) noexcept
{
    // The other's descriptor is taken before resetting, so a self-move keeps the descriptor open,
    // because reset sees the same value.
    reset(std::exchange(other.m_fd, -1));
    return *this;
}

TUlkFileDescriptor::~TUlkFileDescriptor()
{
    reset();
}

int TUlkFileDescriptor::get() const
{
    return m_fd;
}

bool TUlkFileDescriptor::isValid() const
{
    return m_fd >= 0;
}

int TUlkFileDescriptor::release()
{
    return std::exchange(m_fd, -1);
}

void TUlkFileDescriptor::reset(int fd)
{
    const int old = std::exchange(m_fd, fd);
    // Resetting to the value already held keeps it open.
    if (old >= 0 && old != fd)
        ::close(old);
}

bool TUlkFileDescriptor::openFile(QFile &file, QIODevice::OpenMode mode)
{
    if (!isValid())
        return false;
    if (!file.open(m_fd, mode, QFileDevice::AutoCloseHandle)) {
        reset();
        return false;
    }
    release();
    return true;
}
