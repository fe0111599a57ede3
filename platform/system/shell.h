#pragma once

// Opening a document with the program the desktop has for it.

#include <QString>

namespace platform {

class Shell {
public:
    virtual ~Shell() = default;
    // Opens the file with its registered program; false when there is no
    // such file or nothing could be started for it.
    virtual bool open(const QString& path) = 0;
    // Lets the operator choose a program for the file and starts it; false
    // when nothing was started.
    virtual bool openWith(const QString& path) = 0;
};

class DesktopShell final : public Shell {
public:
    bool open(const QString& path) override;
    bool openWith(const QString& path) override;
};

} // namespace platform
