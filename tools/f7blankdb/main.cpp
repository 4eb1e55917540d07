// f7blankdb: writes a new, empty library database at the current schema version.
//
//   f7blankdb [--overwrite] <file>
//
// An existing file is left alone unless --overwrite is given. Exit code 0 on success, 1 when
// the file exists, 2 on bad arguments, 3 when the database could not be written.
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "database/SchemaV59.h"

namespace {

int Usage() {
    std::cerr << "usage: f7blankdb [--overwrite] <file>\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool overwrite = false;
    std::filesystem::path file;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--overwrite") {
            overwrite = true;
        } else if (arg == "--help" || arg == "-h") {
            Usage();
            return 0;
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            std::cerr << "f7blankdb: unknown option " << arg << "\n";
            return Usage();
        } else if (file.empty()) {
            file = arg;
        } else {
            return Usage();
        }
    }
    if (file.empty()) return Usage();

    std::error_code ec;
    if (std::filesystem::exists(file, ec) && !overwrite) {
        std::cerr << "f7blankdb: " << file.string() << " exists; use --overwrite to replace it\n";
        return 1;
    }
    try {
        fenrik::database::CreateBlankDatabase(file, overwrite);
    } catch (const std::exception& e) {
        std::cerr << "f7blankdb: cannot create " << file.string() << ": " << e.what() << "\n";
        return 3;
    }
    std::cout << "Created " << file.string() << " at schema version "
              << fenrik::database::kSchemaVersion << "\n";
    return 0;
}
