// Writing the palette files, each as its format's documentation describes it.
#include "carpng/palette_files.h"

#include <cstdio>

#include "carpng/car_image.h"

namespace carpng {

namespace {

// The colours' names, by colour number, as GIMP shows them beside each swatch.
constexpr std::string_view kColourNames[16] = {
    "Black",     "Blue",          "Green",     "Cyan",       "Red",         "Magenta",
    "Brown",     "Light grey",    "Dark grey", "Light blue", "Light green", "Light cyan",
    "Light red", "Light magenta", "Yellow",    "White"};

// One line for each colour, `format` given the colour's red, green and blue (and its name).
std::string ColourLines(const char* format, bool named) {
  std::string lines;
  for (size_t n = 0; n < kPalette.size(); ++n) {
    char line[64];
    std::snprintf(line, sizeof line, format, kPalette[n].r, kPalette[n].g, kPalette[n].b);
    lines += line;
    if (named) lines += std::string(kColourNames[n]) + "\n";
  }
  return lines;
}

}  // namespace

std::optional<std::string> PaletteFile(std::string_view format) {
  // GIMP: a header, then "R G B<tab>name", each number right-aligned in three places; read by
  // GIMP, Aseprite and Krita. Two rows of eight: the dark colours over the bright ones.
  if (format == "gpl")
    return "GIMP Palette\nName: Quardovin\nColumns: 8\n#\n" + ColourLines("%3d %3d %3d\t", true);
  // JASC-PAL (Paint Shop Pro, GrafX2, Aseprite): the magic, the version 0100 and the count,
  // then "R G B", every line ended by CR LF.
  if (format == "pal") return "JASC-PAL\r\n0100\r\n16\r\n" + ColourLines("%d %d %d\r\n", false);
  // One RRGGBB a line, in lower case, as palette sites share them.
  if (format == "hex") return ColourLines("%02x%02x%02x\n", false);
  // Paint.NET: lines starting with ';' are comments; a colour is AARRGGBB in hexadecimal, here
  // opaque. Lines end in CR LF, as on the system it runs on.
  if (format == "txt")
    return "; paint.net Palette File\r\n; Quardovin: the 16 colours by colour number\r\n" +
           ColourLines("FF%02X%02X%02X\r\n", false);
  return std::nullopt;
}

}  // namespace carpng
