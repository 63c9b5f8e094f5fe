// The message box's text, from the report, the failed file step and the rescue's line.
#include "hosts/window/error_box.h"

#include <algorithm>
#include <cctype>

#include "os/current_folder.h"
#include "os/file_info.h"
#include "os/system_paths.h"

namespace pc {
namespace {

// Terminal text as box text: no carriage returns, no line ends at its end.
std::string BoxLines(std::string_view text) {
  // Dropping carriage returns first lets a final "\r\n" go as well. Line ends inside the text
  // stay, and a text of nothing but line ends becomes empty, which ErrorBoxText relies on to
  // choose its fallback sentence.
  std::string lines;
  for (char c : text)
    if (c != '\r') lines += c;
  while (!lines.empty() && lines.back() == '\n') lines.pop_back();
  return lines;
}

// A text with its first letter a capital.
std::string Capitalised(std::string text) {
  // toupper is undefined for negative values other than EOF, so a char that may be signed is cast
  // first.
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

// What a standard error line of the program says, as a sentence of its own.
std::string Sentence(std::string_view line) {
  constexpr std::string_view kProgram = "quardovin: ";
  // The program's name goes before the capital is set, so the capital falls on the first word of
  // the message itself.
  if (line.starts_with(kProgram)) line.remove_prefix(kProgram.size());
  return Capitalised(PathsForPeople(BoxLines(line)));
}

// Why a file step failed, for the I/O check's error numbers; empty for any other end.
std::string Reason(int code, std::string_view device) {
  switch (code) {
    case 2:
      return "it is not there";
    case 3:
      return "a part of its path is missing or is a file";
    case 4:
      return "too many files are open";
    case 5:
      // The device name matters for this code only; the other reasons ignore it.
      if (!device.empty())
        return std::string(device) + " is a name Windows keeps for a device, with any extension";
      return "access denied";
    case 100:
      return "it is shorter than a car (450 bytes)";
    case 101:
      return "the disk is full";
    case 150:
      return "the disk is write-protected";
    case 152:
      return "the drive is not ready";
    case 160:
      return "the disk failed while writing";
    case 161:
      return "the disk failed while reading";
    case 162:
      return "the disk failed";
    default:
      return "";
  }
}

}  // namespace

std::string FailureWords(int code, FileStep step, std::string_view path, std::string_view device) {
  // An unlisted code or an empty path gives no sentence, and ErrorBoxText then shows the report
  // without one.
  const std::string reason = Reason(code, device);
  if (reason.empty() || path.empty()) return "";
  const std::string where(path);
  std::string what;
  switch (step) {
    case FileStep::kNone:
      return "";
    case FileStep::kOpen:
    case FileStep::kRead:
      what = "The car file " + where + " cannot be read";
      break;
    case FileStep::kCreate:
    case FileStep::kWrite:
    case FileStep::kClose:
      what = "The car " + where + " cannot be saved";
      break;
    case FileStep::kMakeFolder:
    case FileStep::kCheckNewFolder:
      what = "The folder " + where + " cannot be made";
      break;
    case FileStep::kCheckFolder:
      what = "The folder " + where + " cannot be written in";
      break;
  }
  // For code 101 while writing C:\CARS\A.CAR this gives "The car C:\CARS\A.CAR cannot be saved:
  // the disk is full."
  return what + ": " + reason + ".";
}

std::string FailureWordsNow(int code) {
  // This reads the shared record of the last step begun, so it must be called before another file
  // step replaces that record.
  const FileStepBegun& last = LastFileStep();
  if (last.step == FileStep::kNone || last.dosPath.empty()) return "";
  std::string path = SystemPath(last.dosPath);
  std::string device;
  if (os::IsDeviceName(path)) {
    // The device is the last part of the path up to its first dot, in capitals: "cars/con.car"
    // gives "CON".
    const size_t cut = path.find_last_of("/\\");
    device = path.substr(cut == std::string::npos ? 0 : cut + 1);
    device = device.substr(0, device.find('.'));
    for (char& c : device) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  // When the current folder cannot be told, the path stays relative rather than gaining a bare "/"
  // in front, which would name another place.
  if (!os::IsAbsolutePath(path)) {
    if (const std::string here = os::CurrentFolder(); !here.empty()) path = here + "/" + path;
  }
  return FailureWords(code, last.step, os::PathForPeople(path), device);
}

std::string PathsForPeople(std::string_view line) {
  std::string shown;
  size_t i = 0;
  // The text is taken word by word, cut at spaces and line ends. The last word has no separator
  // after it, so its end is the text's size and the next i passes the loop's bound.
  while (i <= line.size()) {
    const size_t end = std::min(line.find_first_of(" \n", i), line.size());
    const std::string_view word = line.substr(i, end - i);
    // A path's word may stand in brackets or end with the sentence's punctuation.
    size_t first = 0, last = word.size();
    while (first < last && word[first] == '(') ++first;
    // Closing marks are peeled from the end one at a time, so "(/a/b)," leaves "/a/b" to be
    // converted. The marks are put back around it below, and the first bound keeps a word of marks
    // alone from crossing over.
    while (last > first && std::string_view(",;:)").find(word[last - 1]) != std::string_view::npos)
      --last;
    const std::string_view core = word.substr(first, last - first);
    shown.append(word.substr(0, first));
    shown.append(os::IsAbsolutePath(core) ? os::PathForPeople(core) : std::string(core));
    shown.append(word.substr(last));
    // The separator found is copied as it was, so spacing and line breaks survive.
    if (end < line.size()) shown += line[end];
    i = end + 1;
  }
  return shown;
}

std::optional<std::string> ErrorBoxText(bool fromDesktop, int code, std::string_view output,
                                        std::string_view rescueNote, std::string_view failure,
                                        bool rescued) {
  if (!fromDesktop || code == 0) return std::nullopt;
  std::string text = BoxLines(output);
  // The fallback keeps the box from being empty when the program wrote nothing.
  if (text.empty()) text = "The program ended with exit code " + std::to_string(code) + ".";
  // The plain words go above the report, with a blank line between; the rescue's line follows
  // below.
  if (!failure.empty()) text = std::string(failure) + "\n\n" + text;
  if (const std::string rescue = Sentence(rescueNote); !rescue.empty()) text += "\n\n" + rescue;
  // "That file" in this text is the one the rescue's line just above names, so the hint has to
  // come after it.
  if (rescued)
    text +=
        "\nTo take it back, copy that file into a folder cars under a name of up to 8 letters "
        "and digits, then choose \"Modify existing cars\".";
  return text;
}

namespace {

// The longest start of `word` that fits in `room` characters and ends after a separator of a
// path; the room itself where it has none.
size_t PathBreak(std::string_view word, size_t room) {
  // A separator at index 0 is passed over, as breaking there would leave "/" alone on a line. With
  // room 10, "/home/anna/cars" breaks after "/home/", at 6. The result is at least 1 whenever room
  // is, so the caller's loop moves on.
  const size_t separator = word.substr(0, room).find_last_of("/\\");
  return separator == std::string_view::npos || separator == 0 ? room : separator + 1;
}

// Words gather in `current`, which `end` writes out with a line end. An empty line still writes
// one, so blank lines in the text survive.
void WrapLine(std::string_view line, size_t columns, std::string& out) {
  std::string current;
  const auto end = [&] {
    out += current;
    out += '\n';
    current.clear();
  };
  while (!line.empty()) {
    const size_t space = line.find(' ');
    std::string_view word = line.substr(0, space);
    line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    // The 1 is the space that would join the word to the line. A word that does not fit starts a
    // new line, even when it is too long for that one too.
    if (!current.empty() && current.size() + 1 + word.size() > columns) end();
    if (!current.empty()) current += ' ';
    // Only a word longer than a whole line gets here, and `current` is then empty. The pieces are
    // cut off in turn, and the rest stays in `current` so that later words can join it.
    while (current.size() + word.size() > columns) {
      const size_t cut = PathBreak(word, columns - current.size());
      current += word.substr(0, cut);
      word.remove_prefix(cut);
      end();
    }
    current += word;
  }
  end();
}

}  // namespace

std::string WrapBoxText(std::string_view text, size_t columns) {
  // With no columns the cutting loop in WrapLine would take nothing from a word and never end.
  if (columns == 0) return std::string(text);
  std::string out;
  for (size_t start = 0;;) {
    const size_t newline = text.find('\n', start);
    WrapLine(text.substr(start, newline == std::string_view::npos ? newline : newline - start),
             columns, out);
    if (newline == std::string_view::npos) break;
    start = newline + 1;
  }
  // WrapLine ends every line it writes, and it runs at least once even for an empty text, so there
  // is always a character to remove.
  out.pop_back();  // the end of the last line
  return out;
}

size_t BoxColumns(int screenWidth) {
  constexpr int kCharacterWidth = 8;
  // A screen 640 wide gives 426 pixels and 53 columns; one 320 wide gives 26, raised to 30, and
  // one 1920 wide gives 160, cut to 80.
  const int columns = screenWidth * 2 / 3 / kCharacterWidth;
  return static_cast<size_t>(columns < 30 ? 30 : columns > 80 ? 80 : columns);
}

}  // namespace pc
