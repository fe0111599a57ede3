#pragma once

#include <QString>

#include <memory>

class QMessageBox;
class QWidget;

namespace platform {

// Answers of a message box.
enum MessageAnswer : int { AnswerOk = 1, AnswerCancel = 2, AnswerYes = 6, AnswerNo = 7 };

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageIcon { None, Critical, Question, Exclamation, Information };

struct MessageBoxRequest {
    QString title;
    QString text;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
    // The answer whose button is the default; 0 for the first button.
    int defaultAnswer = 0;
    QWidget* parent = nullptr;

    friend bool operator==(const MessageBoxRequest&, const MessageBoxRequest&) = default;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Shows a modal message box and returns the answer. Closing the box by
    // the window manager or Esc answers Cancel where there is a Cancel button,
    // No on a Yes/No box and OK on an OK box.
    virtual int messageBox(const MessageBoxRequest& request) = 0;
};

class QtDialogs final : public Dialogs {
public:
    int messageBox(const MessageBoxRequest& request) override;
};

// The parts of QtDialogs::messageBox around its modal loop.
std::unique_ptr<QMessageBox> buildMessageBox(const MessageBoxRequest& request);
int answerOf(const QMessageBox& box, MessageButtons buttons);

} // namespace platform
