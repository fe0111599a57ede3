/*
 * Tests QtClipboard against the application's QClipboard. Rich text set through it must appear
 * under three RTF MIME types beside its plain text. Plain text then replaces it, and clear()
 * leaves both readers empty. Offers built by hand, as another program would make them, show that
 * rtf() accepts any RTF type whose bytes are RTF, even when an earlier type holds something else.
 */
#include "platform/system/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

namespace {

// A minimal RTF document whose plain text is the word "bold".
const QByteArray kRtf = QByteArrayLiteral("{\\rtf1\\ansi {\\b bold}}");

// What the desktop's clipboard holds is read back as rich and plain text, the
// way another program's offer would be.
TEST(QtClipboard, RichAndPlainTextGoOutAndComeBack)
{
    platform::QtClipboard clipboard;
    clipboard.setRichText(kRtf, QStringLiteral("bold"));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    for (const char* type : {"text/rtf", "text/richtext", "application/rtf"})
        EXPECT_EQ(data->data(QString::fromLatin1(type)), kRtf) << type;
    EXPECT_EQ(clipboard.rtf(), kRtf);
    EXPECT_EQ(clipboard.text(), QStringLiteral("bold"));

    clipboard.setText(QStringLiteral("plain"));
    // setText leaves no RTF behind, so rtf() turns empty rather than keeping the older rich text.
    EXPECT_EQ(clipboard.rtf(), std::nullopt) << "plain text replaces the rich text";
    EXPECT_EQ(clipboard.text(), QStringLiteral("plain"));

    clipboard.clear();
    EXPECT_EQ(clipboard.rtf(), std::nullopt);
    // After clear(), text() is nullopt, not an empty string.
    EXPECT_EQ(clipboard.text(), std::nullopt) << "an empty clipboard has no text, not an empty one";
}

TEST(QtClipboard, RichTextOfOtherProgramsIsFoundUnderAnyRtfTypeAndOnlyIfItIsRtf)
{
    struct Case {
        std::vector<std::pair<const char*, QByteArray>> offer;
        std::optional<QByteArray> want;
    };
    const Case cases[] = {
        {{{"application/rtf", kRtf}}, kRtf},
        {{{"text/richtext", kRtf}}, kRtf},
        {{{"text/rtf", "<html>not rtf</html>"}}, std::nullopt},
        {{{"text/rtf", "not rtf"}, {"application/rtf", kRtf}}, kRtf},
        {{{"text/html", kRtf}}, std::nullopt},
    };
    platform::QtClipboard clipboard;
    for (const Case& k : cases) {
        // setMimeData takes ownership of the QMimeData, so it is never deleted here.
        auto* data = new QMimeData;
        for (const auto& [type, bytes] : k.offer)
            data->setData(QString::fromLatin1(type), bytes);
        QGuiApplication::clipboard()->setMimeData(data);
        EXPECT_EQ(clipboard.rtf(), k.want) << k.offer.front().first;
        // No case offers plain text, so text() stays empty throughout.
        EXPECT_EQ(clipboard.text(), std::nullopt);
    }
}

} // namespace
