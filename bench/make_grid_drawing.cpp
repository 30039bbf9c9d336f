// Writes a grid drawing for slvhost:
//   make_grid_drawing N [rows|shuffled] [MATERIALS] [GROUP_DEPTH] > grid.drawing.json
// N = 2000 gives 16,000,000 corners (4,004,001 points).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/GridDrawing.h"

int main(int argc, char** argv) {
  grid::Options o;
  if (argc < 2 || argc > 5) {
    std::fprintf(stderr, "usage: %s N [rows|shuffled] [MATERIALS] [GROUP_DEPTH]\n", argv[0]);
    return 2;
  }
  o.n = std::atoi(argv[1]);
  if (argc > 2) {
    // Any word other than these two sets N to 0, so the range check below rejects it with exit
    // code 2.
    if (std::strcmp(argv[2], "shuffled") == 0) o.shuffled = true;
    else if (std::strcmp(argv[2], "rows") != 0) o.n = 0;
  }
  if (argc > 3) o.materials = std::atoi(argv[3]);
  if (argc > 4) o.groupDepth = std::atoi(argv[4]);
  // Quad numbers are 32-bit, and 20000 squared is 400,000,000, which fits. Up to 250 materials, m
  // * 7 modulo 250 never repeats, so no two classes share a fill colour.
  if (o.n < 1 || o.n > 20000 || o.materials < 1 || o.materials > 250 || o.groupDepth < 0 || o.groupDepth > 60) {
    std::fprintf(stderr, "%s: N 1..20000, rows or shuffled, MATERIALS 1..250, GROUP_DEPTH 0..60\n", argv[0]);
    return 2;
  }
  // The result covers the final flush too, so output lost to a full disk still gives exit code 1.
  if (!grid::WriteDrawing(o, stdout)) {
    std::perror("make_grid_drawing: standard output");
    return 1;
  }
  return 0;
}
