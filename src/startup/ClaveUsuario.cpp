/*
 * Turns a password into a stored text and checks a password against one. HashClaveUsuario draws a
 * random salt, derives a key and packs scheme, iteration count, salt and key into one text;
 * VerificarClaveUsuario unpacks it, derives again with the stored salt and count, and compares.
 * Since the count travels with the hash, a new default leaves older hashes verifiable.
 */
#include "startup/ClaveUsuario.h"

#include <QRandomGenerator>
#include <QStringList>

#include <openssl/evp.h>

namespace corvina {

namespace {

const QString kEsquema = QStringLiteral("pbkdf2-sha256");
constexpr int kIteracionesPorDefecto = 200000;
constexpr int kLargoDigest = 32;
constexpr int kLargoSal = 16;
int gIteraciones = 0;

// PBKDF2 with HMAC-SHA-256 (RFC 8018), by the crypto library: the same key as any other
// implementation, in a fraction of the time a generic HMAC per iteration takes (every unattended
// start checks its user's password). Empty when the library failed, which matches no stored hash.
QByteArray derivar(const QString& clave, const QByteArray& sal, int iteraciones)
{
    const QByteArray texto = clave.toUtf8();
    QByteArray clave256(kLargoDigest, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(texto.constData(), static_cast<int>(texto.size()),
                          reinterpret_cast<const unsigned char*>(sal.constData()),
                          static_cast<int>(sal.size()), iteraciones, EVP_sha256(), kLargoDigest,
                          reinterpret_cast<unsigned char*>(clave256.data())) != 1)
        return QByteArray();
    return clave256;
}

bool igualesEnTiempoConstante(const QByteArray& a, const QByteArray& b)
{
    // The empty result of a failed derivation stops here, because the expected digest has 32
    // bytes.
    if (a.size() != b.size())
        return false;
    unsigned char diferencia = 0;
    // Differences are gathered over the whole length instead of stopping at the first, so the time
    // taken does not tell where the arrays part.
    for (qsizetype i = 0; i < a.size(); ++i)
        diferencia |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diferencia == 0;
}

} // namespace

QString HashClaveUsuario(const QString& clave)
{
    QByteArray sal(kLargoSal, Qt::Uninitialized);
    for (int i = 0; i < kLargoSal; ++i)
        sal[i] = static_cast<char>(QRandomGenerator::system()->bounded(256));
    const int iteraciones = gIteraciones > 0 ? gIteraciones : kIteracionesPorDefecto;
    return kEsquema + QLatin1Char('$') + QString::number(iteraciones) + QLatin1Char('$') +
           QString::fromLatin1(sal.toBase64()) + QLatin1Char('$') +
           QString::fromLatin1(derivar(clave, sal, iteraciones).toBase64());
}

bool VerificarClaveUsuario(const QString& clave, const QString& almacenada)
{
    const QStringList partes = almacenada.trimmed().split(QLatin1Char('$'));
    // Base64 has no dollar sign, so a well-formed text splits into exactly four parts.
    if (partes.size() != 4 || partes[0] != kEsquema)
        return false;
    bool ok = false;
    const int iteraciones = partes[1].toInt(&ok);
    // The upper bound limits how long a single check can run on a damaged or excessive count.
    if (!ok || iteraciones < 1 || iteraciones > 10000000)
        return false;
    const QByteArray sal = QByteArray::fromBase64(partes[2].toLatin1());
    const QByteArray esperado = QByteArray::fromBase64(partes[3].toLatin1());
    if (sal.isEmpty() || esperado.size() != kLargoDigest)
        return false;
    return igualesEnTiempoConstante(derivar(clave, sal, iteraciones), esperado);
}

void FijarIteracionesParaPruebas(int iteraciones)
{
    gIteraciones = iteraciones;
}

} // namespace corvina
