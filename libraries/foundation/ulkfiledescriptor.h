#ifndef ULKFILEDESCRIPTOR_H
#define ULKFILEDESCRIPTOR_H

#include <QIODevice>

class QFile;

// Owns one file descriptor of the system and closes it when it goes, so that
// no way out of a function that opened one leaks it.
class TUlkFileDescriptor
{
public:
    explicit TUlkFileDescriptor(int fd = -1) noexcept;
    TUlkFileDescriptor(TUlkFileDescriptor &&other) noexcept;
    TUlkFileDescriptor &operator=(TUlkFileDescriptor &&other) noexcept;
    TUlkFileDescriptor(const TUlkFileDescriptor &) = delete;
    TUlkFileDescriptor &operator=(const TUlkFileDescriptor &) = delete;
    ~TUlkFileDescriptor();

    int get() const;
    bool isValid() const;
    // The caller closes the answer from then on.
    int release();
    void reset(int fd = -1);

    // Hands the descriptor over to the file, which closes it from then on;
    // when the file does not take it, it is closed here. Empty afterwards.
    bool openFile(QFile &file, QIODevice::OpenMode mode);

private:
    int m_fd;
};

#endif
