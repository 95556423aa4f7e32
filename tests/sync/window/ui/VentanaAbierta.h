#pragma once
// The main window opened on the test's database as start-up opens it, and its list of lists.

#include "sync/window/BaseVentana.h"
#include "sync/window/ui/FrmSincronizar.h"

#include <QApplication>
#include <QTreeWidget>
#include <memory>

namespace corvina::test {

class VentanaAbiertaTest : public BaseVentanaTest {
protected:
    void TearDown() override
    {
        ventana.reset();
        BaseVentanaTest::TearDown();
    }

    void abrir()
    {
        ventana = std::make_unique<sync::FrmSincronizar>();
        ventana->Form_Load();
        ventana->show();
        QApplication::processEvents();
    }
    // The row of a list in the list of lists, or null.
    QTreeWidgetItem* fila(const QString& nombre)
    {
        const auto encontrados = ventana->LvwDiario->findItems(nombre, Qt::MatchExactly, 0);
        return encontrados.isEmpty() ? nullptr : encontrados.front();
    }

    std::unique_ptr<sync::FrmSincronizar> ventana;
};

} // namespace corvina::test
