/*
 * Remembers the first written form of each code and returns it when a later row writes that code
 * differently, the map leading through start offsets into one shared byte buffer.
 */
#include "sync/run/CodigosEscritos.h"

namespace corvina::sync {

QString CodigosEscritos::anotar(const QString& codigo, const QString& escrito)
{
    const std::uint64_t clave = qHash(codigo, std::size_t(0x9e3779b97f4a7c15ULL));
    const auto it = m_codigos.constFind(clave);
    if (it == m_codigos.cend()) {
        std::uint32_t forma = 0;
        if (escrito != codigo) {
            // The start is taken before the text is appended, and the size after the push is
            // already the index plus one: a first "007" gets start 0 and forma 1.
            m_inicios.push_back(static_cast<std::uint32_t>(m_formas.size()));
            m_formas += escrito.toUtf8();
            forma = static_cast<std::uint32_t>(m_inicios.size());
        }
        m_codigos.insert(clave, forma);
        return QString();
    }
    QString anterior = codigo;
    if (*it > 0) {
        const std::size_t k = *it - 1;
        const std::uint32_t fin =
            k + 1 < m_inicios.size() ? m_inicios[k + 1] : std::uint32_t(m_formas.size());
        anterior = QString::fromUtf8(m_formas.constData() + m_inicios[k], fin - m_inicios[k]);
    }
    return anterior == escrito ? QString() : anterior;
}

void CodigosEscritos::olvidar()
{
    // All three are emptied together, since a forma left in the map would index starts that are
    // gone.
    m_codigos.clear();
    m_formas.clear();
    m_inicios.clear();
}

} // namespace corvina::sync
