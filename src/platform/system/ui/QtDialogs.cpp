#include "platform/system/ui/QtDialogs.h"

#include "platform/system/FileFilter.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QMutex>
#include <QScreen>
#include <QStandardPaths>
#include <QTreeView>
#include <QXmlStreamReader>

#include <vector>

namespace corvina {

namespace {

// ---- Qt ------------------------------------------------------------------------------------

struct ButtonAnswer {
    QMessageBox::StandardButton button;
    Answer answer;
};

std::vector<ButtonAnswer> buttonsFor(int style)
{
    switch (style & MsgStyle::ButtonsMask) {
    case MsgStyle::OKCancel:
        return {{QMessageBox::Ok, AnswerOK}, {QMessageBox::Cancel, AnswerCancel}};
    case MsgStyle::AbortRetryIgnore:
        return {{QMessageBox::Abort, AnswerAbort},
                {QMessageBox::Retry, AnswerRetry},
                {QMessageBox::Ignore, AnswerIgnore}};
    case MsgStyle::YesNoCancel:
        return {
            {QMessageBox::Yes, AnswerYes}, {QMessageBox::No, AnswerNo}, {QMessageBox::Cancel, AnswerCancel}};
    case MsgStyle::YesNo:
        return {{QMessageBox::Yes, AnswerYes}, {QMessageBox::No, AnswerNo}};
    case MsgStyle::RetryCancel:
        return {{QMessageBox::Retry, AnswerRetry}, {QMessageBox::Cancel, AnswerCancel}};
    default:
        return {{QMessageBox::Ok, AnswerOK}};
    }
}

QMessageBox::Icon iconFor(int style)
{
    switch (style & MsgStyle::IconMask) {
    case MsgStyle::Critical:
        return QMessageBox::Critical;
    case MsgStyle::Question:
        return QMessageBox::Question;
    case MsgStyle::Exclamation:
        return QMessageBox::Warning;
    case MsgStyle::Information:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

QString windowTitle(const QString& title)
{
    if (!title.isEmpty())
        return title;
    return QGuiApplication::applicationDisplayName();
}

// ---- File dialogs ---------------------------------------------------------------------------
// Qt's own file dialog takes a file's type from the shared MIME database and its size and date
// from the desktop's locale, so on a desktop that is not set to Spanish the type column says
// "executable" and the dates say "Dec". The program speaks Spanish whatever the desktop's
// language: the type comes from the database's Spanish comment, size and date in Spanish form.

const QLocale& spanish()
{
    static const QLocale locale(QLocale::Spanish, QLocale::Argentina);
    return locale;
}

// The Spanish comment of a MIME type, from the type's own file of the shared MIME database
// (where Qt reads the comment in the desktop's language); empty when the database has none.
QString spanishMimeComment(const QString& mimeName)
{
    static QMutex mutex; // the dialog's model asks from its own thread
    static QHash<QString, QString> known;
    const QMutexLocker lock(&mutex);
    if (const auto it = known.constFind(mimeName); it != known.constEnd())
        return *it;
    QString comment;
    QFile file(QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                      QStringLiteral("mime/") + mimeName + QStringLiteral(".xml")));
    if (file.open(QIODevice::ReadOnly)) {
        QXmlStreamReader xml(&file);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("comment"))
                continue;
            const auto lang = xml.attributes().value(QStringLiteral("xml:lang"));
            if (lang == QLatin1String("es_AR") || (lang == QLatin1String("es") && comment.isEmpty()))
                comment = xml.readElementText();
        }
    }
    known.insert(mimeName, comment);
    return comment;
}

class SpanishTypes : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override
    {
        if (info.isFile()) {
            const QMimeType mime = m_mimes.mimeTypeForFile(info);
            if (const QString comment = spanishMimeComment(mime.name()); !comment.isEmpty())
                return comment;
        }
        return QFileIconProvider::type(info);
    }

private:
    QMimeDatabase m_mimes;
};

class SpanishSizesAndDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || (index.column() != 1 && index.column() != 3))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == 3)
            return spanish().toString(files->lastModified(source), QLocale::ShortFormat);
        return files->isDir(source) ? QString() : spanish().formattedDataSize(files->size(source));
    }
};

QString runFileDialog(QFileDialog::AcceptMode mode, const QString& title, const QString& filter,
                      const QString& folder)
{
    SpanishTypes types; // outlives the dialog's model, which asks it from its own thread
    QFileDialog dialog(QApplication::activeWindow(), title, folder, qtFileFilter(filter));
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setIconProvider(&types);
    dialog.setProxyModel(new SpanishSizesAndDates(&dialog));
    // Qt sizes the columns for English texts ("mp3Folder" for the type), which cuts most types
    // and sizes; size, type and date take the width of what they show, and the dialog the room
    // for them.
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
        for (int column = 1; column <= 3; ++column)
            view->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    QSize size = dialog.sizeHint().expandedTo(QSize(860, 480));
    if (const QScreen* screen = dialog.screen())
        size = size.boundedTo(screen->availableSize());
    dialog.resize(size);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

class QtDialogs : public Dialogs {
public:
    int message(const QString& text, int style, const QString& title) override
    {
        QMessageBox box(iconFor(style), windowTitle(title), text, QMessageBox::NoButton,
                        QApplication::activeWindow());
        const std::vector<ButtonAnswer> buttons = buttonsFor(style);
        QMessageBox::StandardButtons all;
        for (const ButtonAnswer& b : buttons)
            all |= b.button;
        box.setStandardButtons(all);
        std::size_t defaultIndex = 0;
        if (style & MsgStyle::DefaultButton3)
            defaultIndex = 2;
        else if (style & MsgStyle::DefaultButton2)
            defaultIndex = 1;
        if (defaultIndex >= buttons.size())
            defaultIndex = 0;
        box.setDefaultButton(buttons[defaultIndex].button);
        box.exec();
        const auto clicked = box.standardButton(box.clickedButton());
        for (const ButtonAnswer& b : buttons)
            if (b.button == clicked)
                return b.answer;
        // Closed without a button (only possible where there is no Cancel): the safe answer.
        return unattendedAnswer(style);
    }

    std::optional<QString> input(const QString& prompt, const QString& title,
                                 const QString& defaultText) override
    {
        bool ok = false;
        const QString text = QInputDialog::getText(QApplication::activeWindow(), windowTitle(title), prompt,
                                                   QLineEdit::Normal, defaultText, &ok);
        if (!ok)
            return std::nullopt;
        return text;
    }

    QString openFile(const QString& title, const QString& filter, const QString& folder) override
    {
        return runFileDialog(QFileDialog::AcceptOpen, title, filter, folder);
    }

    QString saveFile(const QString& title, const QString& filter, const QString& folder) override
    {
        // Qt's save dialog asks before replacing an existing file.
        return runFileDialog(QFileDialog::AcceptSave, title, filter, folder);
    }
};

} // namespace

std::shared_ptr<Dialogs> makeQtDialogs()
{
    return std::make_shared<QtDialogs>();
}

} // namespace corvina
