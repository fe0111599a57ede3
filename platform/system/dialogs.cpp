#include "platform/system/dialogs.h"

#include <QMessageBox>
#include <QPushButton>

#include <vector>

namespace platform {

namespace {

QMessageBox::Icon toQtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Critical: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Exclamation: return QMessageBox::Warning;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

struct ButtonChoice {
    QMessageBox::StandardButton button;
    int answer;
};

std::vector<ButtonChoice> buttonsOf(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok: return {{QMessageBox::Ok, AnswerOk}};
    case MessageButtons::OkCancel: return {{QMessageBox::Ok, AnswerOk}, {QMessageBox::Cancel, AnswerCancel}};
    case MessageButtons::YesNo: return {{QMessageBox::Yes, AnswerYes}, {QMessageBox::No, AnswerNo}};
    case MessageButtons::YesNoCancel:
        return {{QMessageBox::Yes, AnswerYes}, {QMessageBox::No, AnswerNo}, {QMessageBox::Cancel, AnswerCancel}};
    }
    return {{QMessageBox::Ok, AnswerOk}};
}

} // namespace

std::unique_ptr<QMessageBox> buildMessageBox(const MessageBoxRequest& request)
{
    auto box = std::make_unique<QMessageBox>(toQtIcon(request.icon), request.title, request.text,
                                             QMessageBox::NoButton, request.parent);
    const auto choices = buttonsOf(request.buttons);
    QPushButton* defaultButton = nullptr;
    for (const auto& choice : choices) {
        QPushButton* b = box->addButton(choice.button);
        if (choice.answer == request.defaultAnswer || (!defaultButton && request.defaultAnswer == 0))
            defaultButton = b;
    }
    if (defaultButton)
        box->setDefaultButton(defaultButton);
    // Esc and the window's close button stand for the last button: Cancel,
    // No, or the only OK.
    box->setEscapeButton(box->button(choices.back().button));
    return box;
}

int answerOf(const QMessageBox& box, MessageButtons buttons)
{
    const auto choices = buttonsOf(buttons);
    const QAbstractButton* clicked = box.clickedButton();
    for (const auto& choice : choices)
        if (clicked && clicked == box.button(choice.button))
            return choice.answer;
    return choices.back().answer;
}

int QtDialogs::messageBox(const MessageBoxRequest& request)
{
    const auto box = buildMessageBox(request);
    box->exec();
    return answerOf(*box, request.buttons);
}

} // namespace platform
