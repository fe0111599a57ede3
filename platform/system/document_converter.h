#pragma once

// Word documents (.doc, .docx) to rich text, through an office suite run
// headless: its own profile and output folder in a temporary folder, an
// argument list (never a shell line) and a time limit.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

class DocumentConverter {
public:
    virtual ~DocumentConverter() = default;
    // The document as RTF; nothing when it cannot be converted.
    virtual std::optional<QByteArray> toRtf(const QString& path) = 0;
};

class OfficeConverter final : public DocumentConverter {
public:
    // program: a name looked up on PATH, or a path.
    explicit OfficeConverter(QString program = QStringLiteral("soffice"), int timeLimitMs = 120000);

    std::optional<QByteArray> toRtf(const QString& path) override;

    // The arguments of one conversion: a private profile (concurrent runs
    // would collide over a shared one), no windows, RTF into outDir.
    static QStringList arguments(const QString& profileDir, const QString& outDir, const QString& inputPath);

    // Why the last conversion failed, for the log; empty after a success.
    const QString& lastError() const { return lastError_; }

private:
    QString program_;
    int timeLimitMs_;
    QString lastError_;
};

} // namespace platform
