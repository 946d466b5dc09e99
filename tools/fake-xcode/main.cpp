#include <cstdio>

int main() {
  std::fputs("fake-xcode: not yet able to answer\n", stderr);
  return 1;
}
