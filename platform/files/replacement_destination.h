#pragma once

#include "platform/base/kl_error.h"

#include <QString>

// What stands at the name a replaced file is to take, and where its bytes
// go. A symbolic link is followed to the file it names, which is replaced
// while the link stays as it is; a link that leads nowhere names the file to
// make, as a name with nothing at it does. A named pipe or a character
// device (a terminal, /dev/null) is written through: the bytes go into it and
// the node stays, never renamed over. Nothing else is replaced: a folder, a
// socket, a disk device, a loop of links.
struct ReplacementDestination {
    enum class Kind {
        Absent,          // nothing there yet: a new file is made
        File,            // a regular file, replaced
        WrittenThrough,  // a named pipe or a character device
        Refused,         // anything else; `refusal` says why
    };
    Kind kind = Kind::Absent;
    // The file the name leads to through its links (the name itself when it
    // is none), where the new file is made beside and put.
    QString path;
    KLError refusal;
};

// Without `followLinks`, a link at the name is refused.
ReplacementDestination DestinationOf(const QString& path, bool followLinks = true);

// The refusal of a name that a folder holds.
KLError RefusalOfAFolder();

// How long a write through waits, in milliseconds, for the reader of a pipe
// to take the next part before it gives up.
inline constexpr int kWriteThroughPatience = 15000;

// Opens the pipe or device at the path for writing without waiting for a
// reader: a pipe nothing reads from is refused, its reason saying so, rather
// than waited on for ever. The descriptor, or -1.
int OpenToWriteThrough(const QString& path, KLError* error);

// Writes the whole of the file open at `from` into the pipe or device open at
// `to` (as OpenToWriteThrough opens it), waiting at most `patience`
// milliseconds for each part to be taken. A reader that goes away or stops
// taking the bytes fails the write, with a reason that says so; the process
// is not sent SIGPIPE.
bool WriteThrough(int from, int to, KLError* error, int patience = kWriteThroughPatience);
