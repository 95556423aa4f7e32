/*
 * Signs a message with OpenSSL and returns the result as DER bytes. The certificate and key are
 * read from disk on each call, pass through memory BIOs into parsed objects, and are checked
 * against each other before signing. The checked steps that fail leave through one helper, whose
 * empty result marks the failure and whose message carries OpenSSL's own reason when one is
 * queued. The OpenSSL objects sit in unique_ptrs, so an early return frees them.
 */
#include "platform/taxregistry/CmsSigner.h"

#include <QFile>

#include <memory>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace corvina::taxregistry {

namespace {

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CmsFree {
    void operator()(CMS_ContentInfo* c) const { CMS_ContentInfo_free(c); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;

// The library's last error as text, for the message after ours.
QString opensslError()
{
    // ERR_get_error takes the oldest queued code; clearing the rest keeps them out of a later
    // message.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return QString();
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    return QString::fromLatin1(buffer);
}

bool readFile(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return true;
}

QByteArray fail(QString* error, const QString& text)
{
    if (error) {
        const QString detail = opensslError();
        *error = detail.isEmpty() ? text : text + QStringLiteral(" (") + detail + QLatin1Char(')');
    }
    return QByteArray();
}

} // namespace

QByteArray signCms(const QByteArray& content, const QString& certificatePath, const QString& keyPath,
                   QString* error)
{
    // The error queue belongs to the thread and outlives calls, so a leftover entry would
    // otherwise appear in brackets after a plain file-reading failure.
    ERR_clear_error();
    QByteArray certPem, keyPem;
    if (!readFile(certificatePath, certPem))
        return fail(error, QStringLiteral("No se pudo leer el certificado %1.").arg(certificatePath));
    if (!readFile(keyPath, keyPem))
        return fail(error, QStringLiteral("No se pudo leer la clave privada %1.").arg(keyPath));

    // The BIO reads certPem in place without copying it, so the array must stay alive and
    // unchanged until parsing is done.
    BioPtr certBio(BIO_new_mem_buf(certPem.constData(), static_cast<int>(certPem.size())));
    std::unique_ptr<X509, X509Free> cert(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
    if (!cert)
        return fail(error, QStringLiteral("El certificado %1 no es válido.").arg(certificatePath));
    BioPtr keyBio(BIO_new_mem_buf(keyPem.constData(), static_cast<int>(keyPem.size())));
    // No passphrase callback: a protected key is refused rather than prompted for on a console.
    std::unique_ptr<EVP_PKEY, KeyFree> key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
    if (!key)
        return fail(error, QStringLiteral("La clave privada %1 no es válida.").arg(keyPath));
    if (X509_check_private_key(cert.get(), key.get()) != 1)
        return fail(error, QStringLiteral("La clave privada %1 no corresponde al certificado %2.")
                               .arg(keyPath, certificatePath));

    BioPtr in(BIO_new_mem_buf(content.constData(), static_cast<int>(content.size())));
    // CMS_BINARY signs the bytes as given, with no conversion of line ends; leaving out
    // CMS_DETACHED is what embeds the content in the result.
    std::unique_ptr<CMS_ContentInfo, CmsFree> cms(
        CMS_sign(cert.get(), key.get(), nullptr, in.get(), CMS_BINARY));
    if (!cms)
        return fail(error, QStringLiteral("No se pudo firmar el pedido de acceso."));
    BioPtr out(BIO_new(BIO_s_mem()));
    if (i2d_CMS_bio(out.get(), cms.get()) != 1)
        return fail(error, QStringLiteral("No se pudo firmar el pedido de acceso."));
    char* data = nullptr;
    // The pointer leads into memory owned by `out`, so the bytes are copied into the returned
    // array before `out` is freed.
    const long size = BIO_get_mem_data(out.get(), &data);
    return QByteArray(data, static_cast<qsizetype>(size));
}

} // namespace corvina::taxregistry
