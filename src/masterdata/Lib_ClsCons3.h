#pragma once
// The lookup engine: turns a SELECT statement or a table name into a modal pick list and hands the
// chosen row back through its public variables. One program-wide instance, gConsulta().

#include "masterdata/MascaraConsulta.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <memory>

namespace corvina {

class ConsultaLista;
class ConsultaArbol;

// Shows a lookup to the operator. The model library cannot show windows: the window library
// implements this and the program (or a test) installs it. With none installed the lookup runs
// unattended: it shows nothing, says so through the message service and returns no row.
class PresentadorConsulta {
public:
    virtual ~PresentadorConsulta() = default;
    // Shows the list dialog over `consulta` modally; the model holds the results when it returns.
    virtual void mostrarLista(ConsultaLista& consulta) = 0;
    // Shows the tree dialog over `consulta` modally.
    virtual void mostrarArbol(ConsultaArbol& consulta) = 0;
};

// Installs the presenter and returns the previous one (tests restore it).
std::shared_ptr<PresentadorConsulta> setPresentadorConsulta(std::shared_ptr<PresentadorConsulta> presentador);
PresentadorConsulta* presentadorConsulta();

class Lib_ClsCons3 {
public:
    Lib_ClsCons3();

    QVariant StkNivel1, StkNivel2, StkNivel3, StkNivel4;
    QString MuestraStock;
    // Field names whose values a caller wants back in Valores.
    QStringList CmpsDevueltos;
    // Values of the chosen row (of every checked row when Checks was set).
    QVariantList Valores;
    // The list dialog's quantities collection (created empty, never filled).
    QVariantList Cantidades;
    bool Checks = false;
    QVariant ValorDevuelto;
    QString gConnString;
    QString gRutaMascaraConsultas;
    bool gUsarMascarasConsultas = false;
    bool UsaCantidades = false;
    QString CampoDevuelto;

    // Runs one lookup. `sql` is a complete SELECT statement or a table or view name. The caller's
    // `Where` and `CampoBusqueda` are rewritten as the lookup goes; `CmpsDevueltos` is emptied
    // by a lookup that shows a dialog.
    void ConsultaSearch(const QString& sql, QStringList& CmpsDevueltos, QString& Clave,
                        QString& CampoBusqueda, QString& Where, QString& SentenciaOpcional, bool& TreeView,
                        QString& ValoresDefault);
    // The same with nothing to give but the statement or table name.
    void ConsultaSearch(const QString& sql);

    // Does nothing; kept for callers.
    void GrabaConsultaDefault() {}

    // Option lists shown in the list dialog. CheckOpciones: each option's first character is
    // its initial mark ("1" marked), the rest its text; the options marked when the operator
    // accepts go to Valores; the result is always "". MenuOpciones: the chosen option, "" when
    // none. ConsultaDesdeArchivo: the chosen line of a text file, "" when none or when the file
    // does not exist (said in a message).
    QString CheckOpciones(const QString& Titulo, const QStringList& Opc);
    QString MenuOpciones(const QString& Titulo, const QStringList& Opc);
    QString ConsultaDesdeArchivo(const QString& Titulo, const QString& QueArchivo);

    // The statement a lookup of `sql` would show, built as ConsultaSearch builds it (empty when
    // the lookup would end before showing a dialog). Rewrites `CampoBusqueda` and `Where`.
    QString ArmarSentencia(const QString& sql, QString& CampoBusqueda, QString& Where,
                           const QString& SentenciaOpcional, bool* mostrarDialogo = nullptr);

private:
    bool m_usaConsultaLike = false;
    // The query-mask record most recently read by a lookup.
    MascaraConsulta m_mascara;
};

// The program-wide engine, created on first use.
Lib_ClsCons3& gConsulta();

// What start-up does for the lookups: the engine gets the main connection string, the query
// masks are switched on, their file is the data folder's "consultas.brx" (found without regard to
// case), and the file is created with its default records when missing. Raises NumberedError
// when the file cannot be created.
void PrepararConsultas(const QString& connString);

} // namespace corvina
