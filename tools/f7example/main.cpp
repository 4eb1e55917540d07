// f7example: builds the example library from its SQL source, or the example optical-data
// database.
//
//   f7example <source.sql> <library file>
//   f7example -opticalData <database file>
//
// Exit code 0 on success, 1 when the build failed (the file is left as it was), 2 on bad
// arguments.
#include <exception>
#include <iostream>
#include <string>

#include "ExampleLibrary.h"
#include "ExampleOpticalData.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "-opticalData") {
    try {
      fenrik::example::BuildExampleOpticalDatabase(argv[2]);
    } catch (const std::exception& e) {
      std::cerr << "f7example: " << argv[2] << ": " << e.what() << "\n";
      return 1;
    }
    std::cout << "Wrote " << argv[2] << "\n";
    return 0;
  }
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
