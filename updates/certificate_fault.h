#pragma once

#include <QString>

// What is wrong with a server's certificate, in plain words, from OpenSSL's
// verify result as libcurl reports it; libcurl checks the name apart from
// that result, so a certificate made out for another name is told by otherName.
QString CertificateFault(long verifyResult, bool otherName, const QString& host);
