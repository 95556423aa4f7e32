// Secrets that must come back (database passwords in the INI file and BASES.TXT) are encrypted
// with a random key kept in a user-only file of the data folder; nothing is built into the
// program. The cipher uses only primitives Qt already ships: HMAC-SHA-256 as a pseudo-random
// function in counter mode for the key stream, and a separate HMAC-SHA-256 over the version,
// nonce and cipher text (encrypt-then-MAC), so a changed or foreign value is refused.

#include "platform/koranet/KoraUtil.h"

#include "platform/system/AppInfo.h"

#include <QByteArray>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvina {

namespace {

// Marks the format of a stored value. It also goes into the authentication tag, so changing it
// makes values already stored unreadable.
const QByteArray kPrefix = QByteArrayLiteral("k1:");
constexpr int kKeySize = 32;
constexpr int kNonceSize = 16;
constexpr int kTagSize = 32;

QString& keyFileOverride()
{
    static QString path;
    return path;
}

QString keyFilePath()
{
    if (!keyFileOverride().isEmpty())
        return keyFileOverride();
    return AppInfo::dataFolder() + QStringLiteral("/clave.key");
}

// Each 32-bit word from the system generator fills four bytes; the inner bound cuts the last word
// short when `size` is not a multiple of four.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; i += 4) {
        const quint32 word = QRandomGenerator::system()->generate();
        for (int k = 0; k < 4 && i + k < size; ++k)
            bytes[i + k] = char((word >> (8 * k)) & 0xFF);
    }
    return bytes;
}

QByteArray readKey(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray key = QByteArray::fromHex(file.readAll().trimmed());
    // A missing file, an unreadable one and one of the wrong length all give an empty key. The
    // length check matters because fromHex skips characters that are not hex digits.
    return key.size() == kKeySize ? key : QByteArray();
}

// The key of the key file, created (0600, exclusively) on first use. Empty on failure.
QByteArray masterKey(QString* error)
{
    const QString path = keyFilePath();
    QByteArray key = readKey(path);
    if (!key.isEmpty())
        return key;
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL makes creation fail if the file exists, so of two processes starting together only
    // one writes a key and the other reads that one. It also means that a damaged key file is
    // reported, not replaced: a new key could not decrypt the values already stored.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        // Another process may have just created it.
        if (errno == EEXIST) {
            key = readKey(path);
            if (!key.isEmpty())
                return key;
        }
        if (error)
            *error = QStringLiteral("No se pudo leer ni crear el archivo de clave \"%1\"").arg(path);
        return QByteArray();
    }
    key = randomBytes(kKeySize);
    const QByteArray text = key.toHex() + '\n';
    // The text is 64 hex digits and a line feed; fewer than 65 bytes written counts as failure.
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    // A partial file left behind would be refused by readKey and would also block the creation of
    // a new one.
    if (!written) {
        ::unlink(native.constData());
        if (error)
            *error = QStringLiteral("No se pudo escribir el archivo de clave \"%1\"").arg(path);
        return QByteArray();
    }
    return key;
}

QByteArray hmac(const QByteArray& key, const QByteArray& data)
{
    // Qt takes the message first and the key second, the reverse of this function's parameters.
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
}

// Encrypts and decrypts alike, since applying the same stream twice restores the data. Each
// 32-byte block of stream is the HMAC of the nonce and a big-endian counter: 40 bytes of data use
// counters 0 and 1, and only 8 bytes of the second block. A nonce must not be used again with the
// same key, or both texts would share one stream.
QByteArray keyStreamXor(const QByteArray& encKey, const QByteArray& nonce, const QByteArray& data)
{
    QByteArray out = data;
    quint32 counter = 0;
    for (int offset = 0; offset < data.size(); offset += 32, ++counter) {
        QByteArray block = nonce;
        block.append(char(counter >> 24))
            .append(char(counter >> 16))
            .append(char(counter >> 8))
            .append(char(counter));
        const QByteArray stream = hmac(encKey, block);
        for (int k = 0; k < 32 && offset + k < data.size(); ++k)
            out[offset + k] = char(out[offset + k] ^ stream[k]);
    }
    return out;
}

// Goes through all the bytes even after a difference, so the time taken does not tell where a
// forged tag first differs.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// This alphabet keeps "+", "/" and "=" out of the stored text.
constexpr auto kBase64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

} // namespace

// The key is read from its file at each use, so a new path applies from the next call; an empty
// path brings back the default file.
void FijarArchivoClaveParaPruebas(const QString& path)
{
    keyFileOverride() = path;
}

// A new nonce each time makes two encryptions of one text differ, so stored values cannot be
// compared to see whether the passwords match. An 8-byte password gives 16 + 8 + 32 = 56 bytes, 75
// characters in Base64 and 78 with the prefix. Raises error 5 when there is no usable key.
QString EncriptarClave(const QString& text)
{
    if (text.isEmpty())
        return QString();
    QString error;
    const QByteArray master = masterKey(&error);
    if (master.isEmpty())
        raiseError(ErrorNumber::InvalidArgument, error);
    const QByteArray nonce = randomBytes(kNonceSize);
    // The two labels derive separate keys from the master key, one for the stream and one for the
    // tag. DesencriptarClave must use the same labels.
    const QByteArray cipher = keyStreamXor(hmac(master, "corvina-cifrado"), nonce, text.toUtf8());
    const QByteArray tag = hmac(hmac(master, "corvina-autenticacion"), kPrefix + nonce + cipher);
    return QString::fromLatin1(kPrefix + (nonce + cipher + tag).toBase64(kBase64));
}

// Every refusal is logged and returns an empty text, so the caller cannot tell it from an empty
// password by the result.
QString DesencriptarClave(const QString& stored)
{
    if (stored.isEmpty())
        return QString();
    auto refuse = [](const QString& why) {
        EscribirLogErrores(QStringLiteral("DesencriptarClave"), why, 0);
        return QString();
    };
    const QByteArray text = stored.trimmed().toLatin1();
    if (!text.startsWith(kPrefix))
        return refuse(QStringLiteral("El valor guardado no tiene el formato cifrado del programa"));
    const auto decoded = QByteArray::fromBase64Encoding(text.mid(kPrefix.size()),
                                                        kBase64 | QByteArray::AbortOnBase64DecodingErrors);
    // The 48 bytes of nonce and tag are the least a value can hold; below that the cuts further
    // down would overlap.
    if (!decoded || decoded.decoded.size() < kNonceSize + kTagSize)
        return refuse(QStringLiteral("El valor guardado no tiene el formato cifrado del programa"));
    QString error;
    // Creates the key file if there is none. A value brought from another computer then fails at
    // the tag, not here.
    const QByteArray master = masterKey(&error);
    if (master.isEmpty())
        return refuse(error);
    const QByteArray& raw = decoded.decoded;
    const QByteArray nonce = raw.left(kNonceSize);
    const QByteArray cipher = raw.mid(kNonceSize, raw.size() - kNonceSize - kTagSize);
    const QByteArray tag = raw.right(kTagSize);
    // The tag is checked before anything is decrypted, over the same prefix, nonce and cipher
    // text, in the same order, as in EncriptarClave.
    if (!sameBytes(tag, hmac(hmac(master, "corvina-autenticacion"), kPrefix + nonce + cipher)))
        return refuse(QStringLiteral("El valor guardado no se puede descifrar con la clave de este equipo"));
    return QString::fromUtf8(keyStreamXor(hmac(master, "corvina-cifrado"), nonce, cipher));
}

} // namespace corvina
