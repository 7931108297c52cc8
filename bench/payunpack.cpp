// payunpack: unpacks every group of a payload archive into a directory, for
// timing the reader against other unpackers; without a directory it only
// opens the archive.

#include "tpayload.h"

#include <QString>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "Usage: payunpack ARCHIVE [DESTINATION]\n");
        return 2;
    }
    TPayload payload(TStr("pAyLodE"));
    if (!payload.open(TStr(QString::fromLocal8Bit(argv[1])))) {
        std::fprintf(stderr, "payunpack: cannot open %s (%d)\n", argv[1], payload.lastError());
        return 1;
    }
    if (argc == 2)
        return 0;
    if (!payload.unpack(TStr(""), TStr(QString::fromLocal8Bit(argv[2])))) {
        std::fprintf(stderr, "payunpack: unpack failed (%d)\n", payload.lastError());
        return 1;
    }
    return 0;
}
