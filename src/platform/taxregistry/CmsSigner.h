#pragma once
// Signing a message as CMS SignedData (the content embedded, DER), with a certificate and its
// private key read from PEM files: what the tax registry's login service accepts as a request.

#include <QByteArray>
#include <QString>

namespace corvina::taxregistry {

// The DER bytes of the signed message; empty with `error` set (Spanish) when a file cannot be
// read, the key does not belong to the certificate or the signing fails.
QByteArray signCms(const QByteArray& content, const QString& certificatePath, const QString& keyPath,
                   QString* error);

} // namespace corvina::taxregistry
