#include "platform/system/ui/QtDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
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
