// The program's event dispatch: an error that escapes an event handler is shown through the
// message service and the dispatch goes on.

#include "platform/system/ui/Application.h"

#include "support/ScriptedDialogs.h"

#include <QEvent>
#include <QObject>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace corvina;

namespace {

// A receiver whose handler fails the way a command does: a typed error, or anything else.
class Fallido : public QObject {
public:
    bool tipado = true;
    int recibidos = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        ++recibidos;
        if (tipado)
            throw std::runtime_error("el archivo no existe");
        throw 7;
    }
};

} // namespace

TEST(Application, AnErrorEscapingAHandlerIsShownAndTheDispatchGoesOn)
{
    ASSERT_NE(dynamic_cast<Application*>(QCoreApplication::instance()), nullptr)
        << "the tests run under the program's own application";
    ScopedScriptedDialogs dialogos;
    Fallido receptor;
    QEvent evento(QEvent::User);
    dialogos->expectMessage(AnswerOK,
                            QStringLiteral("No se pudo completar la operacion: el archivo no existe"));
    EXPECT_FALSE(QCoreApplication::sendEvent(&receptor, &evento));
    receptor.tipado = false;
    dialogos->expectMessage(AnswerOK, QStringLiteral("No se pudo completar la operacion: error desconocido"));
    EXPECT_FALSE(QCoreApplication::sendEvent(&receptor, &evento));
    EXPECT_EQ(receptor.recibidos, 2);
    ASSERT_EQ(dialogos->prompts().size(), 2u);
    EXPECT_EQ(dialogos->prompts()[0].style, MsgStyle::OKOnly | MsgStyle::Critical);
    EXPECT_EQ(dialogos->pending(), 0u);
}
