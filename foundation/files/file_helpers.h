#pragma once

#include "platform/files/finder_attributes.h"  // FinderAttributes, GetFinderAttributes, SetFinderAttributes

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// The in-and-out record of UniqueName.
struct UniqueNameRecord {
    // Decides what is taken; empty means "anything at all is at the path".
    std::function<bool(const QString& path)> itemExists;
    QString folderPath;
    QString path;  // set by UniqueName
};

// Sets record->path to a path in the record's folder where nothing is yet:
// the cleaned name, else "name-K.ext" for K 1 to 99, else a GUID name. The
// file is not created.
void UniqueName(const QString& baseName, const QString& extension, UniqueNameRecord* record);

// The user's home folder, read once and kept.
const QString& HomeFolderPath();

// The display name of the volume at "/", read once and kept: the kernel's
// g_bootVolumeName and the paths written from it agree.
const QString& BootVolumeName();

// The user's standard folders by the platform's directory codes.
enum UserFolder : int32_t {
    kApplicationSupportFolder = 14,
    kDownloadsFolder = 15,
    kTrashFolder = 102,
};

// The folder's path, created with its parents when missing; empty when it
// cannot be had. The Trash is never created: empty when it does not exist.
QString PathForUserFolder(int32_t folderCode);

// YES when something (a dangling link too) is at the path.
bool ItemExistsAtPath(const QString& path);

// Removes the file, link or whole folder at the path; YES when something was
// removed. Failures are silent.
bool removeItemAtPath(const QString& path);

// The application's display name.
QString appName();

// A copy of every element in order (T::copy() gives a std::unique_ptr<T>,
// null when it cannot copy); nullopt as soon as one element gives no copy.
template <typename T>
std::optional<QList<std::shared_ptr<T>>> deepCopy(const QList<std::shared_ptr<T>>& array) {
    QList<std::shared_ptr<T>> copies;
    copies.reserve(array.size());
    for (const std::shared_ptr<T>& element : array) {
        std::shared_ptr<T> copy = element ? std::shared_ptr<T>(element->copy()) : nullptr;
        if (!copy) {
            return std::nullopt;
        }
        copies.append(std::move(copy));
    }
    return copies;
}
