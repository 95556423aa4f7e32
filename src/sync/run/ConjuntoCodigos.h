#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace corvina::sync {

// A set of article codes that grows by one code per row of a list: the codes are kept one after
// another in blocks that never move, each as its marks, its length and its bytes (its leading
// blanks as a count and its characters as bytes where they are Latin-1), and the table holds only
// where each starts, with no allocation per code: a right-aligned code of digits costs its digits
// and three bytes, and at most eight for its slots (a set of texts costs several times that).
// Codes are compared exactly.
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
    std::size_t size() const { return m_cuantos; }

private:
    // A slot holds where its code is kept + 1 (0: empty) and nothing else: four bytes a slot,
    // where a part of the hash beside it would double the table for comparisons that a code's few
    // bytes make cheaply. Where a code is kept: its block times kBloque, plus where in the block.
    using Ranura = std::uint32_t;
    using Bytes = QVarLengthArray<char, 64>;
    static constexpr std::size_t kBloque = std::size_t{1} << 20;
    static void codificar(QStringView codigo, Bytes& bytes);
    static std::size_t hashDe(QByteArrayView bytes);
    char* guardado(std::uint32_t lugar) const; // the code's marks, then its length and bytes
    static QByteArrayView codigoGuardado(const char* p);
    std::size_t ranuraDe(QByteArrayView codigo, std::size_t hash) const;
    std::uint32_t lugarDe(QStringView codigo) const; // where the code is kept + 1; 0: not in
    std::uint32_t poner(QStringView codigo);         // where the code is kept, put in when it is not
    void recordar(QStringView codigo, std::uint32_t lugar) const; // the last code asked for
    void agrandar();
    struct Bloque {
        std::unique_ptr<char[]> bytes;
        std::size_t usados = 0;
        std::size_t tamano = 0;
    };
    std::vector<Bloque> m_bloques; // the codes as kept, one after another; a block is never moved
    std::size_t m_cuantos = 0;
    std::vector<Ranura> m_ranuras; // a power of two, never more than half full
    // The last code asked for and where it is kept + 1 (0: not in): a row asks of its article
    // several times in a row, and a code never moves while it is in.
    mutable QVarLengthArray<char16_t, 32> m_ultimo;
    mutable std::uint32_t m_ultimoLugar = 0;
    mutable bool m_hayUltimo = false;
};

} // namespace corvina::sync
