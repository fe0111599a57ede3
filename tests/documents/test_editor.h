/*
 * Test doubles for the document commands. TestEditor gives the commands a real rich text box that
 * is 600 wide with white text on black, and returns fixed font and size strings. It only counts
 * focus, zoom, redraw and refresh calls. FakeConverter returns a scripted RTF result or failure
 * and records each path it is asked for.
 */
#pragma once

#include "documents/file_commands.h"
#include "platform/richedit/richtext.h"
#include "platform/system/document_converter.h"

#include <functional>
#include <optional>

// The editor as the commands see it: a box and counters.
struct TestEditor final : documents::ScriptEditor {
    platform::RichText box{platform::RichText::Layout::DisplayLines};
    QString fontName = QStringLiteral("Courier New");
    QString sizeText = QStringLiteral("20");
    int focus = 0, zooms = 0, redrawOff = 0, redrawOn = 0, refreshes = 0;

    TestEditor()
    {
        box.setViewWidth(600);
        box.setDefaultColor(platform::Color(0xFFFFFF));
        box.setBackColor(platform::Color(0));
    }
    platform::RichText& text() override { return box; }
    void focusEditor() override { ++focus; }
    void applyEditorZoom() override { ++zooms; }
    QString fontPickerName() override { return fontName; }
    QString sizeBoxText() override { return sizeText; }
    QWidget* window() override { return nullptr; }
    // Redraw off and redraw on are counted apart, so a test can check that they pair up.
    void setRedraw(bool on) override { ++(on ? redrawOn : redrawOff); }
    void refresh() override { ++refreshes; }
};

struct FakeConverter final : platform::DocumentConverter {
    std::optional<QByteArray> result;
    Failure failure = Failure::Failed; // when there is no result
    QString why;
    QStringList asked;
    int cancels = 0;
    std::function<void()> during; // runs while converting
    std::optional<QByteArray> toRtf(const QString& path) override
    {
        asked << path;
        // This is cleared on each call, so only a cancel() made from inside during counts for this
        // conversion. A cancel wins over any scripted result.
        cancels = 0;
        if (during)
            during();
        if (cancels > 0)
            return fail(Failure::Cancelled, QStringLiteral("cancelled"));
        if (!result)
            return fail(failure, why);
        succeed();
        return result;
    }
    void cancel() override { ++cancels; }
};
