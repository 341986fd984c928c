#pragma once

class QPrintDialog;

// Qt's print panel tries the file it is to print to by opening it before it
// closes. On a named pipe that open waits for a reader on the main thread,
// for ever when nothing reads, and closing it again ends a reader's input
// before a page is written. The panel is made to judge its file here
// instead, by what stands at the name (replacement_destination), without
// opening it: a folder, a socket or a disk device is refused with the
// reason, a file there is replaced once the user agrees, a pipe or a
// character device is written through when the pages print. The panel's
// other checks stay Qt's.
void JudgePrintFileWithoutOpeningIt(QPrintDialog& panel);
