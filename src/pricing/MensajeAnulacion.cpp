// The closing message of an undo: what it gave back, what it deleted, and what it left and why,
// each kind of row left named by its first codes.

#include "pricing/AnulacionInterna.h"

#include "platform/koranet/Regional.h"

namespace corvina::pricing {

using anulacion::num;

// Builds the Spanish text that tells the user how an undo ended, working only from the fields of a
// ResultadoAnulacion. For one kind of row, Dejados holds a total and a capped list of display
// names with parallel sort keys; MensajeAnulacion reads these next to plain counters. An undo
// already done, or with nothing to do, gets a short answer at once. Otherwise quedan gathers the
// rows left as they are, cierre takes quedan plus the warnings about what could not be checked,
// and cierre closes the text after the totals. The sentence claiming an exact return depends on
// cierre being empty, so any new warning must be pushed before that test.
QString NombreArticulo(const QString& articulo, const QString& proveedor, const QString& lista)
{
    // All three values are trimmed first, so padding blanks neither reach the message nor make two
    // equal codes look different.
    const QString codigo = articulo.trimmed();
    const QString suyo = proveedor.trimmed();
    const QString enLista = lista.trimmed();
    // The supplier's code is shown only when it adds something: if it is empty, or equals the
    // article's ignoring case, the article stands alone. For example article "A1", supplier "a1"
    // and list "2" give "articulo A1 (lista 2)".
    if (suyo.isEmpty() || suyo.compare(codigo, Qt::CaseInsensitive) == 0)
        return QStringLiteral("articulo ") + codigo +
               (enLista.isEmpty() ? QString() : QStringLiteral(" (lista ") + enLista + QLatin1Char(')'));
    // With a different supplier code, that code leads and the article goes in the parentheses,
    // which the list then shares: article "A1", supplier "X9" and list "2" give "X9 (articulo A1,
    // lista 2)".
    return suyo + QStringLiteral(" (articulo ") + codigo +
           (enLista.isEmpty() ? QString() : QStringLiteral(", lista ") + enLista) + QLatin1Char(')');
}

// Records a name without touching cuenta, for kinds whose total is kept in a separate counter of
// the result. Such a caller has to count its rows itself.
void Dejados::nombrar(const QString& articulo, const QString& proveedor, const QString& lista)
{
    // The cap keeps the first names to arrive, not the lowest codes; ordenados later sorts just
    // those kept. Repeated rows are not filtered out, so each one uses up a place.
    if (codigos.size() >= kNombrados)
        return;
    codigos << NombreArticulo(articulo, proveedor, lista);
    // The key is built from the article's own code even when the visible name starts with the
    // supplier's, so the message runs in article order. It is appended in the same call as the
    // name because ordenados pairs the two lists by index.
    claves << articulo.trimmed() + (lista.trimmed().isEmpty()
                                        ? QString()
                                        : QStringLiteral(" (lista ") + lista.trimmed() + QLatin1Char(')'));
}

// Counts the row and offers its name, so that the total and the names of a kind come from one
// call.
void Dejados::agregar(const QString& articulo, const QString& proveedor, const QString& lista)
{
    // The count goes up even when nombrar drops the name; the difference between cuenta and the
    // size of codigos is what the message prints as "y N mas".
    ++cuenta;
    nombrar(articulo, proveedor, lista);
}

// Returns the kept names in key order, leaving both member lists in their order of arrival.
QStringList Dejados::ordenados() const
{
    // Positions are sorted instead of the names, since the order comes from claves while the
    // result is read from codigos.
    std::vector<qsizetype> orden(static_cast<std::size_t>(codigos.size()));
    for (qsizetype i = 0; i < codigos.size(); ++i)
        orden[static_cast<std::size_t>(i)] = i;
    // A name with no key at its index is sorted by its own text, which keeps the lookup within
    // bounds if claves is the shorter list.
    const auto clave = [this](qsizetype i) { return i < claves.size() ? claves.at(i) : codigos.at(i); };
    // Equal keys keep their order of arrival. The comparison is plain text, case sensitive and not
    // numeric, so "A10" comes before "A2".
    std::stable_sort(orden.begin(), orden.end(),
                     [&clave](qsizetype a, qsizetype b) { return clave(a) < clave(b); });
    QStringList nombres;
    for (const qsizetype i : orden)
        nombres << codigos.at(i);
    return nombres;
}

QString MensajeAnulacion(int n, const ResultadoAnulacion& r)
{
    // Tested before r.nada, so an undo that was already done is reported as such, with its stored
    // remark, even if both flags are set.
    if (r.yaAnulada)
        return QStringLiteral("La sincronizacion ") + num(n) + QStringLiteral(" ya fue anulada (") +
               r.observacion + QStringLiteral("): no le queda nada por anular. No se cambio nada.");
    // Neither short answer prints totals or warnings, so whatever else the result holds is not
    // shown in these two cases.
    if (r.nada)
        return QStringLiteral("La sincronizacion ") + num(n) +
               QStringLiteral(" no dejo precios que volver atras ni articulos dados de alta que borrar: no "
                              "habia nada que anular. No se cambio nada.");
    const QString crlf = QStringLiteral("\r\n");
    // What the undo leaves as it is: the message says "exactamente" only when nothing is.
    QStringList quedan;
    // The first codes of a kind, and how many more.
    const auto codigosDe = [](const Dejados& d, long cuenta) {
        // Without names the result is empty, colon included, and the counted phrase before it
        // still reads as a whole.
        if (d.codigos.isEmpty())
            return QString();
        QString codigos = QStringLiteral(": ") + d.ordenados().join(QStringLiteral(", "));
        // The total is a parameter because it may live outside the Dejados. With a total of 12 and
        // 5 names kept, the text ends in " y 7 mas".
        if (cuenta > d.codigos.size())
            codigos += QStringLiteral(" y ") + num(cuenta - d.codigos.size()) + QStringLiteral(" mas");
        return codigos;
    };
    // A count with its text, in the singular for one.
    const auto contados = [](long cuenta, const QString& uno, const QString& varios) {
        // Singular for exactly 1. The callers test for a count above zero first, so a zero never
        // gets here.
        return num(cuenta) + QLatin1Char(' ') + (cuenta == 1 ? uno : varios);
    };
    // For the three kinds of rows that no longer exist, the total is a plain counter and the names
    // come from a separate Dejados. The total decides whether the line appears; missing names
    // merely shorten it.
    if (r.articulosSinRestaurar > 0)
        quedan << contados(r.articulosSinRestaurar, QStringLiteral("articulo que ya no existe"),
                           QStringLiteral("articulos que ya no existen")) +
                      codigosDe(r.articulosIdos, r.articulosSinRestaurar);
    if (r.filasSinRestaurar > 0)
        quedan << contados(r.filasSinRestaurar, QStringLiteral("fila de lista de precios que ya no existe"),
                           QStringLiteral("filas de listas de precios que ya no existen")) +
                      codigosDe(r.filasIdas, r.filasSinRestaurar);
    if (r.borradoresSinRestaurar > 0)
        quedan << contados(r.borradoresSinRestaurar, QStringLiteral("precio borrador que ya no existe"),
                           QStringLiteral("precios borrador que ya no existen")) +
                      codigosDe(r.borradoresIdos, r.borradoresSinRestaurar);
    // From here to the drafts added later, the result carries bare counters, so these lines have
    // no codes.
    if (r.filasDeLaRecepcion > 0)
        quedan << contados(
            r.filasDeLaRecepcion,
            QStringLiteral("fila de lista de precios que agrego la sincronizacion a un articulo "
                           "que ya existia, que queda"),
            QStringLiteral("filas de listas de precios que agrego la sincronizacion a articulos "
                           "que ya existian, que quedan"));
    if (r.creadosDeOtra > 0)
        quedan << contados(
            r.creadosDeOtra,
            QStringLiteral("articulo que dio de alta y una sincronizacion posterior volvio a dar "
                           "de alta, que queda para esa"),
            QStringLiteral("articulos que dio de alta y una sincronizacion posterior volvio a "
                           "dar de alta, que quedan para esa"));
    if (r.filasAgregadas > 0)
        quedan << contados(
            r.filasAgregadas,
            QStringLiteral("fila de lista de precios agregada despues, que queda como esta"),
            QStringLiteral("filas de listas de precios agregadas despues, que quedan como estan"));
    if (r.borradoresCambiados > 0)
        quedan << contados(
            r.borradoresCambiados,
            QStringLiteral("precio borrador que agrego la sincronizacion y cambio despues, que "
                           "queda como esta"),
            QStringLiteral("precios borrador que agrego la sincronizacion y cambiaron despues, "
                           "que quedan como estan"));
    if (r.borradoresAgregados > 0)
        quedan << contados(r.borradoresAgregados,
                           QStringLiteral("precio borrador agregado despues, que queda como esta"),
                           QStringLiteral("precios borrador agregados despues, que quedan como estan"));
    // The rows changed since, each kind with the first of its codes.
    const auto dejados = [&quedan](const Dejados& d, const QString& uno, const QString& varios) {
        // The test sits inside the lambda so that the calls below can be made unconditionally; a
        // kind with no rows adds no line and so does not spoil the "exactamente" ending.
        if (d.cuenta <= 0)
            return;
        QString codigos = d.ordenados().join(QStringLiteral(", "));
        // Here the total is the Dejados' own cuenta, which agregar raises past the cap, so the
        // remainder is right only for rows recorded through agregar and not through nombrar alone.
        if (d.cuenta > d.codigos.size())
            codigos += QStringLiteral(" y ") + num(d.cuenta - d.codigos.size()) + QStringLiteral(" mas");
        quedan << num(d.cuenta) + QLatin1Char(' ') + (d.cuenta == 1 ? uno : varios) + QStringLiteral(": ") +
                      codigos;
    };
    // Rows another program deleted and inserted again: each says so, in the singular for one.
    const auto reinsertados = [&quedan](const Dejados& d, const QString& uno, const QString& varios) {
        // Builds its line just as dejados does; a change to the format of one has to be made in
        // the other for the list to stay uniform.
        if (d.cuenta <= 0)
            return;
        QString codigos = d.ordenados().join(QStringLiteral(", "));
        if (d.cuenta > d.codigos.size())
            codigos += QStringLiteral(" y ") + num(d.cuenta - d.codigos.size()) + QStringLiteral(" mas");
        quedan << num(d.cuenta) + QLatin1Char(' ') + (d.cuenta == 1 ? uno : varios) + QStringLiteral(": ") +
                      codigos;
    };
    // The order of these calls is the order of the lines in the message, since each one appends to
    // quedan.
    reinsertados(r.articulosReinsertados,
                 QStringLiteral("articulo se borro y se volvio a insertar despues de esta sincronizacion; "
                                "queda como esta, con sus filas de listas de precios"),
                 QStringLiteral("articulos se borraron y se volvieron a insertar despues de esta "
                                "sincronizacion; quedan como estan, con sus filas de listas de precios"));
    reinsertados(r.filasReinsertadas,
                 QStringLiteral("fila de lista de precios se borro y se volvio a insertar despues de esta "
                                "sincronizacion; queda como esta, con su articulo"),
                 QStringLiteral("filas de listas de precios se borraron y se volvieron a insertar despues de "
                                "esta sincronizacion; quedan como estan, con sus articulos"));
    // These variants were not reinserted; the lambda is used for its layout alone. They are listed
    // because the copy holds their prices and description, so the other data taken from the parent
    // article cannot be put back from it.
    reinsertados(
        r.variantesCopiadas,
        QStringLiteral("articulo de talle y color queda con los demas datos que esta sincronizacion le "
                       "copio de su articulo padre (la copia guarda sus precios y su descripcion, no "
                       "esos datos)"),
        QStringLiteral("articulos de talle y color quedan con los demas datos que esta sincronizacion "
                       "les copio de su articulo padre (la copia guarda sus precios y su descripcion, "
                       "no esos datos)"));
    // Also just borrows the layout: the copy has no earlier ActualizaBase for these rows, so the
    // value 1 stays.
    reinsertados(r.filasSinActualizaBase,
                 QStringLiteral("fila de lista de compra queda con ActualizaBase en 1: la copia de esta "
                                "sincronizacion no guardo el valor que tenia antes"),
                 QStringLiteral("filas de listas de compra quedan con ActualizaBase en 1: la copia de esta "
                                "sincronizacion no guardo el valor que tenian antes"));
    // Both endings begin with a blank because they are glued to a noun, as in "articulo" + "
    // cambio despues...". Singular and plural differ in the verbs, hence two constants.
    const QString cambio = QStringLiteral(" cambio despues de esta sincronizacion y queda como esta");
    const QString cambiaron = QStringLiteral(" cambiaron despues de esta sincronizacion y quedan como estan");
    dejados(r.articulosCambiados, QStringLiteral("articulo") + cambio,
            QStringLiteral("articulos") + cambiaron);
    // Written out in full instead of using the shared endings, because the other program wrote
    // between two stretches of the same reception and not after it.
    dejados(
        r.articulosDurante,
        QStringLiteral("articulo cambio durante esta sincronizacion (otro programa lo escribio entre dos "
                       "de sus tramos) y queda como esta"),
        QStringLiteral("articulos cambiaron durante esta sincronizacion (otro programa los escribio entre "
                       "dos de sus tramos) y quedan como estan"));
    dejados(r.filasCambiadas, QStringLiteral("fila de lista de precios") + cambio,
            QStringLiteral("filas de listas de precios") + cambiaron);
    dejados(r.borradoresDejados, QStringLiteral("precio borrador") + cambio,
            QStringLiteral("precios borrador") + cambiaron);
    dejados(r.creadosCambiados, QStringLiteral("articulo que dio de alta") + cambio,
            QStringLiteral("articulos que dio de alta") + cambiaron);
    // One tail serves singular and plural: the verb that agrees, "queda" or "quedan", comes just
    // before it in the calls.
    const QString otraEscritura = QStringLiteral(
        " con sus filas de listas de precios, sin completar ahi su anulacion: otro programa u otra "
        "sincronizacion escribio alguna de sus filas despues de aquella");
    dejados(r.anterioresConOtraEscritura,
            QStringLiteral("articulo que dio de alta una sincronizacion anterior ya anulada queda") +
                otraEscritura,
            QStringLiteral("articulos que dio de alta una sincronizacion anterior ya anulada quedan") +
                otraEscritura);
    // Ends in "que " so that the call can add the verb that agrees with the count.
    const QString nombran = QStringLiteral(" que dio de alta y que otros datos nombran (movimientos de "
                                           "stock, comprobantes u otra sincronizacion), "
                                           "que ");
    dejados(r.creadosNombrados, QStringLiteral("articulo") + nombran + QStringLiteral("queda"),
            QStringLiteral("articulos") + nombran + QStringLiteral("quedan"));
    dejados(r.borradoresNombrados,
            QStringLiteral("precio borrador que agrego la sincronizacion y que otros datos nombran queda "
                           "como esta"),
            QStringLiteral("precios borrador que agrego la sincronizacion y que otros datos nombran quedan "
                           "como estan"));
    // What a gap of the versions after the reception left not checked, with the moment it ended.
    const auto hastaEl = [](const QString& momento) {
        // Only this exact layout is accepted. An empty text, or one without its time part, gives
        // an invalid date and therefore no suffix, so the sentence reads on without a date.
        const QDateTime fecha = QDateTime::fromString(momento, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return fecha.isValid()
                   ? QStringLiteral(" (hasta el ") + Regional::formatDateTime(fecha) + QLatin1Char(')')
                   : QString();
    };
    // The same moment is kept in two forms: hastaHueco brings its own parentheses, while the raw
    // date is needed below inside a parenthesis that is already open.
    const QDateTime hueco = QDateTime::fromString(r.huecoHasta, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString hastaHueco = hastaEl(r.huecoHasta);
    if (r.dejadosSinComprobar.cuenta > 0) {
        // Number agreement is needed at two separate points of the sentence, the opening words and
        // "lo" or "los", so it is settled once here.
        const bool uno = r.dejadosSinComprobar.cuenta == 1;
        const QString texto =
            (uno ? QStringLiteral("articulo o fila de listas de precios queda como esta")
                 : QStringLiteral("articulos o filas de listas de precios quedan como estan")) +
            (r.huecoSoloDisparadores
                 ? QStringLiteral(
                       " sin comprobar (faltaron disparadores del registro de versiones despues de "
                       "esta sincronizacion")
                 : QStringLiteral(" sin comprobar (se perdio el registro de versiones despues de esta "
                                  "sincronizacion")) +
            (hueco.isValid() ? QStringLiteral(", hasta el ") + Regional::formatDateTime(hueco) : QString()) +
            QStringLiteral(", y no se sabe si otro programa ") +
            (uno ? QStringLiteral("lo") : QStringLiteral("los")) + QStringLiteral(" cambio)");
        // The text already agrees with the count, so it is passed as both forms and whichever
        // dejados picks is correct.
        dejados(r.dejadosSinComprobar, texto, texto);
    }
    // Gives an empty string for zero, so the optional totals vanish from the message, while the
    // three main totals are printed even when they are 0.
    const auto linea = [&crlf](long cuenta, const QString& texto) {
        return cuenta > 0 ? texto + num(cuenta) + crlf : QString();
    };
    // What is left, one kind a line; what could not be checked; "exactamente" only when neither.
    QStringList cierre;
    // The dash is part of the separator, so the first item needs its own in front: two items
    // become "- a" and "- b" on lines of their own.
    if (!quedan.isEmpty())
        cierre << QStringLiteral("No se pudo volver a todos los valores previos a la sincronizacion:") +
                      crlf + QStringLiteral("- ") + quedan.join(crlf + QStringLiteral("- "));
    // These rows were given back or deleted, so they go to cierre as a warning and not to quedan
    // as rows left.
    if (r.sinComprobar.cuenta > 0) {
        // A moment as the database keeps it, as the regional settings write it ("" when unknown).
        const auto fecha = [](const QString& momento) {
            // Uses the database layer's ISO parser, unlike hastaEl with its fixed layout. An
            // unreadable moment gives "", which the sentences below test in order to drop the
            // phrase about the date.
            const QDateTime t = ado::parseIsoDateTime(momento);
            return t.isValid() ? Regional::formatDateTime(t) : QString();
        };
        const QString desde = fecha(r.registroDesde);
        // These names are joined in their order of arrival, without going through ordenados.
        QString codigos = r.sinComprobar.codigos.join(QStringLiteral(", "));
        if (r.sinComprobar.cuenta > r.sinComprobar.codigos.size())
            codigos += QStringLiteral(" y ") + num(r.sinComprobar.cuenta - r.sinComprobar.codigos.size()) +
                       QStringLiteral(" mas");
        // Shared ending of the three sentences below. It starts in lower case and without a blank,
        // so each branch must supply the words and the space before it.
        const QString loDevuelto = QStringLiteral("lo que se devolvio o se borro (") +
                                   num(r.sinComprobar.cuenta) + QStringLiteral("): ") + codigos;
        // A reception made after the versions began by a program that kept none: nothing told its
        // writes from another program's after it (the versions' beginning says nothing of it).
        const QString despues =
            QStringLiteral(": no se pudo comprobar que otro programa no haya cambiado despues de ella ");
        // Picks the cause to report. This branch needs both flags: the reception predates the
        // record and a program that kept no versions made it. The sentence then gives the
        // reception's own moment, since the start of the record proves nothing about it.
        if (r.anteriorAlRegistro && r.programaSinVersiones) {
            const QString suya = fecha(r.momentoRecepcion);
            cierre << QStringLiteral("Esta sincronizacion") +
                          (suya.isEmpty() ? QString() : QStringLiteral(" (del ") + suya + QLatin1Char(')')) +
                          QStringLiteral(" la hizo un programa que no llevaba el registro de versiones") +
                          despues + loDevuelto;
        } else if (!r.anteriorAlRegistro && r.completaProgramaSinVersiones) {
            // Here the reception being undone is not the one without versions; the doubt comes
            // from an earlier one whose undo was completed along with it, so no date is given.
            cierre << QStringLiteral("Se completo la anulacion de una sincronizacion anterior hecha sin el "
                                     "registro de versiones") +
                          despues + loDevuelto;
        } else {
            // What remains is told apart by anteriorAlRegistro alone. The start of the record
            // limits the doubt to earlier changes; when it is unknown, both the parenthesis and
            // "de esa fecha" disappear together, so the sentence never refers to a date it did not
            // give.
            cierre << (r.anteriorAlRegistro
                           ? QStringLiteral("Esta sincronizacion es anterior al registro de versiones")
                           : QStringLiteral("Se completo la anulacion de una sincronizacion anterior al "
                                            "registro de versiones")) +
                          (desde.isEmpty() ? QString()
                                           : QStringLiteral(" (que empezo el ") + desde + QLatin1Char(')')) +
                          QStringLiteral(": no se pudo comprobar que otro programa no haya cambiado antes ") +
                          (desde.isEmpty() ? QString() : QStringLiteral("de esa fecha ")) + loDevuelto;
        }
    }
    // codigosDe puts ": " first, but here the colon already follows the closing parenthesis, so
    // mid(2) removes those two characters. With no names the string is empty and stays empty.
    if (r.devueltosSinComprobar.cuenta > 0)
        cierre << QStringLiteral(
                      "Faltaron disparadores del registro de versiones despues de esta sincronizacion") +
                      hastaHueco +
                      QStringLiteral(
                          ": no se pudo comprobar que otro programa no haya cambiado mientras tanto lo "
                          "que se devolvio o se borro (") +
                      num(r.devueltosSinComprobar.cuenta) + QStringLiteral("): ") +
                      codigosDe(r.devueltosSinComprobar, r.devueltosSinComprobar.cuenta).mid(2);
    // What the undo of a later reception had given back without checking it, as this one left it.
    if (r.devueltosPorOtraAnulacion.cuenta > 0)
        cierre << QStringLiteral(
                      "Una anulacion posterior devolvio sin poder comprobarlo parte de lo que "
                      "escribio esta sincronizacion: no se pudo comprobar que otro programa no "
                      "haya cambiado entre esta sincronizacion y esa anulacion lo que se devolvio o "
                      "se borro (") +
                      num(r.devueltosPorOtraAnulacion.cuenta) + QStringLiteral("): ") +
                      codigosDe(r.devueltosPorOtraAnulacion, r.devueltosPorOtraAnulacion.cuenta).mid(2);
    // What this undo gave back to its own copies where a gap before it hides whether they hold what an
    // earlier undone reception left (its undo is not completed there).
    if (r.anterioresSinComprobar.cuenta > 0) {
        // This gap lies before the reception being undone, so it takes its end from
        // huecoAntesHasta and not from huecoHasta, which belongs to the gap after it.
        cierre << QStringLiteral(
                      "El registro de versiones falto entre una sincronizacion anterior ya anulada y "
                      "esta") +
                      hastaEl(r.huecoAntesHasta) + QStringLiteral(": lo que se devolvio (") +
                      num(r.anterioresSinComprobar.cuenta) +
                      QStringLiteral(
                          ") queda como lo copio esta sincronizacion, y no se pudo comprobar si es lo "
                          "que dejo aquella, cuya anulacion no se completo ahi: ") +
                      codigosDe(r.anterioresSinComprobar, r.anterioresSinComprobar.cuenta).mid(2);
    }
    // A result rebuilt from the price history gets its notice whatever else cierre holds, and can
    // never claim exactness. With the full snapshot, exactness is claimed only if nothing was left
    // and no check failed. Either way cierre has at least one entry from here on.
    if (!r.desdeSnapshot)
        cierre << QStringLiteral(
            "Esta sincronizacion es anterior al respaldo completo: se reconstruyo desde el "
            "historial de precios. Revise algunos articulos.");
    else if (cierre.isEmpty())
        cierre << QStringLiteral("Se volvio exactamente a los valores previos a la sincronizacion.");
    // The totals cover this run only; when an earlier part of the same undo had stopped halfway,
    // parteAnterior adds a line saying that its work is not included. The extra line break before
    // cierre leaves a blank line between the totals and the closing remarks.
    return QStringLiteral("Sincronizacion ") + num(n) + QStringLiteral(" anulada.") + crlf + crlf +
           QStringLiteral("Articulos devueltos a su precio anterior: ") + num(r.articulos) + crlf +
           QStringLiteral("Filas de listas de precios devueltas: ") + num(r.filas) + crlf +
           QStringLiteral("Articulos dados de alta que se borraron: ") + num(r.creados) + crlf +
           linea(r.borradores, QStringLiteral("Precios borrador devueltos: ")) +
           linea(r.borradoresQuitados,
                 QStringLiteral("Precios borrador que agrego la sincronizacion y se borraron: ")) +
           linea(r.fechas, QStringLiteral("Articulos devueltos a su fecha de ultimo costo anterior: ")) +
           linea(r.completadas,
                 QStringLiteral("Valores que una anulacion anterior dejo y ahora se devolvieron: ")) +
           (r.parteAnterior ? QStringLiteral("Lo que devolvio o borro la parte de esta anulacion que se "
                                             "detuvo antes no se cuenta arriba.") +
                                  crlf
                            : QString()) +
           crlf + cierre.join(crlf);
}

} // namespace corvina::pricing
