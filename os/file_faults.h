// The tests' seam into the file calls of os/file_calls.h: linked only into test and fuzz
// programs, where every call is counted and any one can be made to fail (or move fewer bytes, or
// be preceded by a change to the disk).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "os/file_calls.h"

namespace os {
// A call's name, for a test's messages.
std::string_view CallName(Call call);
}  // namespace os

namespace os::faults {

// Forgets every injection and starts counting calls again from 0.
void Reset();
// The `n`th call from now (1: the next one) fails with `error` and is not made.
void FailCall(int n, int error);
// The next call of one kind fails with `error` and is not made.
void FailNextCall(Call call, int error);
// The `n`th call from now, if it reads or writes, moves at most `bytes` bytes.
void ShortenCall(int n, size_t bytes);
// Runs `action` just before the `n`th call from now is made.
void BeforeCall(int n, std::function<void()> action);
// Calls made since the last Reset.
int CallCount();
// The kind of call the failure of FailCall hit; none while it has not fired.
std::optional<Call> FailedCall();
// What the last open of an existing file was for.
Access LastOpenAccess();
// Calls `watch` with the kind and the path of every call that names one (opens, folder
// listings and flushes, makes, removes, and both names of a rename or link), before the call is
// made; null stops watching.
void WatchPaths(std::function<void(Call, std::string_view)> watch);

}  // namespace os::faults
