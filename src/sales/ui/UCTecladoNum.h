#pragma once
// The on-screen numeric keypad: digit keys, a decimal point, "Supr" and a tall "OK". The keys
// build an amount in a small box of the control; every change of that text and the OK key are
// reported to the host window.

#include <QColor>
#include <QWidget>
#include <array>

class QLineEdit;
class QPushButton;

namespace corvina::sales {

class UCTecladoNum : public QWidget {
    Q_OBJECT
public:
    explicit UCTecladoNum(QWidget* parent = nullptr);

    // Shows a value on the keypad (reported back through ImporteCambiado); does not begin an entry.
    void setImporte(const QString& valor);
    QString Importe() const;
    QString TeclaPulsada();
    std::int16_t TeclaOK();
    // Paints the key that matches a keyboard key code: backspace "Supr", the digits of the main
    // row and of the numeric pad their digit key.
    void ColorTeclaPresionada(int KeyCode, bool presionada);

    // For the host and the tests: the keys as they stand on the control.
    QPushButton* CmbBoton(int indice) const { return m_botones.at(static_cast<size_t>(indice)); }
    QPushButton* CmdBorrar() const { return m_borrar; }
    QPushButton* CmdAceptar() const { return m_aceptar; }
    QLineEdit* TxtImporte() const { return m_texto; }
    QColor colorPresionada() const { return m_colorPresionada; }

signals:
    void ImporteCambiado(const QString& Valor);
    void ImporteConfirmado();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void pintar(QPushButton* boton, bool presionada);
    void teclaAbajo(int indice);
    void teclaArriba(int indice);
    void aceptar();
    void borrar();

    std::array<QPushButton*, 11> m_botones{};
    QPushButton* m_borrar = nullptr;
    QPushButton* m_aceptar = nullptr;
    QLineEdit* m_texto = nullptr;
    QColor m_colorPresionada{0, 255, 0};
    QColor m_colorNormal;
    bool m_entradaIniciada = false;
};

} // namespace corvina::sales
