// f7example: builds the example library from its SQL source.
//
//   f7example <source.sql> <library file>
//
// Exit code 0 on success, 1 when the build failed (the file is left as it was), 2 on bad
// arguments.
#include <iostream>
#include <string>

#include "ExampleLibrary.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: f7example <source.sql> <library file>\n";
    return 2;
  }
  fenrik::example::BuildResult result;
  std::string error;
  if (!fenrik::example::BuildExampleLibrary(argv[1], argv[2], &result, &error)) {
    std::cerr << "f7example: " << error << "\n";
    return 1;
  }
  for (std::size_t i = 0; i < result.glasses.size(); ++i)
    std::cout << "glass " << result.glasses[i].glassID << ": Tsol " << result.tsol[i] << ", Tvis " << result.tvis[i]
              << "\n";
  std::cout << "Wrote " << argv[2] << "\n";
  return 0;
}
