// payunpack: unpacks every group of a payload archive into a directory, for
// timing the reader against other unpackers; without a directory it only
// opens the archive. It calls the library directly: the installer has its
// toolkit loaded long before it unpacks, so that start-up is not counted.

#include "payarchive.h"

#include <cstdio>
#include <initializer_list>

int main(int argc, char *argv[])
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "Usage: payunpack ARCHIVE [DESTINATION]\n");
        return 2;
    }
    PayString *marker = pay_str_new_utf8("pAyLodE");
    PayString *archive = pay_str_new_utf8(argv[1]);
    PayString *destination = pay_str_new_utf8(argc == 3 ? argv[2] : "");
    PayString *all = pay_str_new();
    PayHandle *handle = pay_new(marker);
    int code = pay_open_file(handle, archive);
    if (code != PAY_OK)
        std::fprintf(stderr, "payunpack: cannot open %s (%d)\n", argv[1], code);
    else if (argc == 3 && (code = pay_unpack(handle, all, destination)) != PAY_OK)
        std::fprintf(stderr, "payunpack: unpack failed (%d)\n", code);
    pay_delete(handle);
    for (PayString *string : { marker, archive, destination, all })
        pay_str_free(string);
    return code == PAY_OK ? 0 : 1;
}
