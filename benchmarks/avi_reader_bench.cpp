// Cost of opening a video log file that a killed station left without its index and with a
// zero-filled tail (a file system that had set the space aside): the reader walks every chunk
// up to the end, and the tail reads as empty chunks eight bytes apart. Bytes per second are
// those of the tail. The tail is sparse, so the disk plays no part.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "archive/avi_reader.h"
#include "archive/avi_writer.h"
#include "image/frame_image.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;

// Ten Motion-JPEG frames without an index, then `tailBytes` of zeros.
std::string MakeKilledFile(std::uint64_t tailBytes) {
  const fs::path dir = fs::temp_directory_path() / ("korvan_avi_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string writing = (dir / "writing.avi").string();
  const std::string killed = (dir / "killed.avi").string();
  CAviWriter writer;
  writer.Create(writing, 320, 240, AviWriterOptions{});
  CFrameImage frame;
  frame.Allocate(320, 240);
  for (int i = 0; i < 10; ++i) {
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 960; ++x) frame.Row(y)[x] = static_cast<std::uint8_t>(x * 3 + y + i * 20);
    }
    writer.Write(frame.View());
  }
  fs::copy_file(writing, killed, fs::copy_options::overwrite_existing);
  writer.Close();
  fs::resize_file(killed, fs::file_size(killed) + tailBytes);
  return killed;
}

void BM_OpenWithZeroTail(benchmark::State& state) {
  const auto tailBytes = static_cast<std::uint64_t>(state.range(0)) << 20;
  const std::string path = MakeKilledFile(tailBytes);
  for (auto _ : state) {
    CAviReader reader;
    if (!reader.Open(path) || reader.FrameCount() != 10) state.SkipWithError("the frames were not found");
    benchmark::DoNotOptimize(reader.FrameCount());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(tailBytes));
  fs::remove_all(fs::path(path).parent_path());
}
BENCHMARK(BM_OpenWithZeroTail)->Arg(16)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvan
