#include "sync/run/ConjuntoCodigos.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace corvina::sync {

namespace {

// The first byte of a code kept character by character (see codificar).
constexpr unsigned char kEnteros = 255;
// The length byte of a code of kLargo bytes or more, whose length follows in four bytes.
constexpr unsigned char kLargo = 255;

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

char* ConjuntoCodigos::guardado(std::uint32_t lugar) const
{
    return m_bloques[lugar / kBloque].bytes.get() + lugar % kBloque;
}

// A kept code's bytes: after its marks, its length in a byte, or kLargo and four bytes.
QByteArrayView ConjuntoCodigos::codigoGuardado(const char* p)
{
    const auto largo = static_cast<unsigned char>(p[1]);
    if (largo != kLargo)
        return QByteArrayView(p + 2, largo);
    std::uint32_t n = 0;
    std::memcpy(&n, p + 2, sizeof n);
    return QByteArrayView(p + 6, static_cast<qsizetype>(n));
}

// The code's slot, or the empty one where it would go.
std::size_t ConjuntoCodigos::ranuraDe(QByteArrayView codigo, std::size_t hash) const
{
    const std::size_t mascara = m_ranuras.size() - 1;
    for (std::size_t r = hash & mascara;; r = (r + 1) & mascara) {
        const Ranura s = m_ranuras[r];
        if (s == 0 || codigoGuardado(guardado(s - 1)) == codigo)
            return r;
    }
}

std::uint32_t ConjuntoCodigos::lugarDe(QStringView codigo) const
{
    if (m_ranuras.empty())
        return 0;
    if (m_hayUltimo && QStringView(m_ultimo.data(), m_ultimo.size()) == codigo)
        return m_ultimoLugar;
    Bytes bytes;
    codificar(codigo, bytes);
    const QByteArrayView v(bytes.data(), bytes.size());
    const std::uint32_t lugar = m_ranuras[ranuraDe(v, hashDe(v))];
    recordar(codigo, lugar);
    return lugar;
}

void ConjuntoCodigos::recordar(QStringView codigo, std::uint32_t lugar) const
{
    m_ultimo.resize(codigo.size());
    std::memcpy(m_ultimo.data(), codigo.utf16(), static_cast<std::size_t>(codigo.size()) * sizeof(char16_t));
    m_ultimoLugar = lugar;
    m_hayUltimo = true;
}

std::uint32_t ConjuntoCodigos::poner(QStringView codigo)
{
    if (m_hayUltimo && m_ultimoLugar != 0 && QStringView(m_ultimo.data(), m_ultimo.size()) == codigo)
        return m_ultimoLugar - 1;
    if ((m_cuantos + 1) * 2 > m_ranuras.size())
        agrandar();
    Bytes bytes;
    codificar(codigo, bytes);
    const QByteArrayView v(bytes.data(), bytes.size());
    const std::size_t hash = hashDe(v);
    Ranura& s = m_ranuras[ranuraDe(v, hash)];
    if (s == 0) {
        const auto largo = static_cast<std::size_t>(bytes.size());
        const std::size_t cabecera = largo < kLargo ? 2 : 6;
        if (largo > UINT32_MAX)
            throw std::bad_alloc();
        // A code goes whole in one block: a new one when the last has no room for it (one of its
        // own when it is longer than a block). Where it is kept + 1 must fit a slot.
        if (m_bloques.empty() || m_bloques.back().tamano - m_bloques.back().usados < cabecera + largo) {
            if (m_bloques.size() >= UINT32_MAX / kBloque)
                throw std::bad_alloc();
            Bloque nuevo;
            nuevo.tamano = std::max(kBloque, cabecera + largo);
            nuevo.bytes.reset(new char[nuevo.tamano]); // untouched until codes fill it
            m_bloques.push_back(std::move(nuevo));
        }
        Bloque& b = m_bloques.back();
        char* p = b.bytes.get() + b.usados;
        p[0] = 0;
        if (cabecera == 2) {
            p[1] = static_cast<char>(largo);
        } else {
            p[1] = static_cast<char>(kLargo);
            const auto n = static_cast<std::uint32_t>(largo);
            std::memcpy(p + 2, &n, sizeof n);
        }
        std::memcpy(p + cabecera, bytes.data(), largo);
        s = static_cast<Ranura>((m_bloques.size() - 1) * kBloque + b.usados + 1);
        b.usados += cabecera + largo;
        ++m_cuantos;
    }
    recordar(codigo, s);
    return s - 1;
}

bool ConjuntoCodigos::contains(QStringView codigo) const
{
    return lugarDe(codigo) != 0;
}

void ConjuntoCodigos::insert(QStringView codigo)
{
    poner(codigo);
}

std::uint8_t ConjuntoCodigos::marcas(QStringView codigo) const
{
    const std::uint32_t lugar = lugarDe(codigo);
    return lugar == 0 ? 0 : static_cast<std::uint8_t>(*guardado(lugar - 1));
}

void ConjuntoCodigos::marcar(QStringView codigo, std::uint8_t marcas)
{
    char* p = guardado(poner(codigo));
    *p = static_cast<char>(static_cast<std::uint8_t>(*p) | marcas);
}

void ConjuntoCodigos::desmarcar(QStringView codigo, std::uint8_t marcas)
{
    if (const std::uint32_t lugar = lugarDe(codigo)) {
        char* p = guardado(lugar - 1);
        *p = static_cast<char>(static_cast<std::uint8_t>(*p) & static_cast<std::uint8_t>(~marcas));
    }
}

void ConjuntoCodigos::agrandar()
{
    // The codes are placed again from their bytes: the old table goes first, so that the two are
    // never held together.
    const std::size_t tamano = std::max<std::size_t>(64, m_ranuras.size() * 2);
    m_ranuras = {};
    m_ranuras.assign(tamano, Ranura{});
    const std::size_t mascara = m_ranuras.size() - 1;
    for (std::size_t b = 0; b < m_bloques.size(); ++b) {
        const char* inicio = m_bloques[b].bytes.get();
        for (std::size_t lugar = 0; lugar < m_bloques[b].usados;) {
            const QByteArrayView codigo = codigoGuardado(inicio + lugar);
            std::size_t r = hashDe(codigo) & mascara;
            while (m_ranuras[r] != 0)
                r = (r + 1) & mascara;
            m_ranuras[r] = static_cast<Ranura>(b * kBloque + lugar + 1);
            lugar = static_cast<std::size_t>(codigo.data() + codigo.size() - inicio);
        }
    }
}

void ConjuntoCodigos::clear()
{
    m_hayUltimo = false;
    m_ultimo.clear();
    m_bloques = std::vector<Bloque>();
    m_cuantos = 0;
    m_ranuras = {};
}

} // namespace corvina::sync
