// Maps the file it is given and closes it, then leaves for "/": the mapping
// is all it holds of the file's directory. It waits there to be ended.
//   mappingholder FILE

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc < 2)
        return 64;
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::mmap(nullptr, 1, PROT_READ, MAP_SHARED, fd, 0) == MAP_FAILED)
        return 1;
    ::close(fd);
    if (::chdir("/") != 0)
        return 1;
    for (;;)
        ::pause();
}
