#pragma once

#include "prompter/measurement.h"

namespace platform {
class RichText;
}

namespace prompter {

// The editor's display lines as measurement reads them. Positions are the
// rich text's, where a paragraph break is one '\n'; tops are in the box's
// zoomed pixels with its one-pixel inset.
class RichTextScriptLines final : public ScriptLines {
public:
    explicit RichTextScriptLines(const platform::RichText& doc) : doc_(doc) {}

    int lineCount() const override;
    int lineIndex(int line) const override;
    bool hasLine(int line) const override;
    int lineLength(int charIndex) const override;
    int charTop(int charIndex) const override;
    int lineFromChar(int charIndex) const override;
    QString text() const override;
    CharFont charFont(int charIndex) const override;

private:
    const platform::RichText& doc_;
};

} // namespace prompter
