/*
 * Sends an open file to the reader for its list kind: a manifest is read from the file itself, the
 * others from its whole content, and a file of no kind lists nothing.
 */
#include "stprpmlistreader.h"

#include "stprpmmacrofile.h"
#include "stprpmmanifest.h"
#include "stprpmrcfile.h"
#include "stprpmspecfile.h"
#include "ulktexthelpers.h"

SStpListedFiles stpRpmReadList(EStpRpmList list, QFile &file)
{
    SStpListedFiles lines;
    switch (list) {
    case EStpRpmList::Manifest:
        return stpRpmManifestNames(file);
    case EStpRpmList::RcFile:
        return stpRpmRcLines(file.readAll());
    case EStpRpmList::MacroFile:
        // The macro reader answers only names, so this case sets lists itself.
        lines.lists = true;
        lines.names = stpRpmMacroFileDefinitions(file.readAll(), lines.fault);
        break;
    case EStpRpmList::Spec:
        return stpRpmSpecLines(ulkDecodeUtf8Piece(file.readAll()));
    case EStpRpmList::Nothing:
        break;
    }
    return lines;
}
