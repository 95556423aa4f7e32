/*
 * Runs the start-up connection with the real login form in place. SetUp closes the prepared
 * connection and registers PromptAcceso. Each test calls alAparecer before iniciar, because the
 * form is modal: VerificaConexion does not return until the scripted action has pressed a button.
 * The outcome is then read from the exit code, the globals and the rows in m_base.
 */
#include "startup/EntornoInicio.h"

#include "startup/RegistroBases.h"
#include "startup/ServiciosInicio.h"
#include "startup/ui/frmAcceso.h"
#include "support/NextModal.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

using namespace corvina;
using namespace corvina::test;

namespace {

class InicioConFormulario : public EntornoInicio {
protected:
    void SetUp() override
    {
        EntornoInicio::SetUp();
        cerrarBase();
        setLoginPrompt(std::make_shared<PromptAcceso>());
    }

    // When the login form comes up, types into it and presses one of its buttons.
    static void alAparecer(std::function<void(frmAcceso&)> accion)
    {
        onNextModal<frmAcceso>(std::move(accion));
    }

    // Turns the end of the program into a value: the exit code carried by TerminateRequested, or
    // -1 when VerificaConexion returns and the start would go on.
    int iniciar(const QString& cadena)
    {
        QString conexion;
        long cursor = 3;
        try {
            VerificaConexion(false, cadena, conexion, cursor);
        } catch (const TerminateRequested& fin) {
            return fin.exitCode;
        }
        return -1;
    }
};

} // namespace

TEST_F(InicioConFormulario, StartWithoutParametersAsksTheLoginFormAndSignsInWithWhatWasTyped)
{
    ScopedScriptedDialogs mensajes;
    alAparecer([this](frmAcceso& form) {
        // With no parameters there is no server to propose, so the field comes up empty.
        EXPECT_TRUE(form.TxtServidor->text().isEmpty());
        form.TxtUserId->setText(QStringLiteral("SUPERVISOR"));
        form.TxtUserPassword->setText(kClaveDemo);
        form.TxtDbName->setText(QStringLiteral("demo"));
        form.TxtServidor->setText(servidor());
        form.bcAceptar->click();
    });
    EXPECT_EQ(iniciar(QStringLiteral(" ")), -1);
    EXPECT_EQ(gUsuarioSistema, QStringLiteral("SUPERVISOR"));
    EXPECT_EQ(m_base->count(QStringLiteral("Control_Acceso")), 1);
    EXPECT_EQ(ClavesBases().size(), 1u) << "the first connection is registered on this computer";
}

TEST_F(InicioConFormulario, CancelInTheFirstLoginFormEndsWithoutAMessage)
{
    ScopedScriptedDialogs mensajes;
    alAparecer([](frmAcceso& form) { form.bcCancelar->click(); });
    EXPECT_EQ(iniciar(QStringLiteral("@Caja=1;")), CodigoSalida::Cancelado);
    // Cancelling is the user's own choice: the start ends with its exit code, no dialog and no
    // access row.
    EXPECT_TRUE(mensajes->prompts().empty());
    EXPECT_EQ(m_base->count(QStringLiteral("Control_Acceso")), 0);
}
