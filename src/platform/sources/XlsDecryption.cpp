#include "platform/sources/XlsDecryption.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <openssl/evp.h>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace corvina::sources {

namespace {

// The password Excel and LibreOffice encrypt a protected workbook with when the user gave none.
// It belongs to the file format (published with it), so it is no setting: another value would
// open no workbook.
constexpr char kDefaultPassword[] = "VelvetSweatshop";

constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kFilePass = 0x002F;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kBiff8 = 0x0600;

// Records the writer leaves in the clear whatever the method (their bytes still count for the
// position of the others').
constexpr std::uint16_t kClearRecords[] = {
    kBof,   kFilePass,
    0x0194, // USREXCL
    0x0195, // FILELOCK
    0x00E1, // INTERFACEHDR
    0x0196, // RRDINFO
    0x0138, // RRDHEAD
};
// BOUNDSHEET's first field (where its sheet starts) stays in the clear, so that a reader can find
// the sheets before it decrypts.
constexpr std::size_t kBoundSheetClearBytes = 4;
// RC4 takes a new key every 1024 bytes of the stream.
constexpr std::size_t kRc4Block = 1024;

std::uint16_t u16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t u32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool isClear(std::uint16_t type)
{
    for (const std::uint16_t clear : kClearRecords)
        if (clear == type)
            return true;
    return false;
}

// --- Digests (OpenSSL's default provider) ---

using Bytes = std::vector<unsigned char>;

std::optional<Bytes> digest(const EVP_MD* md, const Bytes& input)
{
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int size = 0;
    if (EVP_Digest(input.data(), input.size(), out.data(), &size, md, nullptr) != 1)
        return std::nullopt;
    out.resize(size);
    return out;
}

Bytes concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes littleEndian32(std::uint32_t v)
{
    return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
            static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
}

Bytes passwordUtf16()
{
    Bytes out;
    for (const char c : std::string_view(kDefaultPassword)) {
        out.push_back(static_cast<unsigned char>(c));
        out.push_back(0);
    }
    return out;
}

// --- RC4 (OpenSSL 3 keeps it in its legacy provider only; it is a few lines) ---

class Rc4 {
public:
    explicit Rc4(const Bytes& key)
    {
        for (int i = 0; i < 256; ++i)
            m_s[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
        unsigned char j = 0;
        for (std::size_t i = 0; i < 256; ++i) {
            j = static_cast<unsigned char>(j + m_s[i] + key[i % key.size()]);
            std::swap(m_s[i], m_s[j]);
        }
    }
    unsigned char next()
    {
        m_i = static_cast<unsigned char>(m_i + 1);
        m_j = static_cast<unsigned char>(m_j + m_s[m_i]);
        std::swap(m_s[m_i], m_s[m_j]);
        return m_s[static_cast<unsigned char>(m_s[m_i] + m_s[m_j])];
    }
    Bytes apply(const unsigned char* data, std::size_t size)
    {
        Bytes out(data, data + size);
        for (unsigned char& b : out)
            b ^= next();
        return out;
    }

private:
    std::array<unsigned char, 256> m_s{};
    unsigned char m_i = 0;
    unsigned char m_j = 0;
};

// --- The methods: each says whether the default password opens the workbook, and gives the byte
// of plain text for an encrypted byte at a stream position. ---

// RC4 whose key for each block of the stream is a digest of the password's key and the block's
// number. The keystream of a block runs over every byte of it, headers and clear records too.
class Rc4Stream {
public:
    enum class Kind { Md5, CryptoApi };

    Rc4Stream(Kind kind, Bytes passwordKey, std::size_t keyBytes)
        : m_kind(kind), m_passwordKey(std::move(passwordKey)), m_keyBytes(keyBytes)
    {
    }

    std::optional<Bytes> blockKey(std::uint32_t block) const
    {
        auto key = digest(m_kind == Kind::Md5 ? EVP_md5() : EVP_sha1(),
                          concat(m_passwordKey, littleEndian32(block)));
        if (!key)
            return std::nullopt;
        if (m_kind == Kind::Md5)
            return key; // the whole digest, although the password's key holds 40 bits
        // CryptoAPI: the key's size from the header; 40 bits go to RC4 as 128 with zeros.
        key->resize(m_keyBytes);
        if (m_keyBytes == 5)
            key->resize(16, 0);
        return key;
    }

    // Decrypts the byte at `position`; positions come in increasing order.
    bool decrypt(std::size_t position, unsigned char& byte)
    {
        const std::size_t block = position / kRc4Block;
        if (!m_rc4 || block != m_block) {
            const auto key = blockKey(static_cast<std::uint32_t>(block));
            if (!key)
                return false;
            m_rc4.emplace(*key);
            m_block = block;
            m_at = block * kRc4Block;
        }
        for (; m_at < position; ++m_at)
            m_rc4->next();
        byte ^= m_rc4->next();
        ++m_at;
        return true;
    }

private:
    Kind m_kind;
    Bytes m_passwordKey;
    std::size_t m_keyBytes;
    std::optional<Rc4> m_rc4;
    std::size_t m_block = 0;
    std::size_t m_at = 0;
};

// XOR obfuscation ("method 1"): a 16-byte array made from the password, the byte at a position
// XORed with the array's byte at (position + size of its record) and turned right by five bits.
class XorObfuscation {
public:
    // The FILEPASS fields: the password's key and its verifier.
    static std::optional<XorObfuscation> open(std::uint16_t key, std::uint16_t verifier)
    {
        const std::string_view password(kDefaultPassword);
        if (key != xorKey(password) || verifier != passwordVerifier(password))
            return std::nullopt;
        return XorObfuscation(password, key);
    }

    unsigned char decrypt(std::size_t position, std::size_t recordSize, unsigned char byte) const
    {
        const auto x = static_cast<unsigned char>(byte ^ m_array[(position + recordSize) & 0x0F]);
        return static_cast<unsigned char>((x << 3) | (x >> 5));
    }

private:
    XorObfuscation(std::string_view password, std::uint16_t key)
    {
        static constexpr unsigned char kPad[] = {0xBB, 0xFF, 0xFF, 0xBA, 0xFF, 0xFF, 0xB9, 0x80,
                                                 0x00, 0xBE, 0x0F, 0x00, 0xBF, 0x0F, 0x00};
        for (std::size_t i = 0; i < m_array.size(); ++i) {
            const unsigned char plain =
                i < password.size() ? static_cast<unsigned char>(password[i]) : kPad[i - password.size()];
            const auto keyByte = static_cast<unsigned char>(i % 2 ? key >> 8 : key & 0xFF);
            const auto x = static_cast<unsigned char>(plain ^ keyByte);
            m_array[i] = static_cast<unsigned char>((x >> 1) | (x << 7));
        }
    }

    static std::uint16_t passwordVerifier(std::string_view password)
    {
        std::uint16_t verifier = 0;
        const auto step = [&verifier](unsigned char c) {
            const std::uint16_t high = (verifier & 0x4000) ? 1 : 0;
            verifier = static_cast<std::uint16_t>((high | ((verifier << 1) & 0x7FFF)) ^ c);
        };
        for (auto it = password.rbegin(); it != password.rend(); ++it)
            step(static_cast<unsigned char>(*it));
        step(static_cast<unsigned char>(password.size()));
        return static_cast<std::uint16_t>(verifier ^ 0xCE4B);
    }

    static std::uint16_t xorKey(std::string_view password)
    {
        static constexpr std::uint16_t kInitialCode[] = {0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C,
                                                         0x0E10, 0xF1CE, 0x313E, 0x1872, 0xE139,
                                                         0xD40F, 0x84F9, 0x280C, 0xA96A, 0x4EC3};
        static constexpr std::uint16_t kMatrix[] = {
            0xAEFC, 0x4DD9, 0x9BB2, 0x2745, 0x4E8A, 0x9D14, 0x2A09, 0x7B61, 0xF6C2, 0xFDA5, 0xEB6B, 0xC6F7,
            0x9DCF, 0x2BBF, 0x4563, 0x8AC6, 0x05AD, 0x0B5A, 0x16B4, 0x2D68, 0x5AD0, 0x0375, 0x06EA, 0x0DD4,
            0x1BA8, 0x3750, 0x6EA0, 0xDD40, 0xD849, 0xA0B3, 0x5147, 0xA28E, 0x553D, 0xAA7A, 0x44D5, 0x6F45,
            0xDE8A, 0xAD35, 0x4A4B, 0x9496, 0x390D, 0x721A, 0xEB23, 0xC667, 0x9CEF, 0x29FF, 0x53FE, 0xA7FC,
            0x5FD9, 0x47D3, 0x8FA6, 0x0F6D, 0x1EDA, 0x3DB4, 0x7B68, 0xF6D0, 0xB861, 0x60E3, 0xC1C6, 0x93AD,
            0x377B, 0x6EF6, 0xDDEC, 0x45A0, 0x8B40, 0x06A1, 0x0D42, 0x1A84, 0x3508, 0x6A10, 0xAA51, 0x4483,
            0x8906, 0x022D, 0x045A, 0x08B4, 0x1168, 0x76B4, 0xED68, 0xCAF1, 0x85C3, 0x1BA7, 0x374E, 0x6E9C,
            0x3730, 0x6E60, 0xDCC0, 0xA9A1, 0x4363, 0x86C6, 0x1DAD, 0x3331, 0x6662, 0xCCC4, 0x89A9, 0x0373,
            0x06E6, 0x0DCC, 0x1021, 0x2042, 0x4084, 0x8108, 0x1231, 0x2462, 0x48C4};
        std::uint16_t key = kInitialCode[password.size() - 1];
        std::size_t element = std::size(kMatrix) - 1;
        for (auto it = password.rbegin(); it != password.rend(); ++it) {
            auto c = static_cast<unsigned char>(*it);
            for (int bit = 0; bit < 7; ++bit, --element) {
                if (c & 0x40)
                    key ^= kMatrix[element];
                c = static_cast<unsigned char>(c << 1);
            }
        }
        return key;
    }

    std::array<unsigned char, 16> m_array{};
};

static_assert(sizeof kDefaultPassword - 1 <= 15, "XOR obfuscation takes passwords of 15 bytes at most");

// RC4 with MD5 (BIFF8 standard encryption): FILEPASS holds the salt, and the verifier with its
// digest encrypted with block 0's key.
std::optional<Rc4Stream> openRc4Md5(const unsigned char* salt)
{
    const auto h0 = digest(EVP_md5(), passwordUtf16());
    if (!h0)
        return std::nullopt;
    const Bytes truncated(h0->begin(), h0->begin() + 5);
    Bytes buffer;
    for (int i = 0; i < 16; ++i) {
        buffer.insert(buffer.end(), truncated.begin(), truncated.end());
        buffer.insert(buffer.end(), salt, salt + 16);
    }
    auto h1 = digest(EVP_md5(), buffer);
    if (!h1)
        return std::nullopt;
    h1->resize(5);
    return Rc4Stream(Rc4Stream::Kind::Md5, std::move(*h1), 16);
}

// Whether the verifier and its digest (one RC4 run with block 0's key) match.
enum class Check { Opens, WrongPassword, Failed };
Check checkVerifier(const Rc4Stream& stream, const EVP_MD* md, const unsigned char* verifier,
                    const unsigned char* verifierHash, std::size_t hashSize)
{
    const auto key = stream.blockKey(0);
    if (!key)
        return Check::Failed;
    Rc4 rc4(*key);
    const Bytes plain = rc4.apply(verifier, 16);
    const Bytes hash = rc4.apply(verifierHash, hashSize);
    const auto expected = digest(md, plain);
    if (!expected)
        return Check::Failed;
    return expected->size() == hash.size() && std::memcmp(expected->data(), hash.data(), hash.size()) == 0
               ? Check::Opens
               : Check::WrongPassword;
}

struct Record {
    std::size_t header = 0;
    std::uint16_t type = 0;
    std::size_t size = 0; // of its data, as declared
};

// The record at `at`; nullopt when its header runs past the stream.
std::optional<Record> recordAt(std::span<const unsigned char> stream, std::size_t at)
{
    if (stream.size() < 4 || at > stream.size() - 4)
        return std::nullopt;
    return Record{at, u16(stream.data() + at), u16(stream.data() + at + 2)};
}

} // namespace

WorkbookProtection decryptWorkbookStream(std::span<unsigned char> stream)
{
    // The globals: a BOF of BIFF5 or BIFF8 and the records up to their EOF; FILEPASS among them.
    const auto bof = recordAt(stream, 0);
    if (!bof || bof->type != kBof || bof->size < 2 || stream.size() < 6)
        return WorkbookProtection::None;
    const bool biff8 = u16(stream.data() + 4) == kBiff8;
    std::optional<Record> filePass;
    for (auto r = bof; r;) {
        if (r->type == kFilePass) {
            filePass = r;
            break;
        }
        if (r->type == kEof)
            break;
        r = recordAt(stream, r->header + 4 + r->size);
    }
    if (!filePass)
        return WorkbookProtection::None;

    const std::size_t dataAt = filePass->header + 4;
    const std::size_t size = std::min(filePass->size, stream.size() - dataAt);
    const unsigned char* p = stream.data() + dataAt;

    std::optional<XorObfuscation> xorMethod;
    std::optional<Rc4Stream> rc4Method;
    const auto wrongOrUnknown = [](Check check) {
        return check == Check::WrongPassword ? WorkbookProtection::Password : WorkbookProtection::Unsupported;
    };
    if (!biff8 || (size >= 2 && u16(p) == 0)) {
        // XOR obfuscation: BIFF5 holds only its key and verifier, BIFF8 puts its type before them.
        const std::size_t at = biff8 ? 2 : 0;
        if (size < at + 4)
            return WorkbookProtection::Unsupported;
        xorMethod = XorObfuscation::open(u16(p + at), u16(p + at + 2));
        if (!xorMethod)
            return WorkbookProtection::Password;
    } else if (size >= 6 && u16(p) == 1) {
        const std::uint16_t major = u16(p + 2);
        const std::uint16_t minor = u16(p + 4);
        if (major == 1 && minor == 1) {
            if (size < 6 + 48)
                return WorkbookProtection::Unsupported;
            rc4Method = openRc4Md5(p + 6);
            if (!rc4Method)
                return WorkbookProtection::Unsupported;
            const Check check = checkVerifier(*rc4Method, EVP_md5(), p + 22, p + 38, 16);
            if (check != Check::Opens)
                return wrongOrUnknown(check);
        } else if (major >= 2 && major <= 4 && minor == 2) {
            // RC4 CryptoAPI: flags, the header's size, the header (flags, extra size, cipher,
            // hash, key size, ...), then the verifier: salt size, salt, verifier, its hash size
            // and its hash.
            std::size_t at = 6 + 4;
            if (size < at + 4)
                return WorkbookProtection::Unsupported;
            const std::uint32_t headerSize = u32(p + at);
            at += 4;
            if (headerSize < 32 || headerSize > size - at)
                return WorkbookProtection::Unsupported;
            // (Flags: an AES key or one kept outside the file is no RC4 CryptoAPI this reads.)
            const std::uint32_t flags = u32(p + at);
            constexpr std::uint32_t kExternal = 0x10;
            constexpr std::uint32_t kAes = 0x20;
            const std::uint32_t cipher = u32(p + at + 8);
            const std::uint32_t hash = u32(p + at + 12);
            std::uint32_t keyBits = u32(p + at + 16);
            if (keyBits == 0)
                keyBits = 40;
            constexpr std::uint32_t kRc4 = 0x6801;
            constexpr std::uint32_t kSha1 = 0x8004;
            if ((flags & (kExternal | kAes)) || (cipher != kRc4 && cipher != 0) ||
                (hash != kSha1 && hash != 0) || keyBits < 40 || keyBits > 128 || keyBits % 8 != 0)
                return WorkbookProtection::Unsupported;
            at += headerSize;
            if (size - at < 4 + 16 + 16 + 4 + 20 || u32(p + at) != 16 || u32(p + at + 36) != 20)
                return WorkbookProtection::Unsupported;
            const unsigned char* salt = p + at + 4;
            const auto h0 = digest(EVP_sha1(), concat(Bytes(salt, salt + 16), passwordUtf16()));
            if (!h0)
                return WorkbookProtection::Unsupported;
            rc4Method = Rc4Stream(Rc4Stream::Kind::CryptoApi, *h0, keyBits / 8);
            const Check check = checkVerifier(*rc4Method, EVP_sha1(), p + at + 20, p + at + 40, 20);
            if (check != Check::Opens)
                return wrongOrUnknown(check);
        } else {
            return WorkbookProtection::Unsupported;
        }
    } else {
        return WorkbookProtection::Unsupported;
    }

    // Every record after FILEPASS, to the end of the stream (the sheets follow the globals). The
    // stream changes only once every byte has decrypted: a failure leaves it as it came.
    std::vector<unsigned char> plain(stream.begin(), stream.end());
    for (auto r = recordAt(stream, dataAt + filePass->size); r;
         r = recordAt(stream, r->header + 4 + r->size)) {
        if (isClear(r->type))
            continue;
        const std::size_t from = r->header + 4 + (r->type == kBoundSheet ? kBoundSheetClearBytes : 0);
        const std::size_t to = std::min(r->header + 4 + r->size, stream.size());
        for (std::size_t at = from; at < to; ++at) {
            if (xorMethod)
                plain[at] = xorMethod->decrypt(at, r->size, plain[at]);
            else if (!rc4Method->decrypt(at, plain[at]))
                return WorkbookProtection::Unsupported;
        }
    }
    std::copy(plain.begin(), plain.end(), stream.begin());
    return WorkbookProtection::DefaultPassword;
}

} // namespace corvina::sources
