#pragma once
// What the scheduler needs of the clearing run: whether the last one is still going, and a way to
// begin the next. The run window provides it; tests may provide their own.

namespace run {

class RunStarter {
public:
    virtual ~RunStarter() = default;

    // True while the attempt loop of the last run is still going (also in its final waits after
    // a cancel): a new run must not begin before it has ended.
    virtual bool Busy() const = 0;

    // Presents the run and starts it: the mailbox settings are read afresh and checked, the
    // password asked for when none is stored. `minimized` starts the presentation minimised.
    virtual void Begin(bool minimized) = 0;
};

} // namespace run
