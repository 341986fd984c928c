#pragma once

#include <QString>

#include <cstdint>

// An error as the platform reports it: where it came from, its code and its
// two texts (either may be empty).
struct KLError {
    QString domain;
    int64_t code = 0;
    QString failureReason;
    QString description;

    static KLError fromErrno(int errorNumber, const QString& description = {});
};

inline constexpr const char kPosixErrorDomain[] = "NSPOSIXErrorDomain";
inline constexpr const char kCocoaErrorDomain[] = "NSCocoaErrorDomain";
