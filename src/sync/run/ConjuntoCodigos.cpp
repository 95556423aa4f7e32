#include "sync/run/ConjuntoCodigos.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace corvina::sync {

namespace {

// The first byte of a code kept character by character (see codificar).
constexpr unsigned char kEnteros = 255;

} // namespace

// A code as the set keeps it. Codes are stored right-aligned in their column, most of them blanks
// and digits: a code whose characters are all Latin-1 takes one byte for its leading blanks (how
// many) and one per character after them; any other code, or one with more leading blanks than a
// byte counts, takes kEnteros and then its characters' two bytes each. Two codes are the same code
// exactly when they are kept as the same bytes.
void ConjuntoCodigos::codificar(QStringView codigo, Bytes& bytes)
{
    const char16_t* unidades = codigo.utf16();
    const qsizetype n = codigo.size();
    // The leading blanks, four at a time while they last.
    constexpr std::uint64_t kCuatroBlancos = 0x0020002000200020ull;
    qsizetype blancos = 0;
    for (std::uint64_t cuatro = 0; blancos + 4 <= n; blancos += 4) {
        std::memcpy(&cuatro, unidades + blancos, sizeof cuatro);
        if (cuatro != kCuatroBlancos)
            break;
    }
    while (blancos < n && unidades[blancos] == u' ')
        ++blancos;
    if (blancos < kEnteros) {
        bytes.resize(1 + n - blancos);
        char* salida = bytes.data();
        salida[0] = static_cast<char>(blancos);
        qsizetype i = blancos;
        for (; i < n && unidades[i] < 256; ++i)
            salida[1 + i - blancos] = static_cast<char>(unidades[i]);
        if (i == n)
            return;
    }
    bytes.resize(1 + n * 2);
    bytes[0] = static_cast<char>(kEnteros);
    std::memcpy(bytes.data() + 1, unidades, static_cast<std::size_t>(n) * 2);
}

std::size_t ConjuntoCodigos::hashDe(QByteArrayView bytes)
{
    // A code's few bytes, eight at a time, each word mixed in by a multiplication (the table is
    // probed linearly from the hash's low bits: they must depend on every byte).
    const char* p = bytes.data();
    const auto n = static_cast<std::size_t>(bytes.size());
    std::uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, p + i, sizeof w);
        h = (h ^ w) * 0xbf58476d1ce4e5b9ull;
        h ^= h >> 31;
    }
    std::uint64_t resto = 0;
    for (std::size_t k = 0; i + k < n; ++k)
        resto |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i + k])) << (8 * k);
    h = (h ^ resto) * 0x94d049bb133111ebull;
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 32;
    return static_cast<std::size_t>(h);
}

QByteArrayView ConjuntoCodigos::codigoNumero(std::uint32_t numero) const
{
    const std::size_t desde = m_inicios[numero];
    const std::size_t hasta = numero + 1 < m_inicios.size() ? m_inicios[numero + 1] : m_bytes.size();
    return QByteArrayView(m_bytes.data() + desde, static_cast<qsizetype>(hasta - desde));
}

// The code's slot, or the empty one where it would go.
std::size_t ConjuntoCodigos::ranuraDe(QByteArrayView codigo, std::size_t hash) const
{
    const std::size_t mascara = m_ranuras.size() - 1;
    for (std::size_t r = hash & mascara;; r = (r + 1) & mascara) {
        const Ranura s = m_ranuras[r];
        if (s == 0 || codigoNumero(s - 1) == codigo)
            return r;
    }
}

std::uint32_t ConjuntoCodigos::numeroDe(QStringView codigo) const
{
    if (m_ranuras.empty())
        return 0;
    if (m_hayUltimo && QStringView(m_ultimo.data(), m_ultimo.size()) == codigo)
        return m_ultimoNumero;
    Bytes bytes;
    codificar(codigo, bytes);
    const QByteArrayView v(bytes.data(), bytes.size());
    const std::uint32_t numero = m_ranuras[ranuraDe(v, hashDe(v))];
    recordar(codigo, numero);
    return numero;
}

void ConjuntoCodigos::recordar(QStringView codigo, std::uint32_t numero) const
{
    m_ultimo.resize(codigo.size());
    std::memcpy(m_ultimo.data(), codigo.utf16(), static_cast<std::size_t>(codigo.size()) * sizeof(char16_t));
    m_ultimoNumero = numero;
    m_hayUltimo = true;
}

std::uint32_t ConjuntoCodigos::poner(QStringView codigo)
{
    if (m_hayUltimo && m_ultimoNumero != 0 && QStringView(m_ultimo.data(), m_ultimo.size()) == codigo)
        return m_ultimoNumero - 1;
    if ((m_inicios.size() + 1) * 2 > m_ranuras.size())
        agrandar();
    Bytes bytes;
    codificar(codigo, bytes);
    const QByteArrayView v(bytes.data(), bytes.size());
    const std::size_t hash = hashDe(v);
    Ranura& s = m_ranuras[ranuraDe(v, hash)];
    if (s == 0) {
        m_inicios.push_back(static_cast<std::uint32_t>(m_bytes.size()));
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        m_marcas.push_back(0);
        s = static_cast<std::uint32_t>(m_inicios.size());
    }
    recordar(codigo, s);
    return s - 1;
}

bool ConjuntoCodigos::contains(QStringView codigo) const
{
    return numeroDe(codigo) != 0;
}

void ConjuntoCodigos::insert(QStringView codigo)
{
    poner(codigo);
}

std::uint8_t ConjuntoCodigos::marcas(QStringView codigo) const
{
    const std::uint32_t n = numeroDe(codigo);
    return n == 0 ? 0 : m_marcas[n - 1];
}

void ConjuntoCodigos::marcar(QStringView codigo, std::uint8_t marcas)
{
    m_marcas[poner(codigo)] |= marcas;
}

void ConjuntoCodigos::desmarcar(QStringView codigo, std::uint8_t marcas)
{
    if (const std::uint32_t n = numeroDe(codigo))
        m_marcas[n - 1] &= static_cast<std::uint8_t>(~marcas);
}

void ConjuntoCodigos::agrandar()
{
    // The codes are placed again from their bytes: the old table goes first, so that the two are
    // never held together.
    const std::size_t tamano = std::max<std::size_t>(64, m_ranuras.size() * 2);
    m_ranuras = {};
    m_ranuras.assign(tamano, Ranura{});
    const std::size_t mascara = m_ranuras.size() - 1;
    for (std::uint32_t n = 0; n < m_inicios.size(); ++n) {
        std::size_t r = hashDe(codigoNumero(n)) & mascara;
        while (m_ranuras[r] != 0)
            r = (r + 1) & mascara;
        m_ranuras[r] = n + 1;
    }
}

void ConjuntoCodigos::clear()
{
    m_hayUltimo = false;
    m_ultimo.clear();
    m_bytes = {};
    m_inicios = {};
    m_marcas = {};
    m_ranuras = {};
}

} // namespace corvina::sync
