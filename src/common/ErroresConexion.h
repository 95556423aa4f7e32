#pragma once
// Helpers for writers whose failures are ignored by design (audit rows, failed-statement rows,
// settings writes): what they leave in a connection's errors list must not reach the next
// caller, who reads that list right after its own statement.

#include "data/DB_Dll.h"
#include "platform/ado/Recordset.h"

#include <exception>

namespace corvina {

// Puts the list back as it was when it was created, when anything was added to it since.
class DescartarErroresNuevos {
public:
    explicit DescartarErroresNuevos(ado::ErrorList& lista)
        : m_lista(lista), m_antes(lista), m_marca(lista.mark())
    {
    }
    ~DescartarErroresNuevos()
    {
        // A failing operation replaced the list: what it held before is put back.
        if (m_lista.mark() != m_marca)
            m_lista.restore(m_antes);
    }
    DescartarErroresNuevos(const DescartarErroresNuevos&) = delete;
    DescartarErroresNuevos& operator=(const DescartarErroresNuevos&) = delete;

private:
    ado::ErrorList& m_lista;
    ado::ErrorList m_antes;
    ado::ErrorMark m_marca;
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
