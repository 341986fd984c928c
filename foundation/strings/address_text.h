#pragma once

#include <QString>

// The address as written, without the password of its user information
// ("https://someone:secret@host/" gives "https://someone@host/"), for logs and
// messages, which are sent to support. The colon of "scheme://" is never taken
// for the password's; without "//", the text from the start is the user
// information, as in a proxy value "user:password@host:port". In an address that can't be read (a port out of
// range, a blank in the host) a password may hold any character, so everything from the first colon after the
// scheme up to the last "@" goes.
QString AddressWithoutPassword(const QString& address);
