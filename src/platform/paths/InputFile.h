#pragma once
// Files the program reads are opened without waiting: a pipe of the name would keep a plain open
// waiting for ever for a writer, and a device would be read without end. The file is opened with
// O_NONBLOCK and looked at through the open descriptor, so that nothing put in its place between
// a check and the open is read either.
#include <string>

// Opens path for reading when it names a regular file (a link is followed): the descriptor, in
// blocking mode again, or -1 with the reason, naming the file, in why: "<path> doesn't exist.",
// "<path> is a folder, not a file.", "<path> is not a regular file (a device, a pipe or a
// socket).", "<path>: <system error>".
int OpenInputFile(const std::string& path, std::string& why);

// Reads the whole regular file at path into bytes: "" when read, otherwise the reason as
// OpenInputFile gives it (a read that fails part-way: "<path>: <system error>"), bytes empty.
std::string ReadInputFile(const std::string& path, std::string& bytes);
