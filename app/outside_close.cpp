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
    requestWhenFree();
}

void OutsideCloseRequest::requestWhenFree()
{
    if (ask(program_.closing))
        return; // the question is open already: its answer decides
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
    waiting_ = false;
    run(program_.closeMainWindow);
}

} // namespace orvello
