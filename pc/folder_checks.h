// Checks of the folder a file will be saved in, made before the work that saving would lose:
// each ends the program through the I/O check with the code the save itself would meet.
#pragma once

#include <source_location>
#include <string_view>

// Ends the program through the I/O check unless a file can be made and renamed into place in the
// folder (a hidden probe the directory search never reports; none in a folder whose names cannot
// be removed, where the rename would be refused: 5).
void CheckFolderWritable(std::string_view folder,
                         std::source_location where = std::source_location::current());
// Ends the program through the I/O check unless MkDir(path) could make the folder now: nothing
// but a folder may hold the name (a dangling link or a FIFO gives 5, as MkDir would), and the
// folder it goes in must take a new entry (probed without one where its names cannot be removed).
void CheckFolderCanBeMade(std::string_view path,
                          std::source_location where = std::source_location::current());
