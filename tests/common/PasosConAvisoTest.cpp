/*
 * Exercises a wrapper that runs a routine step by step and, when a step throws a NumberedError,
 * asks whether to repeat it, pass over it or leave the routine. Leaving throws RutinaAbandonada
 * or, with SaltarPasos, lets the routine's plain statements run on while its later steps are
 * skipped. The answers come from scripted dialogs or from a function given to the wrapper.
 */
#include "common/PasosConAviso.h"

#include "common/AvisoError.h"
#include "platform/system/Dialogs.h"
#include "support/ScriptedDialogs.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace corvina {
namespace {

// A routine of three steps: the second needs what the first opens, and a statement of the routine
// itself stands between the first and the second.
struct Rutina {
    // Failures still to come. Each attempt uses one up, so with 2 the first two attempts throw and
    // a third would succeed.
    int fallosAlAbrir = 0;
    QStringList traza;

    void operator()(PasosConAviso& paso)
    {
        // True only if the step ran to its end, perhaps after a retry; an ignored error gives
        // false. The trace is written before the throw, so each attempt shows as one more "abrir".
        const bool abierto = paso([&] {
            traza << QStringLiteral("abrir");
            if (fallosAlAbrir-- > 0)
                throw NumberedError(3704, QStringLiteral("El objeto está cerrado"));
        });
        traza << QStringLiteral("entre");
        if (abierto)
            paso([&] { traza << QStringLiteral("leer"); });
        paso([&] { traza << QStringLiteral("final"); });
    }
};

TEST(PasosConAviso, RetryIgnoreAndLeaveRunTheStepsTheOperatorChose)
{
    QTemporaryDir carpeta;
    ASSERT_TRUE(carpeta.isValid());
    // The log path is global: it points into the temporary folder during the test and is reset at
    // the end.
    FijarRutaLogAvisoErrorParaPruebas(carpeta.filePath(QStringLiteral("BXERR.LOG")));
    using A = PasosConAviso::AlSalir;
    const struct {
        const char* caso;
        int fallos;
        std::vector<int> respuestas;
        A alSalir;
        QStringList traza;
        bool abandonada;
    } casos[] = {
        {"sin error", 0, {}, A::Lanzar, {"abrir", "entre", "leer", "final"}, false},
        {"reintentar y sale bien",
         1,
         {AnswerRetry},
         A::Lanzar,
         {"abrir", "abrir", "entre", "leer", "final"},
         false},
        // The read needs the open that failed: it is passed over without a second dialog.
        {"reintentar e ignorar",
         2,
         {AnswerRetry, AnswerIgnore},
         A::Lanzar,
         {"abrir", "abrir", "entre", "final"},
         false},
        {"anular", 1, {AnswerAbort}, A::Lanzar, {"abrir"}, true},
        {"cancelar también sale", 1, {AnswerCancel}, A::Lanzar, {"abrir"}, true},
        // The routine's own statements still run; its later steps do not.
        {"anular sin lanzar", 1, {AnswerAbort}, A::SaltarPasos, {"abrir", "entre"}, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        ScopedScriptedDialogs dialogos;
        // One answer is queued for each dialog expected, in order; the check on pending() below
        // fails if the routine asked fewer times.
        for (int r : c.respuestas)
            dialogos->expectMessage(r, QStringLiteral("El objeto está cerrado"));
        Rutina rutina{c.fallos, {}};
        PasosConAviso pasos(QStringLiteral("LeerTabla"), c.alSalir);
        bool lanzada = false;
        try {
            rutina(pasos);
        } catch (const RutinaAbandonada&) {
            lanzada = true;
        }
        EXPECT_EQ(rutina.traza, c.traza);
        EXPECT_EQ(pasos.abandonada(), c.abandonada);
        // Both ways of leaving set abandonada(), but only Lanzar lets an exception out.
        EXPECT_EQ(lanzada, c.abandonada && c.alSalir == A::Lanzar);
        EXPECT_EQ(dialogos->pending(), 0u);
        for (const Prompt& p : dialogos->prompts()) {
            EXPECT_TRUE(p.title.contains(QStringLiteral("LeerTabla"))) << p.title.toStdString();
            EXPECT_EQ(p.style, 18);
        }
    }
    FijarRutaLogAvisoErrorParaPruebas(QString());
}

TEST(PasosConAviso, AGivenDialogAnswersInsteadOfAvisoErrorAndConAvisoErrorEndsQuietly)
{
    std::vector<long> vistos;
    PasosConAviso pasos([&](const NumberedError& e) {
        vistos.push_back(e.info().number);
        return AnswerAbort;
    });
    bool siguio = false;
    EXPECT_THROW(pasos([] { throw NumberedError(13, QStringLiteral("No coinciden los tipos")); }),
                 RutinaAbandonada);
    // Once the routine is left, a further step returns false without running its body, even if the
    // caller caught the exception. Nobody is asked again either: vistos keeps its single entry.
    EXPECT_FALSE(pasos([&] { siguio = true; }));
    EXPECT_FALSE(siguio);
    EXPECT_EQ(vistos, std::vector<long>{13});

    QTemporaryDir carpeta;
    ASSERT_TRUE(carpeta.isValid());
    FijarRutaLogAvisoErrorParaPruebas(carpeta.filePath(QStringLiteral("BXERR.LOG")));
    ScopedScriptedDialogs dialogos;
    dialogos->expectMessage(AnswerAbort);
    QStringList traza;
    // conAvisoError builds the wrapper and absorbs the exception that leaving throws: the
    // statement after the step is not reached, yet nothing escapes to the caller.
    conAvisoError(QStringLiteral("LeerTabla"), [&](PasosConAviso& paso) {
        paso([&] {
            traza << QStringLiteral("abrir");
            throw NumberedError(3704, QStringLiteral("cerrado"));
        });
        traza << QStringLiteral("después");
    });
    EXPECT_EQ(traza, QStringList{QStringLiteral("abrir")});
    FijarRutaLogAvisoErrorParaPruebas(QString());
}

} // namespace
} // namespace corvina
