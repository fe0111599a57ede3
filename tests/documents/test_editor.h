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
    void setRedraw(bool on) override { ++(on ? redrawOn : redrawOff); }
    void refresh() override { ++refreshes; }
};

struct FakeConverter final : platform::DocumentConverter {
    std::optional<QByteArray> result;
    QStringList asked;
    std::function<void()> during; // runs while converting
    std::optional<QByteArray> toRtf(const QString& path) override
    {
        asked << path;
        if (during)
            during();
        return result;
    }
};
