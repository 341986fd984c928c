/*
 * Splits, joins and rewrites paths purely as text; nothing here checks that a path exists. Most
 * functions first drop trailing slashes, so "/a/b/" and "/a/b" give the same parts, and the
 * compound functions at the end are built from the simple ones. The home folder functions take the
 * home path and boot volume name from the file helpers, which in turn use the joining and
 * extension functions here.
 */
#include "foundation/files/path_strings.h"

#include "foundation/files/file_helpers.h"

namespace {

QString WithoutTrailingSlashes(const QString& path) {
    qsizetype end = path.size();
    // Stopping at one character keeps the root: "//" becomes "/", not an empty string.
    while (end > 1 && path[end - 1] == QLatin1Char('/')) {
        --end;
    }
    return path.left(end);
}

// The dot that starts the extension of the last component, or -1.
qsizetype ExtensionDot(const QString& trimmed) {
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = trimmed.lastIndexOf(QLatin1Char('.'));
    // A dot that starts the component marks a hidden file, so ".profile" has no extension. Without
    // a slash, slash is -1 and the test is for position 0. "a.b/c" and "file." have none either,
    // while "x.tar.gz" gives the dot before "gz".
    const bool startsComponent = dot == slash + 1;
    return dot > slash && !startsComponent && dot < trimmed.size() - 1 ? dot : -1;
}

// "/Volumes/" and the boot volume's name, as a mounted path of "/" reads.
const QString& RootVolumePath() {
    // Built on first use, so it does not depend on the order in which static objects of different
    // files are set up.
    static const QString path = QStringLiteral("/Volumes/") + BootVolumeName();
    return path;
}

}  // namespace

QString lastPathComponent(const QString& path) {
    const QString trimmed = WithoutTrailingSlashes(path);
    // The root has no text after its slash and would otherwise give an empty name.
    if (trimmed == QLatin1String("/")) {
        return trimmed;
    }
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

QString stringByDeletingLastPathComponent(const QString& path) {
    const QString trimmed = WithoutTrailingSlashes(path);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    // A bare name has no parent and gives an empty string, while "/a" and "/" both give "/".
    if (slash < 0) {
        return {};
    }
    return slash == 0 ? QStringLiteral("/") : trimmed.left(slash);
}

QString pathExtension(const QString& path) {
    const QString trimmed = WithoutTrailingSlashes(path);
    const qsizetype dot = ExtensionDot(trimmed);
    return dot < 0 ? QString() : trimmed.mid(dot + 1);
}

QString stringByDeletingPathExtension(const QString& path) {
    const QString trimmed = WithoutTrailingSlashes(path);
    const qsizetype dot = ExtensionDot(trimmed);
    return dot < 0 ? trimmed : trimmed.left(dot);
}

QString stringByAppendingPathComponent(const QString& path, const QString& component) {
    qsizetype start = 0;
    while (start < component.size() && component[start] == QLatin1Char('/')) {
        ++start;
    }
    const QString rest = component.mid(start);
    // An empty folder gives a relative path without a leading slash: "" and "/a" give "a".
    if (path.isEmpty()) {
        return rest;
    }
    const QString base = WithoutTrailingSlashes(path);
    // Only the root still ends in a slash after trimming; a second one would give "//a".
    return base.endsWith(QLatin1Char('/')) ? base + rest : base + QLatin1Char('/') + rest;
}

QString stringByAppendingPathExtension(const QString& path, const QString& extension) {
    // The slash has to go first, or "a/" with "txt" would become "a/.txt". The dot is added even
    // for an empty extension, so callers here test for that themselves.
    return WithoutTrailingSlashes(path) + QLatin1Char('.') + extension;
}

QString abbreviateHomeFolderPath(const QString& path) {
    const QString& home = HomeFolderPath();
    const qsizetype found = home.isEmpty() ? -1 : path.indexOf(home);
    // The home folder itself stays written in full; only paths that go on after it are shortened.
    if (found < 0 || found + home.size() == path.size()) {
        return path;
    }
    // With home "/home/u" and a boot volume named "Disk", "/Volumes/Disk/home/u/a" has home at 13,
    // the length of "/Volumes/Disk", and becomes "~/a". Expanding that gives "/home/u/a", without
    // the volume prefix. Home found anywhere else in the path is left alone.
    const bool afterRootVolume =
        found == RootVolumePath().size() && path.startsWith(RootVolumePath(), Qt::CaseInsensitive);
    if (found != 0 && !afterRootVolume) {
        return path;
    }
    return QLatin1Char('~') + path.mid(found + home.size());
}

QString expandHomeFolderPath(const QString& path) {
    return path.startsWith(QLatin1Char('~')) ? HomeFolderPath() + path.mid(1) : path;
}

QString fileNameMinusExtension(const QString& path) {
    // Only the last extension goes: "/a/b.tar.gz" gives "b.tar".
    return stringByDeletingPathExtension(lastPathComponent(path));
}

QString stringByAppendingFile(const QString& path, const QString& name, const QString& extension) {
    const QString joined = stringByAppendingPathComponent(path, name);
    return extension.isEmpty() ? joined : stringByAppendingPathExtension(joined, extension);
}

QString stringByReplacingExtension(const QString& path, const QString& extension) {
    const QString bare = stringByDeletingPathExtension(path);
    return extension.isEmpty() ? bare : stringByAppendingPathExtension(bare, extension);
}

QString stringByReplacingFile(const QString& path, const QString& name, const QString& extension) {
    // "/a/b.txt" with "c" and "md" gives "/a/c.md"; the old extension is not carried over.
    return stringByAppendingFile(stringByDeletingLastPathComponent(path), name, extension);
}
