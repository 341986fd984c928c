#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

#include <sys/stat.h>

namespace testing_support {

// Another user's ids, which root may give a file and an ordinary user may not.
inline constexpr uid_t kOtherUser = 4242;
inline constexpr gid_t kOtherGroup = 4243;

// The status of the file at the path (a link followed); zeros when there is none.
struct stat StatusOf(const QString& path);

// A file of root's at the path, outside the home, holding "kept\n" where
// `exists`; none otherwise: where a link of the user's leads.
void MakeRootsFile(const QString& path, bool exists);
// The file MakeRootsFile left is as it was: untouched and root's, or still
// not there.
void ExpectRootsFileLeftAlone(const QString& path, bool existed);

// Runs `work` on this thread without the named capabilities (CAP_CHOWN,
// CAP_DAC_OVERRIDE, ...), as the program runs for an ordinary user, and takes
// them up again after it: a test run as root keeps them otherwise.
// Capabilities belong to a thread; the others keep theirs meanwhile.
void WithoutCapabilities(std::initializer_list<int> capabilities, const std::function<void()>& work);

// A home of another user's, kOtherUser's and mode 0755 (as useradd makes one),
// that this process takes for its own while this lives: HOME and the XDG
// folders below it point there, as with sudo -E or a root shell. Only root
// may make one; isValid() is false otherwise.
class OtherUsersHome {
  public:
    OtherUsersHome();
    ~OtherUsersHome();
    OtherUsersHome(const OtherUsersHome&) = delete;
    OtherUsersHome& operator=(const OtherUsersHome&) = delete;

    bool isValid() const { return valid_; }
    QString path() const { return home_; }
    QString filePath(const QString& name) const { return home_ + QLatin1Char('/') + name; }

  private:
    QTemporaryDir root_;
    QString home_;
    bool valid_ = false;
    QList<std::pair<QByteArray, std::optional<QByteArray>>> saved_;
};

}  // namespace testing_support
