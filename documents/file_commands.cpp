#include "documents/file_commands.h"

#include "documents/load_progress.h"
#include "platform/numbers.h"
#include "platform/richedit/file_text.h"
#include "platform/rtf/rtfreader.h"
#include "platform/system/document_converter.h"
#include "platform/system/key_drop.h"
#include "platform/system/platform_services.h"
#include "platform/system/word_content.h"
#include "editor/editor_close.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <iterator>
#include <utility>

namespace documents {

namespace {

constexpr platform::Color kBlack{0x000000};
constexpr platform::Color kWhite{0xFFFFFF};
// Shares of a load's work, roughly: reading the file into the staging box
// (from the disk first), cleaning it there (tabs, colours, fonts), and
// copying it into the editor.
constexpr double kReadShare = 0.4;
constexpr double kDiskShare = kReadShare / 4;
constexpr double kCleanShare = 0.2;
constexpr double kCopyStart = kReadShare + kCleanShare;

double fraction(qint64 done, qint64 total)
{
    return total > 0 ? double(done) / double(total) : 1.0;
}

QString text(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

FileCommands::FileCommands(platform::Platform& platform, platform::DocumentConverter& converter,
                           orvello::AppState& state, DocumentState& documents, ScriptEditor& editor,
                           std::function<QString()> recentFilesFolder)
    : platform_(platform)
    , converter_(converter)
    , state_(state)
    , documents_(documents)
    , editor_(editor)
    , recentFilesFolder_(std::move(recentFilesFolder))
{
    // Rich text without a colour of its own is black, as a file means it.
    rtb2_.setDefaultColor(kBlack);
}

FileCommands::~FileCommands() = default;

Form31& FileCommands::form31()
{
    if (!form31_)
        form31_ = std::make_unique<Form31>(&platform_.screens);
    return *form31_;
}

void FileCommands::endLoad()
{
    editor_.focusEditor();
    editor_.applyEditorZoom();
    form31().hide();
    platform_.eventPump.processPending();
}

void FileCommands::LoadText_Click()
{
    converted_ = false;
    platform::FileDialogRequest request;
    request.title = QStringLiteral("Load Text");
    request.filter = text(file_texts::kLoadFilter);
    request.defaultSuffix = QStringLiteral("RTF");
    request.folder = dialogFolder(state_.settings.ScriptFolder);
    request.parent = editor_.window();
    const auto chosen = platform_.dialogs.openFile(request);
    if (!chosen || chosen->path.isEmpty()) {
        endLoad();
        return;
    }
    const QString path = chosen->path;
    // Keys typed from the choice until the progress box has gone are
    // dropped, by the time of their typing: the load serves them only when
    // it can, or after it. Esc goes on, for the load's Cancel; a question
    // on the way takes what is typed while it is up.
    platform::KeyDrop typed([](const QKeyEvent& key) { return key.key() == Qt::Key_Escape; });
    typed.begin();
    form31().setOnHidden([&typed] { typed.end(); });
    const auto forgetTyped = qScopeGuard([this] { form31().setOnHidden({}); });
    // A file far beyond any script would take the memory of the machine: it
    // is refused before anything changes.
    if (const qint64 size = QFileInfo(path).size(); size > platform::kMaxScriptFileBytes) {
        endLoad();
        typed.end();
        reportLoadFailure(path, loadTypeOf(path) == WordFile, tooLargeReason(size));
        return;
    }
    // The file is read once, before anything changes: what it holds decides
    // how it loads, and what plainly holds no text is refused here.
    FileRead read;
    if (const LoadOutcome outcome = readChosenFile(path, read); outcome != LoadOutcome::Loaded) {
        endLoad();
        typed.end();
        if (outcome == LoadOutcome::Failed)
            reportLoadFailure(path, loadTypeOf(path) == WordFile, read.refusal);
        return;
    }
    const QString oldFileName = documents_.ScriptFileName;
    const int oldFileType = documents_.ScriptFileType;
    documents_.ScriptFileName = path;
    state_.settings.ScriptFolder = folderOf(path, state_.settings.ScriptFolder);
    documents_.ScriptFileType = read.type;

    platform::RichText& rtb1 = editor_.text();
    state_.dialog.MessageAnswer = 0;
    if (rtb1.length() != 0) {
        // A long reading showed its progress: it goes while the operator answers.
        form31().hide();
        typed.end();
        platform::MessageBoxRequest ask;
        ask.title = text(file_texts::kAppendTitle);
        ask.text = text(file_texts::kAppendText);
        ask.buttons = platform::MessageButtons::YesNoCancel;
        ask.defaultAnswer = platform::AnswerYes;
        ask.parent = editor_.window();
        state_.dialog.MessageAnswer = std::int16_t(platform_.dialogs.messageBox(ask));
        typed.begin();
    }
    if (state_.dialog.MessageAnswer == orvello::answer::Cancel) {
        editor_.focusEditor();
        editor_.applyEditorZoom();
        return;
    }
    const bool append = state_.dialog.MessageAnswer == orvello::answer::Yes;
    const int oldSelStart = rtb1.selStart(), oldSelLength = rtb1.selLength();
    if (append) {
        rtb1.setSelStart(rtb1.length());
        editor_.focusEditor();
        for (int i = 0; i < 4; ++i)
            platform_.eventPump.processPending();
    }
    const LoadOutcome outcome = stageAndInsert(append, read);
    if (outcome == LoadOutcome::Loaded)
        return;
    // Nothing came in: the editor, its file name and the recent files stay
    // as they were, or a Save would offer, and overwrite, the file that
    // never came in.
    rtb2_.clear();
    documents_.ScriptFileName = oldFileName;
    documents_.ScriptFileType = oldFileType;
    rtb1.select(oldSelStart, oldSelLength);
    endLoad();
    typed.end();
    // A cancel is the operator's choice: nothing to report.
    if (outcome == LoadOutcome::Failed)
        reportLoadFailure(path, loadTypeOf(path) == WordFile, QString());
}

QString FileCommands::tooLargeReason(qint64 size)
{
    constexpr qint64 kMB = qint64(1) << 20;
    return QStringLiteral("The file is %1 MB; the largest script I can load is %2 MB.")
        .arg((size + kMB - 1) / kMB)
        .arg(platform::kMaxScriptFileBytes / kMB);
}

void FileCommands::reportLoadFailure(const QString& path, bool word, const QString& reason)
{
    using Failure = platform::DocumentConverter::Failure;
    // Only this load's conversion speaks: an earlier one's failure is not this file's.
    const Failure conversion = converted_ ? converter_.lastFailure() : Failure::None;
    platform::MessageBoxRequest failed;
    failed.title = text(file_texts::kLoadFailedTitle);
    failed.text = QStringLiteral("I could not load %1.").arg(path);
    if (!reason.isEmpty()) {
        failed.text += QStringLiteral("\n\n") + reason;
    } else if (word && conversion == Failure::NotInstalled) {
        failed.text += QStringLiteral("\n\n") + text(file_texts::kOfficeMissing);
    } else if (word && conversion == Failure::Refused) {
        // Refused before LibreOffice Writer ran: the converter's own words, whole.
        failed.text += QStringLiteral("\n\n") + converter_.lastError();
    } else if (word && conversion == Failure::NotStarted) {
        const QString& why = converter_.lastError();
        failed.text += QStringLiteral("\n\n") + text(file_texts::kOfficeNotStarted) +
                       (why.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + why);
    } else if (word && conversion == Failure::Failed) {
        // The converter ran: its reason, not a doubt whether it is there.
        const QString& why = converter_.lastError();
        failed.text += QStringLiteral("\n\n") + text(file_texts::kConversionFailed) +
                       (why.isEmpty() ? QStringLiteral(".") : QStringLiteral(":\n") + why);
    }
    failed.icon = platform::MessageIcon::Critical;
    failed.parent = editor_.window();
    platform_.dialogs.messageBox(failed);
}

// The load in progress as a reader sees it.
class FileCommands::Staging {
public:
    explicit Staging(LoadProgress& progress) : progress_(progress) {}
    // Reading the file into the staging box, from `from` on: its share of the load.
    platform::rtf::ReadProgress reading(double from) const
    {
        return [this, from](qint64 done, qint64 total) {
            return progress_.at(from + (kReadShare - from) * fraction(done, total));
        };
    }
    // Cleaning the staged text: each step has its share, from and to, of the cleaning.
    bool cleaning(double from, double to, qint64 done, qint64 total) const
    {
        return progress_.at(kReadShare + kCleanShare * (from + (to - from) * fraction(done, total)));
    }
    // A read that stopped part way: by the operator's cancel, else a failure.
    LoadOutcome stopped() const { return progress_.cancelled() ? LoadOutcome::Cancelled : LoadOutcome::Failed; }

private:
    LoadProgress& progress_;
};

// One reader per kind of script file: what the progress window says, how the
// file comes into the staging box, and how the staged text then takes the
// editor's formats (after the tabs are gone).
struct FileCommands::Reader {
    const char* caption;
    bool converts; // through the converter, which Cancel stops
    LoadOutcome (FileCommands::*stage)(const QString& path, FileRead& read, const Staging& staging);
    bool (FileCommands::*takeFormats)(const Staging& staging);
};

const FileCommands::Reader& FileCommands::readerFor(int type)
{
    static const Reader word{file_texts::kConverting, true, &FileCommands::stageWordFile,
                             &FileCommands::flipToEditorBackground};
    static const Reader richText{file_texts::kLoading, false, &FileCommands::stageRichText,
                                 &FileCommands::flipToEditorBackground};
    static const Reader plainText{file_texts::kLoading, false, &FileCommands::stagePlainText,
                                  &FileCommands::takeEditorFont};
    return type == WordFile ? word : type == RichTextFile ? richText : plainText;
}

// The chosen file, read once from the disk (a Word document only as far as
// telling what it holds: the converter reads it). The reading is the first
// part of the load's progress: once it takes a second, the progress window
// shows it, with Cancel.
FileCommands::LoadOutcome FileCommands::readChosenFile(const QString& path, FileRead& read)
{
    read.type = loadTypeOf(path);
    // A FIFO, a device or a folder would block or never end in reading or converting.
    if (!QFileInfo(path).isFile())
        return LoadOutcome::Failed;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        read.refusal = QStringLiteral("It cannot be read: %1.").arg(file.errorString());
        return LoadOutcome::Failed;
    }
    // What the file holds, not its name, decides how it is read: RTF and
    // plain text under a Word name are read as what they are, and so is
    // plain text under an RTF name. What clearly holds no text is refused
    // before anything changes; under a Word name, so is what is clearly no
    // Word document (the converter would take seconds over it, then fail).
    const bool wordName = read.type == WordFile;
    if (wordName) {
        using Kind = platform::WordContent::Kind;
        const std::optional<platform::WordContent> form = platform::wordFormOf(file);
        if (form && form->kind == Kind::Refused) {
            read.refusal = form->reason;
            return LoadOutcome::Failed;
        }
        if (form && form->kind != Kind::RichText)
            return LoadOutcome::Loaded;
        read.type = form ? int(RichTextFile) : int(PlainTextFile);
        if (!file.seek(0))
            return LoadOutcome::Failed;
    } else if (read.type == RichTextFile) {
        constexpr qint64 kRtfStart = 4096; // room for a byte order mark and blanks before it
        if (!platform::rtf::isRtf(file.peek(kRtfStart)))
            read.type = PlainTextFile;
    }

    LoadProgress progress(platform_.clock, platform_.eventPump, form31(), text(file_texts::kLoading));
    const platform::rtf::ReadProgress reading = [&progress](qint64 done, qint64 total) {
        return progress.at(kDiskShare * fraction(done, total));
    };
    if (read.type == RichTextFile) {
        std::optional<QByteArray> bytes = platform::readFileBytes(file, reading);
        if (!bytes)
            return progress.cancelled() ? LoadOutcome::Cancelled : LoadOutcome::Failed;
        read.rtf = std::move(*bytes);
        return LoadOutcome::Loaded;
    }
    platform::TextVerdict verdict(file.size());
    std::optional<QString> decoded =
        platform::readPlainTextFile(file, reading, [&verdict](QByteArrayView bytes) { return verdict.feed(bytes); });
    if (progress.cancelled())
        return LoadOutcome::Cancelled;
    read.refusal = wordName ? verdict.asWordContent().reason : verdict.notTextReason();
    if (!read.refusal.isEmpty() || !decoded)
        return LoadOutcome::Failed;
    read.text = std::move(*decoded);
    return LoadOutcome::Loaded;
}

FileCommands::LoadOutcome FileCommands::stageWordFile(const QString& path, FileRead&, const Staging& staging)
{
    // Takes seconds: the windows are served meanwhile and Cancel stops it.
    converted_ = true;
    const auto rtf = converter_.toRtf(path);
    if (!rtf)
        return converter_.lastFailure() == platform::DocumentConverter::Failure::Cancelled ? LoadOutcome::Cancelled
                                                                                          : LoadOutcome::Failed;
    return rtb2_.setTextRtf(*rtf, staging.reading(0)) ? LoadOutcome::Loaded : staging.stopped();
}

// The file was read from the disk already: what is left is building the staged text.
FileCommands::LoadOutcome FileCommands::stageRichText(const QString&, FileRead& read, const Staging& staging)
{
    return rtb2_.setTextRtf(std::exchange(read.rtf, {}), staging.reading(kDiskShare)) ? LoadOutcome::Loaded
                                                                                        : staging.stopped();
}

FileCommands::LoadOutcome FileCommands::stagePlainText(const QString&, FileRead& read, const Staging& staging)
{
    return rtb2_.setPlainText(std::exchange(read.text, {}), staging.reading(kDiskShare)) ? LoadOutcome::Loaded
                                                                                          : staging.stopped();
}

// Plain text takes the editor's colour, font and size, and no styles.
bool FileCommands::takeEditorFont(const Staging& staging)
{
    // Each step is one edit of the whole staged text.
    const std::function<void()> steps[] = {
        [&] { rtb2_.selectAll(); },
        [&] { rtb2_.setSelColor(platform::Color(std::uint32_t(state_.settings.TextColor))); },
        [&] { rtb2_.setSelBold(false); },
        [&] { rtb2_.setSelItalic(false); },
        [&] { rtb2_.setSelUnderline(false); },
        [&] { rtb2_.setSelStrikeThru(false); },
        [&] { rtb2_.setSelFontName(editor_.fontPickerName()); },
        [&] { rtb2_.setSelFontSize(platform::lenientNumber(editor_.sizeBoxText())); },
    };
    for (qint64 i = 0; i < qint64(std::size(steps)); ++i) {
        steps[i]();
        if (!staging.cleaning(0.2, 1, i + 1, std::size(steps)))
            return false;
    }
    return true;
}

// Rich text keeps its formats; only text the colour of the editor's
// background would vanish, and takes the opposite one.
bool FileCommands::flipToEditorBackground(const Staging& staging)
{
    const std::uint32_t back = editor_.text().backColor().value();
    const auto flipping = [&](int done, int total) { return staging.cleaning(0.2, 1, done, total); };
    if (back == kBlack.value())
        return blackWhiteFlip(rtb2_, kBlack, kWhite, kLoadFlipChunkLength, flipping);
    if (back == kWhite.value())
        return blackWhiteFlip(rtb2_, kWhite, kBlack, kLoadFlipChunkLength, flipping);
    return true;
}

// Steps from the staging to the recent-files list, up to the first failure.
// Until the staged text goes into the editor a cancel stops the load with
// the editor untouched; from then on the load goes to its end.
FileCommands::LoadOutcome FileCommands::stageAndInsert(bool append, FileRead& read)
{
    const QString& path = documents_.ScriptFileName;
    const Reader& reader = readerFor(read.type);
    const QString caption = text(reader.caption);
    // A reading whose progress showed goes on showing it, Cancel and all.
    const bool shown = form31().isVisible() && !reader.converts;
    if (reader.converts)
        form31().showCancellable(caption, [this] { converter_.cancel(); });
    else if (!shown)
        form31().showWith(caption);
    platform_.eventPump.processPending();

    LoadProgress progress(platform_.clock, platform_.eventPump, form31(), caption, shown ? 0 : LoadProgress::kDelay);
    const Staging staging(progress);
    if (const LoadOutcome staged = (this->*reader.stage)(path, read, staging); staged != LoadOutcome::Loaded)
        return staged;
    if (append) {
        rtb2_.setSelStart(0);
        rtb2_.replaceSelection(QStringLiteral("~\n^----\n"));
    }
    // Every tab becomes one blank in the tab's own format, all in one pass: a
    // search and a replacement for each tab take time quadratic in a paragraph's length.
    const auto replacing = [&](qint64 done, qint64 total) { return staging.cleaning(0, 0.2, done, total); };
    if (!rtb2_.replaceCharacter(u'\t', u' ', replacing))
        return LoadOutcome::Cancelled;
    if (!(this->*reader.takeFormats)(staging))
        return LoadOutcome::Cancelled;

    rtb2_.selectAll();
    const QByteArray stagedRtf = rtb2_.selRtf();
    // The staged copy has done its work: a big script is not held a third time
    // while it goes into the editor.
    rtb2_.clear();
    if (!progress.at(kCopyStart))
        return LoadOutcome::Cancelled;
    insertStaged(stagedRtf, append, progress);
    addToRecentFiles(path);
    return LoadOutcome::Loaded;
}

void FileCommands::insertStaged(const QByteArray& stagedRtf, bool append, LoadProgress& progress)
{
    // The editor changes from here: a cancel now could leave it half changed.
    progress.commit();
    platform::RichText& rtb1 = editor_.text();
    if (append)
        rtb1.setSelStart(rtb1.length());
    else
        rtb1.setSelStart(rtb1.selStart());
    const int p = rtb1.selStart();
    {
        // One change, and the view goes straight to the caret's place.
        platform::RichText::EditScope insertion(rtb1);
        rtb1.replaceSelectionRtf(stagedRtf, [&](qint64 done, qint64 total) {
            return progress.at(kCopyStart + (1 - kCopyStart) * fraction(done, total));
        });
        rtb1.setSelStart(p);
    }
    editor_.focusEditor();
    editor_.applyEditorZoom();

    form31().hide();
    platform_.eventPump.processPending();
}

// The script is in: a list that cannot be written is no failed load. It is
// said once a run, not at every load.
void FileCommands::addToRecentFiles(const QString& path)
{
    documents_.recentFiles.add(path);
    const QString folder = recentFilesFolder_ ? recentFilesFolder_() : QString();
    const QString listPath = folder + QString::fromLatin1(kRecentFilesName);
    const platform::FileWriteResult listed = documents_.recentFiles.write(listPath);
    if (!listed && !recentFilesFailureShown_) {
        recentFilesFailureShown_ = true;
        platform::MessageBoxRequest failed;
        failed.title = text(file_texts::kRecentFilesFailedTitle);
        failed.text = QStringLiteral("The script is loaded, but I could not save the list of recent files to %1.\n\n%2")
                          .arg(listPath, listed.reason);
        failed.icon = platform::MessageIcon::Exclamation;
        failed.parent = editor_.window();
        platform_.dialogs.messageBox(failed);
    }
}

void FileCommands::SaveText_Click()
{
    platform::RichText& rtb1 = editor_.text();
    if (rtb1.length() == 0) {
        if (orvello::applySaveResult(state_, orvello::SaveResult::EmptyText))
            editor_.focusEditor();
        return;
    }
    if (documents_.ScriptFileName.isEmpty())
        documents_.ScriptFileName = text(file_texts::kUntitled);

    platform::FileDialogRequest request;
    request.title = QStringLiteral("Save Text");
    request.filter = text(file_texts::kSaveFilter);
    request.defaultSuffix = QStringLiteral("rtf");
    request.folder = dialogFolder(state_.settings.ScriptFolder);
    request.filterIndex = documents_.ScriptFileName.right(4).compare(u".TXT", Qt::CaseInsensitive) == 0 ? 1 : 2;
    request.fileName = documents_.ScriptFileName;
    request.parent = editor_.window();

    auto finish = [&](orvello::SaveResult result) {
        form31().hide();
        // Marked saved before any key typed while the file was written is let
        // through: such keys are not in the file and must leave it changed.
        const bool focus = orvello::applySaveResult(state_, result);
        platform_.eventPump.processPending();
        if (focus)
            editor_.focusEditor();
    };
    // The written name follows the filter, so it may differ from the one the
    // dialog showed: an existing file of that name is replaced only when the
    // operator says so; otherwise the dialog comes back.
    std::optional<platform::FileDialogResult> chosen;
    QString target;
    for (;;) {
        chosen = platform_.dialogs.saveFile(request);
        if (!chosen || chosen->path.isEmpty()) {
            finish(orvello::SaveResult::Cancelled);
            return;
        }
        target = saveBaseOf(chosen->path) + (chosen->filterIndex == 2 ? QStringLiteral(".rtf") : QStringLiteral(".txt"));
        if (!QFileInfo::exists(target) || confirmReplace(target))
            break;
        request.fileName = chosen->path;
        request.filterIndex = chosen->filterIndex;
    }
    documents_.ScriptFileName = chosen->path;
    // Keys typed while the file is written go to the script, where they count
    // as a change, not to the button that started the save (Save, or Exit
    // with its question), where they would be lost or click it again.
    editor_.focusEditor();
    form31().showWith(text(file_texts::kSaving));
    platform_.eventPump.processPending();
    state_.settings.ScriptFolder = folderOf(chosen->path, state_.settings.ScriptFolder);
    documents_.ScriptFileType = chosen->filterIndex == 2 ? RichTextFile : PlainTextFile;
    documents_.ScriptFileName = target;

    platform::FileWriteResult written;
    if (documents_.ScriptFileType == RichTextFile) {
        // White text would vanish on paper and in other programs; the editor keeps it.
        rtb2_.clear();
        rtb2_.setTextRtf(rtb1.textRtf());
        blackWhiteFlip(rtb2_, kWhite, kBlack, kSaveFlipChunkLength);
        written = rtb2_.saveFile(target, platform::RichText::FileType::Rtf);
        if (written)
            rtb2_.clear();
    } else {
        written = rtb1.saveFile(target, platform::RichText::FileType::Text);
    }
    if (written) {
        finish(orvello::SaveResult::Written);
        return;
    }
    finish(orvello::SaveResult::Failed);
    // Unsaved text must never look saved: say so, and the editor stays open
    // when the save came from closing it.
    platform::MessageBoxRequest failed;
    failed.title = text(file_texts::kSaveFailedTitle);
    failed.text = QStringLiteral("I could not save %1.\n\n%2").arg(target, written.reason);
    failed.icon = platform::MessageIcon::Critical;
    failed.parent = editor_.window();
    platform_.dialogs.messageBox(failed);
}

bool FileCommands::confirmReplace(const QString& path)
{
    platform::MessageBoxRequest ask;
    ask.title = text(file_texts::kReplaceTitle);
    ask.text = QStringLiteral("%1 already exists.\n\nDo you want to replace it?").arg(path);
    ask.buttons = platform::MessageButtons::YesNo;
    ask.icon = platform::MessageIcon::Exclamation;
    ask.defaultAnswer = platform::AnswerNo;
    ask.parent = editor_.window();
    return platform_.dialogs.messageBox(ask) == platform::AnswerYes;
}

void FileCommands::ClearText_Click()
{
    platform::RichText& rtb1 = editor_.text();
    state_.dialog.MessageAnswer = 0;
    if (rtb1.length() != 0) {
        platform::MessageBoxRequest ask;
        ask.title = text(file_texts::kEraseTitle);
        ask.text = text(file_texts::kEraseText);
        ask.buttons = platform::MessageButtons::OkCancel;
        ask.icon = platform::MessageIcon::Critical;
        ask.defaultAnswer = platform::AnswerCancel;
        ask.parent = editor_.window();
        state_.dialog.MessageAnswer = std::int16_t(platform_.dialogs.messageBox(ask));
    }
    platform_.eventPump.processPending();
    if (state_.dialog.MessageAnswer != orvello::answer::Cancel) {
        rtb1.clear();
        const double size = platform::lenientNumber(editor_.sizeBoxText());
        rtb1.setDefaultFont(editor_.fontPickerName(), size > 0 ? size : rtb1.defaultFontSize());
        rtb1.setSelColor(platform::Color(std::uint32_t(state_.settings.TextColor)));
        editor_.applyEditorZoom();
    }
    editor_.focusEditor();
}

} // namespace documents
