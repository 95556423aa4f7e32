#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <vector>

namespace corvina::sync {

// The codes of a list's rows that were read from cells its source typed as numbers, by the form
// each row wrote: two rows whose written codes differ but read as one code ("7" and "007" typed as
// 7, "10,1" and "10,10" as 10.1) would silently be one article. Each code is kept as a 64-bit hash,
// and its written form only where it is not the code itself ("007"): a list of a million numeric
// codes costs a few tens of megabytes, one without typed codes nothing.
class CodigosEscritos {
public:
    // The form an earlier row wrote `codigo` in when it is not `escrito`; a null text when no
    // earlier row wrote it otherwise. The row's form is kept when it is the first.
    QString anotar(const QString& codigo, const QString& escrito);
    void olvidar();

private:
    QHash<std::uint64_t, std::uint32_t> m_codigos; // 0: written as the code itself; else its form + 1
    QByteArray m_formas;                           // the other forms, in UTF-8, one after another
    std::vector<std::uint32_t> m_inicios;          // where each form starts
};

} // namespace corvina::sync
