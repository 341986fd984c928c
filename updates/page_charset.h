#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringDecoder>
#include <QStringView>

#include <optional>

// The decoder a browser reads a fetched page with: by its byte order mark;
// else by the charset of the "Content-Type" header it came with; else by the
// first <meta> of the page that declares one (its charset, or the content of
// an http-equiv="Content-Type"), as the page's tokens read, so that one in a
// comment or a script declares nothing; UTF-8 when none of them names a
// charset this system reads. Labels are read as browsers read them:
// ISO-8859-1 and ASCII are windows-1252, which they are in practice, GB2312
// its superset GBK, and UTF-16 named by a page that is not UTF-16 is UTF-8.
// Linear in the page's length.
QStringDecoder PageDecoder(const QByteArray& page, QByteArrayView contentType = {});

// The charset that a "Content-Type" value names ("text/html; charset=x"),
// found as browsers find it in a <meta>'s content: blanks around "=" allowed,
// a quoted value up to its closing quote; nothing when it names none.
std::optional<QStringView> CharsetOfContentType(QStringView contentType);
