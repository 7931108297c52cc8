#ifndef STP_H
#define STP_H

#include <QObject>

// The states and message kinds shared by the setup manager, its handlers and
// the pages that show them.
namespace STP {
Q_NAMESPACE

enum eStatus {
    eStatusUnavailable = 0,
    eStatusReady = 1,
    eStatusInstalling = 2,
    eStatusPending = 3,
    eStatusOk = 4,
    eStatusFailed = 5,
    eStatusUnchecked = 6
};
Q_ENUM_NS(eStatus)

// A warning is only shown; an error counts the run as failed; a fatal
// message also aborts the handler that reports it.
enum eMessageType { eMessageTypeWarning = 1, eMessageTypeError = 2, eMessageTypeFatal = 3 };
Q_ENUM_NS(eMessageType)

} // namespace STP

#endif
