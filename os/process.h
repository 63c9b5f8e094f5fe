// Processes: this one's number and its end at once, whether another of this machine runs, and
// the machine's name that tells the numbers of different machines apart.
#pragma once

#include <string>

namespace os {

// This process's number.
long ProcessId();
// Whether a process of that number runs on this machine (as anyone). A number says nothing of
// which process it is: after a reboot, or in another PID namespace, it may be another's (a lock,
// os/process_lock.h, tells a journal's owner for sure).
bool ProcessRuns(long pid);
// The largest number a process can have.
long MaxProcessId();
// The name of this machine, as its processes' numbers are told apart by it; empty when the
// system gives none.
std::string MachineName();
// Ends the process at once with `code`: no exit procedure, no destructor runs.
[[noreturn]] void EndProcessNow(int code);

}  // namespace os
