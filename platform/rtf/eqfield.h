#pragma once

// The text an equation field (EQ) stands for, for readers that keep only a
// field's result: files that leave the result empty (ruby, overstrike) would
// otherwise lose the text. Internal to platform/rtf.

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace platform::rtf {

struct EqText {
    QString text;
    // Per character of text: its position in the instruction, or -1 for a
    // character the equation adds (a bracket, a fraction's slash).
    std::vector<int> source;
};

// The instruction's text in one line: a ruby's base without its reading,
// overstruck characters one after another, raised and lowered text in line.
// Empty when the instruction is no EQ field. Linear in the instruction, and
// bounded in nesting whatever the input.
std::optional<EqText> eqFieldText(QStringView instruction);

} // namespace platform::rtf
