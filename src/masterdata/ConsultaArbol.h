#pragma once
// The tree lookup: the state and rules of the tree dialog Lib_FrmCons3Tree, without a window.
// The rows of a statement hang under one root node: the article family tree takes its parent
// links from the database, any other statement from the codes (a code that starts with another
// code hangs under it). Nodes can be found by typing, ticked (down six levels) and chosen.

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace corvina {

class ConsultaArbol : public QObject {
    Q_OBJECT
public:
    struct Nodo {
        QString clave; // "A" + code; the root is "A"
        QString texto; // code + " - " + description; the root "Consulta..."
        int padre = -1;
        bool marcado = false;
        QString codigo() const { return clave.mid(1); }
    };

    explicit ConsultaArbol(QObject* parent = nullptr);

    // ---- Public variables (as the list's, so the engine drives both alike) ------------------
    QString sql;
    QString CampoDevuelto;
    QStringList CmpsDevueltos;
    bool CheckBoxes = false;
    QString gConnString;
    QVariant ValorDevuelto;
    std::optional<QStringList> Valores = QStringList();

    // The family statement the family tree is read from.
    static QString SentenciaFamilias();

    // Load: the family tree when the statement reads the families, else the automatic tree.
    void Cargar();
    void ArmarTreeVFamilias();
    // Nodes in the order they were added; node 0 is the root.
    const std::vector<Nodo>& nodos() const { return m_nodos; }
    std::vector<int> hijos(int nodo) const;
    int seleccionado() const { return m_seleccionado; }
    void setSeleccionado(int nodo);
    bool marcado(int nodo) const;
    // Ticks or clears a node and copies its state to its descendants, six levels down.
    void MarcarNodo(int nodo, bool marca);

    // The search box: typing selects the first node whose code or description starts with the
    // text; F5 narrows the statement by description and reloads.
    QString textoBusqueda() const { return m_textoBusqueda; }
    void setTextoBusqueda(const QString& texto);
    void BuscarF5();
    void NuevaBusqueda();

    bool Aceptar();
    void Cancelar();

signals:
    void recargado();
    void seleccionCambiada(int nodo);
    void marcasCambiadas();
    void cerrar();

private:
    std::vector<Nodo> m_nodos;
    // Node index by key in lower case: parents and duplicates are found without walking the tree.
    QHash<QString, int> m_porClave;
    int m_seleccionado = -1;
    QString m_textoBusqueda;

    void iniciarArbol();
    void ArmarTreeVAutomatico();
    int agregar(const QString& codigo, const QString& descripcion, int padre);
    QString buscarValor(const QString& codigo) const;
};

} // namespace corvina
