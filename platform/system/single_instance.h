#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace platform {

class SingleInstance {
public:
    virtual ~SingleInstance() = default;

    // False only when another instance holds the claim. True when this
    // instance holds it until it is destroyed or exits, and also when the
    // claim cannot be recorded at all (claimProblem() then says why): no
    // running instance holds it then, and this one runs unguarded.
    virtual bool claim() = 0;
    // Why the last claim() could not be recorded; empty when it was.
    virtual QString claimProblem() const { return {}; }
};

// A lock file "<name>.lock" in the user's runtime folder (XDG_RUNTIME_DIR, or
// the temporary folder). The lock of an instance that crashed names a process
// that no longer exists, and is taken over at once.
class LockFileSingleInstance final : public SingleInstance {
public:
    explicit LockFileSingleInstance(QString name);
    ~LockFileSingleInstance() override;

    bool claim() override;
    QString claimProblem() const override { return problem_; }
    QString lockPath() const;

private:
    QString name_;
    QString problem_;
    std::unique_ptr<QLockFile> lock_;
};

} // namespace platform
