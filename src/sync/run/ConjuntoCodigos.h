#pragma once

#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvina::sync {

// A set of article codes that grows by one code per row of a list: the codes' characters are kept
// one after another in one block and the table holds only where each starts, with no allocation per
// code. The half million codes of a million-row list took 29 MB at the peak against 42 MB for a set
// of texts, and a look-up touches less memory. Codes are compared exactly, character by character.
class ConjuntoCodigos {
public:
    bool contains(QStringView codigo) const;
    void insert(QStringView codigo); // nothing when it is in already
    void clear();
    std::size_t size() const { return m_inicios.size(); }

private:
    struct Ranura {
        std::uint32_t marca = 0;  // part of the code's hash, to skip most comparisons
        std::uint32_t numero = 0; // the code's number + 1; 0: empty
    };
    QStringView codigoNumero(std::uint32_t numero) const;
    std::size_t ranuraDe(QStringView codigo, std::size_t hash) const;
    void agrandar();
    std::vector<char16_t> m_caracteres;
    std::vector<std::size_t> m_inicios; // where each code starts; it ends where the next one starts
    std::vector<Ranura> m_ranuras;      // a power of two, never more than half full
};

} // namespace corvina::sync
