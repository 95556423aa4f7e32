#pragma once
// Workbooks that Excel and LibreOffice save encrypted although nobody gave them a password: a
// workbook whose structure or sheets are protected is written encrypted with the password the .xls
// format itself publishes, and both programs open it without asking. Such a workbook is decrypted
// here with that password; one that needs a password of its own is left as it is.
//
// No Qt here (the .xls reader process, which has none, links it as corvina_xls_decryption): the
// stream is any buffer of bytes, and a QByteArray where Qt is at hand.

#include <cstddef>
#include <span>

#if defined(QT_CORE_LIB)
#include <QByteArray>
#endif

namespace corvina::sources {

enum class WorkbookProtection { None, DefaultPassword, Password, Unsupported };

// `stream`: a whole BIFF5/BIFF8 workbook stream. When its globals hold FILEPASS and the workbook
// opens with the format's default password, decrypts in place every record after FILEPASS (record
// headers and the fields the format leaves in the clear stay as they are) and returns
// DefaultPassword; the FILEPASS record itself stays, for the caller to skip. Password: it needs a
// password of its own; Unsupported: an encryption it does not know. The stream is then unchanged.
// None: no FILEPASS in the globals (or no BIFF5/BIFF8 globals at all), the stream unchanged.
// Methods: XOR obfuscation (BIFF5, and BIFF8's method 1), RC4 with an MD5 key (BIFF8's standard
// encryption) and RC4 CryptoAPI with a SHA-1 key of 40 to 128 bits.
WorkbookProtection decryptWorkbookStream(std::span<unsigned char> stream);

#if defined(QT_CORE_LIB)
inline WorkbookProtection decryptWorkbookStream(QByteArray& stream)
{
    // (data() detaches: a stream that shares the file's bytes gets its own copy before it changes.)
    return decryptWorkbookStream(std::span<unsigned char>(reinterpret_cast<unsigned char*>(stream.data()),
                                                          static_cast<std::size_t>(stream.size())));
}
#endif

} // namespace corvina::sources
