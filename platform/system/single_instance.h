#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace platform {

class SingleInstance {
public:
    virtual ~SingleInstance() = default;

    // True when no other instance runs; this instance then holds the claim
    // until it is destroyed or exits. False when another instance holds it.
    virtual bool claim() = 0;
};

// A lock file "<name>.lock" in the user's runtime folder (XDG_RUNTIME_DIR, or
// the temporary folder). The lock of an instance that crashed names a process
// that no longer exists, and is taken over at once.
class LockFileSingleInstance final : public SingleInstance {
public:
    explicit LockFileSingleInstance(QString name);
    ~LockFileSingleInstance() override;

    bool claim() override;
    QString lockPath() const;

private:
    QString name_;
    std::unique_ptr<QLockFile> lock_;
};

} // namespace platform
