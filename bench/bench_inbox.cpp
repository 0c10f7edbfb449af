// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inbox/inbox_reader.h"
#include "inbox_builder.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

void BM_ReadQSLFields(benchmark::State& state) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < 10'000; ++i) {
        lines.push_back(tarvelin::testing::RecordLine(tarvelin::testing::GeneratedContact(i)));
    }
    tarvelin::TQSLFields fields;
    std::size_t next = 0;
    for (auto _ : state) {
        tarvelin::ReadQSLFields(lines[next], fields);
        benchmark::DoNotOptimize(fields);
        next = next + 1 == lines.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadQSLFields)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
