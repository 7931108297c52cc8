/* A stand-in for another user's rpm plugin: as it is loaded, it leaves a
   file named "ran" in the directory the program that loads it runs in. */
#include <fcntl.h>
#include <unistd.h>

__attribute__((constructor)) static void leaveMark(void)
{
    const int file = open("ran", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (file >= 0)
        close(file);
}
