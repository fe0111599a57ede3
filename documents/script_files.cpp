#include "documents/script_files.h"

#include "platform/richedit/richtext.h"

#include "platform/system/safe_write.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <utility>
#include <vector>

namespace documents {

ScriptFileType loadTypeOf(const QString& path)
{
    const QString upper = path.toUpper();
    if (upper.endsWith(u"RTF"))
        return RichTextFile;
    if (upper.endsWith(u"TXT"))
        return PlainTextFile;
    if (upper.endsWith(u"DOC") || upper.endsWith(u"DOCX"))
        return WordFile;
    return PlainTextFile;
}

QString folderOf(const QString& path, const QString& oldFolder)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return oldFolder;
    return path.left(slash + 1);
}

QString saveBaseOf(const QString& path)
{
    const qsizetype nameStart = path.lastIndexOf(u'/') + 1;
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= nameStart)
        return path;
    const QStringView extension = QStringView(path).mid(dot + 1);
    for (const char* known : {"rtf", "txt", "doc", "docx"})
        if (extension.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return path.left(dot);
    return path;
}

namespace {

bool blackOrWhite(const std::optional<platform::Color>& c)
{
    return c && (c->value() == 0 || c->value() == 0xFFFFFF);
}

// The colours of a text's characters, read straight from the document so a
// long script is not selected a character at a time. A paragraph break counts
// with the colour of its own mark, which is what an empty paragraph shows,
// types in and is saved with; the first paragraph's mark, which has no place
// of its own, counts while that paragraph is empty.
class CharacterColours {
public:
    CharacterColours(const platform::RichText& text) : doc_(*text.document()), automatic_(text.defaultColor()) {}

    platform::Color of(const QTextCharFormat& f) const
    {
        const QBrush b = f.foreground();
        return b.style() != Qt::NoBrush ? platform::Color::fromQColor(b.color()) : automatic_;
    }

    // The colour of the empty first paragraph; nothing when it has text.
    std::optional<platform::Color> emptyFirst() const
    {
        const QTextBlock first = doc_.begin();
        if (!first.isValid() || first.length() > 1)
            return std::nullopt;
        return of(first.charFormat());
    }

    // The colour of [start, start + n): std::nullopt where it mixes colours.
    std::optional<platform::Color> uniform(int start, int n) const
    {
        const int end = start + n;
        std::optional<platform::Color> value;
        auto take = [&](platform::Color c) {
            if (!value)
                value = c;
            return *value == c;
        };
        for (QTextBlock b = doc_.findBlock(start); b.isValid() && b.position() < end; b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                if (f.position() + f.length() <= start || f.position() >= end)
                    continue;
                if (!take(of(f.charFormat())))
                    return std::nullopt;
            }
            const int mark = b.position() + b.length() - 1;
            if (mark >= start && mark < end && b.next().isValid() && !take(of(b.next().charFormat())))
                return std::nullopt;
        }
        return value;
    }

    // Flips source to target in [start, start + n) character by character.
    void flip(platform::RichText& text, int start, int n, platform::Color source, platform::Color target) const
    {
        std::vector<std::pair<int, int>> runs;
        QTextBlock block = doc_.findBlock(start);
        QTextBlock::iterator it = block.begin();
        for (int k = 0; k < n; ++k) {
            const int pos = start + k;
            while (pos >= block.position() + block.length()) {
                block = block.next();
                it = block.begin();
            }
            platform::Color own = automatic_;
            if (pos == block.position() + block.length() - 1) {
                own = of(block.next().charFormat());
            } else {
                while (!it.atEnd() && it.fragment().position() + it.fragment().length() <= pos)
                    ++it;
                own = it.atEnd() ? automatic_ : of(it.fragment().charFormat());
            }
            if (own != source)
                continue;
            if (!runs.empty() && runs.back().first + runs.back().second == pos)
                ++runs.back().second;
            else
                runs.push_back({pos, 1});
        }
        for (const auto& [from, length] : runs) {
            text.select(from, length);
            text.setSelColor(target);
        }
    }

private:
    const QTextDocument& doc_;
    platform::Color automatic_;
};

} // namespace

bool blackWhiteFlip(platform::RichText& text, platform::Color source, platform::Color target, int chunkLength,
                    const std::function<bool(int done, int total)>& keepGoing)
{
    const int length = text.length();
    const CharacterColours colours(text);
    // The empty first paragraph's mark has no place a selection could reach.
    if (colours.emptyFirst() == source) {
        QTextCharFormat f;
        f.setForeground(target.toQColor());
        QTextCursor(text.document()).mergeBlockCharFormat(f);
    }
    text.select(0, length);
    if (length == 0)
        return true;
    if (blackOrWhite(colours.uniform(0, length))) {
        // A uniform colour that is not the source keeps it.
        if (colours.uniform(0, length) == source)
            text.setSelColor(target);
        return true;
    }
    chunkLength = std::max(chunkLength, 1);
    std::pair<int, int> last{0, 0};
    for (int i = 0; i <= length; i += chunkLength) {
        const int chunk = std::min(chunkLength, length - i);
        if (chunk <= 0)
            break;
        if (keepGoing && !keepGoing(i, length))
            return false;
        const auto colour = colours.uniform(i, chunk);
        if (blackOrWhite(colour)) {
            if (colour == source) {
                text.select(i, chunk);
                text.setSelColor(target);
            }
            last = {i, chunk};
            continue;
        }
        colours.flip(text, i, chunk, source, target);
        last = {i + chunk - 1, 1};
    }
    // The selection one character at a time would have left.
    text.select(last.first, last.second);
    return true;
}

void RecentFiles::add(const QString& path)
{
    entries_.removeAll(path);
    entries_.prepend(path);
    while (entries_.size() > kKept)
        entries_.removeLast();
}

QByteArray RecentFiles::fileContents() const
{
    QByteArray out;
    for (int i = 0; i < kWritten; ++i) {
        const QByteArray line = i < entries_.size() ? entries_[i].toLocal8Bit() : QByteArray();
        out += line + "\r\n" + line + "\r\n";
    }
    return out;
}

platform::FileWriteResult RecentFiles::write(const QString& filePath) const
{
    return platform::writeFileSafely(filePath, fileContents());
}

} // namespace documents
