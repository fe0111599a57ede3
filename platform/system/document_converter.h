#pragma once

// Word documents (.doc, .docx and their kin) to rich text, through an office suite run
// headless: its own profile in a temporary folder, kept from one conversion
// to the next (each start in a new profile costs the suite more time), an
// output folder and a temporary folder per conversion, an argument list
// (never a shell line) and a time limit, which covers the unpacking of a
// document in one file too. Nothing of the suite, nor of the unpacking,
// outlives a conversion: a stop ends them before their folders go. The
// suite dies with the program, even a killed one, where its own program can
// be run without its launcher (it lies beside it, as installed); the folders
// a killed program left go at a later conversion. A failure of the suite is
// told in plain words, its own output going to standard error.

#include "platform/system/word_content.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QProcessEnvironment;

namespace platform {

class DocumentConverter {
public:
    enum class Failure {
        None,
        NotInstalled,
        Cancelled,
        Failed,     // the suite failed, or ran out of time: lastError() says how
        NotStarted, // the suite could not be started: lastError() gives the system's reason
        Refused,    // the converter's own refusal before the suite ran: lastError() says why, whole
    };

    virtual ~DocumentConverter() = default;
    // The document as RTF; nothing when it cannot be converted or the
    // conversion was cancelled. Window events are served while it runs, so
    // the window stays responsive and can call cancel().
    virtual std::optional<QByteArray> toRtf(const QString& path) = 0;
    // Stops the running conversion, whose toRtf() then gives nothing.
    virtual void cancel() {}

    // What went wrong in the last conversion (None after a success), and the
    // converter's own words about it.
    Failure lastFailure() const { return lastFailure_; }
    const QString& lastError() const { return lastError_; }

protected:
    std::optional<QByteArray> fail(Failure failure, const QString& why)
    {
        lastFailure_ = failure;
        lastError_ = why;
        return std::nullopt;
    }
    void succeed()
    {
        lastFailure_ = Failure::None;
        lastError_.clear();
    }

private:
    Failure lastFailure_ = Failure::None;
    QString lastError_;
};

class OfficeConverter final : public DocumentConverter {
public:
    // program: a name looked up on PATH, or a path. tempFolder: where its
    // folders go (the system's temporary folder when empty).
    explicit OfficeConverter(QString program = QStringLiteral("soffice"), int timeLimitMs = 120000,
                             QString tempFolder = {});
    ~OfficeConverter() override;
    OfficeConverter(const OfficeConverter&) = delete;
    OfficeConverter& operator=(const OfficeConverter&) = delete;

    std::optional<QByteArray> toRtf(const QString& path) override;
    void cancel() override;

    // What unpacks a document as one XML file or a web archive in one file,
    // or declares a web page's characters, for the suite (unpackWordFile unless set). It runs on a worker thread
    // inside the conversion's time limit, and must return soon after
    // stopped() says so. Empty on success, else the reason.
    using Unpacker = std::function<QString(const QString& source, WordContent::Kind kind, const QString& target,
                                           const std::function<bool()>& stopped)>;
    void setUnpacker(Unpacker unpacker);

    // The arguments of one conversion: a private profile (concurrent runs
    // would collide over a shared one), no windows, RTF into outDir; the
    // suite's input filter when one is named.
    static QStringList arguments(const QString& profileDir, const QString& outDir, const QString& inputPath,
                                 const QString& inputFilter = {});
    // The reason in what the suite printed, for the operator: its error
    // lines without their internal detail, never the warnings, progress or
    // stack dumps around them; empty when it names no error.
    static QString reasonOf(const QString& output);
    // The start of the names of the converter's folders in the temporary
    // folder: one a killed program left is removed at a later conversion.
    static QString folderPrefix();

private:
    class Home;
    struct Run;
    struct Waiting;
    enum class Waited { Done, TimedOut, Cancelled };
    std::optional<QByteArray> convert(const QString& launcher, const QString& path);
    Waited unpack(const QString& source, WordContent::Kind kind, const QString& target, int timeLimitMs,
                  QString& why);
    Run runOnce(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                int timeLimitMs);
    Waited serve(Waiting& waiting, int timeLimitMs);
    // Fails saying why; what the suite said, and detail for the terminal
    // alone, go to standard error.
    std::optional<QByteArray> suiteFailed(const QString& path, const QString& why, const QByteArray& said,
                                          const QString& detail = {}, Failure failure = Failure::Failed);

    QString program_;
    int timeLimitMs_;
    QString tempFolder_;
    Unpacker unpacker_;
    std::function<void()> cancel_; // set while a conversion runs
    // Holds the suite's profile until the suite fails in it.
    std::unique_ptr<Home> home_;
};

} // namespace platform
