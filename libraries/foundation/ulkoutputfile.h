#ifndef ULKOUTPUTFILE_H
#define ULKOUTPUTFILE_H

#include <QString>

// Opens a file for writing at a path that another user may have prepared:
// a symbolic link is not followed, a FIFO does not block, and only a regular
// file is taken. As root, also only one with a single link owned by root, in
// a directory whose way from "/" passes no link or directory that another
// user controls (ulkOpenDirectoryPath).
// The file is made with mode 0600 when missing and emptied unless append is
// set. Answers the descriptor, or -1 with the reason.
int ulkOpenOutputFile(const QString &fileName, bool append, QString &reason);

#endif
