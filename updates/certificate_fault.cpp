/*
 * Picks the words that end a sentence about a refused certificate: a wrong name first, then the
 * verify results that share a wording, and OpenSSL's own text for the rest.
 */
#include "updates/certificate_fault.h"

#include <openssl/x509_vfy.h>

QString CertificateFault(long verifyResult, bool otherName, const QString& host) {
    // The name is tested before the switch because the verify result may be X509_V_OK when only
    // the name is wrong.
    if (otherName || verifyResult == X509_V_ERR_HOSTNAME_MISMATCH ||
        verifyResult == X509_V_ERR_IP_ADDRESS_MISMATCH) {
        return QStringLiteral("it was made out for another name than %1.").arg(host);
    }
    switch (verifyResult) {
        case X509_V_ERR_CERT_HAS_EXPIRED:
            return QStringLiteral("it has expired.");
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return QStringLiteral("it is not valid yet.");
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
            return QStringLiteral("it is signed only by itself, not by an authority this computer trusts.");
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_CERT_UNTRUSTED:
        case X509_V_ERR_CERT_REJECTED:
        case X509_V_ERR_INVALID_CA:
            return QStringLiteral("it is not signed by an authority this computer trusts.");
        // Neither the chain nor the name gave a reason, yet the caller needs one, so the wording
        // stays general.
        case X509_V_OK:
            return QStringLiteral("it can't be verified.");
        default:
            break;
    }
    return QStringLiteral("%1.").arg(QString::fromLatin1(X509_verify_cert_error_string(verifyResult)));
}
