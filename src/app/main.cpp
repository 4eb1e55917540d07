#include <cstdio>

int main(int argc, char** argv) {
  std::fprintf(stderr, "f7: this build has no application core yet.\n");
  return 2;
}
