#pragma once
// Helpers for writers whose failures are ignored by design (audit rows, failed-statement rows,
// settings writes): what they leave in a connection's errors list must not reach the next
// caller, who reads that list right after its own statement.

#include "data/DB_Dll.h"
#include "platform/ado/Recordset.h"

#include <exception>

namespace corvina {

// Removes, when it goes out of scope, the entries added to the list since it was created.
class DescartarErroresNuevos {
public:
    explicit DescartarErroresNuevos(ado::ErrorList& lista) : m_lista(lista), m_cantidad(lista.count()) {}
    ~DescartarErroresNuevos()
    {
        while (m_lista.count() > m_cantidad)
            m_lista.remove(m_lista.count() - 1);
    }
    DescartarErroresNuevos(const DescartarErroresNuevos&) = delete;
    DescartarErroresNuevos& operator=(const DescartarErroresNuevos&) = delete;

private:
    ado::ErrorList& m_lista;
    int m_cantidad;
};

// Silences the dialogs of a data-access instance for the lifetime of the object.
class SilenciarDialogos {
public:
    explicit SilenciarDialogos(DB_Dll& db) : m_db(db), m_anterior(db.SinMensajes) { db.SinMensajes = true; }
    ~SilenciarDialogos() { m_db.SinMensajes = m_anterior; }
    SilenciarDialogos(const SilenciarDialogos&) = delete;
    SilenciarDialogos& operator=(const SilenciarDialogos&) = delete;

private:
    DB_Dll& m_db;
    bool m_anterior;
};

// Sets one field of the row being written; a field the table lacks, or a value it refuses, is
// skipped so that the other fields are still written.
inline void AsignarCampo(ado::Recordset& rs, const QString& campo, const ado::Value& valor)
{
    try {
        rs.setValue(campo, valor);
    } catch (const std::exception&) {
    }
}

} // namespace corvina
