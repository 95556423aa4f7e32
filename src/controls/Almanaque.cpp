/*
 * Lays out a month as 42 cells, keeps track of the chosen one, and filters the keys typed into a
 * date box. Month names, typed dates and the full date format come from the code lookup's helpers.
 * Laying a month drops the choice, so code that wants a day chosen must lay first and select
 * afterwards. The key mask at the end is a free function that shares no state with the grid.
 */
#include "controls/Almanaque.h"

#include "controls/BusquedaCodigo.h"

#include <algorithm>

namespace corvina {

namespace {

// Four digits at most, and a short year such as "24" is refused rather than completed.
bool anoValido(int ano)
{
    return ano >= 100 && ano <= 9999;
}

int leerAno(const QString& texto)
{
    bool ok = false;
    const int ano = texto.trimmed().toInt(&ok);
    // 0 lies outside the valid years, so ArmarAlmanaque refuses it without a separate error path.
    return ok && anoValido(ano) ? ano : 0;
}

} // namespace

int CantidadDeDiasDelmes(int mes, int ano)
{
    if (mes < 1 || mes > 12 || !anoValido(ano))
        return 0;
    return QDate(ano, mes, 1).daysInMonth();
}

int IndCaption(const DiasAlmanaque& dias, const QString& caption)
{
    for (int i = 0; i < kCeldasAlmanaque; ++i)
        if (dias[static_cast<std::size_t>(i)].caption.compare(caption, Qt::CaseInsensitive) == 0)
            return i;
    // 0 is also the index of a real cell, so callers should look for a day that the laid month
    // has.
    return 0;
}

QString TextoDiaElegido(const QString& caption, const QString& nombreMes, const QString& ano)
{
    return caption.trimmed().rightJustified(2, QLatin1Char('0')) + QLatin1Char('/') +
           QString::number(Nromes(nombreMes.trimmed())) + QLatin1Char('/') + ano.trimmed();
}

bool Almanaque::ArmarAlmanaque(int mes, int ano)
{
    const int n = CantidadDeDiasDelmes(mes, ano);
    if (n == 0)
        return false;
    // Sunday is column 0.
    const int desde = QDate(ano, mes, 1).dayOfWeek() % 7;
    // March 2024 begins on a Friday, so desde is 5: cell 5 shows day 1 and cell 35 day 31. Even 31
    // days starting on a Saturday end at cell 36, so the grid is large enough.
    for (int i = 0; i < kCeldasAlmanaque; ++i) {
        DiaAlmanaque& d = m_dias[static_cast<std::size_t>(i)];
        const int dia = i - desde + 1;
        if (dia < 1 || dia > n) {
            // The cell may still hold a day of the month shown before.
            d = DiaAlmanaque{};
            continue;
        }
        const int semana = QDate(ano, mes, dia).dayOfWeek();
        d.caption = QString::number(dia);
        d.habilitado = true;
        // Qt numbers Saturday 6 and Sunday 7.
        d.color = semana >= 6 ? ColorDia::Rojo : ColorDia::Azul;
    }
    m_mes = mes;
    m_ano = ano;
    m_seleccionado = -1;
    return true;
}

void Almanaque::seleccionar(int indice)
{
    m_seleccionado = indice >= 0 && indice < kCeldasAlmanaque ? indice : -1;
}

QString Almanaque::Cargar(const QString& buscar, const QDate& hoy)
{
    // Later calls skip this, so a text that is no complete date leaves the month and the choice as
    // they were.
    if (!m_cargado) {
        m_cargado = true;
        ArmarAlmanaque(hoy.month(), hoy.year());
        seleccionar(IndCaption(m_dias, QString::number(hoy.day())));
    }
    const std::optional<QDate> fecha = FechaTecleada(buscar);
    // FechaTecleada also accepts "1/3/2024"; the length test holds the grid still until all ten
    // characters are there.
    if (!fecha || buscar.trimmed().size() != 10)
        return buscar;
    ArmarAlmanaque(fecha->month(), fecha->year());
    seleccionar(IndCaption(m_dias, QString::number(fecha->day())));
    return TextoFecha(*fecha);
}

bool Almanaque::ElegirMesAno(const QString& nombreMes, const QString& ano)
{
    return ArmarAlmanaque(Nromes(nombreMes.trimmed()), leerAno(ano));
}

QString Almanaque::ElegirDia(int indice, const QString& nombreMes, const QString& ano)
{
    if (indice < 0 || indice >= kCeldasAlmanaque || !m_dias[static_cast<std::size_t>(indice)].habilitado)
        return QString();
    const QString caption = m_dias[static_cast<std::size_t>(indice)].caption;
    // Day captions are unique within a month, so this finds the clicked cell again.
    seleccionar(IndCaption(m_dias, caption));
    return TextoDiaElegido(caption, nombreMes, ano);
}

int Almanaque::Vecino(int desde, int paso) const
{
    const int destino = desde + paso;
    if (destino < 0 || destino >= kCeldasAlmanaque || !m_dias[static_cast<std::size_t>(destino)].habilitado)
        return -1;
    return destino;
}

ResultadoMascara ClsDatosOk(const QString& tag, const QString& texto, int cursor, int maxLength, int tecla,
                            int cursorTrasFijar)
{
    if (tag.compare(QLatin1String("FECHA"), Qt::CaseInsensitive) != 0)
        return {texto, cursor, true};
    // An empty or short box is padded, so the mask holds from the first key.
    QString s = texto.left(10).leftJustified(10, QLatin1Char(' '));
    // The caret count is used as a 1-based position: p names the character s[p - 1].
    int p = cursor <= 0 ? 1 : cursor;
    s[2] = QLatin1Char('/');
    s[5] = QLatin1Char('/');
    if (tecla >= '0' && tecla <= '9') {
        // With the caret at 3, the digit goes to position 4 and the caret ends at 5.
        if (p == 3)
            p = 4;
        else if (p == 6)
            p = 7;
        if (p > s.size())
            return {texto, cursor, true};
        s[p - 1] = QChar(tecla);
        p = p < maxLength ? p + 1 : cursorTrasFijar;
    } else if (tecla == 8) {
        // With the caret at 6, position 5 is blanked and the caret ends at 4.
        if (p == 3)
            p = 2;
        else if (p == 6)
            p = 5;
        if (p > s.size())
            return {texto, cursor, true};
        s[p - 1] = QLatin1Char(' ');
        p = p <= 1 ? cursorTrasFijar : p - 1;
    } else if (tecla == 13) {
        // A date stays as typed ("15/3/2024" too); anything else is no date.
        if (FechaTecleada(texto))
            return {texto, std::min(p, static_cast<int>(texto.size())), false};
        return {QString(), 0, false};
    }
    // Letters or signs already in the box, for example pasted ones, turn into blanks; the two
    // slashes stay.
    for (int i = 0; i < s.size(); ++i)
        if (i != 2 && i != 5 && !s[i].isDigit())
            s[i] = QLatin1Char(' ');
    return {s, std::min(p, static_cast<int>(s.size())), false};
}

} // namespace corvina
