#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvina::sync {

// A set of article codes that grows by one code per row of a list: the codes are kept one after
// another in one block, their leading blanks as a count and their characters as bytes where they
// are Latin-1, and the table holds only where each starts, with no allocation per code: a
// right-aligned code of digits costs its digits and a byte, four bytes for where it starts, one for
// its marks and at most eight for its slots (a set of texts costs several times that). Codes are
// compared exactly.
// Each code carries a few marks of the caller's (bits of one byte), so that one set serves for what
// is known of each article instead of a set per fact.
class ConjuntoCodigos {
public:
    bool contains(QStringView codigo) const;
    void insert(QStringView codigo);                         // nothing when it is in already
    std::uint8_t marcas(QStringView codigo) const;           // 0 when it is not in
    void marcar(QStringView codigo, std::uint8_t marcas);    // put in, when it is not, with these marks
    void desmarcar(QStringView codigo, std::uint8_t marcas); // the code stays in
    void clear();
    std::size_t size() const { return m_inicios.size(); }

private:
    // A slot holds the code's number + 1 (0: empty) and nothing else: four bytes a slot, where a
    // part of the hash beside it would double the table for comparisons that a code's few bytes
    // make cheaply.
    using Ranura = std::uint32_t;
    using Bytes = QVarLengthArray<char, 64>;
    static void codificar(QStringView codigo, Bytes& bytes);
    static std::size_t hashDe(QByteArrayView bytes);
    QByteArrayView codigoNumero(std::uint32_t numero) const;
    std::size_t ranuraDe(QByteArrayView codigo, std::size_t hash) const;
    std::uint32_t numeroDe(QStringView codigo) const;              // the code's number + 1; 0: not in
    std::uint32_t poner(QStringView codigo);                       // the code's number, put in when it is not
    void recordar(QStringView codigo, std::uint32_t numero) const; // the last code asked for
    void agrandar();
    std::vector<char> m_bytes;            // the codes as kept (codificar), one after another
    std::vector<std::uint32_t> m_inicios; // where each code starts; it ends where the next one starts
    std::vector<std::uint8_t> m_marcas;   // each code's marks, by its number
    std::vector<Ranura> m_ranuras;        // a power of two, never more than half full
    // The last code asked for and its number + 1 (0: not in): a row asks of its article several
    // times in a row, and a number never changes while the code is in.
    mutable QVarLengthArray<char16_t, 32> m_ultimo;
    mutable std::uint32_t m_ultimoNumero = 0;
    mutable bool m_hayUltimo = false;
};

} // namespace corvina::sync
