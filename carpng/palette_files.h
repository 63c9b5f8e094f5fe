// The 16 colours as palette files for pixel editors: GIMP (.gpl), JASC-PAL (.pal), plain hex
// (.hex) and Paint.NET (.txt), each in the order of the colour numbers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace carpng {

// The formats' names on the command line, for messages.
inline constexpr std::string_view kPaletteFormats = "gpl, pal, hex or txt";

// The whole palette file of a format; none for a name that is no format.
std::optional<std::string> PaletteFile(std::string_view format);

}  // namespace carpng
