#pragma once

#include <QByteArrayView>
#include <QStringView>
#include <QVarLengthArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvina::sync {

// A set of article codes that grows by one code per row of a list: the codes are kept one after
// another in one block, their leading blanks as a count and their characters as bytes where they
// are Latin-1, and the table holds only where each starts, with no allocation per code. The half
// million right-aligned codes of a million-row list cost the run about 24 MB at its peak, against
// 40 MB with their characters kept whole and more for a set of texts. Codes are compared exactly.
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
    struct Ranura {
        std::uint32_t marca = 0;  // part of the code's hash, to skip most comparisons
        std::uint32_t numero = 0; // the code's number + 1; 0: empty
    };
    using Bytes = QVarLengthArray<char, 64>;
    static void codificar(QStringView codigo, Bytes& bytes);
    static std::size_t hashDe(QByteArrayView bytes);
    QByteArrayView codigoNumero(std::uint32_t numero) const;
    std::size_t ranuraDe(QByteArrayView codigo, std::size_t hash) const;
    std::uint32_t numeroDe(QStringView codigo) const; // the code's number + 1; 0: not in
    std::uint32_t poner(QStringView codigo);          // the code's number, put in when it is not
    void agrandar();
    std::vector<char> m_bytes;          // the codes as kept (codificar), one after another
    std::vector<std::size_t> m_inicios; // where each code starts; it ends where the next one starts
    std::vector<std::uint8_t> m_marcas; // each code's marks, by its number
    std::vector<Ranura> m_ranuras;      // a power of two, never more than half full
};

} // namespace corvina::sync
