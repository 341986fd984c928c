/*
 * Maps an errno value to a file error code. The operation matters only for ENOENT and for numbers
 * without a case of their own, which go to the two helpers; the other listed numbers give the same
 * code whatever was being done.
 */
#include "foundation/files/file_error_code.h"

#include <cerrno>

namespace {

int32_t CodeForMissingFile(FileOperation operation) {
    switch (operation) {
        case FileOperation::Open:
            return file_error::kExistsOrMissing;
        case FileOperation::Read:
            return file_error::kReadFailed;
        case FileOperation::Write:
            return file_error::kDiskFull;
        case FileOperation::None:
            // Leaves the switch for the bad-path code, as does a value outside the enum.
            break;
    }
    return file_error::kBadPath;
}

int32_t CodeForOtherError(FileOperation operation) {
    switch (operation) {
        case FileOperation::Read:
            return file_error::kReadFailed;
        case FileOperation::Write:
            return file_error::kWriteFailed;
        // Open and None end here: EIO gives 13 on a read, 16 on a write and 9 otherwise.
        default:
            return file_error::kOther;
    }
}

}  // namespace

int32_t ConvertUnixErrorCore(FileOperation operation, int errorNumber) {
    switch (errorNumber) {
        case 0:
            return file_error::kNone;
        case EFBIG:
            return file_error::kTooLarge;
        case EINTR:
        case EBUSY:
        // EWOULDBLOCK has the same value on Linux, so a case for it would be a duplicate label.
        case EAGAIN:
            return file_error::kBusy;
        case ENOSPC:
            return file_error::kDiskFull;
        case EEXIST:
            return file_error::kExistsOrMissing;
        case ENOTDIR:
        case EISDIR:
        case ELOOP:
        case ENAMETOOLONG:
        case EMULTIHOP:
            return file_error::kBadPath;
        case EPERM:
        case EACCES:
        case EROFS:
        case ENOLINK:
            return file_error::kNoPermission;
        case ERANGE:
            return file_error::kRange;
        case ENOENT:
            return CodeForMissingFile(operation);
        default:
            return CodeForOtherError(operation);
    }
}
