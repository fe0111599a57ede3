#pragma once

// The system clipboard, as the rich-text boxes use it: plain text, and rich
// text (RTF) beside it.

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Empties the clipboard.
    virtual void clear() = 0;
    // Replaces the content by plain text alone.
    virtual void setText(const QString& text) = 0;
    // Replaces the content by rich text together with its plain form, for
    // programs that read no RTF.
    virtual void setRichText(const QByteArray& rtf, const QString& plain) = 0;

    // The plain text; nothing when the clipboard holds none.
    virtual std::optional<QString> text() = 0;
    // The rich text; nothing when the clipboard holds no RTF.
    virtual std::optional<QByteArray> rtf() = 0;
};

// The desktop's clipboard through Qt. Rich text goes out under the RTF types
// other programs look for; on reading, data labelled RTF that is not RTF is
// passed over.
class QtClipboard final : public Clipboard {
public:
    void clear() override;
    void setText(const QString& text) override;
    void setRichText(const QByteArray& rtf, const QString& plain) override;
    std::optional<QString> text() override;
    std::optional<QByteArray> rtf() override;
};

} // namespace platform
