#pragma once
// The layouts a fixture stores its codes in, as a test parameter: this program's own (FmtCodigo:
// digits right-aligned, letters trimmed), the family's other programs' (right-aligned in the
// column's width, letters included) and the trimmed one some tables hold (digits included). A
// lookup that misses one of them fails the cases run with that layout.

#include "data/CodigoDisposiciones.h"
#include "platform/koranet/KoraUtil.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace corvina::test {

enum class Disposicion { Propia, Alineada, Recortada };

// The code as a fixture row holds it in `d`, for a column `ancho` characters wide.
inline QString guardado(const QString& codigo, int ancho, Disposicion d)
{
    switch (d) {
    case Disposicion::Alineada:
        return CodigoAlineadoEn(codigo, ancho);
    case Disposicion::Recortada:
        return codigo.trimmed();
    case Disposicion::Propia:
        break;
    }
    return FmtCodigo(codigo.trimmed(), ancho);
}

inline std::string nombreDisposicion(const ::testing::TestParamInfo<Disposicion>& info)
{
    switch (info.param) {
    case Disposicion::Alineada:
        return "RightAligned";
    case Disposicion::Recortada:
        return "Trimmed";
    case Disposicion::Propia:
        break;
    }
    return "OwnLayout";
}

inline void PrintTo(Disposicion d, std::ostream* os)
{
    *os << (d == Disposicion::Alineada ? "Alineada" : d == Disposicion::Recortada ? "Recortada" : "Propia");
}

inline auto todasLasDisposiciones()
{
    return ::testing::Values(Disposicion::Propia, Disposicion::Alineada, Disposicion::Recortada);
}

// The two layouts a fixture that stores codes as this program does by default runs its look-ups
// again with.
inline auto ambasDisposiciones()
{
    return ::testing::Values(Disposicion::Recortada, Disposicion::Alineada);
}

// A fixture whose codes (its member `disposicion`) are stored in the layout of the test's
// parameter.
template <class Base> class EnDisposicion : public Base, public ::testing::WithParamInterface<Disposicion> {
protected:
    void SetUp() override
    {
        this->disposicion = this->GetParam();
        Base::SetUp();
    }
};

} // namespace corvina::test
