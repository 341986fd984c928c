#pragma once

#include <QByteArray>
#include <QImage>

// HEIC encoding at a lossy quality of 0 to 1; empty bytes on failure.
QByteArray EncodeHeic(const QImage& image, double quality);
// The primary image of HEIF bytes, with its alpha; a null image on failure.
QImage DecodeHeif(const QByteArray& data);
// YES when the bytes start like a HEIF file ("ftyp" box of a HEIF brand).
bool LooksLikeHeif(const QByteArray& data);
