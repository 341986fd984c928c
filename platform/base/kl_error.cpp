/*
 * Builds a KLError in the POSIX domain from an errno value, with its strerror text as failure
 * reason.
 */
#include "platform/base/kl_error.h"

#include <cstring>

KLError KLError::fromErrno(int errorNumber, const QString& description) {
    KLError error;
    error.domain = QString::fromLatin1(kPosixErrorDomain);
    error.code = errorNumber;
    error.failureReason = QString::fromLocal8Bit(std::strerror(errorNumber));
    error.description = description;
    return error;
}
