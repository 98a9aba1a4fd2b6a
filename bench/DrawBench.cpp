// The repaint and the press, each beside what it is measured against in the same run: filling
// the bitmap's memory once (the floor no repaint can beat) and a first QPainter version (the
// peer). Ratios are printed after Google Benchmark's own table.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "grid/Raster.h"
#include "linewalk/WalkLine.h"

namespace {

// Every other cell marked, so both colours are painted; the other way round, every cell's
// colour differs from the first way's.
TRaster Checkered(std::int32_t Cells, std::int32_t Parity = 0) {
  TRaster raster(Cells, Cells);
  for (std::int32_t y = 0; y < Cells; ++y)
    for (std::int32_t x = ((y + Parity) & 1); x < Cells; x += 2) raster.SetCell({x, y});
  return raster;
}

void BM_FillFloor(benchmark::State& State) {
  const auto size = static_cast<std::int32_t>(State.range(0)) * CellSize;
  TBitmap bitmap(size, size);
  std::uint32_t colour = 0xFF000000u;
  for (auto _ : State) {
    std::fill_n(bitmap.ScanLine(0), static_cast<std::size_t>(size) * static_cast<std::size_t>(size),
                colour);
    colour ^= 0x00FFFFFFu;
    benchmark::DoNotOptimize(bitmap.Bits());
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * State.range(0) * State.range(0));
}
BENCHMARK(BM_FillFloor)->Arg(50)->Arg(100)->Arg(200);

// A repaint is paid when the window reads the pixels, so reading them belongs to it.
// Each repaint shows the checkers the other way round, so that every cell's pixels change: the
// canvas paints only what a repaint changes, and a grid repainted as it was costs it little.
void BM_Draw(benchmark::State& State) {
  const auto cells = static_cast<std::int32_t>(State.range(0));
  const TRaster rasters[] = {Checkered(cells, 0), Checkered(cells, 1)};
  TBitmap bitmap(cells * CellSize, cells * CellSize);
  int turn = 0;
  for (auto _ : State) {
    rasters[turn ^= 1].Draw(bitmap.Canvas());
    benchmark::DoNotOptimize(bitmap.Bits());
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * State.range(0) * State.range(0));
}
BENCHMARK(BM_Draw)->Arg(50)->Arg(100)->Arg(200);

// A press's repaint: every cell drawn again, one of them in a new colour.
void BM_DrawOneCellChanged(benchmark::State& State) {
  TRaster rasters[] = {Checkered(50), Checkered(50)};
  rasters[1].SetCell({24, 25});
  TBitmap bitmap(50 * CellSize, 50 * CellSize);
  int turn = 0;
  for (auto _ : State) {
    rasters[turn ^= 1].Draw(bitmap.Canvas());
    benchmark::DoNotOptimize(bitmap.Bits());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawOneCellChanged);

// Between two presses the rest of the desktop runs and the bitmap leaves the caches. Walking
// memory twice the size of the last-level cache before each repetition puts it back there.
void EvictCaches() {
  static std::vector<std::uint64_t> other(std::size_t{64} << 20 >> 3, 1);
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < other.size(); i += 8) {
    sum += other[i];
    other[i] = sum;
  }
  benchmark::DoNotOptimize(sum);
  benchmark::ClobberMemory();
}

// Each cold repetition is one timed repaint after the walk; the figures are medians over the
// repetitions, timed by hand so that the walk and the set-up stay outside.
template <typename TWork>
void TimeCold(benchmark::State& State, TWork Work) {
  for (auto _ : State) {
    EvictCaches();
    const auto start = std::chrono::steady_clock::now();
    Work();
    benchmark::ClobberMemory();
    const auto stop = std::chrono::steady_clock::now();
    State.SetIterationTime(std::chrono::duration<double>(stop - start).count());
  }
  State.SetItemsProcessed(State.iterations() * State.range(0) * State.range(0));
}

constexpr int ColdRepetitions = 101;

void BM_FillFloorCold(benchmark::State& State) {
  const auto size = static_cast<std::int32_t>(State.range(0)) * CellSize;
  TBitmap bitmap(size, size);
  std::uint32_t colour = 0xFF000000u;
  TimeCold(State, [&] {
    std::fill_n(bitmap.ScanLine(0), static_cast<std::size_t>(size) * static_cast<std::size_t>(size),
                colour);
    colour ^= 0x00FFFFFFu;
    benchmark::DoNotOptimize(bitmap.Bits());
  });
}
BENCHMARK(BM_FillFloorCold)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(ColdRepetitions)
    ->ReportAggregatesOnly(true);

void BM_DrawCold(benchmark::State& State) {
  const auto cells = static_cast<std::int32_t>(State.range(0));
  const TRaster rasters[] = {Checkered(cells, 0), Checkered(cells, 1)};
  TBitmap bitmap(cells * CellSize, cells * CellSize);
  // The program's bitmap has been painted before any press: what the canvas keeps for a
  // repaint is allocated then, not during the press measured here.
  rasters[0].Draw(bitmap.Canvas());
  benchmark::DoNotOptimize(bitmap.Bits());
  int turn = 0;
  TimeCold(State, [&] {
    rasters[turn ^= 1].Draw(bitmap.Canvas());
    benchmark::DoNotOptimize(bitmap.Bits());
  });
}
BENCHMARK(BM_DrawCold)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(ColdRepetitions)
    ->ReportAggregatesOnly(true);

// The stores of a repaint and nothing else: each cell's ten rows, ten pixels each as three
// overlapping four-pixel stores, in the repaint's column order or row by row. They show what
// the cell-by-cell order costs before any drawing logic.
void BM_CellStores(benchmark::State& State) {
  const bool columnOrder = State.range(0) == 0;
  TBitmap bitmap(500, 500);
  std::uint32_t* pixels = bitmap.ScanLine(0);
  std::uint32_t quad[4] = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
  const auto store = [&](std::uint32_t* at) {
    std::memcpy(at, quad, sizeof quad);
    std::memcpy(at + 4, quad, sizeof quad);
    std::memcpy(at + 6, quad, sizeof quad);
  };
  for (auto _ : State) {
    if (columnOrder) {
      for (int c = 0; c < 50; ++c)
        for (int y = 0; y < 500; ++y) store(pixels + y * 500 + c * 10);
    } else {
      for (int y = 0; y < 500; ++y)
        for (int c = 0; c < 50; ++c) store(pixels + y * 500 + c * 10);
    }
    quad[0] ^= 0x00FFFFFFu;
    benchmark::DoNotOptimize(bitmap.Bits());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CellStores)->Arg(0)->Arg(1);

// What a first Qt version would write: one outlined rectangle per cell.
void BM_QPainterPeer(benchmark::State& State) {
  const TRaster raster = Checkered(50);
  QImage image(500, 500, QImage::Format_RGB32);
  for (auto _ : State) {
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 1));
    for (int c = 0; c < 50; ++c) {
      for (int r = 0; r < 50; ++r) {
        const bool marked = raster.Cells()[static_cast<std::size_t>(raster.CellIndex(c, 49 - r))];
        painter.setBrush(marked ? Qt::black : Qt::white);
        painter.drawRect(c * 10, r * 10, 9, 9);
      }
    }
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  State.SetItemsProcessed(State.iterations() * 2500);
}
BENCHMARK(BM_QPainterPeer);

void BM_WalkLineCornerToCorner(benchmark::State& State) {
  TRaster raster(50, 50);
  for (auto _ : State) {
    WalkLine({0, 0}, {49, 49}, raster);
    benchmark::DoNotOptimize(raster.Cells().data());
  }
}
BENCHMARK(BM_WalkLineCornerToCorner);

// Whole presses through the form, as the window delivers them: the two corners of the longest
// line, the second press walking it. Each iteration is one press.
void BM_Press(benchmark::State& State) {
  TApplication application;
  application.CreateForm(Form1);
  const std::int32_t positions[2][2] = {{16 + 0, 16 + 499}, {16 + 499, 16 + 0}};
  std::size_t next = 0;
  for (auto _ : State) {
    Form1->MousePressed(mbLeft, {ssLeft}, positions[next][0], positions[next][1]);
    Form1->MouseReleased(mbLeft, {}, positions[next][0], positions[next][1]);
    next ^= 1;
    benchmark::DoNotOptimize(Form1->Image1->Picture()->Bits());
  }
  Form1 = nullptr;
}
BENCHMARK(BM_Press);

// Keeps each run's time per iteration, to print ratios at the end.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run& run : Runs)
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
        Times[run.run_name.function_name +
              (run.run_name.args.empty() ? "" : "/" + run.run_name.args)] =
            run.GetAdjustedRealTime();
  }
  std::map<std::string, double> Times;
};

void Ratio(const char* What, double Value, const char* Goal, bool Met) {
  std::printf("  %-52s %8.3g   goal %-8s %s\n", What, Value, Goal, Met ? "met" : "MISSED");
}

// How the repaint's cost per cell grows from 50 x 50 cells to 100 x 100 and 200 x 200, and the
// repaint against the fill floor at those sizes; Label tells the hot figures from the cold.
void Scaling(std::map<std::string, double>& Times, const std::string& Label,
             const std::string& Draw, const std::string& Floor) {
  const auto has = [&](const std::string& name) { return Times.count(name) != 0; };
  if (!has(Draw + "/50") || !has(Draw + "/100") || !has(Draw + "/200")) return;
  const double perCell50 = Times[Draw + "/50"] / 2500;
  for (const int cells : {100, 200}) {
    const std::string size = std::to_string(cells);
    const double perCell = Times[Draw + "/" + size] / (cells * cells);
    Ratio((Label + "Draw per cell, " + size + "x" + size + " / 50x50").c_str(), perCell / perCell50,
          "<= 1.10", perCell / perCell50 <= 1.10);
  }
  if (!has(Floor + "/100") || !has(Floor + "/200")) return;
  for (const int cells : {100, 200}) {
    const std::string size = std::to_string(cells);
    Ratio((Label + "Draw / fill floor at " + size + "x" + size).c_str(),
          Times[Draw + "/" + size] / Times[Floor + "/" + size], "info", true);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.Times;
  const auto has = [&](const char* name) { return t.count(name) != 0; };
  std::printf("\nRatios, measured in this run:\n");
  if (has("BM_Draw/50") && has("BM_FillFloor/50")) {
    const double floorRatio = t["BM_Draw/50"] / t["BM_FillFloor/50"];
    Ratio("Draw 50x50 / fill the 500x500 bitmap once", floorRatio, "<= 1.25", floorRatio <= 1.25);
  }
  if (has("BM_Draw/50") && has("BM_QPainterPeer")) {
    const double speedup = t["BM_QPainterPeer"] / t["BM_Draw/50"];
    Ratio("QPainter outlined rectangles / Draw", speedup, ">= 15", speedup >= 15);
  }
  Scaling(t, "", "BM_Draw", "BM_FillFloor");
  if (has("BM_DrawCold/50") && has("BM_FillFloorCold/50")) {
    const double coldRatio = t["BM_DrawCold/50"] / t["BM_FillFloorCold/50"];
    Ratio("cold: Draw 50x50 / fill the 500x500 bitmap once", coldRatio, "<= 1.25",
          coldRatio <= 1.25);
  }
  Scaling(t, "cold: ", "BM_DrawCold", "BM_FillFloorCold");
  if (has("BM_CellStores/0") && has("BM_CellStores/1") && has("BM_FillFloor/50")) {
    Ratio("bare cell stores, column order / fill floor",
          t["BM_CellStores/0"] / t["BM_FillFloor/50"], "info", true);
    Ratio("bare cell stores, row by row / fill floor", t["BM_CellStores/1"] / t["BM_FillFloor/50"],
          "info", true);
  }
  if (has("BM_DrawOneCellChanged") && has("BM_Draw/50"))
    Ratio("a repaint with one cell changed / Draw 50x50",
          t["BM_DrawOneCellChanged"] / t["BM_Draw/50"], "info", true);
  if (has("BM_Press") && has("BM_Draw/50")) {
    Ratio("a whole press (longest line) / Draw 50x50", t["BM_Press"] / t["BM_Draw/50"], "info",
          true);
  }
  if (has("BM_WalkLineCornerToCorner") && has("BM_Draw/50")) {
    Ratio("WalkLine corner to corner / Draw 50x50",
          t["BM_WalkLineCornerToCorner"] / t["BM_Draw/50"], "info", true);
  }
  benchmark::Shutdown();
  return 0;
}
