// The page's questions to the program about its folder, answered by the program's own DOS
// services, so that the page lists and names cars as the program does.
import {CARS} from './names.js';
import {run} from './state.js';

// Calls a function of the program with a text. (Not ccall: while the program sleeps, ccall
// would wait for its end.)
export function withText(text, f) {
  const program = run.program;
  const size = program.lengthBytesUTF8(text) + 1;
  const pointer = program._malloc(size);
  program.stringToUTF8(text, pointer, size);
  try {
    return f(pointer);
  } finally {
    program._free(pointer);
  }
}
// The path of a car in the folder as the program would open it (any case), and whether it is there.
export function carPath(dosName) {
  const program = run.program;
  const path = program.UTF8ToString(withText(`${CARS}\\${dosName}`, program._quardovin_system_path));
  return {path, exists: program.FS.analyzePath(path).exists};
}
// The car files as the program lists them: [DOS name, host path].
export function carFiles() {
  const listing = run.program.UTF8ToString(run.program._quardovin_car_files());
  return listing.split('\n').filter((line) => line).map((line) => line.split('\t'));
}
// Whether a file name is a DOS 8.3 name, one the program can list.
export const isDosName = (name) => Boolean(withText(name, run.program._quardovin_is_dos_name));
