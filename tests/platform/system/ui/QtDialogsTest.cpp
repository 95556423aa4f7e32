#include "platform/system/ui/QtDialogs.h"

#include "support/NextModal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace corvina;

// The Qt service under the offscreen platform: the box is answered by clicking its default
// button, which shows the buttons, default and answer code fit together.
TEST(QtDialogs, MessageBoxButtonsDefaultAndAnswer)
{
    const struct {
        int style;
        int answer;
        QMessageBox::Icon icon;
    } cases[] = {
        {MsgStyle::OKOnly, AnswerOK, QMessageBox::NoIcon},
        {MsgStyle::YesNo | MsgStyle::Question | MsgStyle::DefaultButton2, AnswerNo, QMessageBox::Question},
        {MsgStyle::AbortRetryIgnore | MsgStyle::Critical | MsgStyle::DefaultButton2, AnswerRetry,
         QMessageBox::Critical},
        {MsgStyle::YesNoCancel | MsgStyle::DefaultButton3, AnswerCancel, QMessageBox::NoIcon},
        {MsgStyle::RetryCancel | MsgStyle::Exclamation, AnswerRetry, QMessageBox::Warning},
    };
    auto qt = makeQtDialogs();
    for (const auto& c : cases) {
        QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
        QString seenTitle;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seenIcon = box->icon();
            seenTitle = box->windowTitle();
            box->defaultButton()->click();
        });
        EXPECT_EQ(qt->message(QStringLiteral("Texto"), c.style, QStringLiteral("Título")), c.answer)
            << "style " << c.style;
        EXPECT_EQ(seenIcon, c.icon) << "style " << c.style;
        EXPECT_EQ(seenTitle, QStringLiteral("Título"));
    }
}

// The save dialog starts in the given folder with the proposed name filled in, and hands back the
// full path of the chosen file; a cancel gives nothing.
TEST(QtDialogs, SaveDialogProposesTheNameAndGivesTheChosenPath)
{
    QTemporaryDir carpeta;
    ASSERT_TRUE(carpeta.isValid());
    const QString propuesto = carpeta.filePath(QStringLiteral("precios.xlsx"));
    auto qt = makeQtDialogs();
    QString nombreVisto, carpetaVista;
    corvina::test::onNextModal([&](QWidget& w) {
        auto* dialogo = qobject_cast<QFileDialog*>(&w);
        ASSERT_NE(dialogo, nullptr);
        nombreVisto = dialogo->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        carpetaVista = dialogo->directory().absolutePath();
        static_cast<QDialog*>(dialogo)->accept(); // as the Save button does
    });
    EXPECT_EQ(qt->saveFile(QStringLiteral("Exportar"), QStringLiteral("Excel|*.xlsx"), propuesto), propuesto);
    EXPECT_EQ(nombreVisto, QStringLiteral("precios.xlsx"));
    EXPECT_EQ(carpetaVista, QDir(carpeta.path()).absolutePath());

    corvina::test::onNextModal([](QWidget& w) { qobject_cast<QDialog*>(&w)->reject(); });
    EXPECT_EQ(qt->saveFile(QStringLiteral("Exportar"), QString(), propuesto), QString());
}
