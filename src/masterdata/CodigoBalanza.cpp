/*
 * Splits a scale label into an article code and an amount by means of a table of layouts.
 * PrepararCodigoBalanza first rejects codes of the wrong shape, then drops a leading minus and
 * settles Inicio, and last applies the row whose template equals gFormatoCodigoBalanza.
 * AjustarCantidadBalanza follows once the article's base unit is known, and takes the Decodificar,
 * Signo and Cantidad left by the first call. Signo is written only for some shapes, so the caller
 * must give it a starting value.
 */
#include "masterdata/CodigoBalanza.h"

#include "masterdata/AccesoMaestros.h"

#include "common/CfgMasUsadas.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/NumberedError.h"

#include <array>

namespace corvina {

namespace {

enum class Lectura { Ninguna, Precio, Peso, Cantidad };
// CantidadEsSigno makes the label count as one unit, plus or minus; CantidadPorSigno keeps the
// amount and only gives it the sign.
enum class Despues { Nada, CantidadEsSigno, CantidadEsSignoYPrecioConSigno, CantidadPorSigno };

// Positions are (start, length), start counted from Inicio unless `absoluta`; rows that read at
// different places for 12- and 13-character codes give both.
struct Tramo {
    int desde12;
    int largo12;
    int desde13;
    int largo13;
};

// The article code is cut relative to Inicio even when absoluta is set, since that flag affects
// monto alone. soloLargo12o13 limits both reading and cutting to codes of exactly 12 or 13
// characters.
struct Formato {
    const char* plantilla;
    Lectura lectura;
    bool absoluta;
    Tramo monto;
    int corteDesde; // from Inicio
    int corteLargo;
    bool soloLargo12o13;
    Despues despues;
};

constexpr Tramo kNada{0, 0, 0, 0};
constexpr Tramo tramo(int desde, int largo)
{
    return {desde, largo, desde, largo};
}

// First row, with two decimals: 2123450012340 has 13 characters and Inicio 2, so the price is read
// from position 7 as 001234, giving 12.34, and the code from position 2 as 12345. With 12
// characters both start one position earlier.
constexpr std::array<Formato, 18> kFormatos{{
    {"2CCCCCTTTTTT0",
     Lectura::Precio,
     true,
     {6, 6, 7, 6},
     0,
     5,
     true,
     Despues::CantidadEsSignoYPrecioConSigno},
    {"0CCCCCPPPPPP", Lectura::Peso, false, tramo(5, 6), 0, 5, false, Despues::CantidadPorSigno},
    {"0CCCCCTTTTT", Lectura::Precio, false, tramo(6, 5), 1, 5, true, Despues::CantidadEsSignoYPrecioConSigno},
    {"CCCCCTTTTTT",
     Lectura::Precio,
     false,
     {5, 6, 6, 5},
     0,
     5,
     true,
     Despues::CantidadEsSignoYPrecioConSigno},
    {"CCCC0TTTTTT", Lectura::Ninguna, false, kNada, 0, 4, false, Despues::CantidadEsSigno},
    {"CCCCCCTTTTT", Lectura::Precio, false, tramo(6, 5), 0, 6, false, Despues::CantidadEsSigno},
    {"CCCCC0PPPPP", Lectura::Ninguna, false, kNada, 0, 5, false, Despues::Nada},
    {"CCCCC0QQQQQ", Lectura::Ninguna, false, kNada, 0, 5, false, Despues::Nada},
    {"CCCCCCPPPPP", Lectura::Peso, false, tramo(6, 5), 0, 6, false, Despues::CantidadPorSigno},
    {"CCCCCTTTTT", Lectura::Precio, false, tramo(6, 5), 1, 5, false, Despues::CantidadEsSigno},
    {"CCCCTTTTT", Lectura::Precio, false, tramo(6, 5), 2, 4, false, Despues::CantidadEsSigno},
    {"CCCCCCQQQQQ", Lectura::Cantidad, false, tramo(6, 5), 0, 6, false, Despues::CantidadPorSigno},
    {"00CCCCPPPPP", Lectura::Peso, false, tramo(6, 5), 2, 4, false, Despues::CantidadPorSigno},
    {"00CCCCQQQQQ", Lectura::Cantidad, false, tramo(6, 5), 2, 4, false, Despues::CantidadPorSigno},
    {"0CCCCCPPPPP", Lectura::Peso, false, tramo(6, 5), 1, 5, false, Despues::CantidadPorSigno},
    {"0CCCCCQQQQQ", Lectura::Cantidad, false, tramo(6, 5), 1, 5, false, Despues::CantidadPorSigno},
    {"7CCCPPPPPP", Lectura::Peso, false, tramo(6, 5), 1, 3, false, Despues::CantidadPorSigno},
    {"CCCCCPPPPPP", Lectura::Peso, false, tramo(6, 5), 1, 5, false, Despues::CantidadPorSigno},
}};

const Formato* formatoConfigurado()
{
    for (const Formato& f : kFormatos)
        if (gFormatoCodigoBalanza.compare(QLatin1String(f.plantilla), Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// (s, n) counted from 1; beyond the end gives what exists.
QString tramoDe(const QString& codigo, int desde, int largo)
{
    return desde < 1 ? QString() : codigo.mid(desde - 1, largo);
}

double divisor()
{
    switch (static_cast<int>(Val(gDecimalesCodigoBalanza))) {
    case 0:
        return 1;
    case 1:
        return 10;
    case 2:
        return 100;
    case 3:
        return 1000;
    case 4:
        return 10000;
    // Zero stands for an unsupported number of decimals and makes dividir raise an error instead
    // of giving an amount of the wrong size.
    default:
        return 0;
    }
}

double numeroEtiqueta(const QString& digitos)
{
    return TextoAMoneda(digitos).toDouble();
}

double dividir(double numero, double d)
{
    if (d == 0)
        raiseError(ErrorNumber::DivisionByZero);
    return numero / d;
}

bool empiezaCon(const QString& texto, const char* prefijo)
{
    return texto.startsWith(QLatin1String(prefijo), Qt::CaseInsensitive);
}

} // namespace

void PrepararCodigoBalanza(QString& CodArticulo, bool& Decodificar, int& Inicio, int& Signo, double& Cantidad,
                           Money& Precio)
{
    if (CodArticulo.size() > 12 && CodArticulo.startsWith(QLatin1String("77")))
        Decodificar = false;
    // The minus is searched from the second character on, because a leading one is taken as the
    // sign further down.
    if (CodArticulo.contains(QLatin1Char('.')) || CodArticulo.contains(QLatin1Char('/')) ||
        CodArticulo.contains(QLatin1Char('$')) || CodArticulo.contains(QLatin1Char('*')) ||
        CodArticulo.indexOf(QLatin1Char('-'), 1) >= 1)
        Decodificar = false;
    if (!Decodificar)
        return;

    const int largo = static_cast<int>(CodArticulo.size());
    const int recortado = static_cast<int>(CodArticulo.trimmed().size());
    const bool numero = maestros::esNumero(CodArticulo);
    // The shapes with a minus count it in their size. The last test accepts any 12 characters,
    // digits or not, so an ordinary code of that length also goes on as a label.
    const bool forma = (largo == 13 && empiezaCon(CodArticulo, "2") && numero) ||
                       (largo == 14 && empiezaCon(CodArticulo, "-2") && numero) ||
                       (recortado == 13 && empiezaCon(CodArticulo, "-0") && numero) ||
                       (recortado == 13 && empiezaCon(CodArticulo, "0") && numero) ||
                       (recortado == 13 && empiezaCon(CodArticulo, "7") && numero) || recortado == 12;
    if (!forma) {
        Decodificar = false;
        return;
    }

    Inicio = 2;
    // The order of these tests matters: dropping the minus from a 13-character code leaves 12, so
    // the next two no longer match and Signo stays -1.
    if (CodArticulo.trimmed().size() == 13 && empiezaCon(CodArticulo, "-")) {
        CodArticulo = CodArticulo.mid(1);
        Inicio = 1;
        Signo = -1;
    }
    if (CodArticulo.trimmed().size() == 13 && empiezaCon(CodArticulo, "0")) {
        Inicio = 2;
        Signo = 1;
    }
    if (CodArticulo.trimmed().size() == 14 && empiezaCon(CodArticulo, "-")) {
        CodArticulo = CodArticulo.mid(1);
        Inicio = 2;
        Signo = -1;
    }
    // Comes after the minus is dropped, because the size that counts is that of the bare label.
    if (CodArticulo.size() == 12)
        Inicio = 1;

    const Formato* f = formatoConfigurado();
    // Without a layout the code stays whole apart from a dropped minus, and Decodificar stays
    // true.
    if (!f)
        return;
    const int n = static_cast<int>(CodArticulo.size());
    // A blank behind a 13-character code makes n 14; a row limited to 12 or 13 then neither reads
    // nor cuts, but the switch on despues still runs.
    if (!f->soloLargo12o13 || n == 12 || n == 13) {
        if (f->lectura != Lectura::Ninguna) {
            const bool doce = n == 12;
            // For 0CCCCCPPPPP and the code 012345012506, Inicio is 1, so reading starts at
            // position 7 and gives 01250, a weight of 1.25; the cut further down starts at 2 and
            // gives 12345.
            const int desde = (doce ? f->monto.desde12 : f->monto.desde13) + (f->absoluta ? 0 : Inicio);
            const double leido =
                numeroEtiqueta(tramoDe(CodArticulo, desde, doce ? f->monto.largo12 : f->monto.largo13));
            switch (f->lectura) {
            case Lectura::Precio:
                Precio = Cy(dividir(leido, divisor()));
                break;
            case Lectura::Peso:
                Cantidad = leido / 1000;
                break;
            case Lectura::Cantidad:
                Cantidad = dividir(leido, divisor());
                break;
            case Lectura::Ninguna:
                break;
            }
        }
        // The cut has to follow the reading of the amount, because both are taken from the same
        // text.
        CodArticulo = tramoDe(CodArticulo, Inicio + f->corteDesde, f->corteLargo);
    }
    switch (f->despues) {
    case Despues::Nada:
        break;
    case Despues::CantidadEsSigno:
        Cantidad = Signo;
        break;
    case Despues::CantidadEsSignoYPrecioConSigno:
        Cantidad = Signo;
        Precio = Precio * static_cast<std::int64_t>(Signo);
        break;
    case Despues::CantidadPorSigno:
        Cantidad = Cantidad * Signo;
        break;
    }
}

void AjustarCantidadBalanza(bool Decodificar, int Signo, const QString& UnidadBase, double& Cantidad)
{
    if (!Decodificar)
        return;
    const bool gramos =
        gFormatoCodigoBalanza.compare(QLatin1String("0CCCCCPPPPPP"), Qt::CaseInsensitive) == 0 ||
        gFormatoCodigoBalanza.compare(QLatin1String("0CCCCCPPPPP"), Qt::CaseInsensitive) == 0;
    const bool unidad = gFormatoCodigoBalanza.compare(QLatin1String("0CCCCCQQQQQ"), Qt::CaseInsensitive) == 0;
    if (!gramos && !unidad)
        return;
    // An article whose base unit is gUnidadKG keeps the amount as decoded; for another unit a
    // weight of 1.25 becomes 1250 and a count is replaced by the sign.
    if (gUnidadKG.trimmed() == UnidadBase.trimmed())
        return;
    if (gramos)
        Cantidad = Cantidad * 1000;
    else
        Cantidad = Signo;
}

} // namespace corvina
