// Runs a fuzz target over files and folders of inputs, the way the fuzzer would hand them over.
// With --write-seeds DIR it first asks the target for its seed inputs and writes them there.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Optional: the target's seeds, built by the real code paths.
std::vector<std::vector<std::uint8_t>> lumoFuzzSeeds();

namespace fs = std::filesystem;

namespace {
int runFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  return 1;
}
}  // namespace

int main(int argc, char** argv) {
  int replayed = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--write-seeds") == 0 && i + 1 < argc) {
      fs::path dir = argv[++i];
      fs::create_directories(dir);
      int n = 0;
      for (const auto& seed : lumoFuzzSeeds()) {
        std::ofstream out(dir / ("seed-" + std::to_string(n++)), std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.data()),
                  static_cast<std::streamsize>(seed.size()));
      }
      std::printf("wrote %d seeds to %s\n", n, dir.string().c_str());
      continue;
    }
    fs::path p = argv[i];
    if (fs::is_directory(p)) {
      std::vector<fs::path> files;
      for (const auto& e : fs::directory_iterator(p))
        if (e.is_regular_file()) files.push_back(e.path());
      std::sort(files.begin(), files.end());
      for (const auto& f : files) replayed += runFile(f);
    } else if (fs::exists(p)) {
      replayed += runFile(p);
    } else {
      std::fprintf(stderr, "no such input: %s\n", argv[i]);
      return 1;
    }
  }
  // An empty or missing corpus replays nothing; say so plainly.
  std::printf("replayed %d inputs\n", replayed);
  return 0;
}
