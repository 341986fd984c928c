#pragma once

#include <cstdint>

// The kind of file operation an error code is converted for.
enum class FileOperation : int32_t { None = 0, Open = 1, Read = 2, Write = 3 };

// File error codes of KLFileReader and KLFileReaderWriter.
namespace file_error {
inline constexpr int32_t kNone = 0;
inline constexpr int32_t kTooLarge = 1;
inline constexpr int32_t kBusy = 2;
inline constexpr int32_t kDiskFull = 3;
inline constexpr int32_t kExistsOrMissing = 4;
inline constexpr int32_t kNoMemory = 8;
inline constexpr int32_t kOther = 9;
inline constexpr int32_t kBadPath = 10;
inline constexpr int32_t kNoPermission = 11;
inline constexpr int32_t kRange = 12;
inline constexpr int32_t kReadFailed = 13;
inline constexpr int32_t kWriteFailed = 16;
}  // namespace file_error

// The file error code for a POSIX error number of this system (named by
// <cerrno>, so the numbering of the running system counts).
int32_t ConvertUnixErrorCore(FileOperation operation, int errorNumber);
