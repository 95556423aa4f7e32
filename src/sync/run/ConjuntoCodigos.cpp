#include "sync/run/ConjuntoCodigos.h"

#include <QHashFunctions>

#include <algorithm>

namespace corvina::sync {

namespace {

std::size_t hashCodigo(QStringView codigo)
{
    return qHash(codigo, 0);
}

std::uint32_t marcaDe(std::size_t hash)
{
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32) ^
           static_cast<std::uint32_t>(hash >> 7);
}

} // namespace

QStringView ConjuntoCodigos::codigoNumero(std::uint32_t numero) const
{
    const std::size_t desde = m_inicios[numero];
    const std::size_t hasta = numero + 1 < m_inicios.size() ? m_inicios[numero + 1] : m_caracteres.size();
    return QStringView(m_caracteres.data() + desde, static_cast<qsizetype>(hasta - desde));
}

// The code's slot, or the empty one where it would go.
std::size_t ConjuntoCodigos::ranuraDe(QStringView codigo, std::size_t hash) const
{
    const std::size_t mascara = m_ranuras.size() - 1;
    const std::uint32_t marca = marcaDe(hash);
    for (std::size_t r = hash & mascara;; r = (r + 1) & mascara) {
        const Ranura& s = m_ranuras[r];
        if (s.numero == 0 || (s.marca == marca && codigoNumero(s.numero - 1) == codigo))
            return r;
    }
}

bool ConjuntoCodigos::contains(QStringView codigo) const
{
    return !m_ranuras.empty() && m_ranuras[ranuraDe(codigo, hashCodigo(codigo))].numero != 0;
}

void ConjuntoCodigos::insert(QStringView codigo)
{
    if ((m_inicios.size() + 1) * 2 > m_ranuras.size())
        agrandar();
    const std::size_t hash = hashCodigo(codigo);
    Ranura& s = m_ranuras[ranuraDe(codigo, hash)];
    if (s.numero != 0)
        return;
    m_inicios.push_back(m_caracteres.size());
    m_caracteres.insert(m_caracteres.end(), codigo.utf16(), codigo.utf16() + codigo.size());
    s.marca = marcaDe(hash);
    s.numero = static_cast<std::uint32_t>(m_inicios.size());
}

void ConjuntoCodigos::agrandar()
{
    m_ranuras.assign(std::max<std::size_t>(64, m_ranuras.size() * 2), Ranura{});
    const std::size_t mascara = m_ranuras.size() - 1;
    for (std::uint32_t n = 0; n < m_inicios.size(); ++n) {
        const std::size_t hash = hashCodigo(codigoNumero(n));
        std::size_t r = hash & mascara;
        while (m_ranuras[r].numero != 0)
            r = (r + 1) & mascara;
        m_ranuras[r] = Ranura{marcaDe(hash), n + 1};
    }
}

void ConjuntoCodigos::clear()
{
    m_caracteres = {};
    m_inicios = {};
    m_ranuras = {};
}

} // namespace corvina::sync
