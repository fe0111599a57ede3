#include "platform/system/dialogs.h"

#include "platform/system/printer.h"
#include "platform/system/printer_setup_dialog.h"
#include "platform/system/screens.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>

#include <vector>

namespace platform {

namespace {

QMessageBox::Icon toQtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Critical: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Exclamation: return QMessageBox::Warning;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

struct ButtonChoice {
    QMessageBox::StandardButton button;
    int answer;
};

std::vector<ButtonChoice> buttonsOf(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok: return {{QMessageBox::Ok, AnswerOk}};
    case MessageButtons::OkCancel: return {{QMessageBox::Ok, AnswerOk}, {QMessageBox::Cancel, AnswerCancel}};
    case MessageButtons::YesNo: return {{QMessageBox::Yes, AnswerYes}, {QMessageBox::No, AnswerNo}};
    case MessageButtons::YesNoCancel:
        return {{QMessageBox::Yes, AnswerYes}, {QMessageBox::No, AnswerNo}, {QMessageBox::Cancel, AnswerCancel}};
    }
    return {{QMessageBox::Ok, AnswerOk}};
}

// On the area the program names for dialogs; where it names none, a dialog
// over its parent as Qt puts it, and one without a parent on the primary
// monitor (not wherever the pointer or the active window happens to be), so
// that the same box shows in the same place whoever asks for it.
void placeDialog(QWidget& dialog, Screens& screens)
{
    if (dialog.parentWidget())
        centreOnNamedDialogArea(dialog, screens);
    else
        centreOnDialogArea(dialog, screens);
}

// A message box fits itself to its text while it handles its show event,
// and Qt places it there: the centring comes after.
class MessageBox final : public QMessageBox {
public:
    MessageBox(const MessageBoxRequest& request, Screens* screens)
        : QMessageBox(toQtIcon(request.icon), request.title, request.text, QMessageBox::NoButton, request.parent)
        , screens_(screens)
    {
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        if (screens_)
            placeDialog(*this, *screens_);
    }

private:
    Screens* screens_;
};

} // namespace

std::unique_ptr<QMessageBox> buildMessageBox(const MessageBoxRequest& request, Screens* screens)
{
    std::unique_ptr<QMessageBox> box = std::make_unique<MessageBox>(request, screens);
    const auto choices = buttonsOf(request.buttons);
    QPushButton* defaultButton = nullptr;
    for (const auto& choice : choices) {
        QPushButton* b = box->addButton(choice.button);
        if (choice.answer == request.defaultAnswer || (!defaultButton && request.defaultAnswer == 0))
            defaultButton = b;
    }
    if (defaultButton)
        box->setDefaultButton(defaultButton);
    // Esc and the window's close button stand for the last button: Cancel,
    // No, or the only OK.
    box->setEscapeButton(box->button(choices.back().button));
    return box;
}

int answerOf(const QMessageBox& box, MessageButtons buttons)
{
    const auto choices = buttonsOf(buttons);
    const QAbstractButton* clicked = box.clickedButton();
    for (const auto& choice : choices)
        if (clicked && clicked == box.button(choice.button))
            return choice.answer;
    return choices.back().answer;
}

int QtDialogs::messageBox(const MessageBoxRequest& request)
{
    const auto box = buildMessageBox(request, screens_);
    box->exec();
    return answerOf(*box, request.buttons);
}

QStringList nameFilters(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList result;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        const int open = description.indexOf(u'(');
        if (open > 0)
            description = description.left(open).trimmed();
        QStringList patterns;
        for (QString p : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
            // "*.*" means every file; here it would pass over names without a dot.
            if (p.trimmed() == u"*.*")
                p = QStringLiteral("*");
            for (const QString& v : {p, p.toLower(), p.toUpper()})
                if (!patterns.contains(v))
                    patterns << v;
        }
        result << QStringLiteral("%1 (%2)").arg(description, patterns.join(u' '));
    }
    return result;
}

namespace {

// Names a file's type and picks its icon from the name alone. Qt's own
// provider reads a file whose name does not tell its type, and a read of
// /proc/kmsg blocks the window's thread for good (as a FIFO or a device
// could); the desktop's icon lookup may read files as well.
class NameOnlyIconProvider final : public QFileIconProvider {
public:
    using QFileIconProvider::icon;

    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isRoot())
            return icon(Drive);
        if (info.isDir())
            return icon(Folder);
        const QMimeType type = byName(info);
        return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), icon(File)));
    }

    QString type(const QFileInfo& info) const override
    {
        if (info.isRoot())
            return QStringLiteral("Drive");
        if (info.isDir())
            return QStringLiteral("Folder");
        const QMimeType type = byName(info);
        if (type.isDefault())
            return QStringLiteral("File");
        return type.comment().isEmpty() ? type.name() : type.comment();
    }

private:
    // Looks at the extension, and at the kind of file (FIFO, device) as the
    // system lists it; never opens it.
    QMimeType byName(const QFileInfo& info) const
    {
        return mimeTypes_.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    }

    QMimeDatabase mimeTypes_;
};

// Constructed before the dialog and destroyed after it: the dialog's model
// asks the provider until its own end.
struct IconProviderHolder {
    NameOnlyIconProvider namesOnly;
};

// An open dialog takes a typed name as it stands when that file exists,
// else the name with the default suffix: a file without an extension can be
// opened, and a name can still be typed without its extension.
class FileDialog final : private IconProviderHolder, public QFileDialog {
public:
    FileDialog(QWidget* parent, const QString& title, bool save, const QString& suffix, Screens* screens)
        : QFileDialog(parent, title)
        , openSuffix_(save ? QString() : suffix)
        , screens_(screens)
    {
        // Qt's own dialog: a desktop's dialog would name files its own way
        // and pass over accept() below. The provider is in place before the
        // listing the constructor started reaches the window's thread.
        setOption(QFileDialog::DontUseNativeDialog);
        setIconProvider(&namesOnly);
        if (save)
            setDefaultSuffix(suffix);
    }

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (files.size() == 1 && !openSuffix_.isEmpty()) {
            const QFileInfo typed(files.front());
            if (!typed.exists() && typed.suffix().isEmpty()) {
                for (const QString& suffix : {openSuffix_, openSuffix_.toLower(), openSuffix_.toUpper()}) {
                    const QString withSuffix = typed.filePath() + u'.' + suffix;
                    if (QFileInfo(withSuffix).isFile()) {
                        // The dialog keeps the typed text while its name box has the focus.
                        if (QWidget* typing = focusWidget())
                            typing->clearFocus();
                        selectFile(withSuffix);
                        break;
                    }
                }
            }
        }
        QFileDialog::accept();
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QFileDialog::showEvent(event);
        if (screens_)
            placeDialog(*this, *screens_);
    }

private:
    QString openSuffix_;
    Screens* screens_;
};

std::optional<FileDialogResult> runFileDialog(const FileDialogRequest& request, FileDialogMode mode,
                                              int lastFilter, Screens* screens)
{
    const auto dialog = buildFileDialog(request, mode, lastFilter, screens);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    return FileDialogResult{dialog->selectedFiles().first(),
                            int(dialog->nameFilters().indexOf(dialog->selectedNameFilter())) + 1};
}

} // namespace

std::unique_ptr<QFileDialog> buildFileDialog(const FileDialogRequest& request, FileDialogMode mode, int lastFilter,
                                             Screens* screens)
{
    const bool save = mode == FileDialogMode::Save;
    QString suffix = request.defaultSuffix;
    if (suffix.startsWith(u'.'))
        suffix.remove(0, 1);
    auto dialog = std::make_unique<FileDialog>(request.parent, request.title, save, suffix, screens);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The script save asks about the name it finally writes itself (see Dialogs).
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    dialog->setOption(QFileDialog::ReadOnly, !save);
    if (!request.folder.isEmpty() && QFileInfo(request.folder).isDir())
        dialog->setDirectory(request.folder);
    const QStringList filters = nameFilters(request.filter);
    dialog->setNameFilters(filters);
    const int index = request.filterIndex > 0 ? request.filterIndex : lastFilter;
    if (index >= 1 && index <= filters.size())
        dialog->selectNameFilter(filters[index - 1]);
    if (!request.fileName.isEmpty())
        dialog->selectFile(request.fileName);
    return dialog;
}

std::optional<FileDialogResult> QtDialogs::openFile(const FileDialogRequest& request)
{
    auto result = runFileDialog(request, FileDialogMode::Open, lastOpenFilter_, screens_);
    if (result && result->filterIndex > 0)
        lastOpenFilter_ = result->filterIndex;
    return result;
}

std::optional<FileDialogResult> QtDialogs::saveFile(const FileDialogRequest& request)
{
    return runFileDialog(request, FileDialogMode::Save, 1, screens_);
}

bool QtDialogs::choosePrinter(PrinterChoice& choice, QWidget* parent)
{
    PrinterSetupDialog dialog(choice, systemPrinters(), parent);
    if (screens_) {
        // Laid out, the dialog has its size before it shows; placed, Qt
        // leaves it where it is.
        dialog.adjustSize();
        placeDialog(dialog, *screens_);
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    choice = dialog.chosen();
    return true;
}

} // namespace platform
