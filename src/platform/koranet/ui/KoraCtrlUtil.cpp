#include "platform/koranet/ui/KoraCtrlUtil.h"

#include "platform/ado/DecimalText.h"
#include "platform/koranet/KoraUtil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariant>

namespace corvina {

namespace {

QString dataFieldOf(const QWidget* w)
{
    return w ? w->property("DataField").toString().trimmed() : QString();
}

// Puts a text into whatever kind of control it is; a check box is checked by a true value.
void setControlText(QWidget* w, const QString& text, const ado::Value& value)
{
    if (auto* check = qobject_cast<QCheckBox*>(w)) {
        bool on = false;
        if (const auto* b = std::get_if<bool>(&value.storage()))
            on = *b;
        else if (!value.isNull())
            on = TextoADouble(text) != 0.0 || text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
        check->setChecked(on);
    } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
        line->setText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentIndex(combo->findText(text));
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        plain->setPlainText(text);
    } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
        rich->setPlainText(text);
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->setText(text);
    } else if (w) {
        w->setProperty("text", text);
    }
}

void clearControl(QWidget* w)
{
    if (auto* check = qobject_cast<QCheckBox*>(w))
        check->setChecked(false);
    else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        combo->setCurrentIndex(-1);
        if (combo->isEditable())
            combo->setEditText(QString());
    } else
        setControlText(w, QString(), ado::Value());
}

} // namespace

int IndiceCampo(const QString& nombre, const QList<QWidget*>& controles, int* indice)
{
    int found = -1;
    const QString wanted = nombre.trimmed();
    for (int i = 0; i < controles.size(); ++i) {
        if (controles[i] && dataFieldOf(controles[i]).compare(wanted, Qt::CaseInsensitive) == 0 &&
            !wanted.isEmpty()) {
            found = i;
            break;
        }
    }
    if (indice)
        *indice = found;
    return found;
}

void CargarControles(const QList<QWidget*>& controles, const ado::Recordset& registros)
{
    const bool hasRow = registros.isOpen() && !registros.eof() && !registros.bof();
    for (QWidget* w : controles) {
        const QString field = dataFieldOf(w);
        if (field.isEmpty())
            continue;
        if (!registros.isOpen())
            continue;
        const int index = registros.fieldIndex(field);
        if (index < 0)
            continue;
        if (!hasRow) {
            clearControl(w);
            continue;
        }
        const ado::Value value = registros.field(index).value;
        setControlText(w, TextoCampo(value), value);
    }
}

void LimpiarControles(QWidget* ventana)
{
    if (!ventana)
        return;
    const auto children = ventana->findChildren<QWidget*>();
    for (QWidget* w : children) {
        if (!dataFieldOf(w).isEmpty())
            clearControl(w);
    }
}

bool EsTeclaAvance(int codigoTecla)
{
    return codigoTecla == CodigoTecla::Enter || codigoTecla == CodigoTecla::Arriba ||
           codigoTecla == CodigoTecla::Abajo;
}

void PasarSiguiente(int& codigoTecla, QWidget* desde)
{
    QWidget* from = desde ? desde : QApplication::focusWidget();
    if (from) {
        QWidget* next = from->nextInFocusChain();
        // Skip widgets that cannot take the focus now, without going round forever.
        while (next && next != from &&
               (!(next->focusPolicy() & Qt::TabFocus) || !next->isEnabled() ||
                !next->isVisibleTo(from->window()) || next->window() != from->window()))
            next = next->nextInFocusChain();
        if (next && next != from)
            next->setFocus(Qt::TabFocusReason);
    }
    codigoTecla = 0;
}

namespace {

// Whether an amount being typed can still become a number by the program's reading
// (ado::decimal::parseFlexible): as it stands, or once the group being typed is completed with
// digits. "1.234," and "1.2" are taken; "1,5," and "12,34." are refused, since no digits typed
// after them make a number of them (a group separator stands only between groups of three).
bool separadoresPosibles(const QString& texto)
{
    for (const QString& relleno :
         {QString(), QStringLiteral("0"), QStringLiteral("00"), QStringLiteral("000")})
        if (ado::decimal::parseFlexible(texto + relleno))
            return true;
    return false;
}

} // namespace

void FiltrarTecla(QWidget* caja, int& codigoCaracter)
{
    if (codigoCaracter < 32 || codigoCaracter == 127 || !caja)
        return;
    const QString kind = caja->property(kPropiedadFiltro).toString();
    if (kind.isEmpty())
        return;
    const QChar c{static_cast<char16_t>(codigoCaracter)};
    if (kind.compare(FiltroTecla::Digitos, Qt::CaseInsensitive) == 0) {
        if (c.unicode() < '0' || c.unicode() > '9')
            codigoCaracter = 0;
        return;
    }
    if (kind.compare(FiltroTecla::Mayusculas, Qt::CaseInsensitive) == 0) {
        const QString upper = QString(c).toUpper();
        if (upper.size() == 1)
            codigoCaracter = upper.at(0).unicode();
        return;
    }
    if (kind.compare(FiltroTecla::Importe, Qt::CaseInsensitive) == 0) {
        const bool digito = c.unicode() >= '0' && c.unicode() <= '9';
        const auto* line = qobject_cast<QLineEdit*>(caja);
        // What the box will hold apart from the text the key replaces.
        QString rest;
        int position = 0;
        if (line) {
            rest = line->text();
            position = line->cursorPosition();
            if (line->hasSelectedText()) {
                position = line->selectionStart();
                rest.remove(position, line->selectedText().size());
            }
        }
        if (digito || c == QLatin1Char(',') || c == QLatin1Char('.')) {
            // The separator stays as typed, so that the box reads as pasted text does (TextoAMoneda:
            // "1.234,5" is 1234.5, a lone "." or "," the decimal point). A digit that would make a
            // group of four ("1.234.5678") is refused too, unless the box held no number already.
            QString resultado = rest;
            resultado.insert(position, c);
            if (!separadoresPosibles(resultado) && (!digito || separadoresPosibles(rest)))
                codigoCaracter = 0;
            return;
        }
        if (c == QLatin1Char('-') && position == 0 && !rest.contains(QLatin1Char('-')))
            return;
        codigoCaracter = 0;
    }
}

// ---- Window helpers of KoraUtil -------------------------------------------------------------

void PrepararFormulario(QWidget* window, bool flag)
{
    Q_UNUSED(flag);
    if (window && !QApplication::windowIcon().isNull())
        window->setWindowIcon(QApplication::windowIcon());
}

void instalarCursorEsperaQt()
{
    setCursorEsperaHandler([](bool on) {
        static bool waiting = false;
        if (on && !waiting) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            waiting = true;
        } else if (!on && waiting) {
            QApplication::restoreOverrideCursor();
            waiting = false;
        }
    });
}

bool TieneDataField(const QWidget* control)
{
    return !dataFieldOf(control).isEmpty();
}

} // namespace corvina
