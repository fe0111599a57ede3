#include "documents/script_files.h"

#include "platform/richedit/richtext.h"

#include "platform/system/safe_write.h"

#include <algorithm>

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

} // namespace

bool blackWhiteFlip(platform::RichText& text, platform::Color source, platform::Color target, int chunkLength,
                    const std::function<bool(int done, int total)>& keepGoing)
{
    const int length = text.length();
    text.select(0, length);
    if (blackOrWhite(text.selColor())) {
        // A uniform colour that is not the source keeps it.
        if (text.selColor() == source)
            text.setSelColor(target);
        return true;
    }
    chunkLength = std::max(chunkLength, 1);
    for (int i = 0; i <= length; i += chunkLength) {
        const int chunk = std::min(chunkLength, length - i);
        if (chunk <= 0)
            break;
        if (keepGoing && !keepGoing(i, length))
            return false;
        text.select(i, chunk);
        const auto colour = text.selColor();
        if (blackOrWhite(colour)) {
            if (colour == source)
                text.setSelColor(target);
            continue;
        }
        for (int j = i; j < i + chunk; ++j) {
            text.select(j, 1);
            if (text.selColor() == source)
                text.setSelColor(target);
        }
    }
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
