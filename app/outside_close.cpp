#include "app/outside_close.h"

namespace orvello {

namespace {

bool ask(const std::function<bool()>& f) { return f && f(); }

void run(const std::function<void()>& f)
{
    if (f)
        f();
}

} // namespace

OutsideCloseRequest::OutsideCloseRequest(Program program, QObject* parent)
    : QObject(parent)
    , program_(std::move(program))
{
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMs);
    connect(&retry_, &QTimer::timeout, this, &OutsideCloseRequest::deliver);
}

void OutsideCloseRequest::request()
{
    // A conversion would go on for seconds with its own processes: it stops
    // now, and the load it serves ends as a cancelled one.
    run(program_.stopHelpers);
    wait(true);
}

void OutsideCloseRequest::requestWhenFree()
{
    wait(false);
}

void OutsideCloseRequest::wait(bool stopHelpers)
{
    if (ask(program_.closing))
        return; // the question is open already: its answer decides
    // A window manager's close that comes while a signal waits keeps it stopping conversions.
    stopsHelpers_ = (waiting_ && stopsHelpers_) || stopHelpers;
    if (!waiting_)
        keyLooks_ = 0;
    waiting_ = true;
    QMetaObject::invokeMethod(this, &OutsideCloseRequest::deliver, Qt::QueuedConnection);
}

void OutsideCloseRequest::deliver()
{
    if (!waiting_)
        return;
    if (ask(program_.closing)) {
        waiting_ = false;
        return;
    }
    if (ask(program_.runActive)) {
        // Asked again on every look: the run's window may not be up yet.
        run(program_.leaveRun);
        retry_.start();
        return;
    }
    if (ask(program_.busy)) {
        retry_.start();
        return;
    }
    if (keyLooks_ < kMostKeyLooks && ask(program_.keysOnTheirWay)) {
        ++keyLooks_;
        retry_.start();
        return;
    }
    waiting_ = false;
    run(program_.closeMainWindow);
}

std::optional<QByteArray> StoppableConverter::toRtf(const QString& path)
{
    if (stopped_ && stopped_())
        return fail(Failure::Cancelled, QString());
    std::optional<QByteArray> rtf = converter_.toRtf(path);
    if (rtf)
        succeed();
    else
        fail(converter_.lastFailure(), converter_.lastError());
    return rtf;
}

} // namespace orvello
