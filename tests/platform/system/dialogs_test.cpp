#include "platform/system/dialogs.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace platform;

// The box is built and answered as the real one is, without its modal loop.
TEST(MessageBox, ButtonsAnswerWithTheirCodes)
{
    struct Case {
        MessageButtons buttons;
        QMessageBox::StandardButton button;
        int answer;
    } const cases[] = {
        {MessageButtons::Ok, QMessageBox::Ok, AnswerOk},
        {MessageButtons::OkCancel, QMessageBox::Ok, AnswerOk},
        {MessageButtons::OkCancel, QMessageBox::Cancel, AnswerCancel},
        {MessageButtons::YesNo, QMessageBox::Yes, AnswerYes},
        {MessageButtons::YesNo, QMessageBox::No, AnswerNo},
        {MessageButtons::YesNoCancel, QMessageBox::Yes, AnswerYes},
        {MessageButtons::YesNoCancel, QMessageBox::No, AnswerNo},
        {MessageButtons::YesNoCancel, QMessageBox::Cancel, AnswerCancel},
    };
    for (const auto& c : cases) {
        const auto box = buildMessageBox({"Title", "Text", c.buttons});
        QAbstractButton* b = box->button(c.button);
        ASSERT_NE(b, nullptr);
        b->click();
        EXPECT_EQ(answerOf(*box, c.buttons), c.answer) << c.answer;
    }
}

TEST(MessageBox, EscapeAnswersCancelWhereThereIsOne)
{
    struct Case {
        MessageButtons buttons;
        int answer;
    } const cases[] = {
        {MessageButtons::Ok, AnswerOk},
        {MessageButtons::OkCancel, AnswerCancel},
        {MessageButtons::YesNo, AnswerNo},
        {MessageButtons::YesNoCancel, AnswerCancel},
    };
    for (const auto& c : cases) {
        const auto box = buildMessageBox({"Title", "Text", c.buttons});
        box->show();
        QTest::keyClick(box.get(), Qt::Key_Escape);
        EXPECT_EQ(answerOf(*box, c.buttons), c.answer);
        // Closed some other way, without a click: the same answer.
        const auto unclicked = buildMessageBox({"Title", "Text", c.buttons});
        EXPECT_EQ(answerOf(*unclicked, c.buttons), c.answer);
    }
}

TEST(MessageBox, TitleTextIconAndDefaultButton)
{
    const auto box = buildMessageBox({"Erase Text?", "Are You Sure You Want To Erase The Text?",
                                      MessageButtons::OkCancel, MessageIcon::Critical, AnswerCancel});
    EXPECT_EQ(box->windowTitle(), "Erase Text?");
    EXPECT_EQ(box->text(), "Are You Sure You Want To Erase The Text?");
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel));

    const auto plain = buildMessageBox({"Append Text", "Append?", MessageButtons::YesNoCancel});
    EXPECT_EQ(plain->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(plain->defaultButton(), plain->button(QMessageBox::Yes));
}

TEST(FileDialogFilters, PairsBecomeNameFiltersMatchingEitherCase)
{
    EXPECT_EQ(platform::nameFilters("Text Files (*.TXT)|*.TXT|Rich Text (*.RTF)|*.RTF"),
              QStringList({"Text Files (*.TXT *.txt)", "Rich Text (*.RTF *.rtf)"}));
    EXPECT_EQ(platform::nameFilters("Supported Formats (*.TXT, *.RTF)|*.TXT;*.RTF|All Documents (*.*)|*.*"),
              QStringList({"Supported Formats (*.TXT *.txt *.RTF *.rtf)", "All Documents (*.*)"}));
    EXPECT_TRUE(platform::nameFilters("").isEmpty());
}
