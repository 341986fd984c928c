/*
 * Writes a text to a file as UTF-8 through POSIX calls, replacing earlier content, and reports
 * success only once the close has succeeded too. After a failed write or close the file is
 * removed, so no partial text stays behind.
 */
#include "register/text_file_writing.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool Fail(KLError* error, int errorNumber) {
    if (error) {
        *error = KLError::fromErrno(errorNumber);
    }
    return false;
}

}  // namespace

bool WriteTextFile(const QString& path, const QString& text, KLError* error) {
    const QByteArray bytes = text.toUtf8();
    const QByteArray name = QFile::encodeName(path);
    const int descriptor = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return Fail(error, errno);
    }
    const char* data = bytes.constData();
    // A write may take fewer bytes than asked, so the loop moves on by what was taken. Empty text
    // skips it and leaves an empty file.
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, data, size_t(left));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // A write that returns 0 sets no errno, so EIO stands in.
            const int errorNumber = written < 0 ? errno : EIO;
            ::close(descriptor);
            ::unlink(name.constData());
            return Fail(error, errorNumber);
        }
        data += written;
        left -= written;
    }
    if (::close(descriptor) != 0) {
        const int errorNumber = errno;
        ::unlink(name.constData());
        return Fail(error, errorNumber);
    }
    return true;
}
