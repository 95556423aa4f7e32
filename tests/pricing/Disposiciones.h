#pragma once
// The layouts a fixture stores its codes in. A pricing fixture lays its codes out as this program
// does by default (FmtCodigo); the look-up cases run again with the codes in the two layouts a
// statement must also find: trimmed (as some tables hold even digit codes) and right-aligned in
// the column's width (as the family's other programs store them, letters included).

#include "platform/koranet/KoraUtil.h"

#include <QString>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace corvina::test {

enum class Disposicion { Programa, Recortada, Alineada };

inline QString CodigoEn(Disposicion d, const QString& codigo, int ancho)
{
    const QString t = codigo.trimmed();
    switch (d) {
    case Disposicion::Recortada:
        return t;
    case Disposicion::Alineada:
        return t.size() >= ancho ? t : QString(ancho - t.size(), QLatin1Char(' ')) + t;
    case Disposicion::Programa:
        break;
    }
    return FmtCodigo(codigo, ancho);
}

// A fixture whose codes are stored in the layout of the test's parameter.
template <class Base> class EnDisposicion : public Base, public ::testing::WithParamInterface<Disposicion> {
protected:
    void SetUp() override
    {
        this->disposicion = this->GetParam();
        Base::SetUp();
    }
};

inline std::string NombreDisposicion(const ::testing::TestParamInfo<Disposicion>& info)
{
    return info.param == Disposicion::Recortada ? "Recortada" : "Alineada";
}

inline void PrintTo(Disposicion d, std::ostream* os)
{
    *os << (d == Disposicion::Recortada ? "Recortada" : d == Disposicion::Alineada ? "Alineada" : "Programa");
}

// INSTANTIATE_TEST_SUITE_P(AmbasDisposiciones, Fixture, AMBAS_DISPOSICIONES, NombreDisposicion)
#define AMBAS_DISPOSICIONES ::testing::Values(Disposicion::Recortada, Disposicion::Alineada)

} // namespace corvina::test
