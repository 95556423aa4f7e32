// The program closing while a box waits for an answer (the session ends): the box is closed as its
// Esc closes it, its question gets the answer an unattended run gives, and no later message opens
// a box.

#include "common/ui/CierreSinCuadros.h"

#include "platform/system/Dialogs.h"
#include "platform/system/ui/QtDialogs.h"
#include "support/NextModal.h"

#include <QApplication>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace corvina {
namespace {

TEST(CierreSinCuadros, AnOpenBoxIsClosedWithTheUnattendedAnswerAndNoLaterMessageOpensOne)
{
    const std::shared_ptr<Dialogs> anterior = setDialogs(makeQtDialogs());
    bool abierta = false;
    test::onNextModal([&abierta](QWidget& caja) {
        abierta = qobject_cast<QMessageBox*>(&caja) != nullptr;
        CerrarSinCuadros();
    });
    const int respuesta = dialogs().message(QStringLiteral("Desea guardar los cambios?"),
                                            MsgStyle::YesNo | MsgStyle::Question, QStringLiteral("Atencion"));
    EXPECT_TRUE(abierta);
    EXPECT_EQ(respuesta, AnswerNo);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // From then on nothing waits for a person.
    EXPECT_TRUE(dialogs().unattended());
    EXPECT_EQ(dialogs().message(QStringLiteral("Aviso"), MsgStyle::OKCancel, QString()), AnswerCancel);
    setDialogs(anterior);
}

} // namespace
} // namespace corvina
