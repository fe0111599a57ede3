#pragma once

// What must hold for any plain-text file, shared by the libFuzzer target and
// the replay test: the file reads the same piece by piece as whole, showing
// each of its bytes once to whoever watches the read; its text
// goes into a box and on into another as rich text (as a load stages it and
// puts it into the editor) unchanged but for what a script cannot hold;
// saved as RTF it loads back as the same text and writes the same bytes
// again, and saved as plain text it loads back as the same text.

#include "platform/richedit/file_text.h"
#include "platform/richedit/richtext.h"
#include "platform/rtf/plaintext.h"

#include <QBuffer>

#include <optional>

namespace plaintexttest {

inline std::optional<QString> readAsFile(const QByteArray& bytes, const platform::ByteWatch& watch = {})
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    return platform::readPlainTextFile(buffer, {}, watch);
}

// The text a script holds of decoded text: every paragraph or line break is
// one '\n' (Qt's document takes its frame markers, the noncharacters U+FDD0
// and U+FDD1, for paragraph breaks too), and control characters other than
// the tab are no text.
inline QString scriptText(const QString& decoded)
{
    QString out;
    out.reserve(decoded.size());
    for (const QChar c : decoded) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1))
            out += u'\n';
        else if (c.unicode() >= 0x20 || c == u'\t' || c == u'\n')
            out += c;
    }
    return out;
}

// Returns an empty string when every property holds, else what failed.
inline const char* checkPlainTextInput(const QByteArray& input)
{
    QByteArray watched;
    const std::optional<QString> read = readAsFile(input, [&watched](QByteArrayView bytes) {
        watched.append(bytes);
        return true;
    });
    if (!read)
        return "the file does not read";
    if (watched != input)
        return "the read did not show every byte once, in order";
    const QString decoded = platform::rtf::decodePlainText(input);
    if (*read != decoded)
        return "read piece by piece differs from the whole";

    platform::RichText staging;
    staging.setText(decoded);
    staging.selectAll();
    platform::RichText editor;
    editor.replaceSelectionRtf(staging.selRtf());
    const QString text = editor.text();
    if (text != scriptText(decoded))
        return "the text changed on its way into the editor";

    const QByteArray once = editor.textRtf();
    platform::RichText loaded;
    if (!loaded.setTextRtf(once))
        return "the saved RTF does not read";
    if (loaded.text() != text)
        return "the text changed through an RTF save and load";
    if (loaded.textRtf() != once)
        return "RTF write, read, write differs";

    const std::optional<QString> plain = readAsFile(platform::rtf::encodePlainText(text));
    if (!plain || *plain != text)
        return "the text changed through a plain save and load";
    return "";
}

} // namespace plaintexttest
