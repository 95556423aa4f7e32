#pragma once
// The code lookup's date panel: month and year boxes, the weekday headings and the 42 day
// buttons of one month (Sunday first), over the Almanaque model. A day clicked (or reached with
// the arrow keys) hands its text to the lookup's search box; a double click or Enter on a day
// ends the lookup.

#include "controls/Almanaque.h"

#include <QFrame>
#include <array>

class QButtonGroup;
class QComboBox;
class QToolButton;

namespace corvina {

class SelectorFecha : public QFrame {
    Q_OBJECT
public:
    explicit SelectorFecha(QWidget* parent = nullptr);

    // Brings the panel in line with `buscar` (see Almanaque::Cargar); the text for the search box.
    QString Cargar(const QString& buscar, const QDate& hoy);

    const Almanaque& modelo() const { return m_almanaque; }
    QComboBox* CmbMes() const { return m_mes; }
    QComboBox* CmbAno() const { return m_ano; }
    QToolButton* OptDia(int indice) const { return m_dias[static_cast<std::size_t>(indice)]; }

signals:
    // A day chosen by the user: its text for the search box.
    void diaElegido(const QString& texto);
    // A double click or Enter on a day: the lookup ends with the search box's date.
    void diaConfirmado();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void elegir(int indice);
    void elegirMesAno();
    void mostrarMesAno();
    void pintar();

    Almanaque m_almanaque;
    QComboBox* m_mes = nullptr;
    QComboBox* m_ano = nullptr;
    QButtonGroup* m_grupo = nullptr;
    std::array<QToolButton*, kCeldasAlmanaque> m_dias{};
};

} // namespace corvina
