#pragma once
// Files the program writes, and files it reads back after a helper program wrote them, are
// checked before they are opened, as the files a library names are (base/LibraryFileCheck.h): a pipe
// would keep the open waiting for ever, and a "write whole, then rename" would replace a device,
// a pipe or a link with a plain file.
#include <cstdio>
#include <string>

// "" when path may be written: nothing is there yet, or a regular file is, or a link (through
// any number of links) to a regular file, which is then the file written. Otherwise the reason,
// naming the file: "<path> is a folder, not a file.", "<path> is not a regular file (a device, a
// pipe or a socket).", "<path> is a link to <target>, which does not exist.", "<path> is an empty
// file name." The check neither opens the file nor waits.
std::string OutputFileProblem(const std::string& path);

// The file a write to path goes to: the regular file at the end of its links, or path itself.
std::string OutputFileTarget(const std::string& path);

// Opens path for writing as std::fopen does with mode ("w", "wb", "a", "ab", "w+", "a+" and the
// like) once OutputFileProblem passes; a link is followed only to a regular file, a pipe is never
// waited on. nullptr when refused or when the open fails, with the reason (naming the file) in why.
std::FILE* OpenOutputFile(const std::string& path, const char* mode, std::string* why = nullptr);

// "" when a file could be made at path once the folders missing on the way are made (this check
// makes none: the writer does); otherwise the reason, naming the path: it ends in a slash (a
// folder's name), a name on it is longer than the file system takes or the whole path is, a part
// of it is a file and not a folder, or the nearest folder that is there takes no new entry (a
// read-only file system, no permission). That folder is tried with a file made and removed at
// once; nothing else is made.
std::string OutputPathProblem(const std::string& path);

// The temporary file beside target that a write whole-or-nothing fills first: prefix + target's
// name + suffix in target's folder. Where that would pass the bytes a name may hold (a target of
// a legal 255-byte name and ".part"), target's name is cut and a hash of the whole name put
// before suffix, so that the name still fits and two long names of one start stay apart.
std::string PartFileBeside(const std::string& target, const std::string& suffix = ".part",
                           const std::string& prefix = "");

// Puts the whole file part (written beside target) in target's place; false with the reason,
// naming target, in why. A file that is there keeps its mode (a private 0600 file stays private).
// A file of more than one name (a hard link) is written through, so that every name keeps holding
// one file: part's bytes are copied into it and part removed. Otherwise part is renamed onto target.
// part is removed when anything fails, but for a write through a hard link that fails part-way:
// the file may then be cut short, and part, named in why, keeps its whole new text.
bool CommitPartFile(const std::string& part, const std::string& target, std::string& why);
