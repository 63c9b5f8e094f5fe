// Screenshots: the logical 640 x 480 screen written as an indexed PNG with the 16 colours, under
// a name of its own that never replaces a file. Host side: it needs libpng.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace pc {

// "quardovin-YYYYMMDD-HHMMSS.png" for a time; the second and later shots of the same second get
// "-2", "-3"... before ".png".
std::string ScreenshotName(const std::tm& time, int number);

// Writes `image` (640 x 480 colour numbers) into `folder` under the first name of the local time
// `when` that no file has yet, never replacing a file. True with the file's path in `path`; false
// with a one-line reason in `error`, and no file left behind.
bool SaveScreenshot(const std::vector<uint8_t>& image, const std::string& folder, std::time_t when,
                    std::string& path, std::string& error);

}  // namespace pc
