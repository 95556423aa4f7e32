/*
 * Builds the ground the journal-entry tests stand on and records what the code under test does
 * with its banner. SetUp runs the base fixture first, since the period row needs its database,
 * then swaps in the recorder; TearDown undoes this in reverse order. In between, a test fills
 * tables through the helpers, runs the code and reads the calls left in `cartel`.
 */
#pragma once
// A fresh family database as the main connection with the current period 2024, the scripted
// message service, a banner that records its calls, and helpers that add fiscal years,
// journal lines and the other rows the journal-entry rules read.

#include "accounting/CartelAsiento.h"
#include "accounting/Lbc_Asiento.h"
#include "common/ConfiguracionFixture.h"
#include "data/Sesion.h"

#include <QStringList>
#include <deque>

namespace corvina::test {

// Records the banner's calls as lines; `cancelaciones` answers the next mostrar() calls.
class CartelGrabador : public asiento::CartelAsiento {
public:
    void inicio(const QString& titulo, bool permite) override
    {
        llamadas << QStringLiteral("inicio %1 %2").arg(titulo).arg(permite);
        ++abiertos;
    }
    // Takes one answer per call from the front of the queue and returns false once it is empty:
    // with {false, true} the third call gives false again.
    bool mostrar(const QString& l1, const QString& l2) override
    {
        // Both lines go in through one arg call, so a "%2" inside the first stays plain text.
        llamadas << QStringLiteral("mostrar %1|%2").arg(l1, l2);
        if (cancelaciones.empty())
            return false;
        const bool c = cancelaciones.front();
        cancelaciones.pop_front();
        return c;
    }
    void cerrar() override
    {
        llamadas << QStringLiteral("cerrar");
        // Not held at zero: a cerrar without its inicio leaves -1 and a missing cerrar leaves 1,
        // so a test can check the pairing.
        --abiertos;
    }
    void siempreVisible(bool v) override { llamadas << QStringLiteral("visible %1").arg(v); }
    void cursorEspera(bool a) override
    {
        llamadas << QStringLiteral("cursor %1").arg(a);
        cursor = a;
    }

    QStringList llamadas;
    std::deque<bool> cancelaciones;
    int abiertos = 0;
    bool cursor = false;
};

class AsientoTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        fila(QStringLiteral("PERIODO"), QStringLiteral("2024"));
        // The setter returns the banner that was in place; TearDown needs it to put it back.
        anteriorCartel = asiento::setCartelAsiento(cartel);
        // These globals outlive a test, so they are set again here whatever the previous test left
        // in them.
        gUsuarioSistema = QStringLiteral("ana");
        gTalonario = 0;
    }
    void TearDown() override
    {
        asiento::setCartelAsiento(anteriorCartel);
        BaseFamiliaTest::TearDown();
    }

    static QString q(const QString& t) { return texto(t); }

    // Everything but `periodo` is spliced in as raw SQL, so callers must pass dates already
    // written as SQL literals, or NULL.
    void ejercicio(int periodo, const QString& desde, const QString& hasta, const QString& cerrado = "0",
                   const QString& cancelacion = "0", const QString& cierre = "0")
    {
        base.exec(QStringLiteral("INSERT INTO MV_EJERCICIOS (PERIODO, [Fecha DESDE], [Fecha Hasta], Cerrado, "
                                 "Cancelacion, Cierre) VALUES (%1, %2, %3, %4, %5, %6)")
                      .arg(periodo)
                      .arg(desde, hasta, cerrado, cancelacion, cierre));
    }

    // One journal line; `fecha` as 'yyyy-mm-dd'.
    void linea(int periodo, int mes, int numero, const QString& fecha, const QString& tipoReg = QString(),
               const QString& dh = QStringLiteral("D"), const QString& cuenta = QStringLiteral("1101"),
               const QString& importe = QStringLiteral("10"), const QString& tc = QStringLiteral("FC"),
               int sucursal = 1, int nro = 100, const QString& letra = QStringLiteral("A"), int esResumen = 0)
    {
        // Numbers the lines of one test from 1; the same number ends the Detalle text, which tells
        // the rows apart.
        const int orden = ++secuencia;
        // Each arg call fills the lowest markers still open, so the calls must keep the column
        // order.
        base.exec(QStringLiteral(
                      "INSERT INTO MV_ASIENTOS (PERIODO, MES_OPERATIVO, [NUMERO ASIENTO], SECUENCIA, "
                      "TIPO_REG, TC, SUCURSAL, NUMERO, LETRA, CUENTA, CABCUENTA, Detalle, FECHA, "
                      "[DEBE-HABER], Importe, CabImporte, ESRESUMEN) VALUES (%1, %2, %3, %4, %5, %6, %7, %8, "
                      "%9, %10, 'P01', %11, %12, %13, %14, 100, %15)")
                      .arg(periodo)
                      .arg(mes)
                      .arg(numero)
                      .arg(orden)
                      .arg(q(tipoReg), q(tc))
                      .arg(sucursal)
                      .arg(nro)
                      .arg(q(letra), q(cuenta), q(QStringLiteral("linea %1").arg(orden)),
                           q(fecha + QStringLiteral("T00:00:00")), q(dh), importe)
                      .arg(esResumen));
    }

    std::shared_ptr<CartelGrabador> cartel = std::make_shared<CartelGrabador>();
    std::shared_ptr<asiento::CartelAsiento> anteriorCartel;
    int secuencia = 0;
};

} // namespace corvina::test
