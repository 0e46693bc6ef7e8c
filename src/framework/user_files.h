// Files the program opens by a name the user gives (camera paths, the benchmark's path)
// and the files it writes into the working folder (camera paths, "demo.log").
//
// A name may be anything: a named pipe, a device or a folder would block the program in
// its open or read, so only regular files are opened, and the open itself never waits.
// The installed program's working folder is a tree of links into the data tree it
// ships; a write must never reach that tree through them: a link of the name written is
// replaced by a file of the working folder's own, and a name whose folder lies in the
// data tree (as "../Models/...") is refused. Started at the data tree itself, with no
// links, the data files and their folders are refused likewise.
#pragma once

#include <stdio.h>

#include "foundation/string.h"

// Opens name for reading ("rb") when it is a regular file; null otherwise, with the
// reason in one line ("no such file", "it is a folder", "it is not a regular file" ...).
FILE* openUserFileForReading(const char* name, String& reason);

// Creates name, or truncates the regular file of that name, for writing ("wb"). A link of
// that name is removed first, so the new file is the working folder's own. Null, with
// the reason, when the name's folder is in the data tree that the links of the working
// folder (and of its parent) point into or in a folder of the data files above the
// working folder ("../Models"), when the name is one of the data files itself, when the
// name is something other than a regular file or a link, or when the file cannot be made.
FILE* createUserFile(const char* name, String& reason);

// Where to say that a write failed: "Cannot write NAME: REASON".
void cannotWriteLine(const char* name, const char* reason, String& line);
