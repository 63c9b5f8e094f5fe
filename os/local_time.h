// Local time, as the time zone of the process's environment tells it.
#pragma once

#include <ctime>

namespace os {

// `when` in the local time zone; false when it cannot be told.
bool LocalTime(std::time_t when, std::tm& local);

}  // namespace os
