#pragma once

// The progress window of the file commands: a caption-less box with one
// line of large text, shown while a file is read, converted or written.

#include <QWidget>

class QLabel;

namespace documents {

class Form31 : public QWidget {
    Q_OBJECT
public:
    explicit Form31(QWidget* parent = nullptr);

    // Shows the window (centred the first time) with caption, and repaints it.
    void showWith(const QString& caption);

    QLabel* Label1 = nullptr;

private:
    bool placed_ = false;
};

} // namespace documents
